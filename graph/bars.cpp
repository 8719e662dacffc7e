// bars.cpp: bar charts and filled areas of a graph.
//
// A BAR command draws one group of side-by-side bars per x value of its
// first dataset, one bar per listed dataset, optionally stacked on other
// datasets (FROM) and with 3-D side and top faces. A FILL command fills the
// area under or over a curve, between two curves or inside one curve,
// clipped to its own window.
#include <cstddef>
#include <vector>

#include "console/console.h"
#include "graph/graph.h"
#include "graph/graph_internal.h"
#include "graph/plot.h"
#include "base/memory.h"

// State of the fills: the outline of the fill being drawn, four values per
// segment (x1, y1, x2, y2 in data units).
static struct {
    std::vector<double> seg;
} fl;

static data_struct *dset(int d) {
    if (d < 0 || d > GR_MAXDATA) return nullptr;
    return gr.dp[d];
}

void box_clip(double *x, double *y, double xmin, double ymin, double xmax, double ymax) {
    if (*x < xmin) *x = xmin;
    if (*x > xmax) *x = xmax;
    if (*y < ymin) *y = ymin;
    if (*y > ymax) *y = ymax;
}

void box3d(double px1, double py1, double px2, double py2, double x3d, double y3d,
           int32_t side, int32_t top, int notop) {
    if (px1 > px2) {
        double t = px1;
        px1 = px2;
        px2 = t;
    }
    if (py1 > py2) {
        double t = py1;
        py1 = py2;
        py2 = t;
    }
    double a = (px2 - px1) * x3d;
    double b = (px2 - px1) * y3d;
    if (a < 0) {
        // The side face goes on the left edge.
        double t = px1;
        px1 = px2;
        px2 = t;
    }
    g_gsave();
    g_set_path(1);
    g_set_line_join(1);
    g_newpath();
    g_move(px2, py1);
    g_line(px2 + a, py1 + b);
    g_line(px2 + a, py2 + b);
    g_line(px2, py2);
    g_line(px2, py1);
    g_closepath();
    if (side != 0) {
        g_set_fill(colortyp{side});
        g_fill();
    }
    g_stroke();
    if (!notop) {
        g_newpath();
        g_move(px2, py2);
        g_line(px2 + a, py2 + b);
        g_line(px1 + a, py2 + b);
        g_line(px1, py2);
        g_line(px2, py2);
        g_closepath();
        if (top != 0) {
            g_set_fill(colortyp{top});
            g_fill();
        }
        g_stroke();
    }
    g_newpath();
    g_set_path(0);
    g_grestore();
}

void draw_bar(double x, double y1, double y2, double width, double x3d, double y3d,
              int32_t side, int32_t top, int notop) {
    double x1 = x, x2 = x + width;
    box_clip(&x1, &y1, gr.wxmin, gr.wymin, gr.wxmax, gr.wymax);
    box_clip(&x2, &y2, gr.wxmin, gr.wymin, gr.wxmax, gr.wymax);
    double px1 = fnx(x1), py1 = fny(y1), px2 = fnx(x2), py2 = fny(y2);
    if (x3d != 0) box3d(px1, py1, px2, py2, x3d, y3d, side, top, notop);
    if (g_get_fill().l != 0) g_box_fill(px1, py1, px2, py2);
    g_box_stroke(px1, py1, px2, py2);
}

// Points of dataset d usable by a bar command: its count, or the shorter
// count with a message when it has fewer points than the first dataset.
static int bar_count(int d, int n0, int first) {
    const data_struct *p = dset(d);
    int n = p ? p->np : 0;
    if (n < n0) {
        gprint("Bar dataset %d has %d points, dataset %d has %d: its bars stop there \n", d, n,
               first, n0);
        return n;
    }
    return n0;
}

