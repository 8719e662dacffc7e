// Fuzz target: the font table font.dat, a metric file (.fmt) and a vector
// file (.fve) given to the font loader and the character drawer.
//
// Input: the three files one after the other, separated by a line "%%%%":
//   font.dat text \n%%%%\n a.fmt bytes \n%%%%\n a.fve bytes
// They are written into a font folder of their own (also as plsr.* and
// texcmr.*, the names the program falls back on); font.dat may name other
// files, which then do not exist.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

#include "console/console.h"
#include "console/scriptbuf.h"
#include "graphics/graphics.h"
#include "text/font.h"
#include "tests/fuzz/fuzz_common.h"

static std::string fontdir_fz;

extern "C" int LLVMFuzzerInitialize(int *, char ***argv) {
    fz_setup((*argv)[0]);
    fontdir_fz = fz_dir() + "/fzfont";
    mkdir(fontdir_fz.c_str(), 0755);
    return 0;
}

static void exercise(void) {
    font_load();
    g_open(10, 10);
    for (int f = 1; f <= font_count() && f <= FONT_MAX; f++) {
        if (!font_entry(f)->name) continue;
        font_load_metric(f);
        double s, st, sh;
        font_get_space(f, &s, &st, &sh);
        for (int c = 0; c < 256; c++) {
            double x1, y1, x2, y2;
            char_bbox(f, c, &x1, &y1, &x2, &y2);
            font_char_wx(f, c);
            int cc = c;
            char_lig(f, &cc, 'i');
            float k = 0;
            char_kern(f, c, 'A', &k);
        }
        g_set_font(f);
        g_set_hei(0.5);
        for (int c = 1; c < 256; c++) {
            g_move(1 + (c % 16) * 0.5, 1 + (c / 16) * 0.5);
            my_char(f, c);
        }
        freefont(f);
    }
    g_close();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fz_input_scope inside;
    if (size > 256 * 1024) return 0;
    std::string parts[3];
    fz_split(data, size, parts, 3);
    fz_write((fontdir_fz + "/font.dat").c_str(), parts[0]);
    // The same two files also under the names the device and the vector
    // drawer fall back on (plsr for plotter fonts, texcmr as last resort).
    for (const char *base : {"/a", "/plsr", "/texcmr"}) {
        fz_write((fontdir_fz + base + ".fmt").c_str(), parts[1]);
        fz_write((fontdir_fz + base + ".fve").c_str(), parts[2]);
    }
    font_reset();
    my_reset();
    font_set_dir(fontdir_fz.c_str());
    try {
        exercise();
    } catch (const qov_abort_exit &) {
        try {
            g_close();
        } catch (const qov_abort_exit &) {
        }
    }
    font_set_dir(nullptr);
    font_reset();
    my_reset();
    con_clear_record();
    return 0;
}
