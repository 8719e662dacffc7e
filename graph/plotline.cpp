// plotline.cpp: data lines, markers and error bars of a graph.
//
// Everything is drawn in data units, turned into page units by fnx/fny, in
// the current data window. Line segments are clipped to the window; markers
// and error bars whose point lies outside it are left out. A dataset with a
// window of its own (XMIN ... YMAX options) is drawn in that window on the
// same axes box. Big-file datasets are read point by point from their file.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "graph/graph.h"
#include "graph/graph_internal.h"
#include "graph/plot.h"
#include "graphics/marker.h"
#include "base/memory.h"

// State of the plotting steps.
static struct {
    double last_vecx = 1e10, last_vecy = 1e10;   // end of the last segment drawn
    double dwx1 = 0, dwx2 = 0, dwy1 = 0, dwy2 = 0; // graph window while a dataset's own is in force
} pl;

// The abort key is polled once every this many points of a big file.
enum { POLL_EVERY = 512 };

static data_struct *dset(int d) {
    if (d < 0 || d > GR_MAXDATA) return nullptr;
    return gr.dp[d];
}

static bool missing(const data_struct *p, int k) { return p->miss && p->miss[k]; }

void windowdn(int d) {
    pl.dwx1 = gr.wxmin;
    pl.dwx2 = gr.wxmax;
    pl.dwy1 = gr.wymin;
    pl.dwy2 = gr.wymax;
    data_struct *p = dset(d);
    if (!p) return;
    // A dataset on the x2 or y2 axis is drawn in that axis's window.
    if (p->xaxis2) {
        gr.wxmin = gr.w2xmin;
        gr.wxmax = gr.w2xmax;
        gr.xside = 3;
    }
    if (p->yaxis2) {
        gr.wymin = gr.w2ymin;
        gr.wymax = gr.w2ymax;
        gr.yside = 4;
    }
    if (p->xmax > p->xmin) {
        gr.wxmin = p->xmin;
        gr.wxmax = p->xmax;
    }
    if (p->ymax > p->ymin) {
        gr.wymin = p->ymin;
        gr.wymax = p->ymax;
    }
}

void windownorm(void) {
    gr.wxmin = pl.dwx1;
    gr.wxmax = pl.dwx2;
    gr.wymin = pl.dwy1;
    gr.wymax = pl.dwy2;
    gr.xside = 1;
    gr.yside = 2;
}

// One edge of the clipping: c1/c2 the coordinates across the edge, o1/o2 the
// others; `beyond` tells whether a value lies on the far side of `lim`.
static bool clip_edge(double *c1, double *o1, double *c2, double *o2, double lim, bool upper) {
    auto beyond = [&](double c) { return upper ? c > lim : c < lim; };
    bool b1 = beyond(*c1), b2 = beyond(*c2);
    if (b1 && b2) return false;
    if (b2) {
        if (*c2 - *c1 == 0) return false;
        *o2 = *o1 + (lim - *c1) * (*o2 - *o1) / (*c2 - *c1);
        *c2 = lim;
    } else if (b1) {
        if (*c1 - *c2 == 0) return false;
        *o1 = *o2 + (lim - *c2) * (*o1 - *o2) / (*c1 - *c2);
        *c1 = lim;
    }
    return true;
}

void gclip(double *x1, double *y1, double *x2, double *y2, double xmin, double ymin,
           double xmax, double ymax, int *outside) {
    *outside = 1;
    if (!clip_edge(x1, y1, x2, y2, xmax, true)) return;   // right
    if (!clip_edge(y1, x1, y2, x2, ymax, true)) return;   // top
    if (!clip_edge(x1, y1, x2, y2, xmin, false)) return;  // left
    if (!clip_edge(y1, x1, y2, x2, ymin, false)) return;  // bottom
    *outside = 0;
}

