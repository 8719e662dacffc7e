// devices.cpp: settings, page sizing of every device, the choice of the
// print routine, and the devices that are not printer streams: the screen
// preview, the TIFF preview of an EPS file and the PNG picture.
#include "printer/devices.h"
#include "base/msgout.h"
#include "printer/epf.h"
#include "printer/failure.h"
#include "platform/instdir.h"
#include "platform/screen.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <png.h>
#include <vector>

// Keeps the one settings record of a run, turns a page size in centimetres into a raster size for
// the chosen device, and hands the finished raster to that device's output routine. dev_size and
// dev_print both switch on dev_type, so it must not change between them. Sizing also writes to the
// settings, for example colour or no flipping, so it has to run before code that reads those. The
// screen, EPS preview and PNG routines here read a raster whose bit 0 or row 0 conventions they
// translate for their target, and report failures through pix_fail or pix_abort.
static dev_settings settings;

dev_settings &dev_set(void) { return settings; }

// Assigns over the same object, so references already taken from dev_set stay valid and see the
// defaults. Options stored earlier are lost.
void dev_reset(void) { settings = dev_settings{}; }

// Rounds to a dot count of the form 8k + 7 and writes the matching length back to cm. For 10 cm at
// 150 dpi: 590.55 becomes 590, then 73 * 8 + 7 = 591 dots, and cm becomes about 10.008. A length
// of 0 still gives 7 dots.
void cmtobits(double *cm, int *dots, double dpi) {
    // The test that follows is a negated comparison, so a NaN is also replaced by the limit.
    double d = (double)(int)dpi * *cm / 2.54;
    // Pages are limited long before this; the guard keeps the int sound.
    if (!(d < 1e8)) d = 1e8;
    if (d < 0) d = 0;
    int n = (int)d;
    n = (n / 8) * 8 + 8 - 1;
    *dots = n;
    *cm = n / dpi * 2.54;
}

// Printers: the page is clamped to the paper unless -nosquash.
static void size_printer(int *nx, int *ny, double *w, double *h, double xdpi, double ydpi) {
    if (!settings.dev_nosquash) {
        // Width and height are cut independently, so the proportions may change: 25 x 30 cm
        // becomes 19 x 27. With -wide only the width is limited, to 28, and that page stays as it
        // is.
        double wmax = settings.dev_wide ? 28 : 19;
        if (*w > wmax) *w = wmax;
        if (!settings.dev_wide && *h > 27) *h = 27;
    }
    cmtobits(w, nx, xdpi);
    cmtobits(h, ny, ydpi);
}

// Without -hires the dots are not square: a page of 10 x 10 cm becomes 479 x 287 dots.
void dev_size_ep(int *nx, int *ny, double *w, double *h) {
    if (settings.dev_hires) size_printer(nx, ny, w, h, 180, 180);
    else size_printer(nx, ny, w, h, 120, 72);
}

void dev_size_lj(int *nx, int *ny, double *w, double *h) {
    double dpi = settings.dev_hires ? 300 : 150;
    size_printer(nx, ny, w, h, dpi, dpi);
}

void dev_size_pj(int *nx, int *ny, double *w, double *h) {
    double dpi = settings.dev_hires ? 180 : 90;
    size_printer(nx, ny, w, h, dpi, dpi);
    settings.dev_iscolor = 1;
}

// Ignores the page size passed in and replaces it: 20 x 15 cm on 400 x 400 dots, which is 20 dots
// per cm across and about 26.7 down.
void dev_size_vt(int *nx, int *ny, double *w, double *h) {
    *w = 20;
    *h = 15;
    *nx = *ny = 400;
    settings.dev_noflip = 1;
    settings.dev_hires = 1;
}

// Also replaces the caller's page size, here with the same scale both ways, 200 dots for 24 cm.
void dev_size_wp(int *nx, int *ny, double *w, double *h) {
    *w = 24;
    *h = 24;
    *nx = *ny = 200;
    settings.fittobit = 1;
}

// The picture at full size, neither clamped nor turned, in colour.
void dev_size_png(int *nx, int *ny, double *w, double *h) {
    // dev_print_png records the resolution in the file from the same dev_hires choice; the two
    // must be changed together.
    double dpi = settings.dev_hires ? 300 : 150;
    cmtobits(w, nx, dpi);
    cmtobits(h, ny, dpi);
    settings.dev_iscolor = 1;
}

// w and h go in as the wanted page in centimetres and come back as the size really used. The
// default case takes DEV_PNG and any type not listed, as in dev_print.
void dev_size(int *nx, int *ny, double *w, double *h) {
    switch (settings.dev_type) {
    case DEV_EPSON: dev_size_ep(nx, ny, w, h); break;
    case DEV_LASERJET: dev_size_lj(nx, ny, w, h); break;
    case DEV_SCREEN: dev_size_vt(nx, ny, w, h); break;
    case DEV_PAINTJET: dev_size_pj(nx, ny, w, h); break;
    case DEV_WP: dev_size_wp(nx, ny, w, h); break;
    default: dev_size_png(nx, ny, w, h); break;
    }
}

