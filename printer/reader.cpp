// reader.cpp: the path-code reader and path builder of pixmill.
#include "printer/reader.h"
#include "base/msgout.h"
#include "printer/devices.h"
#include "printer/fill.h"
#include "printer/walk.h"
#include "pathcode/pathcode.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

// State of the file being read.
static struct {
    FILE *inf;
    pc_walk w;                  // the walk over inf's records
    pix_fit fit;
    int fit_done;
    float cur_lwidth;           // last line width, cm
    bool lwidth_set;            // bb's width was set from cur_lwidth (same page, same scale)
    uint32_t cur_lstyle = PC_SOLID_WORD;  // last dash word; solid until a dash record
    float cur_dashlen;          // last dash unit, cm
    bitmap *bb;                 // the raster, from the size record on
    std::vector<int> path;      // the path buffer: its room; cells 0..npath-1 in use
    size_t npath;
    int lastx, lasty;           // last point, dots
    int startx, starty;         // start of the current subpath
    long nlines;                // line records, for the progress marks
    int said_nan, said_early;   // bad coordinates / drawing before the size, reported once
    int gdebug;                 // the drawing is traced (-debug), as at the start of the file
} rd;

void pix_reset(void) {
    if (rd.bb) bmp_close(rd.bb);
    rd.bb = nullptr;
    rd.inf = nullptr;
    pc_walk_start(&rd.w, nullptr);
    rd.fit = pix_fit{};
    rd.fit_done = 0;
    rd.cur_lwidth = 0;
    rd.lwidth_set = false;
    rd.cur_lstyle = PC_SOLID_WORD;
    rd.cur_dashlen = 0;
    rd.path.clear();
    rd.path.shrink_to_fit();
    rd.npath = 0;
    rd.lastx = rd.lasty = rd.startx = rd.starty = 0;
    rd.nlines = 0;
    rd.said_nan = rd.said_early = 0;
    rd.gdebug = 0;
}

bitmap *pix_bitmap(void) { return rd.bb; }
const pix_fit *pix_get_fit(void) { return &rd.fit; }

// ---------------------------------------------------------------------------
// Points
// ---------------------------------------------------------------------------
// A product in dots as a sound int; cell is where the reader was, for the
// message.
static int to_dots(double v, long cell) {
    if (v >= -PIX_COORD_MAX && v <= PIX_COORD_MAX) return (int)v;
    if (std::isnan(v)) {
        if (!rd.said_nan) msg_printf("Non-finite coordinate in .DVI file (cell %ld), taken as 0 \n", cell);
        rd.said_nan = 1;
        return 0;
    }
    if (v > PIX_COORD_MAX) v = PIX_COORD_MAX;
    if (v < -PIX_COORD_MAX) v = -PIX_COORD_MAX;
    return (int)v;
}

// Point k of a record in dots. A point is converted once its two cells are
// read (a point cut short by the end of the file too, its missing cells 0),
// so a message names the cell after it.
static void rec_xy(const pc_rec &r, int k, int *ix, int *iy) {
    long at = r.first_cell + 1 + std::min(2 * (k + 1), r.nread);
    double x = r.f[2 * k], y = r.f[2 * k + 1];
    if (rd.fit.flipit) {
        double t = x;
        x = y;
        y = rd.fit.uxcm - t;
    }
    *ix = to_dots(x * rd.fit.d_xscale + 1.0, at);
    *iy = to_dots(y * rd.fit.d_yscale + 1.0, at);
}

// Points 0..N-1 of a whole record in dots, as rec_xy gives them: all of
// them converted first and tested at once, and only when one is out of
// bounds or not a number taken again one by one by rec_xy, which reports it.
template <int N>
static inline void rec_points(const pc_rec &r, int *ix, int *iy) {
    const double sx = rd.fit.d_xscale, sy = rd.fit.d_yscale;
    double x[N], y[N];
    if (rd.fit.flipit) {
        for (int k = 0; k < N; k++) {
            x[k] = (double)r.f[2 * k + 1] * sx + 1.0;
            y[k] = (rd.fit.uxcm - (double)r.f[2 * k]) * sy + 1.0;
        }
    } else {
        for (int k = 0; k < N; k++) {
            x[k] = (double)r.f[2 * k] * sx + 1.0;
            y[k] = (double)r.f[2 * k + 1] * sy + 1.0;
        }
    }
    // |v| <= max holds exactly when -max <= v <= max (false for not-a-number).
    bool ok = true;
    for (int k = 0; k < N; k++) ok &= (std::fabs(x[k]) <= PIX_COORD_MAX) & (std::fabs(y[k]) <= PIX_COORD_MAX);
    if (ok) {
        for (int k = 0; k < N; k++) {
            ix[k] = (int)x[k];
            iy[k] = (int)y[k];
        }
        return;
    }
    for (int k = 0; k < N; k++) rec_xy(r, k, &ix[k], &iy[k]);
}

