// axis.cpp: the data window of a graph, data-to-page coordinates, and the
// drawing of one axis: its line, subticks, ticks, labels and title. Tick
// places follow the 1-2-5 rule on linear axes and decades on log axes;
// labels are typeset text, so powers of ten carry a superscript.
#include "graph/graph.h"
#include "graph/graph_internal.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "base/memory.h"
#include "text/tex.h"

// The axes box, window and log flags of the last graph drawn, kept after
// its block for XGRAPH and YGRAPH and the XMIN ... YMAX functions; 0 before
// the first.
static struct {
    double graph_x1, graph_y1, graph_x2, graph_y2;
    // Equal limits, as in the zeroed state, mean that no graph has been published; graph_xgraph
    // and graph_ygraph test for that before dividing.
    double graph_xmin, graph_xmax, graph_ymin, graph_ymax;
    int xlog, ylog;
} pub;

enum { AX_MAXLOOP = 100000 };   // bound of every tick loop

// ---------------------------------------------------------------------------
// Axis records and the window
// ---------------------------------------------------------------------------

void vinit_axis(int t) {
    // Axes are numbered 1 = x, 2 = y, 3 = x2, 4 = y2; another number is ignored.
    if (t < 1 || t > 4) return;
    axis_struct &a = gr.xx[t];
    // The texts belong to the axis record and must be freed before the memset below wipes the
    // pointers to them.
    if (a.title) myfrees(a.title, "graph text");
    for (int i = 0; i <= GR_MAXNAMES; i++)
        if (a.names[i]) myfrees(a.names[i], "graph text");
    std::memset(&a, 0, sizeof a);
    colortyp c = g_get_color();
    a.color = c.l;
    a.ticks_color = a.side_color = a.subticks_color = a.label_color = c;
    // Widths start at -1 because 0 is a width that can be asked for: set_attr applies a width only
    // from 0 up.
    a.side_lwidth = a.ticks_lwidth = a.subticks_lwidth = a.label_lwidth = -1;
    a.type = t;
    // The x2 and y2 axes start without labels; side2_window switches them on when datasets use the
    // axis.
    a.label_off = t > 2 ? 1 : 0;
}

// Widens a range outward to multiples of a step D, the 1-2-5 value at or above a tenth of the
// range. For 3..47 the tenth is 4.4, so D = 5 and the range becomes 0..50. An end already on a
// step moves out one more: 0..10 has D = 1 and becomes -1..11.
void roundrange(double *min, double *max) {
    // A maximum below the minimum is an empty range, which gets 10..100 instead of being rounded.
    if (*max < *min) {
        *min = 10;
        *max = 100;
        return;
    }
    double r = *max - *min;
    // Without spread log10 below has no usable argument. The range stays as it is and window_dir
    // reports it later.
    if (r == 0 || !std::isfinite(r)) return;
    double t = r / 10;
    double u = std::floor(std::log10(t));
    double e = t / std::pow(10.0, u);
    // e is the tenth scaled to 1 up to 10, so 4.4 selects 5 and 7 selects 10.
    double m = e > 5 ? 10 : e > 2 ? 5 : e > 1 ? 2 : 1;
    double D = m * std::pow(10.0, u);
    if (std::floor(*min / D) * D == *min) *min -= D;
    else *min = std::floor(*min / D) * D;
    if ((*max / D) * D == std::floor(*max / D) * D) *max += D;
    else *max = std::floor(*max / D) * D + D;
}

// One direction of the window: axes a (x or y) and b (x2 or y2).
static int window_dir(double *wmin, double *wmax, int a, int b) {
    axis_struct &A = gr.xx[a], &B = gr.xx[b];
    // A limit given on the axis replaces the one from the data. The result goes back into axis a,
    // and into axis b unless b has that limit set itself.
    if (A.minset) *wmin = A.min;
    A.min = *wmin;
    if (!B.minset) B.min = *wmin;
    if (A.maxset) *wmax = A.max;
    A.max = *wmax;
    if (!B.maxset) B.max = *wmax;
    // Returns 1 when the direction has no usable spread; the negated comparison also catches
    // values that are not numbers.
    return !(*wmin < *wmax) || !std::isfinite(*wmin) || !std::isfinite(*wmax);
}

