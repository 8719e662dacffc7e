// Fuzz target: a script compiled and run by dviqov's driver, as
// "dviqov t.qov" would in a scratch folder (out.dvi written there).
// Fatal stops (qov_abort) end the run and the next input starts afresh.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "console/console.h"
#include "console/scriptbuf.h"
#include "graphics/graphics.h"
#include "interp/eval.h"
#include "interp/vars.h"
#include "tests/fuzz/fuzz_common.h"
#include "tests/fuzz/fuzz_run.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***argv) {
    fz_setup((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fz_input_scope inside;
    if (size > 64 * 1024) return 0;
    fz_write("t.qov", data, size);
    fz_run_script("t.qov");
    return 0;
}
