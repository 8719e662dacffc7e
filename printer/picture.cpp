// picture.cpp: PNG, PDF and the preview window through the vector renderer.
#include "printer/picture.h"
#include "base/msgout.h"
#include "printer/devices.h"
#include "printer/failure.h"
#include "printer/render.h"
#include "platform/screen.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <string>
#include <sys/stat.h>
#include <vector>

// Turns the page in out.dvi into a PNG, a PDF or a window picture by letting the renderer draw on
// a cairo surface made for that target. The paths share one order: open_page opens the file and
// gives the page size in cm, rnd_page_space sets the scale, rnd_draw draws, then the file is
// closed. For a PNG the size is first turned into whole dots, at least 1 a side. PNG and PDF go
// out between open_outbit and close_output, and finish picks the exit status. The window path
// redraws from the file after a resize or, when watching, a settled change.
int pic_dots(double w, double h, double dpi, int *nx, int *ny) {
    double dx = std::round(w / 2.54 * dpi), dy = std::round(h / 2.54 * dpi);
    if (dx < 1) dx = 1;
    if (dy < 1) dy = 1;
    if (dx > PIC_MAX_DOTS || dy > PIC_MAX_DOTS || dx * dy * 4 > (double)PIC_MAX_BYTES) {
        msg_printf("Unable to create bitmap: a page of %g x %g cm at %g dpi needs %.0f x %.0f pixels, "
                    "more than %d a side or 1 GiB; choose a lower resolution (-r) \n",
                    w, h, dpi, dx, dy, PIC_MAX_DOTS);
        return 0;
    }
    *nx = (int)dx;
    *ny = (int)dy;
    return 1;
}

// Open the file and read its page; nullptr when there is none (said).
static FILE *open_page(const char *dvi, double *w, double *h) {
    FILE *inf = std::fopen(dvi, "rb");
    if (!inf) {
        msg_printf("Unable to open OUT.DVI for input, run DVIQOV first\n");
        return nullptr;
    }
    // On failure the file is closed here. On success the caller owns it and keeps it open until
    // rnd_draw is done.
    if (rnd_open(inf, w, h) != 0) {
        std::fclose(inf);
        return nullptr;
    }
    return inf;
}

// Writing the picture over out.dvi would lose the input.
static int over_input(const char *dvi, const char *name) {
    struct stat si, so;
    // Device and inode are compared, not names, so "./out.dvi" or a link to the input is caught
    // too. An output that does not exist yet fails stat and is accepted.
    if (stat(dvi, &si) == 0 && stat(name, &so) == 0 && si.st_dev == so.st_dev && si.st_ino == so.st_ino) {
        msg_printf("Will not write the picture over its own input {%s} \n", name);
        return 1;
    }
    return 0;
}

// Called once the output is closed. Faults counted by rnd_draw change the message and make the
// exit status 1, but the file stays.
static int finish(const char *name, int faults, const char *what) {
    if (faults) {
        msg_printf("The picture in {%s} is incomplete: OUT.DVI has errors \n", name);
        msg_flush();
        return 1;
    }
    msg_printf("%s written.\n", what);
    msg_flush();
    return 0;
}

// ---------------------------------------------------------------------------
// PNG
// ---------------------------------------------------------------------------
static void png_fail(png_structp png, png_const_charp msg) {
    msg_printf("Could not write the PNG file {%s}: %s \n", dev_set().outbitname, msg);
    // libpng does not allow its error handler to return; the jump lands at the setjmp in
    // write_png.
    png_longjmp(png, 1);
}

