// One script run in process, as dviqov runs it in batch mode.
#include "tests/fuzz/fuzz_run.h"

#include <csignal>
#include <cstdio>
#include <sys/time.h>

#include "console/console.h"
#include "console/scriptbuf.h"
#include "graphics/graphics.h"
#include "interp/driver.h"
#include "interp/eval.h"
#include "interp/vars.h"
#include "text/boxes.h"
#include "tests/fuzz/fuzz_common.h"

// A run that goes on for more than 0.3 s of processor time is stopped
// the way Ctrl-C stops it: the interrupt sets the abort flag, which the compile
// and run loops poll. (libFuzzer keeps SIGALRM for its own time limit.) A
// run that does not stop then is a hang libFuzzer reports.
static void on_cpu_limit(int) { set_abort_flag(1); }

static void arm_cpu_limit(int ms) {
    static int installed = 0;
    if (!installed) {
        struct sigaction sa {};
        sa.sa_handler = on_cpu_limit;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGVTALRM, &sa, nullptr);
        installed = 1;
    }
    struct itimerval t {};
    t.it_value.tv_sec = ms / 1000;
    t.it_value.tv_usec = (ms % 1000) * 1000;
    setitimer(ITIMER_VIRTUAL, &t, nullptr);
}

int fz_run_script(const char *name) {
    // What a fresh process would start with.
    dr_reset_run();
    opt_set_noscreenio(1);
    text_load(name);
    fz_rewind_answers();
    int ok = 1;
    arm_cpu_limit(300);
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
    arm_cpu_limit(0);
    set_abort_flag(0);
    // Nothing of this run stays behind (a leak checker at exit would
    // report what only the next run frees).
    dr_reset_run();
    return ok;
}
