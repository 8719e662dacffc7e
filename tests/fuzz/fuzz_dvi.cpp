// Fuzz target: a path-code file given to pixmill (reader, rasteriser and the
// chosen device's writer), to its vector renderer (on a small image, and on
// a PDF document for inputs of odd length) and to epftiff (earlier revision
// reader, raster and the .epf writer). The input is the whole out.dvi.
//
// The device and its options come from the input's length, so that every
// input is read on one device, the same one each time it is run:
//   length % 7: Epson, LaserJet, PaintJet, word-processor .epf, PNG,
//               Epson -hires (24-pin), LaserJet -hires
//   length / 7 bits: 1 -old, 2 -compress, 4 -flip, 8 -noflip, 16 -nosquash,
//               32 -wide, 64 -noff, 128 -over
// The screen preview needs a window and is not fuzzed.
#include <cairo-pdf.h>
#include <cairo.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <vector>

#include "epftiff/etiff.h"
#include "printer/devices.h"
#include "printer/epf.h"
#include "printer/failure.h"
#include "printer/reader.h"
#include "printer/render.h"
#include "tests/fuzz/fuzz_common.h"

static const char kEps[] = "%!PS-Adobe-2.0 EPSF-2.0\n%%BoundingBox: 0 0 100 100\nshowpage\n";

extern "C" int LLVMFuzzerInitialize(int *, char ***argv) {
    fz_setup((*argv)[0]);
    fz_write("pic.eps", std::string(kEps));
    return 0;
}

static std::vector<unsigned char> printer_bytes;

static void run_pixmill(size_t size) {
    dev_settings &set = dev_set();
    static const int devs[7] = {DEV_EPSON, DEV_LASERJET, DEV_PAINTJET, DEV_WP, DEV_PNG, DEV_EPSON, DEV_LASERJET};
    int which = (int)(size % 7);
    unsigned opt = (unsigned)(size / 7);
    dev_reset();
    pix_reset();
    set.dev_type = devs[which];
    if (which >= 5) set.dev_hires = 1;
    if (opt & 1) set.dev_hpplus = 0;
    if (opt & 2) set.bmp_compress = 1;
    if (opt & 4) set.dev_flip = 1;
    if (opt & 8) set.dev_noflip = 1;
    if (opt & 16) set.dev_nosquash = 1;
    if (opt & 32) set.dev_wide = 1;
    if (opt & 64) set.dev_noff = 1;
    if (opt & 128) set.dev_over = 1;
    if (set.dev_type == DEV_PNG) {
        // As pixmill sets it up for -dpng.
        set.dev_noflip = 1;
        set.dev_nosquash = 1;
        set.dev_flip = 0;
        set.dev_wide = 0;
    }
    printer_bytes.clear();
    FILE *inf = nullptr;
    try {
        inf = std::fopen("out.dvi", "rb");
        if (!inf) std::abort();
        if (set.dev_type == DEV_WP) {
            std::snprintf(set.outbitname, sizeof set.outbitname, "%s", "pic.eps");
        } else if (set.dev_type == DEV_PNG) {
            std::snprintf(set.outbitname, sizeof set.outbitname, "%s", "out.png");
            open_outbit(set.outbitname);
        } else {
            out_to_memory(&printer_bytes);
        }
        draw_file(inf);
        close_output();
    } catch (const pix_failure &) {
        // As pixmill's main: the output of a failed run is not kept.
        abandon_output();
    }
    out_to_memory(nullptr);
    if (inf) std::fclose(inf);
    pix_reset();
}

static cairo_status_t discard(void *, const unsigned char *, unsigned int) { return CAIRO_STATUS_SUCCESS; }

// The vector renderer: the page fitted into 64 x 64 dots, or a PDF of it
// written nowhere.
static void run_render(size_t size) {
    FILE *in = std::fopen("out.dvi", "rb");
    if (!in) std::abort();
    double w, h;
    if (rnd_open(in, &w, &h) == 0) {
        cairo_surface_t *s;
        double scale;
        if (size % 2) {
            scale = 72 / 2.54;
            s = cairo_pdf_surface_create_for_stream(discard, nullptr, std::min(w * scale, 14400.0),
                                                    std::min(h * scale, 14400.0));
        } else {
            scale = std::min(64 / w, 64 / h);
            s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, (int)std::lround(w * scale)),
                                           std::max(1, (int)std::lround(h * scale)));
        }
        cairo_t *cr = cairo_create(s);
        rnd_page_space(cr, h, scale, 0, 0);
        rnd_draw(cr);
        cairo_destroy(cr);
        cairo_surface_finish(s);
        cairo_surface_destroy(s);
    }
    std::fclose(in);
}

static void run_epftiff() {
    FILE *in = std::fopen("out.dvi", "rb");
    if (!in) std::abort();
    et_reset();
    int st = et_draw_file(in, 0);
    std::fclose(in);
    if (st != ET_OK) return;
    epf_image img = et_epf_image();
    epf_write("pic.eps", "pic.epf", &img);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fz_input_scope inside;
    if (size > 256 * 1024) return 0;
    fz_write("out.dvi", data, size);
    run_pixmill(size);
    run_render(size);
    run_epftiff();
    return 0;
}