void draw_bars(void) {
    for (int b = 1; b <= gr.g_nbar && b <= GR_MAXBAR; b++) {
        gr.done_line = 1;
        bar_struct *br = gr.br[b];
        if (!br) {
            gprint("Error, bars struct zero \n");
            return;
        }
        data_struct *p0 = dset(br->to[0]);
        if (br->to[0] == 0 || !p0) {
            gprint("Error, bars zero dataset \n");
            return;
        }
        if (!p0->xv || br->ngrp <= 0) {
            gprint("error in bar data dn=%d  ngrp=%d\n", br->to[0], br->ngrp);
            return;
        }
        int ngrp = br->ngrp > GR_MAXGRP ? GR_MAXGRP : br->ngrp;
        // Closest spacing of the x values decides the default width.
        double gap = 1e30;
        for (int k = 0; k + 1 < p0->np; k++) {
            double dx = p0->xv[k + 1] - p0->xv[k];
            if (dx < 0) dx = -dx;
            if (dx > 0 && dx < gap) gap = dx;
        }
        if (br->width == 0) br->width = gap / (2 * ngrp);
        if (br->dist == 0) br->dist = 1.4 * br->width;

        windowdn(br->to[0]);
        g_gsave();
        double span = br->width + br->dist * (ngrp - 1);
        for (int h = 0; h < ngrp; h++) {
            g_set_line_width(br->lwidth[h]);
            if (br->lstyle[h][0]) g_set_line_style(br->lstyle[h]);
            if (br->color[h].l == 0) br->color[h] = g_get_grey(0);
            g_set_color(br->color[h]);
            g_set_fill(br->fill[h]);
            const data_struct *lo = nullptr;
            if (br->from[h] != 0) {
                lo = dset(br->from[h]);
                if (!lo) {
                    gprint("No data in bargraph datasets\n");
                    break;
                }
            }
            const data_struct *hi = dset(br->to[h]);
            if (!hi) {
                gprint("No data in bargraph datasets\n");
                break;
            }
            if (!hi->yv || !hi->xv) {
                gprint("No data in bargraph dataset. d(%d) \n", br->to[h]);
                break;
            }
            int n = p0->np;
            if (h > 0) n = bar_count(br->to[h], n, br->to[0]);
            if (lo && lo->yv) n = bar_count(br->from[h], n, br->to[0]);
            for (int k = 0; k < n; k++) {
                if (hi->miss && hi->miss[k]) continue;
                double low = (lo && lo->yv) ? lo->yv[k] : 0.0;
                draw_bar(hi->xv[k] - span / 2 + br->dist * h, low, hi->yv[k], br->width,
                         br->x3d, br->y3d, br->side[h].l, br->top[h].l, br->notop);
            }
        }
        g_grestore();
        windownorm();
    }
}

// ---------------------------------------------------------------------------
// Fills
// ---------------------------------------------------------------------------

void fill_vec(double x1, double y1, double x2, double y2) {
    fl.seg.push_back(x1);
    fl.seg.push_back(y1);
    fl.seg.push_back(x2);
    fl.seg.push_back(y2);
}

// The points of a fill boundary: the dataset's own arrays, or a smoothed
// copy (freed by release) when it asks for smoothing.
struct fill_pts {
    double *x = nullptr, *y = nullptr;
    unsigned char *miss = nullptr;
    int n = 0;
    int smoothed = 0;
};

static void fill_points(int d, fill_pts *fp) {
    data_struct *p = gr.dp[d];
    if (p->smooth && p->np > 3) {
        gr_nomiss(d);
        fp->x = p->xv;
        fp->y = p->yv;
        fp->miss = p->miss;
        fp->n = p->np;
        fp->smoothed = fitbez(&fp->x, &fp->y, &fp->miss, &fp->n, p->smoothm);
    } else {
        fp->x = p->xv;
        fp->y = p->yv;
        fp->miss = p->miss;
        fp->n = p->yv ? p->np : 0;
    }
}

static void release(fill_pts *fp) {
    if (!fp->smoothed) return;
    myfrees(fp->x, "smooth x");
    myfrees(fp->y, "smooth y");
    myfrees(fp->miss, "smooth miss");
    fp->smoothed = 0;
}

static bool ok(const fill_pts &f, int k) { return !(f.miss && f.miss[k]); }

// Indexes of the points of a boundary that are not missing, in order: a
// missing point has no value, so the outline joins over it.
static std::vector<int> present(const fill_pts &f) {
    std::vector<int> idx;
    for (int k = 0; k < f.n; k++)
        if (ok(f, k)) idx.push_back(k);
    return idx;
}

