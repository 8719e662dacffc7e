// Fuzz target: the saved text definitions inittex.ini given to the
// definitions loader, then a text set with whatever it defined.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/scriptbuf.h"
#include "graphics/graphics.h"
#include "text/tex.h"
#include "tests/fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***argv) {
    fz_setup((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fz_input_scope inside;
    if (size > 256 * 1024) return 0;
    fz_write("inittex.ini", data, size);
    try {
        tex_init();
        tex_reset_tables();
        if (tex_preload_file("inittex.ini") == 0) {
            // What was loaded must be usable: set a text that uses the
            // usual names, and save the tables again.
            g_open(10, 10);
            g_move(1, 5);
            g_set_hei(0.5);
            text_block("a \\alpha $x^2_i$ \\frac{1}{2} {\\it b} \\sum \\int fi ff", 8, 0);
            g_close();
            tex_presave_file("again.ini");
        }
    } catch (const qov_abort_exit &) {
        try {
            g_close();
        } catch (const qov_abort_exit &) {
        }
    }
    tex_reset_groups();
    con_clear_record();
    return 0;
}
