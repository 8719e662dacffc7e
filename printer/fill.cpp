// fill.cpp: scan-line polygon fill and clipping region.
#include "printer/fill.h"
#include "base/msgout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

static inline int sgn(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

void bmp_minmax(bitmap *b, int y) {
    if (y < b->painty1) b->painty1 = y;
    if (y > b->painty2) b->painty2 = y;
}

void bmp_paintx(bitmap *b, int y, int x) {
    if (y < 0 || y > b->ny + 2) return;
    try {
        b->paint[y].row.push_back(x);
    } catch (const std::exception &) {
        bmp_die("Could not grow row count data \n");
    }
}

// Spans are painted whole, so overlapping spans give the same pixels as
// merged ones; a span is merged only into the row's last span, which keeps
// the cost of a row with many spans linear.
void bmp_painth(bitmap *b, int a, int c, int y) {
    if (y < 0 || y > b->ny + 2) return;
    if (a > c) std::swap(a, c);
    std::vector<int> &r = b->horiz[y].row;
    size_t n = r.size();
    if (n >= 2) {
        int &l = r[n - 2], &h = r[n - 1];
        if (a <= h + 1 && c >= l - 1) {
            l = std::min(l, a);
            h = std::max(h, c);
            return;
        }
    }
    try {
        r.push_back(a);
        r.push_back(c);
    } catch (const std::exception &) {
        bmp_die("Could not grow row count data \n");
    }
}

void bmp_paintsort(std::vector<int> &list) { std::sort(list.begin(), list.end()); }

static void release_if_big(std::vector<int> &v) {
    v.clear();
    if (v.capacity() > 4096) v.shrink_to_fit();
}

void bmp_newpath(bitmap *b) {
    int lo = std::max(b->painty1, 0), hi = std::min(b->painty2, b->ny + 2);
    for (int y = lo; y <= hi; y++) {
        release_if_big(b->paint[y].row);
        release_if_big(b->horiz[y].row);
    }
    b->painty1 = b->ny + 2;
    b->painty2 = 0;
    b->pen = bmp_pen{};
}

// The edge walk of the fill, shared by the raster's row lists and the
// small-shape table below: Rows gives paintx(y, x) for a crossing,
// painth(a, c, y) for a horizontal run and minmax(y) for a row touched.
// The edge runs from (x0, y0) to (x, y), both on the raster.
template <class Rows>
[[gnu::always_inline]] static inline void edge_to(Rows &rows, bmp_pen &p, int x0, int y0, int x, int y) {
    if (x == x0 && y == y0) return;
    p.x1 = x;
    p.y1 = y;
    rows.minmax(y0);
    rows.minmax(y);
    int dx = x - x0, dy = y - y0, sx = sgn(dx), sy = sgn(dy), dir = sy;
    if (dir == 0) {
        rows.painth(x0, x, y0);
    } else {
        if (dir == -p.lddy) rows.paintx(y0, x0);   // a top or bottom vertex
        int ax = std::abs(dx), ay = std::abs(dy), err = 0, cx = x0, cy = y0;
        if (ax < ay) {
            for (int i = 0; i < ay; i++) {
                err += ax;
                if (err >= ay) {
                    err -= ay;
                    cx += sx;
                }
                cy += sy;
                rows.paintx(cy, cx);
            }
        } else {
            int run = x0 + sx;
            for (int i = 0; i < ax; i++) {
                err += ay;
                if (err >= ax) {
                    err -= ax;
                    // The run left on this row; empty when the edge leaves the
                    // row at once (a steep start).
                    if ((cx - run) * sx >= 0) rows.painth(run, cx, cy);
                    cy += sy;
                    run = cx + sx;
                    rows.paintx(cy, cx + sx);
                }
                cx += sx;
            }
        }
        int first = p.lddy == -2;
        p.lddy = dir;
        if (first) {
            p.sddy = dir;
            p.ssx = x0;
            p.ssy = y0;
            return;
        }
    }
    // The subpath closes at a top or bottom point: its start vertex counts too.
    if (x == p.sx && y == p.sy && p.sddy == -p.lddy) rows.paintx(p.ssy, p.ssx);
}

// The raster's own row lists.
struct raster_rows {
    bitmap *b;
    void paintx(int y, int x) { bmp_paintx(b, y, x); }
    void painth(int a, int c, int y) { bmp_painth(b, a, c, y); }
    void minmax(int y) { bmp_minmax(b, y); }
};

void bmp_pline(bitmap *b, int x, int y) {
    int x0 = b->pen.x1, y0 = b->pen.y1;
    if (bmp_clipline(b, &x0, &y0, &x, &y)) return;
    raster_rows rows{b};
    edge_to(rows, b->pen, x0, y0, x, y);
}

// Open subpaths closed since the last note (one note a picture, not one a
// shape: a picture of many open circles would print a line for each).
static long closed_paths;

static void close_open(bitmap *b) {
    if (b->pen.sx != b->pen.x1 || b->pen.sy != b->pen.y1) {
        closed_paths++;
        bmp_pline(b, b->pen.sx, b->pen.sy);
    }
}

void bmp_close_note(void) {
    if (closed_paths > 0)
        msg_printf("Closing path (%ld open outline%s closed before filling)\n", closed_paths,
                    closed_paths == 1 ? "" : "s");
    closed_paths = 0;
}

void bmp_pmove(bitmap *b, int x, int y) {
    x = std::clamp(x, 0, b->nx - 1);
    y = std::clamp(y, 0, b->ny - 1);
    close_open(b);
    b->pen.x1 = b->pen.sx = x;
    b->pen.y1 = b->pen.sy = y;
    b->pen.lddy = b->pen.sddy = -2;
}

void bmp_pbezier(bitmap *b, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
    if (b->debug) msg_printf("pbezier, %d %d   %d %d   %d %d   %d %d \n", x0, y0, x1, y1, x2, y2, x3, y3);
    bmp_cubic c;
    bmp_cubic_init(&c, x0, y0, x1, y1, x2, y2, x3, y3);
    if (c.steps == 0) {
        bmp_pline(b, x3, y3);
        return;
    }
    for (int j = 0; j <= c.steps; j++) {
        int x, y;
        bmp_cubic_point(&c, j, &x, &y);
        bmp_pline(b, x, y);
    }
}

// Paint x1..x2 of row y, cut by the clip spans of the row while a region is in force.
static void paint_clipped(bitmap *b, int y, int x1, int x2) {
    if (!b->clipping) {
        bmp_paintrange(b, y, x1, x2);
        return;
    }
    const std::vector<int> &c = b->clip[y].row;
    for (size_t i = 0; i + 1 < c.size(); i += 2) {
        int lo = std::max(x1, c[i]), hi = std::min(x2, c[i + 1]);
        if (lo <= hi) bmp_paintrange(b, y, lo, hi);
    }
}

void bmp_fill(bitmap *b) {
    close_open(b);
    int lo = std::max(b->painty1, 0), hi = std::min(b->painty2, b->ny);
    for (int y = lo; y <= hi; y++) {
        std::vector<int> &p = b->paint[y].row;
        bmp_paintsort(p);
        for (size_t i = 0; i + 1 < p.size(); i += 2) paint_clipped(b, y, p[i], p[i + 1]);
        const std::vector<int> &h = b->horiz[y].row;
        for (size_t i = 0; i + 1 < h.size(); i += 2) paint_clipped(b, y, h[i], h[i + 1]);
    }
}

// ---------------------------------------------------------------------------
// Small shapes
// ---------------------------------------------------------------------------
// Rows of a small shape: crossings and spans as the raster's row lists would
// hold them, in fixed arrays; 'full' once a row had no room left.
namespace {
constexpr int SMALL_ROWS = 64, SMALL_CROSS = 8, SMALL_SPANS = 8;

struct small_rows {
    int base;                   // raster row of entry 0
    int lo, hi;                 // entries touched by the polygon
    bool full;
    int ncross[SMALL_ROWS], nspan[SMALL_ROWS];
    int cross[SMALL_ROWS][SMALL_CROSS];
    int span[SMALL_ROWS][SMALL_SPANS];

    void minmax(int y) {
        int r = y - base;
        if (r < lo) lo = r;
        if (r > hi) hi = r;
    }
    void paintx(int y, int x) {
        int r = y - base;
        if (ncross[r] == SMALL_CROSS) {
            full = true;
            return;
        }
        cross[r][ncross[r]++] = x;
    }
    // As bmp_painth: merged into the row's last span when they touch.
    void painth(int a, int c, int y) {
        int r = y - base;
        if (a > c) std::swap(a, c);
        int n = nspan[r];
        if (n >= 2) {
            int &l = span[r][n - 2], &h = span[r][n - 1];
            if (a <= h + 1 && c >= l - 1) {
                l = std::min(l, a);
                h = std::max(h, c);
                return;
            }
        }
        if (n == SMALL_SPANS) {
            full = true;
            return;
        }
        span[r][n] = a;
        span[r][n + 1] = c;
        nspan[r] = n + 2;
    }
};

// Insertion sort: a row of a small shape holds a handful of crossings.
void sort_small(int *v, int n) {
    for (int i = 1; i < n; i++) {
        int t = v[i], j = i;
        for (; j > 0 && v[j - 1] > t; j--) v[j] = v[j - 1];
        v[j] = t;
    }
}
}  // namespace

// A shape's dots moved by whole dots are the dots of the moved shape as long
// as its curve points move with it. A curve point is (int)(p + x0), p the
// float offset from the curve's start x0 (made from differences of points
// only), the sum rounded to float: moved by d, the sum rounds to the old
// one plus d while both sums lie in one binade [2^e, 2^(e+1)) with
// 0 <= e <= 22 (there floats are evenly spaced, at most half a dot apart,
// and d is an even number of spaces), and truncates to the old point plus d
// (both are positive). 'lo' and 'hi' are the least and greatest exact sum of
// the shape as it was drawn at 'at'; the first points at which the moved
// sums stay in that binade are [*from, *to) (none when there is no such
// binade, all when the shape has no curve points).
static void same_binade(double lo, double hi, int at, double *from, double *to) {
    if (lo > hi) {
        *from = -HUGE_VAL;
        *to = HUGE_VAL;
        return;
    }
    *from = HUGE_VAL;
    *to = -HUGE_VAL;
    if (!(lo >= 1)) return;
    int e = std::ilogb(lo);
    double top = std::ldexp(1.0, e + 1);
    if (e > 22 || !(hi < top)) return;
    *from = at + (std::ldexp(1.0, e) - lo);
    *to = at + (top - hi);
}

// The entry of a path (its cells relative to its first point) whose first
// point is (x, y): the binades of x and y count too, so that shapes drawn on
// both sides of a binade's edge keep an entry each.
constexpr int SHAPE_SLOTS = 256;
static size_t shape_slot(const int *cells, int n, int x, int y) {
    // Four lanes, so that the multiplications overlap (a marker's path is
    // 32 cells: eight steps a lane).
    uint32_t h0 = 2166136261u, h1 = 1u, h2 = 2u, h3 = 3u;
    int i = 0;
    for (; i + 3 < n; i += 4) {
        h0 = (h0 ^ (uint32_t)cells[i]) * 16777619u;
        h1 = (h1 ^ (uint32_t)cells[i + 1]) * 16777619u;
        h2 = (h2 ^ (uint32_t)cells[i + 2]) * 16777619u;
        h3 = (h3 ^ (uint32_t)cells[i + 3]) * 16777619u;
    }
    for (; i < n; i++) h0 = (h0 ^ (uint32_t)cells[i]) * 16777619u;
    uint32_t v = (h0 ^ h1 * 31u ^ h2 * 961u ^ h3 * 29791u) * 16777619u;
    v = (v ^ (uint32_t)std::bit_width((unsigned)x)) * 16777619u;
    v = (v ^ (uint32_t)std::bit_width((unsigned)y)) * 16777619u;
    return (v ^ (v >> 16)) & (SHAPE_SLOTS - 1);
}

// Whether this shape is looked up in the table (and kept there). While the
// table finds fewer than one shape in 16 (a page of many different
// outlines), only every 16th shape is, until those find one in 16 again:
// the look-up and the keeping would be wasted on the others.
constexpr int SHAPE_RECKON = 256, SHAPE_SPARSE = 16;
static bool shape_looked_up(bitmap *b) {
    if (b->shape_every < 1) b->shape_every = 1;
    long seen = b->shape_seen++;
    return b->shape_every == 1 || seen % b->shape_every == 0;   // no division while every shape is
}
static void shape_reckon(bitmap *b, bool found) {
    b->shape_tries++;
    b->shape_hits += found;
    if (b->shape_tries < SHAPE_RECKON) return;
    b->shape_every = b->shape_hits * SHAPE_SPARSE < b->shape_tries ? SHAPE_SPARSE : 1;
    b->shape_tries = b->shape_hits = 0;
}

// Paint a span of row y: straight into a plain monochrome row, else as the fill does.
static inline void small_span(bitmap *b, bool straight, int y, int x1, int x2) {
    if (straight) bmp_paint_mono(b->plain.data() + (size_t)y * b->rowlen, b->ink_bytes[y & 15], x1, x2);
    else paint_clipped(b, y, x1, x2);
}

// The small fill, with the table of shapes (Keyed) or without it: two
// copies, so that a shape that is not looked up pays nothing for the table.
template <bool Keyed>
static int fill_small(bitmap *b, const int *el, size_t n) {
    // The path with its points relative to the first one, the key of the
    // shapes already filled; and the rows its points span, with room for the
    // flattened curves' points to fall a dot outside their control points.
    const int ox = el[1], oy = el[2];
    constexpr bool keyed = Keyed;
    int rel[BMP_SHAPE_CELLS];
    int ylo = oy, yhi = oy;
    for (size_t i = 0; i < n;) {
        int k = el[i] == BMP_EL_MOVE || el[i] == BMP_EL_LINE ? 1 : el[i] == BMP_EL_BEZIER ? 3 : el[i] == BMP_EL_CLOSE ? 0 : -1;
        if (k < 0 || i + 1 + 2 * k > n) return 0;
        if (keyed) rel[i] = el[i];
        for (int j = 0; j < k; j++) {
            int x = el[i + 1 + 2 * j], y = el[i + 2 + 2 * j];
            if (y < ylo) ylo = y;
            if (y > yhi) yhi = y;
            if (keyed) {
                rel[i + 1 + 2 * j] = x - ox;
                rel[i + 2 + 2 * j] = y - oy;
            }
        }
        i += 1 + 2 * k;
    }
    if ((long long)yhi - ylo + 4 >= SMALL_ROWS) return 0;
    const bool straight = !b->clipping && !b->iscolor && !b->compress && !b->noink;
    bmp_shape *slot = nullptr;
    if (keyed) {
        if (b->shapes.empty()) b->shapes.resize(SHAPE_SLOTS);
        slot = &b->shapes[shape_slot(rel, (int)n, ox, oy)];
        const bmp_shape &c = *slot;
        if (c.ncells == (int)n && std::equal(rel, rel + n, c.cells) && ox >= c.xfrom && ox < c.xto &&
            oy >= c.yfrom && oy < c.yto && ox + c.vx0 >= 0 && ox + c.vx1 < b->nx && oy + c.vy0 >= 0 &&
            oy + c.vy1 < b->ny) {
            shape_reckon(b, true);
            closed_paths += c.closed;
            for (int i = 0; i < c.nspan; i++) small_span(b, straight, oy + c.span[i][0], ox + c.span[i][1], ox + c.span[i][2]);
            return 1;
        }
        shape_reckon(b, false);
    }
    small_rows rows;
    rows.base = ylo - 2;
    int nrows = yhi - ylo + 5;
    rows.lo = SMALL_ROWS;
    rows.hi = -1;
    rows.full = false;
    for (int r = 0; r < nrows; r++) rows.ncross[r] = rows.nspan[r] = 0;
    // A point the general path would squeeze onto the raster, or one outside
    // the table, sends the shape back to it.
    const int xend = b->nx, yfrom = std::max(rows.base, 0), yend = std::min(b->ny, rows.base + nrows);
    int vx0 = ox, vx1 = ox, vy0 = oy, vy1 = oy;
    auto fits = [&](int x, int y) {
        vx0 = std::min(vx0, x);
        vx1 = std::max(vx1, x);
        vy0 = std::min(vy0, y);
        vy1 = std::max(vy1, y);
        return x >= 0 && x < xend && y >= yfrom && y < yend;
    };
    // The least and greatest exact sums of the curve points.
    double sxlo = HUGE_VAL, sxhi = -HUGE_VAL, sylo = HUGE_VAL, syhi = -HUGE_VAL;
    bmp_pen pen;
    long closed = 0;
    auto close_subpath = [&]() {
        if (pen.sx != pen.x1 || pen.sy != pen.y1) {
            closed++;
            edge_to(rows, pen, pen.x1, pen.y1, pen.sx, pen.sy);
        }
    };
    int cx = 0, cy = 0, sx = 0, sy = 0;
    for (size_t i = 0; i < n;) {
        switch (el[i]) {
        case BMP_EL_MOVE:
            cx = sx = el[i + 1];
            cy = sy = el[i + 2];
            if (!fits(cx, cy)) return 0;
            close_subpath();
            pen.x1 = pen.sx = cx;
            pen.y1 = pen.sy = cy;
            pen.lddy = pen.sddy = -2;
            i += 3;
            break;
        case BMP_EL_LINE:
            cx = el[i + 1];
            cy = el[i + 2];
            if (!fits(cx, cy)) return 0;
            edge_to(rows, pen, pen.x1, pen.y1, cx, cy);
            i += 3;
            break;
        case BMP_EL_BEZIER: {
            bmp_cubic c;
            bmp_cubic_init(&c, cx, cy, el[i + 1], el[i + 2], el[i + 3], el[i + 4], el[i + 5], el[i + 6]);
            if (c.steps == 0) {
                if (!fits(c.x3, c.y3)) return 0;
                edge_to(rows, pen, pen.x1, pen.y1, c.x3, c.y3);
            } else {
                for (int j = 0; j <= c.steps; j++) {
                    float px, py;
                    bmp_cubic_offset(&c, j, &px, &py);
                    int x = (int)(px + c.x0), y = (int)(py + c.y0);
                    double ex = (double)px + c.x0, ey = (double)py + c.y0;
                    sxlo = std::min(sxlo, ex);
                    sxhi = std::max(sxhi, ex);
                    sylo = std::min(sylo, ey);
                    syhi = std::max(syhi, ey);
                    if (!fits(x, y)) return 0;
                    edge_to(rows, pen, pen.x1, pen.y1, x, y);
                }
            }
            cx = el[i + 5];
            cy = el[i + 6];
            i += 7;
            break;
        }
        default:   // BMP_EL_CLOSE
            if (cx != sx || cy != sy) edge_to(rows, pen, pen.x1, pen.y1, sx, sy);
            cx = sx;
            cy = sy;
            i += 1;
            break;
        }
    }
    close_subpath();
    if (rows.full) return 0;
    closed_paths += closed;
    // Every crossing and span lies on the raster, in order. The spans are
    // kept with the shape when they fit its entry.
    bmp_shape *keep = slot;
    int nkept = 0;
    auto span = [&](int y, int x1, int x2) {
        small_span(b, straight, y, x1, x2);
        if (!keep) return;
        if (nkept == BMP_SHAPE_SPANS) {
            keep->ncells = -1;
            keep = nullptr;
            return;
        }
        keep->span[nkept][0] = y - oy;
        keep->span[nkept][1] = x1 - ox;
        keep->span[nkept][2] = x2 - ox;
        nkept++;
    };
    if (keep) keep->ncells = -1;
    for (int r = rows.lo; r <= rows.hi; r++) {
        int y = rows.base + r;
        int *p = rows.cross[r];
        const int *h = rows.span[r];
        sort_small(p, rows.ncross[r]);
        for (int i = 0; i + 1 < rows.ncross[r]; i += 2) span(y, p[i], p[i + 1]);
        for (int i = 0; i + 1 < rows.nspan[r]; i += 2) span(y, h[i], h[i + 1]);
    }
    if (keep) {
        keep->ncells = (int)n;
        std::copy(rel, rel + n, keep->cells);
        keep->nspan = nkept;
        keep->closed = closed;
        keep->vx0 = vx0 - ox;
        keep->vx1 = vx1 - ox;
        keep->vy0 = vy0 - oy;
        keep->vy1 = vy1 - oy;
        same_binade(sxlo, sxhi, ox, &keep->xfrom, &keep->xto);
        same_binade(sylo, syhi, oy, &keep->yfrom, &keep->yto);
    }
    return 1;
}

int bmp_fill_small(bitmap *b, const int *el, size_t n) {
    if (b->debug || n < 3 || el[0] != BMP_EL_MOVE) return 0;
    if (n <= (size_t)BMP_SHAPE_CELLS && shape_looked_up(b)) return fill_small<true>(b, el, n);
    return fill_small<false>(b, el, n);
}

// The parts of the sorted pairs 'a' that lie inside the sorted pairs 'c'.
static std::vector<int> intersect(const std::vector<int> &a, const std::vector<int> &c) {
    std::vector<int> out;
    size_t i = 0, j = 0;
    while (i + 1 < a.size() && j + 1 < c.size()) {
        int lo = std::max(a[i], c[j]), hi = std::min(a[i + 1], c[j + 1]);
        if (lo <= hi) {
            out.push_back(lo);
            out.push_back(hi);
        }
        if (a[i + 1] < c[j + 1]) i += 2; else j += 2;
    }
    return out;
}

void bmp_clip(bitmap *b) {
    if (b->noclip) return;
    close_open(b);
    int lo = std::max(b->painty1, 0), hi = std::min(b->painty2, b->ny + 2);
    int was = b->clipping;
    int olo = b->cliplo, ohi = b->cliphi;
    try {
        for (int y = lo; y <= hi; y++) {
            std::vector<int> &p = b->paint[y].row;
            bmp_paintsort(p);
            std::vector<int> pairs(p.begin(), p.begin() + (p.size() & ~(size_t)1));
            if (was) pairs = (y >= olo && y <= ohi) ? intersect(pairs, b->clip[y].row) : std::vector<int>();
            b->clip[y].row.swap(pairs);
        }
    } catch (const std::exception &) {
        bmp_die("Could not grow row count data \n");
    }
    // Rows of an old region outside the new polygon are hidden now.
    if (was)
        for (int y = olo; y <= ohi; y++)
            if (y < lo || y > hi) release_if_big(b->clip[y].row);
    b->cliplo = lo;
    b->cliphi = hi;
    b->clipping = 1;
}

void bmp_saveclip(bitmap *) {}

void bmp_restoreclip(bitmap *b) {
    if (b->noclip) return;
    if (b->clipping)
        for (int y = std::max(b->cliplo, 0); y <= std::min(b->cliphi, b->ny + 2); y++) release_if_big(b->clip[y].row);
    b->clipping = 0;
    b->cliplo = 0;
    b->cliphi = -1;
}

int bmp_invis(bitmap *b, int x, int y) {
    if (!b->clipping) return 0;
    if (y < b->cliplo || y > b->cliphi) return 1;
    const std::vector<int> &c = b->clip[y].row;
    // Pairs are sorted: find the last pair that starts at or before x.
    size_t lo = 0, hi = c.size() / 2;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (c[2 * mid] <= x) lo = mid + 1; else hi = mid;
    }
    // Pairs do not overlap (they come from sorted crossings), so only that one can hold x.
    return lo == 0 || c[2 * lo - 1] < x;
}
