// reader.cpp: the path-code reader and path builder of pixmill.
#include "printer/reader.h"
#include "printer/devices.h"
#include "printer/fill.h"
#include "graphics/pathcode.h"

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
    pc_reader in;               // inf, read in blocks
    int file_end;               // a read ran into the end of the file
    long cells;                 // cells read so far
    pix_fit fit;
    int fit_done;
    float cur_lwidth;           // last line width, cm
    uint32_t cur_lstyle = PC_SOLID_WORD;  // last dash word; solid until a dash record
    float cur_dashlen;          // last dash unit, cm
    bitmap *bb;                 // the raster, from the size record on
    std::vector<int> path;      // the path buffer
    int lastx, lasty;           // last point, dots
    int startx, starty;         // start of the current subpath
    long nlines;                // line records, for the progress marks
    int said_nan, said_early;   // bad coordinates / drawing before the size, reported once
} rd;

void pix_reset(void) {
    if (rd.bb) bmp_close(rd.bb);
    rd.bb = nullptr;
    rd.inf = nullptr;
    pc_reader_init(&rd.in, nullptr);
    rd.file_end = 0;
    rd.cells = 0;
    rd.fit = pix_fit{};
    rd.fit_done = 0;
    rd.cur_lwidth = 0;
    rd.cur_lstyle = PC_SOLID_WORD;
    rd.cur_dashlen = 0;
    rd.path.clear();
    rd.path.shrink_to_fit();
    rd.lastx = rd.lasty = rd.startx = rd.starty = 0;
    rd.nlines = 0;
    rd.said_nan = rd.said_early = 0;
}

bitmap *pix_bitmap(void) { return rd.bb; }
const pix_fit *pix_get_fit(void) { return &rd.fit; }

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------
// The next block of the file, then its first cell.
[[gnu::noinline]] static int32_t getl_refill(void) {
    unsigned char c[4];
    if (rd.file_end || !pc_reader_cell(&rd.in, c)) {
        rd.file_end = 1;
        return 0;
    }
    rd.cells++;
    return pc_get_int(c);
}

// Cells are taken straight from the block while it holds whole ones.
static inline int32_t getl(void) {
    if (rd.in.len - rd.in.at >= 4 && !rd.file_end) {
        const unsigned char *p = rd.in.buf + rd.in.at;
        rd.in.at += 4;
        rd.cells++;
        return pc_get_int(p);
    }
    return getl_refill();
}

