// fill.cpp: scan-line polygon fill and clipping region.
#include "printer/fill.h"
#include "base/msgout.h"

#include <algorithm>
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
    b->x1 = b->y1 = b->sx = b->sy = 0;
    b->lddy = b->sddy = -2;
}

void bmp_pline(bitmap *b, int x, int y) {
    int x0 = b->x1, y0 = b->y1;
    if (bmp_clipline(b, &x0, &y0, &x, &y)) return;
    if (x == x0 && y == y0) return;
    b->x1 = x;
    b->y1 = y;
    bmp_minmax(b, y0);
    bmp_minmax(b, y);
    int dx = x - x0, dy = y - y0, sx = sgn(dx), sy = sgn(dy), dir = sy;
    if (dir == 0) {
        bmp_painth(b, x0, x, y0);
    } else {
        if (dir == -b->lddy) bmp_paintx(b, y0, x0);   // a top or bottom vertex
        int ax = std::abs(dx), ay = std::abs(dy), err = 0, cx = x0, cy = y0;
        if (ax < ay) {
            for (int i = 0; i < ay; i++) {
                err += ax;
                if (err >= ay) {
                    err -= ay;
                    cx += sx;
                }
                cy += sy;
                bmp_paintx(b, cy, cx);
            }
        } else {
            int run = x0 + sx;
            for (int i = 0; i < ax; i++) {
                err += ay;
                if (err >= ax) {
                    err -= ax;
                    // The run left on this row; empty when the edge leaves the
                    // row at once (a steep start).
                    if ((cx - run) * sx >= 0) bmp_painth(b, run, cx, cy);
                    cy += sy;
                    run = cx + sx;
                    bmp_paintx(b, cy, cx + sx);
                }
                cx += sx;
            }
        }
        int first = b->lddy == -2;
        b->lddy = dir;
        if (first) {
            b->sddy = dir;
            b->ssx = x0;
            b->ssy = y0;
            return;
        }
    }
    // The subpath closes at a top or bottom point: its start vertex counts too.
    if (x == b->sx && y == b->sy && b->sddy == -b->lddy) bmp_paintx(b, b->ssy, b->ssx);
}

// Open subpaths closed since the last note (one note a picture, not one a
// shape: a picture of many open circles would print a line for each).
static long closed_paths;

static void close_open(bitmap *b) {
    if (b->sx != b->x1 || b->sy != b->y1) {
        closed_paths++;
        bmp_pline(b, b->sx, b->sy);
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
    b->x1 = b->sx = x;
    b->y1 = b->sy = y;
    b->lddy = b->sddy = -2;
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