// Log axes cannot show zero or below: the minimum becomes 1 (with the
// message), a maximum at or below zero 10.
static void log_fix(double *min, double *max, int tell) {
    // Written as a negated test so that a value that is not a number is replaced as well.
    if (!(*min > 0)) {
        if (tell) gprint("FATAL ERROR, LOG AXIS WITH MIN OF ZERO***\n");
        *min = 1;
    }
    if (!(*max > 0)) *max = 10;
    // A maximum not above the minimum goes one decade up: 1 and 0.5 give 1..10.
    if (!(*max > *min)) *max = *min * 10;
}

// The window of the x2 (t = 3) or y2 (t = 4) axis when datasets are drawn
// against it: their range rounded (unless the axis is logarithmic), the
// MIN and MAX given on its own command, and the axis labelled unless LABELS
// OFF was given.
static void side2_window(double *wmin, double *wmax, double r1, double r2, int t) {
    axis_struct &A = gr.xx[t];
    *wmin = r1;
    *wmax = r2;
    // An inverted range means no points. Only the log case is handled here, since roundrange does
    // it for a linear axis.
    if (A.log && !(r1 <= r2)) {   // no points: one decade
        *wmin = 1;
        *wmax = 10;
    }
    if (!A.log) roundrange(wmin, wmax);
    // The axis's own limits come after the rounding so that they are used exactly as given.
    if (A.own_minset) *wmin = A.own_min;
    if (A.own_maxset) *wmax = A.own_max;
    if (A.log) {
        log_fix(wmin, wmax, 1);
    } else if (!(*wmin < *wmax) || !std::isfinite(*wmin) || !std::isfinite(*wmax)) {
        gprint("Warning no data (or no spread) and no min,max so making up range\n");
        *wmin = 0;
        *wmax = 10;
    }
    A.min = *wmin;
    A.max = *wmax;
    // label_set records an explicit choice about labels, which is left alone.
    if (!A.label_set) A.label_off = 0;
}

// Settles the window in a fixed order: round the data range, apply given limits, make up a range
// where there is no spread, repair log limits, then do x2 and y2. fnx and fny divide by the spread
// of this window, so it must be set before they are used.
void window_set(void) {
    gr.wxmin = gr.range_x1;
    gr.wxmax = gr.range_x2;
    gr.wymin = gr.range_y1;
    gr.wymax = gr.range_y2;
    // A log axis is not rounded, because that could bring its minimum to zero: 1..1000 gives D =
    // 100 and a minimum of 0.
    if (!gr.xx[1].log) roundrange(&gr.wxmin, &gr.wxmax);
    if (!gr.xx[2].log) roundrange(&gr.wymin, &gr.wymax);
    // Both directions are worked out before the test, so a bad x range does not keep the y limits
    // from being applied.
    int badx = window_dir(&gr.wxmin, &gr.wxmax, 1, 3);
    int bady = window_dir(&gr.wymin, &gr.wymax, 2, 4);
    if (badx || bady) {
        gprint("Warning no data (or no spread) and no min,max so making up range\n");
        // Only the direction without spread is made up; its axes follow
        // the made-up window, so labels and data agree.
        if (badx) { gr.wxmin = 0; gr.wxmax = 10; }
        if (bady) { gr.wymin = 0; gr.wymax = 10; }
    }
    for (int t = 1; t <= 4; t++) {
        axis_struct &a = gr.xx[t];
        int isx = (t == 1 || t == 3);
        // An axis whose own limits are unusable takes those of the window in its direction,
        // including a range just made up.
        if (!(a.min < a.max) || !std::isfinite(a.min) || !std::isfinite(a.max)) {
            a.min = isx ? gr.wxmin : gr.wymin;
            a.max = isx ? gr.wxmax : gr.wymax;
        }
    }
    if (gr.xx[1].log) log_fix(&gr.wxmin, &gr.wxmax, 1);
    if (gr.xx[2].log) log_fix(&gr.wymin, &gr.wymax, 1);
    // A log x2 or y2 axis over a linear x or y window has not been told
    // about its minimum yet (unless datasets give it a window of its own).
    int own[5] = {0, 0, 0, 0, 0};
    // own[3] and own[4] note whether some dataset is drawn against x2 or y2; such an axis gets its
    // window from side2_window instead of sharing the main one.
    for (int d = 1; d <= gr.ndata; d++) {
        if (!gr.dp[d]) continue;
        if (gr.dp[d]->xaxis2) own[3] = 1;
        if (gr.dp[d]->yaxis2) own[4] = 1;
    }
    // The axis records hold copies of the limits, so they need the same log repair as the window.
    // The message is left out for axes 1 and 2, and for x2 or y2 beside a log main axis, where the
    // window repair above already covers it.
    for (int t = 1; t <= 4; t++)
        if (gr.xx[t].log && !own[t])
            log_fix(&gr.xx[t].min, &gr.xx[t].max, t > 2 && !gr.xx[t - 2].log);
    if (own[3]) side2_window(&gr.w2xmin, &gr.w2xmax, gr.range2_x1, gr.range2_x2, 3);
    if (own[4]) side2_window(&gr.w2ymin, &gr.w2ymax, gr.range2_y1, gr.range2_y2, 4);
}