// Turn the stored outline into one filled path.
static void fill_outline(colortyp color) {
    size_t ns = fl.seg.size() / 4;
    if (ns == 0) return;
    g_set_fill(color);
    g_newpath();
    const double *s = fl.seg.data();
    double lx = 0, ly = 0;
    for (size_t i = 0; i < ns; i++, s += 4) {
        double x1 = fnx(s[0]), y1 = fny(s[1]), x2 = fnx(s[2]), y2 = fny(s[3]);
        if (i == 0) {
            g_move(x1, y1);
        } else if (s[0] != lx || s[1] != ly) {
            g_closepath();
            g_move(x1, y1);
        }
        g_line(x2, y2);
        lx = s[2];
        ly = s[3];
    }
    g_closepath();
    g_fill();
}

void draw_fills(void) {
    for (int f = 1; f <= gr.nfd && f <= GR_MAXFILL; f++) {
        fill_data *fd = gr.fd[f];
        if (!fd || fd->type == 0) return;
        gr.done_line = 1;
        if (fd->xmin < gr.wxmin) fd->xmin = gr.wxmin;
        if (fd->xmax > gr.wxmax) fd->xmax = gr.wxmax;
        if (fd->ymin < gr.wymin) fd->ymin = gr.wymin;
        if (fd->ymax > gr.wymax) fd->ymax = gr.wymax;

        g_beginclip();
        g_set_path(1);
        g_newpath();
        g_move(fnx(fd->xmin), fny(fd->ymin));
        g_line(fnx(fd->xmax), fny(fd->ymin));
        g_line(fnx(fd->xmax), fny(fd->ymax));
        g_line(fnx(fd->xmin), fny(fd->ymax));
        g_closepath();
        g_clip();
        fl.seg.clear();

        data_struct *a = dset(fd->da);
        if (!a || !a->xv) {
            gprint(a ? "No data in fill dataset \n" : "No data in fill dataset at all \n");
            g_set_path(0);
            g_endclip();
            return;
        }
        fill_pts A, B;
        fill_points(fd->da, &A);
        std::vector<int> ia = present(A);
        bool drawn = true;
        if (ia.empty()) {
            drawn = false;
        } else if (fd->type == 1 || fd->type == 2) {
            double base = fd->type == 1 ? fd->ymin : fd->ymax;
            int k0 = ia.front(), kn = ia.back();
            fill_vec(A.x[k0], base, A.x[k0], A.y[k0]);
            for (size_t i = 0; i + 1 < ia.size(); i++)
                fill_vec(A.x[ia[i]], A.y[ia[i]], A.x[ia[i + 1]], A.y[ia[i + 1]]);
            fill_vec(A.x[kn], A.y[kn], A.x[kn], base);
            fill_vec(A.x[kn], base, A.x[k0], base);
        } else if (fd->type == 3) {
            data_struct *b = dset(fd->db);
            if (!b || !b->xv || !b->yv || b->np == 0) {
                gprint("No data in second fill dataset %d, fill left out \n", fd->db);
                drawn = false;
            } else {
                fill_points(fd->db, &B);
                std::vector<int> ib = present(B);
                if (ib.empty()) {
                    gprint("No data in second fill dataset %d, fill left out \n", fd->db);
                    drawn = false;
                } else {
                    for (size_t i = 0; i + 1 < ia.size(); i++)
                        fill_vec(A.x[ia[i]], A.y[ia[i]], A.x[ia[i + 1]], A.y[ia[i + 1]]);
                    int an = ia.back(), bn = ib.back();
                    fill_vec(A.x[an], A.y[an], B.x[bn], B.y[bn]);
                    for (size_t i = ib.size() - 1; i > 0; i--)
                        fill_vec(B.x[ib[i]], B.y[ib[i]], B.x[ib[i - 1]], B.y[ib[i - 1]]);
                    fill_vec(B.x[ib.front()], B.y[ib.front()], A.x[ia.front()], A.y[ia.front()]);
                }
            }
        } else {
            // Type 4: the curve closed on itself; a missing point breaks it.
            for (int k = 0; k + 1 < A.n; k++)
                if (ok(A, k) && ok(A, k + 1)) fill_vec(A.x[k], A.y[k], A.x[k + 1], A.y[k + 1]);
            if (ia.size() > 1)
                fill_vec(A.x[ia.back()], A.y[ia.back()], A.x[ia.front()], A.y[ia.front()]);
        }
        if (drawn) fill_outline(fd->color);
        release(&A);
        release(&B);
        g_set_path(0);
        g_endclip();
    }
}