// ---------------------------------------------------------------------------
// Path buffer
// ---------------------------------------------------------------------------
[[gnu::noinline]] static void path_grow(void) {
    size_t n = rd.npath;
    size_t cap = 2 * n + 20;
    if (cap < 300) cap = 300;
    if (dev_set().gdebug) msg_printf("=== Allocate %d %d \n", (int)cap, (int)n);
    if (dev_set().gdebug && n) msg_printf("path reallocate, copy \n");
    try {
        rd.path.resize(cap);
    } catch (const std::exception &) {
        pix_abort("Unable to allocate memory for path \n");
    }
}

static inline void path_alloc(void) {
    if (rd.path.size() - rd.npath <= 10) path_grow();
}

// Room for k more cells of the path buffer.
static inline int *path_room(size_t k) {
    path_alloc();
    int *to = rd.path.data() + rd.npath;
    rd.npath += k;
    return to;
}

void pix_path_move(int x, int y) {
    int *to = path_room(3);
    to[0] = BMP_EL_MOVE;
    to[1] = x;
    to[2] = y;
}
void pix_path_line(int x, int y) {
    int *to = path_room(3);
    to[0] = BMP_EL_LINE;
    to[1] = x;
    to[2] = y;
}
void pix_path_bezier(int x1, int y1, int x2, int y2, int x3, int y3) {
    int *to = path_room(7);
    to[0] = BMP_EL_BEZIER;
    to[1] = x1;
    to[2] = y1;
    to[3] = x2;
    to[4] = y2;
    to[5] = x3;
    to[6] = y3;
}
void pix_path_closepath(void) { *path_room(1) = BMP_EL_CLOSE; }
void pix_path_free(void) { rd.npath = 0; }

// Send the path buffer to the raster, walking it with the current point
// and the subpath start: as strokes (edges 0), or as polygon edges for a
// fill or clip (edges 1; a closepath then adds the edge back to the start).
static void path_walk(int edges) {
    bitmap *b = rd.bb;
    bmp_newpath(b);
    const int *p = rd.path.data();
    int cx = 0, cy = 0, sx = 0, sy = 0;
    for (size_t i = 0; i < rd.npath;) {
        switch (p[i]) {
        case BMP_EL_MOVE:
            cx = sx = p[i + 1];
            cy = sy = p[i + 2];
            if (edges) bmp_pmove(b, cx, cy);
            i += 3;
            break;
        case BMP_EL_LINE:
            if (edges) {
                if (dev_set().gdebug) msg_printf("pline %d %d \n", p[i + 1], p[i + 2]);
                bmp_pline(b, p[i + 1], p[i + 2]);
            } else {
                bmp_line(b, cx, cy, p[i + 1], p[i + 2]);
            }
            cx = p[i + 1];
            cy = p[i + 2];
            i += 3;
            break;
        case BMP_EL_BEZIER:
            if (edges) {
                if (dev_set().gdebug)
                    msg_printf("pbezier %d %d   %d %d   %d %d\n", p[i + 1], p[i + 2], p[i + 3], p[i + 4], p[i + 5],
                                p[i + 6]);
                bmp_pbezier(b, cx, cy, p[i + 1], p[i + 2], p[i + 3], p[i + 4], p[i + 5], p[i + 6]);
            } else {
                bmp_bezier(b, cx, cy, p[i + 1], p[i + 2], p[i + 3], p[i + 4], p[i + 5], p[i + 6]);
            }
            cx = p[i + 5];
            cy = p[i + 6];
            i += 7;
            break;
        case BMP_EL_CLOSE:
            if (edges && dev_set().gdebug) msg_printf("pclosepath %d %d \n", sx, sy);
            if (cx != sx || cy != sy) {
                if (edges) bmp_pline(b, sx, sy);
                else bmp_line(b, cx, cy, sx, sy);
            }
            cx = sx;
            cy = sy;
            i += 1;
            break;
        default:
            msg_printf("Error in path_fill code path[%d] %d \n", (int)i, p[i]);
            i += 1;
            break;
        }
    }
}

void pix_path_stroke(void) { path_walk(0); }

// A segment always starts at the last point: when the path buffer is empty
// (after a direct line, say) it begins with a move there, so the segment is
// not drawn from the page origin.
static void path_start_at_last(void) {
    if (rd.npath) return;
    pix_path_move(rd.lastx, rd.lasty);
    rd.startx = rd.lastx;
    rd.starty = rd.lasty;
}