// Takes a snapshot of the box and window, so it has to run after window_set. The box is stored as
// two corners, with the lengths added to the origin.
void graph_publish(void) {
    pub.graph_x1 = gr.xbl;
    pub.graph_y1 = gr.ybl;
    pub.graph_x2 = gr.xbl + gr.xlength;
    pub.graph_y2 = gr.ybl + gr.ylength;
    pub.graph_xmin = gr.wxmin;
    pub.graph_xmax = gr.wxmax;
    pub.graph_ymin = gr.wymin;
    pub.graph_ymax = gr.wymax;
    pub.xlog = gr.xx[1].log;
    pub.ylog = gr.xx[2].log;
}

// With everything zero again, graph_xgraph and graph_ygraph return 0.
void graph_unpublish(void) { pub = {}; }

void graph_last_box(double *x1, double *y1, double *x2, double *y2) {
    *x1 = pub.graph_x1;
    *y1 = pub.graph_y1;
    *x2 = pub.graph_x2;
    *y2 = pub.graph_y2;
}

void graph_last_window(double *xmin, double *xmax, double *ymin, double *ymax) {
    *xmin = pub.graph_xmin;
    *xmax = pub.graph_xmax;
    *ymin = pub.graph_ymin;
    *ymax = pub.graph_ymax;
}

// log10 that keeps zero and negative values finite (far below any window).
static double safe_log10(double x) { return x > 0 ? std::log10(x) : -300.0; }

// Gives the position of v between lo and hi, 0 at lo and 1 at hi, without clipping. On a log scale
// 10 in 1..1000 gives 1/3. lo and hi must differ.
static double frac(double v, double lo, double hi, int log) {
    if (log) return (safe_log10(v) - safe_log10(lo)) / (safe_log10(hi) - safe_log10(lo));
    return (v - lo) / (hi - lo);
}

double fnx(double x) {
    // xside chooses only the log flag; the limits come from wxmin and wxmax in either case, so
    // these must hold the window of the side in use.
    return frac(x, gr.wxmin, gr.wxmax, gr.xx[gr.xside == 3 ? 3 : 1].log) * gr.xlength + gr.xbl;
}
double fny(double y) {
    return frac(y, gr.wymin, gr.wymax, gr.xx[gr.yside == 4 ? 4 : 2].log) * gr.ylength + gr.ybl;
}

double graph_xgraph(double x) {
    // Guards the division in frac, also when no graph has been drawn yet.
    if (pub.graph_xmax == pub.graph_xmin) return 0;
    return pub.graph_x1 + frac(x, pub.graph_xmin, pub.graph_xmax, pub.xlog) * (pub.graph_x2 - pub.graph_x1);
}

double graph_ygraph(double y) {
    if (pub.graph_ymax == pub.graph_ymin) return 0;
    return pub.graph_y1 + frac(y, pub.graph_ymin, pub.graph_ymax, pub.ylog) * (pub.graph_y2 - pub.graph_y1);
}

// ---------------------------------------------------------------------------
// Tick rules
// ---------------------------------------------------------------------------