// The image as PNG rows into the open output file: cairo's premultiplied
// native-endian ARGB words as straight RGB or RGBA bytes.
static void write_png(cairo_surface_t *s, double dpi, int transparent) {
    FILE *f = out_file();
    int nx = cairo_image_surface_get_width(s), ny = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char *data = cairo_image_surface_get_data(s);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) pix_abort("Memory allocation failure for outbuff \n");
    int bpp = transparent ? 4 : 3;
    // Built before the setjmp: a jump that left the scope of the vector would skip its destructor,
    // which C++ leaves undefined.
    std::vector<png_byte> line((size_t)nx * bpp);
    // png and info get their values before this point and keep them until the final destroy, so
    // they can still be read after a jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        pix_fail(1);   // the temporary file is removed on the way out
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, nx, ny, 8, transparent ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A picture is mostly paper and long runs of one colour: the row above
    // predicts a row well (the adaptive choice of filter for every row costs
    // more than it saves), and zlib's level 4 makes as small a file as 6 in
    // two thirds of the time.
    png_set_filter(png, 0, PNG_FILTER_UP);
    png_set_compression_level(png, 4);
    // Dots an inch to whole dots a metre, the unit of pHYs: 150 / 0.0254 = 5905.5 gives 5906.
    unsigned ppm = (unsigned)std::lround(dpi / 0.0254);
    png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    png_text t[1];
    // Clears the png_text fields that are not set below, so libpng finds no stray values in them.
    std::memset(t, 0, sizeof t);
    t[0].compression = PNG_TEXT_COMPRESSION_NONE;
    t[0].key = (png_charp) "Software";
    t[0].text = (png_charp) "pixmill";
    png_set_text(png, info, t, 1);
    png_write_info(png, info);
    for (int y = 0; y < ny; y++) {
        // Rows are found by cairo's stride, which may be more than 4 * nx bytes.
        const uint32_t *row = (const uint32_t *)(data + (size_t)y * stride);
        png_byte *o = line.data();
        for (int x = 0; x < nx; x++, o += bpp) {
            uint32_t p = row[x];
            unsigned a = p >> 24, c[3] = {(p >> 16) & 255, (p >> 8) & 255, p & 255};
            // Undoes the premultiplication, rounded to nearest: alpha 128 with a stored 64 gives
            // (64 * 255 + 64) / 128 = 128. Alpha 0 has no colour to recover and would divide by
            // zero, so it gives 0.
            for (int k = 0; k < 3; k++) o[k] = (png_byte)(a == 255 ? c[k] : a ? (c[k] * 255 + a / 2) / a : 0);
            if (transparent) o[3] = (png_byte)a;
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

int pic_png(const char *dvi, const char *out, double dpi, int transparent) {
    const char *name = out && *out ? out : "out.png";
    if (over_input(dvi, name)) return 1;
    double w, h;
    FILE *inf = open_page(dvi, &w, &h);
    if (!inf) return 1;
    int nx, ny;
    if (!pic_dots(w, h, dpi, &nx, &ny)) {
        std::fclose(inf);
        return 1;
    }
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, nx, ny);
    // When memory runs out cairo returns a surface in an error state, not a null pointer, so the
    // status has to be asked for.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        msg_printf("Unable to create bitmap: no memory for %d x %d pixels \n", nx, ny);
        std::fclose(inf);
        return 1;
    }
    cairo_t *cr = cairo_create(s);
    if (!transparent) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    // The page at exactly dpi from the top left corner; the last dot row
    // and column may hold a fraction of the page (or lie just beyond it).
    rnd_page_space(cr, h, dpi / 2.54, 0, 0);
    // Faults do not stop the run: the picture is still written and the count is kept for finish.
    int faults = rnd_draw(cr);
    std::fclose(inf);
    cairo_destroy(cr);
    // Drawing still pending has to reach the pixels before write_png reads them directly.
    cairo_surface_flush(s);
    // Opened after the page is drawn, so the refusals above leave no output begun.
    open_outbit(name);
    write_png(s, dpi, transparent);
    cairo_surface_destroy(s);
    close_output();
    return finish(name, faults, "PNG picture");
}

// ---------------------------------------------------------------------------
// PDF
// ---------------------------------------------------------------------------
static cairo_status_t pdf_write(void *closure, const unsigned char *data, unsigned int length) {
    FILE *f = (FILE *)closure;
    // A short write becomes an error that stays with the surface, where pic_pdf finds it at the
    // end.
    return std::fwrite(data, 1, length, f) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

int pic_pdf(const char *dvi, const char *out) {
    const char *name = out && *out ? out : "out.pdf";
    if (over_input(dvi, name)) return 1;
    double w, h;
    FILE *inf = open_page(dvi, &w, &h);
    if (!inf) return 1;
    // Has to be open before the surface is made, as cairo sends the document through pdf_write to
    // this file.
    open_outbit(name);
    // Points in a cm: a page 21 cm wide becomes 595.3 points.
    const double pt = 72 / 2.54;
    cairo_surface_t *s = cairo_pdf_surface_create_for_stream(pdf_write, out_file(), w * pt, h * pt);
    const char *base = std::strrchr(name, '/');
    cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_TITLE, base ? base + 1 : name);
    cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_CREATOR, "pixmill");
    cairo_t *cr = cairo_create(s);
    rnd_page_space(cr, h, pt, 0, 0);
    int faults = rnd_draw(cr);
    std::fclose(inf);
    cairo_destroy(cr);
    // Finishing writes the rest of the document, so the output must still be open here, and the
    // status is read after this call but before the surface is destroyed.
    cairo_surface_finish(s);
    cairo_status_t st = cairo_surface_status(s);
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        msg_printf("Could not write the PDF file {%s}: %s \n", name, cairo_status_to_string(st));
        pix_fail(1);   // the temporary file is removed on the way out
    }
    close_output();
    return finish(name, faults, "PDF document");
}