void dev_print(bitmap *b) {
    switch (settings.dev_type) {
    case DEV_EPSON: dev_print_ep(b); break;
    case DEV_LASERJET: dev_print_lj(b); break;
    case DEV_SCREEN: dev_print_vt(b); break;
    case DEV_PAINTJET: dev_print_pj(b); break;
    case DEV_WP: dev_print_wp(b); break;
    default: dev_print_png(b); break;
    }
}

// ---------------------------------------------------------------------------
// Screen preview: raster row ny - j is window row j; paper is bright.
// ---------------------------------------------------------------------------
void dev_print_vt(bitmap *b) {
    char err[512];
    const char *dir = bgidir();
    if (vt_open(b->nx, b->ny, dir ? dir : "", err, sizeof err) != 0) {
        msg_printf("Graphics error: %s\n", err);
        msg_printf("Press any key to halt:");
        // Sent out before the wait, so that the prompt is visible while the key is awaited.
        msg_flush();
        vt_console_key();
        pix_fail(1);
    }
    std::vector<unsigned char> pix((size_t)b->nx * b->ny, 0);
    for (int j = 0; j < b->ny; j++) {
        const unsigned char *row = bmp_row(b, b->ny - j);
        // The lowest bit of a byte is its leftmost pixel: x = 10 is bit 2 of byte 1. A set bit
        // becomes 1, which vt_show draws bright.
        for (int x = 0; x < b->nx; x++) pix[(size_t)j * b->nx + x] = (row[x >> 3] >> (x & 7)) & 1;
    }
    vt_show(pix.data());
    vt_wait();
    vt_close();
}

// ---------------------------------------------------------------------------
// TIFF preview of an EPS file (.epf); the writer is printer/epf.h.
// ---------------------------------------------------------------------------
void dev_print_wp(bitmap *b) {
    // Declared outside the branch below because img.rows may point into it until epf_write
    // returns.
    std::vector<unsigned char> copy;
    epf_image img;
    img.nx = b->nx;
    img.ny = b->ny;
    img.bottom_up = 1;
    img.lsb_left = 1;
    img.ink_is_one = 0;
    img.stride = b->rowlen;
    // The writer is given one block with rows rowlen bytes apart. A compressed bitmap is therefore
    // gathered row by row into copy; otherwise the block starting at row 0 is used directly.
    if (b->compress) {
        try {
            copy.resize((size_t)b->rowlen * b->ny);
        } catch (const std::exception &) {
            pix_abort("Memory allocation failure for outbuff \n");
        }
        for (int y = 0; y < b->ny; y++) std::memcpy(copy.data() + (size_t)y * b->rowlen, bmp_row(b, y), b->rowlen);
        img.rows = copy.data();
    } else {
        img.rows = bmp_row(b, 0);
    }
    char eps[sizeof settings.outbitname + 8], epf[sizeof settings.outbitname + 8];
    epf_change_ext(settings.outbitname, ".eps", eps, sizeof eps);
    epf_change_ext(settings.outbitname, ".epf", epf, sizeof epf);
    int st = epf_write(eps, epf, &img);
    // EPF_NO_EPS gets status 3, so it can be told from the other failures, which give 1.
    if (st == EPF_NO_EPS) pix_fail(3);
    if (st != EPF_OK) pix_fail(1);
}

// ---------------------------------------------------------------------------
// PNG picture: 8-bit RGB from the colour raster, top row first.
// ---------------------------------------------------------------------------
static void png_fail(png_structp png, png_const_charp msg) {
    msg_printf("Could not write the PNG file {%s}: %s \n", settings.outbitname, msg);
    // libpng does not allow its error handler to return, so this jumps to the setjmp in
    // dev_print_png.
    png_longjmp(png, 1);
}

void dev_print_png(bitmap *b) {
    FILE *f = out_file();
    if (!f) pix_abort("No file for the PNG picture \n");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) pix_abort("Memory allocation failure for outbuff \n");
    std::vector<png_byte> line;
    try {
        // Sized before setjmp, so a jump back from libpng never crosses a change to the vector.
        line.resize((size_t)b->nx * 3);
    } catch (const std::exception &) {
        pix_abort("Memory allocation failure for outbuff \n");
    }
    // Reached a second time, with a non-zero value, when png_fail jumps. The libpng writing calls
    // have to stay below this line.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        pix_fail(1);
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, b->nx, b->ny, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    // 150 or 300 dots per inch, as pixels per metre.
    unsigned ppm = (unsigned)((settings.dev_hires ? 300 : 150) / 0.0254 + 0.5);
    // 150 dpi gives 5906 and 300 dpi gives 11811 after rounding.
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = b->ny - 1; y >= 0; y--) {
        for (int x = 0; x < b->nx; x++) {
            int c = bmp_getpixel(b, x, y);
            // In a one-colour raster a set pixel becomes 15, hence white, and a clear one black.
            // In colour, bits 0, 1 and 2 switch red, green and blue: 5 gives 255, 0, 255. Bit 3
            // has no effect.
            if (!b->iscolor) c = c ? 15 : 0;
            line[3 * x] = (c & 1) ? 255 : 0;
            line[3 * x + 1] = (c & 2) ? 255 : 0;
            line[3 * x + 2] = (c & 4) ? 255 : 0;
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    // Frees libpng's structures only; the stream from out_file stays open.
    png_destroy_write_struct(&png, &info);
}