// The whole steps of dt in v, counted so that a v lying on a step within
// rounding (0.7 / 0.1 = 6.9999...) counts that step.
static double steps_below(double v, double dt) {
    // floor, not truncation, keeps negative values right: -0.25 in steps of 0.1 gives -3. The
    // tolerance is a fraction of a step.
    double q = v / dt, n = std::round(q);
    if (std::fabs(q - n) < 1e-6) return n;
    return std::floor(q);
}

// Finds the step and the first and last tick inside the range. For 3..47 with *dt = 0 the step is
// 5, *t1 is 5 and *tn is 45. An end within a thousandth of the range of a step is itself used as
// the tick.
void nice_ticks(double *dt, double *min, double *max, double *t1, double *tn, int, int) {
    if (!std::isfinite(*min)) *min = 0;
    double r = *max - *min;
    // An empty or inverted range is replaced by ten units from the minimum; the caller sees the
    // new maximum through the pointer.
    if (!(r > 0) || !std::isfinite(r)) {
        gprint("Axis range error min=%g max=%g \n", *min, *max);
        *max = *min + 10;
        r = 10;
    }
    double t = r / 10;
    double u = std::floor(std::log10(t));
    double e = t / std::pow(10.0, u);
    double m = e > 5 ? 10 : e > 2 ? 5 : e > 1 ? 2 : 1;
    // A step other than 0 is the caller's choice and is kept.
    if (*dt == 0) *dt = m * std::pow(10.0, u);
    double f = steps_below(*min, *dt) * *dt;
    *t1 = (*min - f > r / 1000) ? f + *dt : *min;
    f = steps_below(*max, *dt) * *dt;
    *tn = (*max - f > r / 1000) ? f : *max;
}

static int is_pow10(double x) {
    if (!(x > 0)) return 0;
    double l = std::log10(x);
    return std::fabs(l - std::round(l)) < 1e-9;
}

void nice_log_ticks(double *t1, double *tn, double *min, double *max) {
    if (*min <= 0 || !std::isfinite(*min)) {
        gprint("FATAL ERROR, LOG AXIS WITH MIN OF ZERO***\n");
        *min = 1;
    }
    if (*max <= 0 || !std::isfinite(*max)) *max = 10;
    double p = std::pow(10.0, std::floor(std::log10(*min)));
    *t1 = p;
    if (!is_pow10(*min)) {
        *t1 = std::floor(*min / p) * p + p;
        // The line above always goes to the next digit, so a minimum that is itself such a place
        // is stepped back to: for 30 it gives 40, which is above 39.9, and *t1 returns to 30.
        if (*t1 > *min + p - p / 100) *t1 -= p;
    }
    if (is_pow10(*max)) {
        *tn = *max;
    } else {
        double q = std::pow(10.0, std::floor(std::log10(*max)));
        *tn = std::floor(*max / q) * q;
    }
}

// The first multiple of ds at or above min. (Truncating toward zero and
// stepping on would skip the first subtick of an axis that starts below 0.)
void start_subtick(double *s, double min, double ds) {
    double q = min / ds, c = std::trunc(q);
    // The rounding test matters below zero: -0.3 / 0.1 comes out as -2.9999..., which truncates to
    // -2 and would start at -0.2, one subtick late.
    if (c * ds == min || std::fabs(q - std::round(q)) < 1e-6) *s = min;
    else *s = min < 0 ? c * ds : c * ds + ds;
}

double fnlogx(double x, const axis_struct *ax) {
    // The result is a distance from the start of the axis, not a page coordinate, and uses the
    // axis's own limits rather than the window.
    return (safe_log10(x) - safe_log10(ax->min)) / (safe_log10(ax->max) - safe_log10(ax->min)) *
           ax->length;
}

int fnbig(double x) {
    if (!(x > 0)) return 0;
    double l = std::log10(x);
    // The tolerance is wider than in is_pow10: 0.001 in the logarithm is about 0.2 percent of x.
    return std::fabs(l - std::floor(l + 0.5)) < 0.001;
}