void draw_vec(double x1, double y1, double x2, double y2) {
    double xmin = gr.wxmin, xmax = gr.wxmax, ymin = gr.wymin, ymax = gr.wymax;
    if (x1 < xmin || x1 > xmax || x2 < xmin || x2 > xmax || y1 < ymin || y1 > ymax ||
        y2 < ymin || y2 > ymax) {
        int outside;
        gclip(&x1, &y1, &x2, &y2, xmin, ymin, xmax, ymax, &outside);
        if (outside) return;
    }
    double px1 = fnx(x1), py1 = fny(y1), px2 = fnx(x2), py2 = fny(y2);
    if (!std::isfinite(px1) || !std::isfinite(py1) || !std::isfinite(px2) || !std::isfinite(py2))
        return;
    if (x1 != pl.last_vecx || y1 != pl.last_vecy) g_move(px1, py1);
    g_line(px2, py2);
    pl.last_vecx = x2;
    pl.last_vecy = y2;
}

static bool in_window(double x, double y) {
    return x >= gr.wxmin && x <= gr.wxmax && y >= gr.wymin && y <= gr.wymax;
}

void draw_mark(double x, double y, int marker, double size, double value) {
    if (!in_window(x, y)) return;
    double px = fnx(x), py = fny(y);
    if (!std::isfinite(px) || !std::isfinite(py)) return;
    g_move(px, py);
    g_marker2(marker, size, value);
}

void draw_errbar(double x, double y, double e, double w) {
    if (!in_window(x, y)) return;
    double px = fnx(x), py = fny(y), pe = fny(y + e);
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(pe)) return;
    g_move(px, py);
    g_line(px, pe);
    g_move(px - w / 2, pe);
    g_line(px + w / 2, pe);
}

void draw_herrbar(double x, double y, double e, double w) {
    if (!in_window(x, y)) return;
    double px = fnx(x), py = fny(y), pe = fnx(x - e);
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(pe)) return;
    g_move(px, py);
    g_line(pe, py);
    g_move(pe, py - w / 2);
    g_line(pe, py + w / 2);
}

void setupdown(const char *word, int *on, int *dn, int *percent, double *value) {
    *on = 0;
    *dn = 0;
    *percent = 0;
    *value = 0;
    if (!word || !*word) return;
    *on = 1;
    if (word[0] == 'D' || word[0] == 'd') {
        *dn = std::atoi(word + 1);
        return;
    }
    *value = std::atof(word);
    if (std::strchr(word, '%')) *percent = 1;
}