void pix_path_fill(void) {
    if (!dev_set().gdebug && bmp_fill_small(rd.bb, rd.path.data(), rd.npath)) return;
    path_walk(1);
    bmp_fill(rd.bb);
}

void pix_path_clip(void) {
    path_walk(1);
    bmp_clip(rd.bb);
}

// ---------------------------------------------------------------------------
// Page fitting
// ---------------------------------------------------------------------------
void pix_open(double w, double h) {
    pix_fit &f = rd.fit;
    f.devxcm = w;
    f.devycm = h;
    if (!dev_set().dev_noflip && !dev_set().dev_wide && w > h) {
        f.devxcm = h;
        f.devycm = w;
    }
    int nx = 0, ny = 0;
    dev_size(&nx, &ny, &f.devxcm, &f.devycm);
    f.uxcm = w;
    f.uycm = h;
    double s = std::min(f.devxcm / w, f.devycm / h);
    double fx = s, fy = s;
    if (dev_set().fittobit) {
        fx = f.devxcm / w;
        fy = f.devycm / h;
        s = 1;
    }
    if (s < 0.98 && (dev_set().dev_flip || (dev_set().dev_wide && !dev_set().dev_noflip && h > w) || (!dev_set().dev_wide && w > h && !dev_set().dev_noflip))) {
        s = std::min(f.devycm / w, f.devxcm / h);
        f.flipit = 1;
        msg_printf("Flipping graph to fit on page better \n");
    }
    if (s > 1.001) s = 1;
    else if (s < 0.99) msg_printf("Squashing onto page by factor %g \n", s);
    if (!dev_set().fittobit) fx = fy = s;
    f.d_xscale = (nx - 2) * fx / f.devxcm;
    f.d_yscale = (ny - 2) * fy / f.devycm;
    rd.bb = bmp_open(nx, ny, dev_set().bmp_compress, dev_set().dev_iscolor);
    if (!rd.bb) pix_abort("Unable to create bitmap\n");
    rd.lwidth_set = false;
    rd.bb->debug = dev_set().gdebug;
    rd.bb->noclip = dev_set().dev_noclip;
    bmp_lstyle(rd.bb, rd.cur_lstyle, 1);
}

void pix_close(void) {
    pix_path_free();
    if (!rd.bb) pix_abort("No picture in OUT.DVI (it has no size record), run DVIQOV first\n");
    bmp_close_note();
    msg_printf("Bitmap image created.\n");
    msg_flush();
    dev_print(rd.bb);
    bmp_close(rd.bb);
    rd.bb = nullptr;
}

// ---------------------------------------------------------------------------
// Reading loop
// ---------------------------------------------------------------------------
static int dash_dots(void) {
    double u = rd.cur_dashlen * rd.fit.d_yscale + 0.5;
    if (!(u >= 1)) return 1;
    if (u > 1e9) return 1000000000;
    return (int)u;
}

static void line_mark(void) {
    if (rd.gdebug && ++rd.nlines % 201 == 0) msg_printf(":");
}

// The records' entries.
static int has_page(void) { return rd.bb != nullptr; }

// The points of a record cut short are converted as they were read.
static void on_cut(const pc_rec &r) {
    int points = r.code == PC_BEZIER ? 3 : r.code == PC_MOVE || r.code == PC_LINE || r.code == PC_DLINE ? 1 : 0;
    for (int k = 0; k < points; k++) {
        int x, y;
        rec_xy(r, k, &x, &y);
    }
}

static void on_null(const pc_rec &) {
    if (rd.gdebug) msg_printf("Null \n");
}

static void on_move(const pc_rec &r) {
    int x, y;
    rec_points<1>(r, &x, &y);
    if (rd.gdebug) msg_printf("#move (%d) %d %d  \n", (int)rd.npath, x, y);
    pix_path_move(x, y);
    rd.lastx = rd.startx = x;
    rd.lasty = rd.starty = y;
}

static void on_line(const pc_rec &r) {
    int x, y;
    rec_points<1>(r, &x, &y);
    if (rd.gdebug) msg_printf("#line (%d) %d %d  \n", (int)rd.npath, x, y);
    line_mark();
    path_start_at_last();
    pix_path_line(x, y);
    rd.lastx = x;
    rd.lasty = y;
}