// The digits of a log axis: x = k * 10^e, stepping k = 1..9 through the
// decades, so that the places do not drift.
struct log_walk {
    int k, e;
    double x() const { return k * std::pow(10.0, e); }
    double p() const { return std::pow(10.0, e); }
    void start(double t1) {
        // The small margins here and below keep a start such as 1000 from falling into the decade
        // or digit beneath through rounding.
        e = (int)std::floor(std::log10(t1) + 0.0001);
        k = (int)std::floor(t1 / std::pow(10.0, e) + 0.0001);
        if (k < 1) k = 1;
        if (k > 9) { k = 1; e++; }
    }
    void next() {
        if (++k == 10) { k = 1; e++; }
    }
};

// ---------------------------------------------------------------------------
// Number texts
// ---------------------------------------------------------------------------

void numtrime(char *dst, const char *text) {
    // Removes the zeros in front of the exponent, so 1.500000e+07 becomes 1.5e+07. The decimal
    // point stays even when no digit follows it. dst needs room for the whole of text.
    const char *e = std::strchr(text, 'e');
    if (!e) {
        std::strcpy(dst, text);
        return;
    }
    const char *z = e;
    while (z > text && z[-1] == '0') z--;
    size_t n = (size_t)(z - text);
    std::memcpy(dst, text, n);
    std::strcpy(dst + n, e);
}

// Replaces *name by a trimmed copy of text. *name must be null or an allocated text, since the old
// one is freed.
void numtrim(char **name, const char *text, double dt) {
    char out[64];
    if (std::strchr(text, 'e')) {
        char tmp[64];
        std::snprintf(tmp, sizeof tmp, "%s", text);
        numtrime(out, tmp);
    } else {
        const char *s = text;
        while (*s == ' ') s++;
        std::snprintf(out, sizeof out, "%s", s);
        char *dot = std::strchr(out, '.');
        if (dot) {
            char *last = dot;   // last digit kept
            for (char *c = dot + 1; *c; c++)
                if (*c != '0') last = c;
            double ip;
            // A whole number keeps one decimal when the tick step has a fraction, so labels match
            // their neighbours: 2.000000 becomes 2.0 with a step of 0.5, but 2 with a step of 1.
            int fractional = std::fabs(std::modf(dt, &ip)) > 1e-9 * std::fmax(1.0, std::fabs(dt));
            if (last == dot) {
                if (fractional) dot[1] = '0', dot[2] = 0;
                else dot[0] = 0;
            } else {
                last[1] = 0;
            }
        }
    }
    size_t need = std::strlen(out) + 1;
    if (*name) myfrees(*name, "graph text");
    *name = (char *)myalloc(need < 20 ? 20 : (long)need);
    std::memcpy(*name, out, need);
}

// ---------------------------------------------------------------------------
// Places and labels
// ---------------------------------------------------------------------------

static double label_height(const axis_struct *ax) { return ax->label_hei != 0 ? ax->label_hei : ax->base; }

// Fills the places to be labelled, unless some were given, and writes repaired limits back to the
// axis. The step goes to *dtp, 0 for a log axis. Returns -1 when the places do not fit.
int axis_places(axis_struct *ax, double *dtp) {
    double min = ax->min, max = ax->max, L = ax->length;
    *dtp = 0;
    if (ax->log) {
        double t1, tn;
        nice_log_ticks(&t1, &tn, &min, &max);
        ax->min = min;
        ax->max = max;
        if (!(max > min)) ax->max = max = min * 10;
        if (!ax->lgset) {
            // d is the length of one decade on the page. With a length of 10 over two decades d is
            // 5; a base of 0.5 then gives 2.25 < 5, so 2 and 5 are labelled, but 11 > 5, so the
            // other digits are not.
            double d = L / (std::log10(max) - std::log10(min));
            ax->lg25 = 4.5 * ax->base < d;
            ax->lg1 = 22 * ax->base < d;
        }
        if (ax->nplaces == 0) {
            log_walk w;
            w.start(t1);
            // The end test allows a hundredth of the decade's unit, so rounding does not lose the
            // last place.
            for (int guard = 0; w.x() <= tn + w.p() / 100 && guard < AX_MAXLOOP; guard++, w.next()) {
                double x = w.x();
                if (fnbig(x) || ax->lg1 || (ax->lg25 && (w.k == 2 || w.k == 5))) {
                    if (ax->nplaces >= GR_MAXNAMES) return -1;
                    ax->places[++ax->nplaces] = x;
                }
            }
        }
        return 0;
    }
    double dt = 0;
    // nticks counts intervals, and a step given by dticks overrides it.
    if (ax->nticks > 0) dt = (max - min) / ax->nticks;
    if (ax->dticks > 0) dt = ax->dticks;
    if (dt > 0 && (max - min) / dt > 90) {
        gprint("too many ticks \n");
        dt = 0;
    }
    // 0 makes nice_ticks choose the step, which also happens after a step that gave too many
    // ticks.
    if (!(dt > 0)) dt = 0;
    double t1, tn;
    nice_ticks(&dt, &min, &max, &t1, &tn, ax->minset, ax->maxset);
    ax->min = min;
    ax->max = max;
    *dtp = dt;
    if (ax->nofirst) t1 += dt;
    if (ax->nolast) tn -= dt;
    tn += dt / 100;
    if (ax->nplaces == 0) {
        for (int i = 0; i < AX_MAXLOOP; i++) {
            // Multiplying from the start keeps rounding errors from adding up as repeated addition
            // would.
            double x = t1 + i * dt;
            if (!(x <= tn + dt / 100)) break;
            if (ax->nplaces >= GR_MAXNAMES) return -1;
            ax->places[++ax->nplaces] = x;
        }
    }
    return 0;
}

