// One script run in process, as dviqov runs it in batch mode.
#include "tests/fuzz/fuzz_run.h"

#include <cstdio>

#include "console/console.h"
#include "console/scriptbuf.h"
#include "graphics/graphics.h"
#include "interp/driver.h"
#include "interp/eval.h"
#include "interp/vars.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/fuzz/pending_fuzz.h"

int fz_run_script(const char *name) {
    // What a fresh process would start with.
    var_clear();
    eval_clear();
    box_clear();
    name_clear();
    abort_flag = 0;
    noscreenio = 1;
    text_free();
    text_load(name);
    fz_rewind_answers();
    int ok = 1;
    try {
        qov_redraw();
    } catch (const qov_abort_exit &) {
        ok = 0;
        // Leave nothing open for the next input.
        try {
            while (g_gsave_depth() > 0) g_grestore();
            g_close();
        } catch (const qov_abort_exit &) {
        }
        free_pcode();
        dr_init();
    }
    text_free();
    con_clear_record();
    return ok;
}