// ---------------------------------------------------------------------------
// Preview window
// ---------------------------------------------------------------------------
// Grey around the page; the page fitted into the window with a margin.
static void draw_window(const char *dvi, int ww, int wh) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, ww, wh);
    cairo_t *cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_paint(cr);
    double w, h;
    FILE *inf = open_page(dvi, &w, &h);
    // Without a readable page the window shows plain grey.
    if (inf) {
        double margin = 8;
        double scale = std::fmin((ww - 2 * margin) / w, (wh - 2 * margin) / h);
        // A window no larger than its two margins would give a zero or negative scale; the floor
        // keeps the transformation invertible for cairo.
        if (scale < 1e-6) scale = 1e-6;
        double x0 = (ww - w * scale) / 2, y0 = (wh - h * scale) / 2;
        cairo_rectangle(cr, x0, y0, w * scale, h * scale);
        cairo_set_source_rgb(cr, 1, 1, 1);
        // The path is kept so that the same rectangle becomes the clip: drawing that runs past the
        // page edge does not reach the grey.
        cairo_fill_preserve(cr);
        cairo_clip(cr);
        rnd_page_space(cr, h, scale, x0, y0);
        rnd_draw(cr);
        std::fclose(inf);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s);
    vt_show_rgb(cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s));
    cairo_surface_destroy(s);
}

// What identifies one state of out.dvi.
struct pic_stamp {
    // The inode tells a file replaced by a new one even when size and time agree.
    long long ino, size, mtime_ns;
    bool operator==(const pic_stamp &o) const = default;
};

static pic_stamp stamp_of(const char *name) {
    struct stat st;
    // A missing file gets size -1, which the loop in pic_window tests before drawing.
    if (stat(name, &st) != 0) return pic_stamp{-1, -1, -1};
    return pic_stamp{(long long)st.st_ino, (long long)st.st_size,
                     (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

int pic_window(const char *dvi, int watch) {
    double w, h;
    // Opened just for the page size and to refuse an unreadable file; draw_window opens it again
    // for itself.
    FILE *inf = open_page(dvi, &w, &h);
    if (!inf) return 1;
    std::fclose(inf);
    // The page at about 40 dots a cm, within 1000 x 750.
    double scale = std::fmin(40.0, std::fmin(1000 / w, 750 / h));
    // The 16 dots are the two 8-dot margins of draw_window. A page of 21 x 29.7 cm gets the scale
    // 750 / 29.7 = 25.25 and a window of 546 x 766.
    int ww = (int)std::fmax(200, std::round(w * scale) + 16), wh = (int)std::fmax(150, std::round(h * scale) + 16);
    char err[512];
    if (vt_open_rgb(ww, wh, err, sizeof err) != 0) {
        msg_printf("Graphics error: %s\n", err);
        msg_printf("Press any key to halt:");
        msg_flush();
        vt_console_key();
        pix_fail(1);
    }
    // The window may have come out at another size than the one asked for.
    vt_size(&ww, &wh);
    draw_window(dvi, ww, wh);
    msg_printf("Picture shown.\n");
    msg_flush();
    pic_stamp seen = stamp_of(dvi), pending = seen;
    auto since = std::chrono::steady_clock::now();
    for (;;) {
        // With watch the wait is limited, so that the file is looked at even when no event comes.
        int ev = vt_event(watch ? PIC_WATCH_MS : -1, !watch);
        if (ev == VT_EV_QUIT) break;
        if (ev == VT_EV_RESIZE) {
            vt_size(&ww, &wh);
            draw_window(dvi, ww, wh);
        } else if (ev == VT_EV_EXPOSE) {
            vt_show_again();
        }
        if (!watch) continue;
        // A changed file is drawn once it has stood still for PIC_WATCH_MS.
        pic_stamp now = stamp_of(dvi);
        auto t = std::chrono::steady_clock::now();
        // 'pending' is the last state looked at and 'seen' the last one drawn. A change sets
        // 'since'; a later look that finds the same state at least 200 ms on draws it, while
        // another change starts the wait again. A file that has vanished leaves the old picture
        // up.
        if (!(now == pending)) {
            pending = now;
            since = t;
        } else if (!(now == seen) && now.size >= 0 && t - since >= std::chrono::milliseconds(PIC_WATCH_MS)) {
            // Noted before drawing, so a file with errors is not drawn again until it changes.
            seen = now;
            draw_window(dvi, ww, wh);
            msg_flush();
        }
    }
    vt_close();
    return 0;
}