void axis_labels(axis_struct *ax, double dt) {
    // Names that are already there, given or made by an earlier call, are kept.
    if (ax->nnam != 0) return;
    double H = label_height(ax);
    char buf[64];
    // Digits between the powers are labelled only on an axis of less than five decades; beyond
    // that they get an empty text.
    int few = ax->log && (std::log10(ax->max) - std::log10(ax->min) < 5);
    for (int i = 1; i <= ax->nplaces; i++) {
        double x = ax->places[i];
        if (ax->names[i]) myfrees(ax->names[i], "graph text");
        ax->names[i] = nullptr;
        if (ax->log) {
            buf[0] = 0;
            // A place given by the user may be anything: one a log axis
            // cannot have (not a number, 0 or below) gets no label.
            if (!std::isfinite(x) || x <= 0) {
                ax->names[i] = sdup(buf);
                continue;
            }
            if (fnbig(x)) {
                // a negative power takes the minus sign of the symbol font
                int e = (int)std::floor(std::log10(x) + 0.5);
                if (e < 0) std::snprintf(buf, sizeof buf, "10\\sup {\\mathchar{$2280}%d}", -e);
                else std::snprintf(buf, sizeof buf, "10\\sup {%d}", e);
            } else if (few) {
                int k = (int)std::floor(x / std::pow(10.0, std::floor(std::log10(x))) + 0.0001);
                std::snprintf(buf, sizeof buf, "{\\sethei{%g}%d}", 0.7 * H, k);
            }
            ax->names[i] = sdup(buf);
            continue;
        }
        // Rounding can leave something like -2.8e-17 where zero is meant, which would be printed
        // with an exponent.
        if (std::fabs(x) < 1e-5 * dt) x = 0;
        if (ax->decimal > 0) {
            int dec = ax->decimal > 15 ? 15 : ax->decimal;
            std::snprintf(buf, 20, "%.*f", dec, x);
            ax->names[i] = sdup(buf);
        } else {
            double a = std::fabs(x);
            // Six decimals would lose the digits of very small values, and very large ones would
            // get long, so both take the exponent form.
            if (x == 0 || (a > 1e-5 && a < 1e6)) std::snprintf(buf, sizeof buf, "%f", x);
            else std::snprintf(buf, sizeof buf, "%e", x);
            numtrim(&ax->names[i], buf, dt);
        }
    }
    ax->nnam = ax->nplaces;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

static void set_attr(colortyp c, double lw, const char *ls) {
    // Colour 0, a negative width and an empty style each mean that the current setting stays.
    if (c.l != 0) g_set_color(c);
    if (lw >= 0) g_set_line_width(lw);
    if (ls && ls[0]) g_set_line_style(ls);
}

// pos runs along the axis and len across it; the sign of len decides the side.
static void tick_at(int horiz, double x0, double y0, double pos, double len) {
    if (horiz) {
        g_move(x0 + pos, y0);
        g_line(x0 + pos, y0 + len);
    } else {
        g_move(x0, y0 + pos);
        g_line(x0 + len, y0 + pos);
    }
}

static double place_pos(const axis_struct *ax, double v) {
    if (ax->log) return fnlogx(v, ax);
    return (v - ax->min) / (ax->max - ax->min) * ax->length;
}

// Draws the axis from the current point, which is its lower or left end. Places are found first,
// then subticks, ticks and labels are drawn, and the title comes last because its distance depends
// on the size of the labels.
void draw_axis(axis_struct *ax) {
    double x0, y0;
    g_get_xy(&x0, &y0);
    g_source("BEGIN AXIS  =====\n");
    if (ax->off) return;
    int horiz = ax->type == 1 || ax->type == 3;
    int outer = ax->type == 3 || ax->type == 4;   // x2 and y2: ticks point down / left
    double L = ax->length;

    if (!ax->side_off) {
        g_gsave();
        int cap = g_get_line_cap();
        set_attr(ax->side_color, ax->side_lwidth, ax->side_lstyle);
        g_set_line_cap(1);
        g_move(x0, y0);
        if (horiz) g_line(x0 + L, y0);
        else g_line(x0, y0 + L);
        g_set_line_cap(cap);
        g_grestore();
        g_move(x0, y0);
    }

    double dt = 0;
    // Has to come before the limits are read below, since it may repair them, and it supplies the
    // step for the subticks.
    if (axis_places(ax, &dt) < 0) {
        gprint("Too many places\n");
        return;
    }
    double min = ax->min, max = ax->max;

    double T = ax->ticks_length != 0 ? ax->ticks_length : ax->base / 5;
    double S = ax->subticks_length != 0 ? ax->subticks_length : T / 2;
    double sT = outer ? -T : T, sS = outer ? -S : S;

    if (!ax->log && !ax->subticks_off) {
        double ds = dt / 2;
        // n subticks divide a step into n + 1 parts: a step of 10 with 4 subticks gives 2. A
        // spacing given by dsubticks overrides this.
        if (ax->nsubticks > 0) ds = dt / (ax->nsubticks + 1);
        if (ax->dsubticks > 0) ds = ax->dsubticks;
        if (!(ds > 0)) ds = dt / 2;
        if ((max - min) / ds > 2000) {
            gprint("too many subticks \n");
            // Falls back to the tick step, so that at most the tick places are marked.
            ds = dt;
        }
        if (ds > 0) {
            double s;
            start_subtick(&s, min, ds);
            g_gsave();
            set_attr(ax->subticks_color, ax->subticks_lwidth, ax->subticks_lstyle);
            for (int i = 0; i < AX_MAXLOOP; i++) {
                double x = s + i * ds;
                if (!(x <= max + ds * 1e-6)) break;
                tick_at(horiz, x0, y0, (x - min) / (max - min) * L, sS);
            }
            g_grestore();
        }
    }

    if (!ax->ticks_off) {
        g_gsave();
        if (ax->log) {
            // The log axis walks the digits again instead of using places, which may hold only the
            // labelled ones. The limits are copied because nice_log_ticks can change them.
            double t1, tn, lmin = min, lmax = max;
            nice_log_ticks(&t1, &tn, &lmin, &lmax);
            log_walk w;
            w.start(t1);
            for (int guard = 0; w.x() <= tn + w.p() / 100 && guard < AX_MAXLOOP; guard++, w.next()) {
                double x = w.x();
                g_gsave();
                if (fnbig(x)) {
                    set_attr(ax->ticks_color, ax->ticks_lwidth, ax->ticks_lstyle);
                    tick_at(horiz, x0, y0, fnlogx(x, ax), sT);
                } else {
                    set_attr(ax->subticks_color, ax->subticks_lwidth, ax->subticks_lstyle);
                    tick_at(horiz, x0, y0, fnlogx(x, ax), sS);
                }
                g_grestore();
            }
        } else {
            set_attr(ax->ticks_color, ax->ticks_lwidth, ax->ticks_lstyle);
            for (int i = 1; i <= ax->nplaces; i++)
                tick_at(horiz, x0, y0, (ax->places[i] - min) / (max - min) * L, sT);
        }
        g_grestore();
    }

    double H = label_height(ax);
    // A negative tick length points towards the labels, so they move out by that amount.
    // label_dist replaces the whole sum.
    double D = T < 0 ? -T : 0;
    D += 0.5 * H;
    if (ax->label_dist != 0) D = ax->label_dist;

    axis_labels(ax, dt);

    // Y and X follow the outer edge of the labels for the title; these starting values serve when
    // no label is drawn.
    double Y = ax->type == 3 ? y0 + D : y0 - D - 0.3 * H;
    double X = ax->type == 4 ? x0 + 0.3 * H : x0 - 0.3 * H;
    if (!ax->label_off) {
        g_gsave();
        set_attr(ax->label_color, ax->label_lwidth, ax->label_lstyle);
        if (ax->label_font) g_set_font(ax->label_font);
        g_set_hei(H);
        // Given names and given places can differ in number; only complete pairs are drawn.
        int n = ax->nnam < ax->nplaces ? ax->nnam : ax->nplaces;
        double hd = 0;
        double l, r, u, d;
        for (int i = 1; i <= n; i++) {
            if (!ax->names[i] || !ax->names[i][0]) continue;
            g_measure(ax->names[i], &l, &r, &u, &d);
            // hd becomes the largest -d of the labels. Type 3 raises its labels by this common
            // amount, so they stand on one line whatever each contains.
            if (-d > hd) hd = -d;
        }
        for (int i = 1; i <= n; i++) {
            const char *txt = ax->names[i];
            if (!txt || !txt[0]) continue;
            // shift moves the labels only; the ticks stay at their places.
            double p = place_pos(ax, ax->places[i]) + ax->shift;
            g_measure(txt, &l, &r, &u, &d);
            // The first and last labels of a vertical axis do not count for X, so a wide one at an
            // end does not push the title outward.
            int end = (i == 1 || i == n);
            switch (ax->type) {
            case 1:
                Y = std::fmin(Y, y0 - D - u + d - 0.3 * H);
                g_move(x0 + p, y0 - D - 0.7 * H);
                g_set_just(0x110);
                break;
            case 2:
                if (!end) X = std::fmin(X, x0 - r + l - D - 0.3 * H);
                g_move(x0 - D, y0 + p);
                g_set_just(0x21);
                break;
            case 3:
                Y = std::fmax(Y, y0 + D + hd + u);
                g_move(x0 + p, y0 + D + hd);
                g_set_just(0x110);
                break;
            default:
                if (!end) X = std::fmax(X, x0 + r - l + D + 0.3 * H);
                g_move(x0 + D, y0 + p);
                g_set_just(0x01);
                break;
            }
            g_text(txt);
        }
        g_grestore();
    }

    if (ax->title) {
        // The title is 1.3 times the label height, times title_scale if given; title_hei overrides
        // both.
        double th = 1.3 * H;
        if (ax->title_scale != 0) th *= ax->title_scale;
        if (ax->title_hei != 0) th = ax->title_hei;
        if (!ax->title_off) {
            g_gsave();
            if (ax->title_color.l != 0) g_set_color(ax->title_color);
            if (ax->title_font) g_set_font(ax->title_font);
            g_set_hei(th);
            switch (ax->type) {
            case 1:
                g_move(x0 + L / 2, Y - ax->title_dist);
                g_set_just(0x12);
                g_text(ax->title);
                break;
            case 2:
                g_move(X - ax->title_dist, y0 + L / 2);
                g_rotate(90);
                g_set_just(0x10);
                g_text(ax->title);
                break;
            case 3:
                g_move(x0 + L / 2, Y + ax->title_dist);
                g_set_just(0x10);
                g_text(ax->title);
                break;
            default:
                g_move(X + ax->title_dist, y0 + L / 2);
                // The two rotations turn the top of the text to opposite sides, so the
                // justification changes with them to keep the title on the same side of its point.
                if (ax->title_rot) {
                    g_rotate(-90);
                    g_set_just(0x10);
                } else {
                    g_rotate(90);
                    g_set_just(0x12);
                }
                g_text(ax->title);
                break;
            }
            g_grestore();
        }
        // Puts the current point back at the start of the axis, where it was on entry.
        g_move(x0, y0);
        g_source("END AXIS  ===== \n");
    }
}