// A float cell: the same four bytes read as a float (0 at the end).
static inline float getf(void) {
    uint32_t u = (uint32_t)getl();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// A product in dots as a sound int.
static int to_dots(double v) {
    if (std::isnan(v)) {
        if (!rd.said_nan) std::printf("Non-finite coordinate in .DVI file (cell %ld), taken as 0 \n", rd.cells);
        rd.said_nan = 1;
        return 0;
    }
    if (v > PIX_COORD_MAX) v = PIX_COORD_MAX;
    if (v < -PIX_COORD_MAX) v = -PIX_COORD_MAX;
    return (int)v;
}

static inline void getfxy(int *ix, int *iy) {
    double x = getf(), y = getf();
    if (rd.fit.flipit) {
        double t = x;
        x = y;
        y = rd.fit.uxcm - t;
    }
    *ix = to_dots(x * rd.fit.d_xscale + 1.0);
    *iy = to_dots(y * rd.fit.d_yscale + 1.0);
}

// ---------------------------------------------------------------------------
// Path buffer
// ---------------------------------------------------------------------------
static void path_alloc(void) {
    size_t n = rd.path.size();
    if (rd.path.capacity() - n > 10) return;
    size_t cap = 2 * n + 20;
    if (cap < 300) cap = 300;
    if (dev_set().gdebug) std::printf("=== Allocate %d %d \n", (int)cap, (int)n);
    if (dev_set().gdebug && n) std::printf("path reallocate, copy \n");
    try {
        rd.path.reserve(cap);
    } catch (const std::exception &) {
        pix_abort("Unable to allocate memory for path \n");
    }
}

static void path_put(std::initializer_list<int> cells) {
    path_alloc();
    for (int c : cells) rd.path.push_back(c);
}

void pix_path_move(int x, int y) { path_put({1, x, y}); }
void pix_path_line(int x, int y) { path_put({2, x, y}); }
void pix_path_bezier(int x1, int y1, int x2, int y2, int x3, int y3) { path_put({3, x1, y1, x2, y2, x3, y3}); }
void pix_path_closepath(void) { path_put({4}); }
void pix_path_free(void) { rd.path.clear(); }

// Send the path buffer to the raster, walking it with the current point
// and the subpath start: as strokes (edges 0), or as polygon edges for a
// fill or clip (edges 1; a closepath then adds the edge back to the start).
static void path_walk(int edges) {
    bitmap *b = rd.bb;
    bmp_newpath(b);
    const std::vector<int> &p = rd.path;
    int cx = 0, cy = 0, sx = 0, sy = 0;
    for (size_t i = 0; i < p.size();) {
        switch (p[i]) {
        case 1:
            cx = sx = p[i + 1];
            cy = sy = p[i + 2];
            if (edges) bmp_pmove(b, cx, cy);
            i += 3;
            break;
        case 2:
            if (edges) {
                if (dev_set().gdebug) std::printf("pline %d %d \n", p[i + 1], p[i + 2]);
                bmp_pline(b, p[i + 1], p[i + 2]);
            } else {
                bmp_line(b, cx, cy, p[i + 1], p[i + 2]);
            }
            cx = p[i + 1];
            cy = p[i + 2];
            i += 3;
            break;
        case 3:
            if (edges) {
                if (dev_set().gdebug)
                    std::printf("pbezier %d %d   %d %d   %d %d\n", p[i + 1], p[i + 2], p[i + 3], p[i + 4], p[i + 5],
                                p[i + 6]);
                bmp_pbezier(b, cx, cy, p[i + 1], p[i + 2], p[i + 3], p[i + 4], p[i + 5], p[i + 6]);
            } else {
                bmp_bezier(b, cx, cy, p[i + 1], p[i + 2], p[i + 3], p[i + 4], p[i + 5], p[i + 6]);
            }
            cx = p[i + 5];
            cy = p[i + 6];
            i += 7;
            break;
        case 4:
            if (edges && dev_set().gdebug) std::printf("pclosepath %d %d \n", sx, sy);
            if (cx != sx || cy != sy) {
                if (edges) bmp_pline(b, sx, sy);
                else bmp_line(b, cx, cy, sx, sy);
            }
            cx = sx;
            cy = sy;
            i += 1;
            break;
        default:
            std::printf("Error in path_fill code path[%d] %d \n", (int)i, p[i]);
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
    if (!rd.path.empty()) return;
    pix_path_move(rd.lastx, rd.lasty);
    rd.startx = rd.lastx;
    rd.starty = rd.lasty;
}

void pix_path_fill(void) {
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
        std::printf("Flipping graph to fit on page better \n");
    }
    if (s > 1.001) s = 1;
    else if (s < 0.99) std::printf("Squashing onto page by factor %g \n", s);
    if (!dev_set().fittobit) fx = fy = s;
    f.d_xscale = (nx - 2) * fx / f.devxcm;
    f.d_yscale = (ny - 2) * fy / f.devycm;
    rd.bb = bmp_open(nx, ny, dev_set().bmp_compress, dev_set().dev_iscolor);
    if (!rd.bb) pix_abort("Unable to create bitmap\n");
    rd.bb->debug = dev_set().gdebug;
    rd.bb->noclip = dev_set().dev_noclip;
    bmp_lstyle(rd.bb, rd.cur_lstyle, 1);
}

void pix_close(void) {
    pix_path_free();
    if (!rd.bb) pix_abort("No picture in OUT.DVI (it has no size record), run DVIQOV first\n");
    bmp_close_note();
    std::printf("Bitmap image created.\n");
    std::fflush(stdout);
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

// Skip the operands of a record that cannot act; 0 when the file ended in them.
static int skip_operands(int code) {
    const pc_record_info *info = pc_info(code);
    for (const char *o = info ? info->ops : ""; *o; o++) getl();
    return !rd.file_end;
}

static void line_mark(void) {
    if (dev_set().gdebug && ++rd.nlines % 201 == 0) std::printf(":");
}

bitmap *draw_records(FILE *inf) {
    rd.inf = inf;
    pc_reader_init(&rd.in, inf);
    while (!rd.file_end) {
        int32_t v = getl();
        if (rd.file_end) break;
        int code = (int16_t)(v & 0xffff);
        const pc_record_info *info = pc_info(code);
        if (!info) {
            std::printf("Error in PATH codes in .DVI file %d\n", code);
            continue;
        }
        // Nothing can be drawn before the page exists.
        if (!rd.bb && code != PC_NULL && code != PC_SIZE) {
            if (!rd.said_early)
                std::printf("Error in .DVI file: record %d before the size record, ignored \n", code);
            rd.said_early = 1;
            skip_operands(code);
            continue;
        }
        // Read the operands first: a record cut short by the end of the file
        // is not drawn.
        int ix[3] = {0, 0, 0}, iy[3] = {0, 0, 0};
        float fv[2] = {0, 0};
        int32_t lv[4] = {0, 0, 0, 0};
        switch (code) {
        case PC_MOVE: case PC_LINE: case PC_DLINE: getfxy(&ix[0], &iy[0]); break;
        case PC_BEZIER: for (int k = 0; k < 3; k++) getfxy(&ix[k], &iy[k]); break;
        case PC_LWIDTH: case PC_DASHLEN: fv[0] = getf(); break;
        case PC_SIZE: fv[0] = getf(); fv[1] = getf(); break;
        case PC_LSTYLE: lv[0] = getl(); break;
        case PC_SETCOLOR: for (int k = 0; k < 4; k++) lv[k] = getl(); break;
        default: break;
        }
        if (rd.file_end) {
            std::printf("The .DVI file ends inside a record (code %d), it is not drawn \n", code);
            break;
        }
        bitmap *b = rd.bb;
        switch (code) {
        case PC_NULL:
            if (dev_set().gdebug) std::printf("Null \n");
            break;
        case PC_MOVE:
            if (dev_set().gdebug) std::printf("#move (%d) %d %d  \n", (int)rd.path.size(), ix[0], iy[0]);
            pix_path_move(ix[0], iy[0]);
            rd.lastx = rd.startx = ix[0];
            rd.lasty = rd.starty = iy[0];
            break;
        case PC_LINE:
            if (dev_set().gdebug) std::printf("#line (%d) %d %d  \n", (int)rd.path.size(), ix[0], iy[0]);
            line_mark();
            path_start_at_last();
            pix_path_line(ix[0], iy[0]);
            rd.lastx = ix[0];
            rd.lasty = iy[0];
            break;
        case PC_BEZIER:
            if (dev_set().gdebug) std::printf("#bezier (%d)\n", (int)rd.path.size());
            path_start_at_last();
            pix_path_bezier(ix[0], iy[0], ix[1], iy[1], ix[2], iy[2]);
            rd.lastx = ix[2];
            rd.lasty = iy[2];
            break;
        case PC_CLOSEPATH:
            if (dev_set().gdebug) std::printf("#closepath %d %d \n", rd.startx, rd.starty);
            pix_path_closepath();
            rd.lastx = rd.startx;
            rd.lasty = rd.starty;
            break;
        case PC_DLINE:
            if (dev_set().gdebug) std::printf("#(nopath)line %d %d %d %d  \n", rd.lastx, rd.lasty, ix[0], iy[0]);
            line_mark();
            bmp_line(b, rd.lastx, rd.lasty, ix[0], iy[0]);
            pix_path_free();
            rd.lastx = ix[0];
            rd.lasty = iy[0];
            break;
        case PC_LWIDTH: {
            if (dev_set().gdebug) std::printf("#lwidth \n");
            rd.cur_lwidth = fv[0];
            double w = fv[0] * rd.fit.d_xscale + 1;
            bmp_lwidth(b, std::isfinite(w) ? (w > 1e9 ? 1000000000 : w < -1e9 ? 0 : (int)w) : 1);
            break;
        }
        case PC_LSTYLE:
            if (dev_set().gdebug) std::printf("#lstyle \n");
            rd.cur_lstyle = (uint32_t)lv[0];
            bmp_lstyle(b, rd.cur_lstyle, dash_dots());
            break;
        case PC_SIZE:
            if (dev_set().gdebug) std::printf("#size \n");
            if (rd.bb) {
                std::printf("Error in .DVI file: a second size record, ignored \n");
            } else {
                double w = fv[0], h = fv[1];
                if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) {
                    std::printf("Error in .DVI file: page size %g x %g cm \n", w, h);
                    pix_abort("");
                }
                pix_open(w, h);
            }
            if (dev_set().gdebug) std::printf(":#newpath \n");
            pix_path_free();
            break;
        case PC_STROKE:
            if (dev_set().gdebug) std::printf("#stroke \n");
            pix_path_stroke();
            break;
        case PC_FILL:
            if (dev_set().gdebug) std::printf("#fill \n");
            pix_path_fill();
            break;
        case PC_NEWPATH:
            if (dev_set().gdebug) std::printf("#newpath \n");
            pix_path_free();
            break;
        case PC_SETCOLOR:
            if (dev_set().gdebug) std::printf("#setcolor %d %d %d f=%d \n", lv[0], lv[1], lv[2], lv[3]);
            bmp_setcolor(b, lv[0], lv[1], lv[2], lv[3]);
            break;
        case PC_CLIP:
            if (dev_set().gdebug) std::printf("#clipcurpath \n");
            pix_path_clip();
            break;
        case PC_SAVECLIP:
            if (dev_set().gdebug) std::printf("#save clip \n");
            bmp_saveclip(b);
            break;
        case PC_RESTORECLIP:
            if (dev_set().gdebug) std::printf("#restore clip \n");
            bmp_restoreclip(b);
            break;
        case PC_DASHLEN:
            if (dev_set().gdebug) std::printf("#dashlen \n");
            rd.cur_dashlen = fv[0];
            bmp_lstyle(b, rd.cur_lstyle, dash_dots());
            break;
        default:
            break;
        }
    }
    return rd.bb;
}

void draw_file(FILE *inf) {
    draw_records(inf);
    pix_close();
}