static void on_bezier(const pc_rec &r) {
    int ix[3], iy[3];
    rec_points<3>(r, ix, iy);
    if (rd.gdebug) msg_printf("#bezier (%d)\n", (int)rd.npath);
    path_start_at_last();
    pix_path_bezier(ix[0], iy[0], ix[1], iy[1], ix[2], iy[2]);
    rd.lastx = ix[2];
    rd.lasty = iy[2];
}

static void on_closepath(const pc_rec &) {
    if (rd.gdebug) msg_printf("#closepath %d %d \n", rd.startx, rd.starty);
    pix_path_closepath();
    rd.lastx = rd.startx;
    rd.lasty = rd.starty;
}

static void on_dline(const pc_rec &r) {
    int x, y;
    rec_points<1>(r, &x, &y);
    if (rd.gdebug) msg_printf("#(nopath)line %d %d %d %d  \n", rd.lastx, rd.lasty, x, y);
    line_mark();
    bmp_line(rd.bb, rd.lastx, rd.lasty, x, y);
    pix_path_free();
    rd.lastx = x;
    rd.lasty = y;
}

static void on_lwidth(const pc_rec &r) {
    if (rd.gdebug) msg_printf("#lwidth \n");
    // The width in force again (every marker of a graph sets it): the raster
    // already has it, made from the same bits on the same page.
    if (rd.lwidth_set && std::memcmp(&r.f[0], &rd.cur_lwidth, sizeof(float)) == 0) return;
    rd.cur_lwidth = r.f[0];
    rd.lwidth_set = true;
    double w = r.f[0] * rd.fit.d_xscale + 1;
    bmp_lwidth(rd.bb, std::isfinite(w) ? (w > 1e9 ? 1000000000 : w < -1e9 ? 0 : (int)w) : 1);
}

static void on_lstyle(const pc_rec &r) {
    if (rd.gdebug) msg_printf("#lstyle \n");
    rd.cur_lstyle = (uint32_t)r.iv[0];
    bmp_lstyle(rd.bb, rd.cur_lstyle, dash_dots());
}

static void on_size(const pc_rec &r) {
    if (rd.gdebug) msg_printf("#size \n");
    if (rd.bb) {
        msg_printf("Error in .DVI file: a second size record, ignored \n");
    } else {
        double w = r.f[0], h = r.f[1];
        if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) {
            msg_printf("Error in .DVI file: page size %g x %g cm \n", w, h);
            pix_abort("");
        }
        pix_open(w, h);
    }
    if (rd.gdebug) msg_printf(":#newpath \n");
    pix_path_free();
}

static void on_stroke(const pc_rec &) {
    if (rd.gdebug) msg_printf("#stroke \n");
    pix_path_stroke();
}

static void on_fill(const pc_rec &) {
    if (rd.gdebug) msg_printf("#fill \n");
    pix_path_fill();
}

static void on_newpath(const pc_rec &) {
    if (rd.gdebug) msg_printf("#newpath \n");
    pix_path_free();
}

static void on_setcolor(const pc_rec &r) {
    const int32_t *lv = r.iv;
    if (rd.gdebug) msg_printf("#setcolor %d %d %d f=%d \n", lv[0], lv[1], lv[2], lv[3]);
    bmp_setcolor(rd.bb, lv[0], lv[1], lv[2], lv[3]);
}

static void on_clip(const pc_rec &) {
    if (rd.gdebug) msg_printf("#clipcurpath \n");
    pix_path_clip();
}

static void on_saveclip(const pc_rec &) {
    if (rd.gdebug) msg_printf("#save clip \n");
    bmp_saveclip(rd.bb);
}

static void on_restoreclip(const pc_rec &) {
    if (rd.gdebug) msg_printf("#restore clip \n");
    bmp_restoreclip(rd.bb);
}

static void on_dashlen(const pc_rec &r) {
    if (rd.gdebug) msg_printf("#dashlen \n");
    rd.cur_dashlen = r.f[0];
    bmp_lstyle(rd.bb, rd.cur_lstyle, dash_dots());
}

static const pc_walk_table raster_table = {
    has_page, nullptr, on_cut, nullptr,
    {on_null, on_move, on_line, on_bezier, on_closepath, on_dline, on_lwidth, on_lstyle, nullptr, on_size,
     on_stroke, on_fill, on_newpath, on_setcolor, on_clip, on_saveclip, on_restoreclip, on_dashlen},
};

bitmap *draw_records(FILE *inf) {
    rd.inf = inf;
    rd.gdebug = dev_set().gdebug;
    pc_walk_start(&rd.w, inf);
    pc_walk_run(&rd.w, raster_table);
    return rd.bb;
}

void draw_file(FILE *inf) {
    draw_records(inf);
    pix_close();
}