int dataset_null(int d) {
    data_struct *p = dset(d);
    if (!p) {
        gprint("Dataset %d doesn't exist at all\n", d);
        return 1;
    }
    if (!p->yv) {
        gprint("Dataset %d doesn't exist\n", d);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------

// A line streamed from the open big file: the first point that is not
// missing starts it; with nomiss a missing point is passed over so the line
// joins across it, otherwise it breaks the line.
static void big_vec(int nomiss) {
    double x, y, px = 0, py = 0;
    int m, pm;
    long count = 0;
    for (;;) {
        if (++count % POLL_EVERY == 0 && abort_key()) return;
        if (!big_line(&x, &y, &m)) return;
        if (!m) break;
    }
    px = x;
    py = y;
    pm = 0;
    for (;;) {
        if (++count % POLL_EVERY == 0 && abort_key()) return;
        if (!big_line(&x, &y, &m)) return;
        if (nomiss && m) continue;
        if (!pm && !m) draw_vec(px, py, x, y);
        px = x;
        py = y;
        pm = m;
    }
}

void draw_lines(void) {
    char style0[GR_STYLE];
    g_get_line_style(style0);
    double width0 = g_get_line_width();
    colortyp color0 = g_get_color();
    g_gsave();
    for (int d = 1; d <= gr.ndata && d <= GR_MAXDATA; d++) {
        data_struct *p = gr.dp[d];
        if (!p) continue;
        pl.last_vecx = pl.last_vecy = 1e10;
        if (!p->line && !p->lstyle[0]) continue;
        int big = 0;
        if (p->bigfile) big = big_open(p->bigfile);
        if (!p->xv && !big) continue;
        // Each dataset starts from the state at the start of the step, so
        // one without a colour of its own is not drawn in the last one's.
        g_set_line_style(style0);
        g_set_line_width(width0);
        g_set_color(color0);
        if (p->lstyle[0]) g_set_line_style(p->lstyle);
        g_set_color(p->color);
        g_set_line_width(p->lwidth);
        windowdn(d);
        gr.done_line = 1;
        if (big) {
            big_vec(p->nomiss);
        } else {
            double *x = p->xv, *y = p->yv;
            unsigned char *miss = p->miss;
            int n = p->np;
            int smoothed = 0;
            // Smoothing is tried for any number of points above 3 (the
            // arrays are sized from the points).
            if (p->smooth && n > 3) {
                gr_nomiss(d);
                x = p->xv;
                y = p->yv;
                miss = p->miss;
                n = p->np;
                smoothed = fitbez(&x, &y, &miss, &n, p->smoothm);
            }
            if (x && y) {
                for (int k = 0; k + 1 < n; k++) {
                    if (miss && (miss[k] || miss[k + 1])) continue;
                    draw_vec(x[k], y[k], x[k + 1], y[k + 1]);
                }
            }
            if (smoothed) {
                myfrees(x, "smooth x");
                myfrees(y, "smooth y");
                myfrees(miss, "smooth miss");
            }
        }
        windownorm();
        if (big) big_close();
    }
    g_grestore();
}

// ---------------------------------------------------------------------------
// Markers
// ---------------------------------------------------------------------------

void draw_markers(void) {
    double width0 = g_get_line_width();
    colortyp color0 = g_get_color();
    g_gsave();
    for (int d = 1; d <= gr.ndata && d <= GR_MAXDATA; d++) {
        data_struct *p = gr.dp[d];
        if (!p || !p->marker) continue;
        pl.last_vecx = pl.last_vecy = 1e10;
        int big = 0;
        if (p->bigfile) big = big_open(p->bigfile);
        g_set_line_width(width0);
        g_set_color(color0);
        g_set_color(p->color);
        g_set_line_width(p->lwidth);
        windowdn(d);
        gr.done_line = 1;
        double size = p->msize != 0 ? p->msize : 0.6 * gr.g_fontsz;
        if (p->mscale != 0) size *= p->mscale;
        if (big) {
            double x, y;
            int m;
            long count = 0;
            while (big_line(&x, &y, &m)) {
                if (!m) draw_mark(x, y, p->marker, size, 1.0);
                if (++count % POLL_EVERY == 0 && abort_key()) break;
            }
        } else if (p->xv && p->yv) {
            // Values for subroutine markers: y of dataset mdata, index by
            // index; points that dataset does not have get 1.
            const data_struct *md = nullptr;
            int mn = 0;
            if (p->mdata) {
                md = dset(p->mdata);
                if (!md || !md->yv) {
                    gprint("MDATA dataset %d doesn't exist, marker values taken as 1 \n",
                           p->mdata);
                    md = nullptr;
                } else {
                    mn = md->np;
                    if (mn < p->np)
                        gprint("MDATA dataset %d has %d points, dataset %d has %d: the others "
                               "take the value 1 \n",
                               p->mdata, mn, d, p->np);
                }
            }
            for (int k = 0; k < p->np; k++) {
                if (missing(p, k)) continue;
                double value = (md && k < mn) ? md->yv[k] : 1.0;
                draw_mark(p->xv[k], p->yv[k], p->marker, size, value);
            }
        }
        windownorm();
        if (big) big_close();
    }
    g_grestore();
}

// ---------------------------------------------------------------------------
// Error bars
// ---------------------------------------------------------------------------

// One decoded error-bar word and its checks.
struct err_word {
    int on, dn, percent;
    double value;
    const data_struct *src;  // the dataset of a D word
    int warned;              // the short-dataset message was printed
};

static void err_decode(const char *word, err_word *w) {
    setupdown(word, &w->on, &w->dn, &w->percent, &w->value);
    w->src = w->dn ? dset(w->dn) : nullptr;
    w->warned = 0;
}

// Bar length at point k with own value `own`; false when no bar is drawn
// there (the error dataset's point is missing or it has no point k).
static bool err_length(err_word *w, int k, double own, int d, int np, double *len) {
    if (w->dn) {
        const data_struct *s = w->src;
        if (!s || !s->yv) return false;
        if (k >= s->np) {
            if (!w->warned)
                gprint("Error bar dataset %d has %d points, dataset %d has %d: the others get "
                       "no bar \n",
                       w->dn, s->np, d, np);
            w->warned = 1;
            return false;
        }
        if (missing(s, k)) return false;
        *len = s->yv[k];
        return true;
    }
    *len = w->percent ? own * w->value / 100.0 : w->value;
    return true;
}

static bool err_null(const err_word &up, const err_word &down) {
    if (up.on && up.dn && dataset_null(up.dn)) return true;
    if (down.on && down.dn && dataset_null(down.dn)) return true;
    return false;
}

static void vbars(err_word *up, err_word *down, int k, double x, double y, double w, int d,
                  int np) {
    double len;
    if (up->on && err_length(up, k, y, d, np, &len)) draw_errbar(x, y, len, w);
    if (down->on && err_length(down, k, y, d, np, &len)) draw_errbar(x, y, -len, w);
}

void draw_err(void) {
    double width0 = g_get_line_width();
    colortyp color0 = g_get_color();
    g_gsave();
    for (int d = 1; d <= gr.ndata && d <= GR_MAXDATA; d++) {
        data_struct *p = gr.dp[d];
        if (!p || (!p->errup[0] && !p->errdown[0])) continue;
        int big = 0;
        if (p->bigfile) big = big_open(p->bigfile);
        gr.done_line = 1;
        if (p->errwidth == 0) p->errwidth = gr.g_fontsz / 3;
        err_word up, down;
        err_decode(p->errup, &up);
        err_decode(p->errdown, &down);
        g_set_line_width(width0);
        g_set_color(color0);
        g_set_color(p->color);
        g_set_line_width(p->lwidth);
        windowdn(d);
        if (err_null(up, down)) {
            // An error dataset without data ends the error bars.
            if (big) big_close();
            windownorm();
            g_grestore();
            return;
        }
        if (big) {
            double x, y;
            int m, k = 0;
            while (big_line(&x, &y, &m)) {
                if (!m) vbars(&up, &down, k, x, y, p->errwidth, d, 0);
                k++;
                if (k % POLL_EVERY == 0 && abort_key()) break;
            }
        } else if (p->xv && p->yv) {
            for (int k = 0; k < p->np; k++) {
                if (missing(p, k)) continue;
                vbars(&up, &down, k, p->xv[k], p->yv[k], p->errwidth, d, p->np);
            }
        }
        windownorm();
        if (big) big_close();
    }
    g_grestore();
    draw_herr();
}

void draw_herr(void) {
    double width0 = g_get_line_width();
    colortyp color0 = g_get_color();
    g_gsave();
    for (int d = 1; d <= gr.ndata && d <= GR_MAXDATA; d++) {
        data_struct *p = gr.dp[d];
        if (!p || (!p->herrup[0] && !p->herrdown[0])) continue;
        gr.done_line = 1;
        if (p->herrwidth == 0) p->herrwidth = gr.g_fontsz / 3;
        err_word left, right;
        err_decode(p->herrup, &left);
        err_decode(p->herrdown, &right);
        g_set_line_width(width0);
        g_set_color(color0);
        g_set_color(p->color);
        g_set_line_width(p->lwidth);
        windowdn(d);
        if (err_null(left, right)) {
            windownorm();
            g_grestore();
            return;
        }
        if (p->xv && p->yv) {
            double len;
            for (int k = 0; k < p->np; k++) {
                if (missing(p, k)) continue;
                double x = p->xv[k], y = p->yv[k];
                if (left.on && err_length(&left, k, x, d, p->np, &len))
                    draw_herrbar(x, y, len, p->herrwidth);
                if (right.on && err_length(&right, k, x, d, p->np, &len))
                    draw_herrbar(x, y, -len, p->herrwidth);
            }
        }
        windownorm();
    }
    g_grestore();
}
