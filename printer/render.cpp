// render.cpp: the vector renderer of pixmill (PNG, PDF, preview window).
#include "printer/render.h"
#include "base/msgout.h"
#include "printer/devices.h"
#include "printer/pattern.h"
#include "printer/walk.h"
#include "pathcode/pathcode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// One element of the path buffer: 1 move, 2 line, 3 Bezier, 4 closepath;
// p holds up to three points (x, y) in page cm, the end point last.
struct rnd_elem {
    int op;
    double p[6];
};

}  // namespace

// State of the picture being drawn.
static struct {
    pc_walk w;                  // the walk over the file's records
    int page;                   // rnd_open: 1 the size record read, -1 unusable
    int faults;                 // problems reported about the file
    double W, H;                // page size, cm
    cairo_t *cr;
    std::vector<rnd_elem> path; // the path buffer
    double lastx, lasty;        // last point, cm
    double startx, starty;      // start of the current subpath
    int run_open;               // a run of direct lines is being stroked
    double lwidth;              // line width, cm (0 thinnest)
    double dashlen;             // dash unit, cm
    uint32_t lstyle;            // dash word
    double phase;               // dash length used since the word or unit was set, cm
    int r, g, b, paint;         // colour record (paint = kind byte)
    int clipping;               // 1 while a clip region is in force (inside a cairo_save)
    cairo_pattern_t *pats[PAT_COUNT][7];  // pattern sources made so far, by (pattern, kind)
    int piece;                  // segments stroked at once on this surface
    double thin_col;            // column width for thinning long lines, device units
} rs;

// ---------------------------------------------------------------------------
// Paint
// ---------------------------------------------------------------------------
// Pattern look as a repeating vector tile (pattern.h gives the geometry).
// The tile is n x n units of pattern space, n about the device's dots for
// one tile (at least 16), so that it is drawn at the output's own
// resolution and repeats with a whole number of units.
static cairo_pattern_t *make_pattern(const pat_look &look) {
    double dev_x = 1, dev_y = 0;
    cairo_user_to_device_distance(rs.cr, &dev_x, &dev_y);
    double n = std::fmax(16, std::ceil(std::hypot(dev_x, dev_y) * look.tile));
    if (n > 4096) n = 4096;
    double k = n / look.tile;
    cairo_rectangle_t extent = {0, 0, n, n};
    cairo_surface_t *s = cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extent);
    cairo_t *c = cairo_create(s);
    cairo_set_source_rgb(c, look.paper.r, look.paper.g, look.paper.b);
    cairo_paint(c);
    cairo_scale(c, k, k);
    cairo_set_source_rgb(c, look.ink.r, look.ink.g, look.ink.b);
    for (const pat_rect &r : look.rects) cairo_rectangle(c, r.x, r.y, r.w, r.h);
    cairo_fill(c);
    cairo_set_line_cap(c, CAIRO_LINE_CAP_BUTT);
    for (const pat_segment &g : pat_tile_segments(look)) {
        cairo_move_to(c, g.x0, g.y0);
        cairo_line_to(c, g.x1, g.y1);
        cairo_set_line_width(c, g.width);
        cairo_stroke(c);
    }
    cairo_destroy(c);
    cairo_pattern_t *pat = cairo_pattern_create_for_surface(s);
    cairo_surface_destroy(s);
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
    // Page cm to tile units: k (cm - origin).
    cairo_matrix_t m;
    cairo_matrix_init(&m, k, 0, 0, k, -k * look.origin_x, -k * look.origin_y);
    cairo_pattern_set_matrix(pat, &m);
    return pat;
}

// Set the colour record's paint as the source; 0 when it paints nothing.
static int set_paint(void) {
    pat_paint p = pat_paint_of(rs.r, rs.g, rs.b, rs.paint);
    if (p.what == PAT_NONE) return 0;
    if (p.what == PAT_SOLID) {
        cairo_set_source_rgb(rs.cr, p.colour.r, p.colour.g, p.colour.b);
        return 1;
    }
    int kind = rs.paint >= 2 && rs.paint <= 6 ? rs.paint : 2;
    cairo_pattern_t *&pat = rs.pats[p.pattern][kind];
    if (!pat) pat = make_pattern(pat_look_of(p.pattern, kind));
    cairo_set_source(rs.cr, pat);
    return 1;
}

// ---------------------------------------------------------------------------
// Dash patterns
// ---------------------------------------------------------------------------
// The dash word as lengths that begin with ink: bits 31 down to n + 1 of the
// word (n its low five bits), one unit a bit, 1 ink; start is where the
// word's bit 31 falls in the lengths.
struct rnd_dash {
    int solid, none;
    double arr[31];
    int n;
    double period, start;
};

static void dash_of(uint32_t word, double unit, rnd_dash *d) {
    int n = (int)(word & 31);
    int len = 31 - n < 1 ? 1 : 31 - n;
    int bits[31];
    int ones = 0;
    for (int i = 0; i < len; i++) ones += bits[i] = (int)((word >> (31 - i)) & 1);
    d->solid = ones == len;
    d->none = ones == 0;
    d->n = 0;
    d->period = d->start = 0;
    if (d->solid || d->none) return;
    if (!std::isfinite(unit) || unit < RND_MIN_DASH_CM) unit = RND_MIN_DASH_CM;
    if (unit > RND_COORD_MAX) unit = RND_COORD_MAX;
    int s = 0;
    while (!(bits[s] && !bits[(s + len - 1) % len])) s++;
    for (int i = 0; i < len;) {
        int v = bits[(s + i) % len], k = 0;
        while (i < len && bits[(s + i) % len] == v) i++, k++;
        d->arr[d->n++] = k * unit;
    }
    d->period = len * unit;
    d->start = ((len - s) % len) * unit;
}

// ---------------------------------------------------------------------------
// Stroking in pieces
// ---------------------------------------------------------------------------
// Segments go into the cairo path until a piece is full; then it is
// stroked and the next piece begins. A solid line's next piece begins with
// the last segment again (so the join at its end is drawn); a dashed line
// is stroked a subpath at a time with the dash offset where the pattern
// stands, so the pattern runs on.
static struct {
    int active;             // a subpath is open
    int in_piece;           // segments in the cairo path
    int start_here;         // the open subpath's move is in the cairo path
    int nseg;               // segments of the open subpath
    double sx, sy, cx, cy;  // subpath start, current point
    rnd_elem first;         // first segment of the subpath
    rnd_elem last;          // last segment and where it began
    double lx, ly;
    int paints;             // the colour paints (not CLEAR)
    rnd_dash dash;
    double piece_phase;     // pattern position where the cairo path begins
} sk;

static double seg_len(double x0, double y0, const rnd_elem &e) {
    if (e.op == 2) return std::hypot(e.p[0] - x0, e.p[1] - y0);
    double len = 0, px = x0, py = y0;
    for (int t = 1; t <= 16; t++) {
        double u = t / 16.0, v = 1 - u;
        double x = v * v * v * x0 + 3 * v * v * u * e.p[0] + 3 * v * u * u * e.p[2] + u * u * u * e.p[4];
        double y = v * v * v * y0 + 3 * v * v * u * e.p[1] + 3 * v * u * u * e.p[3] + u * u * u * e.p[5];
        len += std::hypot(x - px, y - py);
        px = x;
        py = y;
    }
    return len;
}

static void put_seg(const rnd_elem &e) {
    if (e.op == 2) cairo_line_to(rs.cr, e.p[0], e.p[1]);
    else cairo_curve_to(rs.cr, e.p[0], e.p[1], e.p[2], e.p[3], e.p[4], e.p[5]);
}

static void stroke_piece(void) {
    if (sk.in_piece > 0 && sk.paints) {
        cairo_t *cr = rs.cr;
        int dense = sk.nseg > RND_LONG_LINE;
        cairo_set_antialias(cr, dense ? CAIRO_ANTIALIAS_FAST : CAIRO_ANTIALIAS_DEFAULT);
        // A dense line turns back at almost every point: mitres there would
        // poke spikes out of its band, and where they fall would depend on
        // which points thinning keeps.
        cairo_set_line_join(cr, dense ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER);
        set_paint();
        cairo_set_line_width(cr, rs.lwidth > 0 ? rs.lwidth : RND_HAIRLINE_CM);
        if (sk.dash.solid) cairo_set_dash(cr, nullptr, 0, 0);
        else cairo_set_dash(cr, sk.dash.arr, sk.dash.n, std::fmod(sk.dash.start + sk.piece_phase, sk.dash.period));
        cairo_stroke(cr);
    }
    cairo_new_path(rs.cr);
    sk.in_piece = 0;
    sk.start_here = 0;
    sk.piece_phase = rs.phase;
}

// Begin a stroke with the current attributes.
static void sk_begin(void) {
    sk.active = sk.in_piece = sk.start_here = sk.nseg = 0;
    sk.paints = pat_paint_of(rs.r, rs.g, rs.b, rs.paint).what != PAT_NONE;
    dash_of(rs.lstyle, rs.dashlen, &sk.dash);
    if (sk.dash.none) sk.paints = 0;
    sk.piece_phase = rs.phase;
    cairo_new_path(rs.cr);
}

static void sk_end_subpath(int closed_here);

static void sk_move(double x, double y) {
    if (sk.active) sk_end_subpath(0);
    sk.active = 1;
    sk.nseg = 0;
    sk.sx = sk.cx = x;
    sk.sy = sk.cy = y;
    cairo_move_to(rs.cr, x, y);
    sk.start_here = 1;
}

static void sk_seg(const rnd_elem &e) {
    if (!sk.active) sk_move(sk.cx, sk.cy);
    if (sk.in_piece >= rs.piece) {
        stroke_piece();
        if (sk.dash.solid) {
            cairo_move_to(rs.cr, sk.lx, sk.ly);
            put_seg(sk.last);
            sk.in_piece = 1;
        } else {
            cairo_move_to(rs.cr, sk.cx, sk.cy);
        }
    }
    put_seg(e);
    if (!sk.dash.solid && !sk.dash.none) {
        double l = seg_len(sk.cx, sk.cy, e);
        if (std::isfinite(l)) rs.phase = std::fmod(rs.phase + l, sk.dash.period);
    }
    sk.last = e;
    sk.lx = sk.cx;
    sk.ly = sk.cy;
    if (sk.nseg++ == 0) sk.first = e;
    sk.in_piece++;
    sk.cx = e.op == 2 ? e.p[0] : e.p[4];
    sk.cy = e.op == 2 ? e.p[1] : e.p[5];
}

// End the open subpath. It is closed when a closepath ends it or when it
// ends where it began (two segments or more).
static void sk_end_subpath(int closepath) {
    if (!sk.active) return;
    int at_start = std::fabs(sk.cx - sk.sx) < 1e-5 && std::fabs(sk.cy - sk.sy) < 1e-5;
    int closed = (closepath && sk.nseg > 0) || (at_start && sk.nseg >= 2);
    if (closed) {
        if (!at_start) sk_seg(rnd_elem{2, {sk.sx, sk.sy, 0, 0, 0, 0}});
        if (sk.start_here) cairo_close_path(rs.cr);
        else if (sk.dash.solid) put_seg(sk.first);   // the join at the start
    }
    sk.active = 0;
    sk.cx = sk.sx;
    sk.cy = sk.sy;
    if (!sk.dash.solid) stroke_piece();
}

static void sk_finish(void) {
    sk_end_subpath(0);
    stroke_piece();
}

// ---------------------------------------------------------------------------
// Thinning long solid lines
// ---------------------------------------------------------------------------
// Past RND_LONG_LINE segments a solid run of direct lines (a graph of many
// points) keeps, of the points that fall into one narrow device column
// (rs.thin_col device units wide), the first, the lowest, the highest and
// the last, in their order, the last three moved across onto the first's
// device x: the line runs up and down the column between the same
// extremes, so with bevelled joins its stroke covers the same ground to
// within the column's width, while a page of 10^6 points needs a few
// points a column, not hundreds. (Left at their own x, two kept points of
// nearly equal height would make a short, nearly level segment whose width
// reaches beyond the column's extreme.)
struct th_point {
    double dx, dy;  // device
    long seq;
};

static struct {
    int held;              // a column's points are held
    double col_of;         // current column index
    long seq;              // points seen
    th_point first, lo, hi, last;
    double lastx, lasty;   // the last point, page cm
    double prevx, prevy;   // the one before
    cairo_matrix_t to_dev, to_page;
} th;

static void th_begin(void) {
    cairo_get_matrix(rs.cr, &th.to_dev);
    th.to_page = th.to_dev;
    if (cairo_matrix_invert(&th.to_page) != CAIRO_STATUS_SUCCESS) cairo_matrix_init_identity(&th.to_page);
    th.held = 0;
    th.seq = 0;
}

// Emit the held column's lowest, highest and last points in their order.
// At the end of the run the line's last segment is kept as it was, so its
// end is cut square to its own direction.
static void th_flush(int at_end) {
    if (!th.held) return;
    th.held = 0;
    th_point k[3] = {th.lo, th.hi, th.last};
    std::sort(k, k + 3, [](const th_point &a, const th_point &b) { return a.seq < b.seq; });
    long done = th.first.seq;
    for (const th_point &q : k) {
        if (q.seq == done) continue;
        done = q.seq;
        double x = th.first.dx, y = q.dy;
        cairo_matrix_transform_point(&th.to_page, &x, &y);
        if (at_end && q.seq >= th.last.seq - 1) break;
        sk_seg(rnd_elem{2, {x, y, 0, 0, 0, 0}});
    }
    if (at_end) {
        if (th.last.seq - 1 > th.first.seq) sk_seg(rnd_elem{2, {th.prevx, th.prevy, 0, 0, 0, 0}});
        if (th.last.seq > th.first.seq) sk_seg(rnd_elem{2, {th.lastx, th.lasty, 0, 0, 0, 0}});
    }
}

// The next point of a run of direct lines.
static void th_line(double x, double y) {
    if (sk.nseg < RND_LONG_LINE || !sk.dash.solid || !sk.paints || !(rs.thin_col > 0)) {
        sk_seg(rnd_elem{2, {x, y, 0, 0, 0, 0}});
        return;
    }
    th_point q = {x, y, th.seq++};
    cairo_matrix_transform_point(&th.to_dev, &q.dx, &q.dy);
    double c = std::floor(q.dx / rs.thin_col);
    th.prevx = th.lastx;
    th.prevy = th.lasty;
    th.lastx = x;
    th.lasty = y;
    if (th.held && c == th.col_of) {
        if (q.dy < th.lo.dy) th.lo = q;
        if (q.dy > th.hi.dy) th.hi = q;
        th.last = q;
        return;
    }
    th_flush(0);
    sk_seg(rnd_elem{2, {x, y, 0, 0, 0, 0}});
    th.held = 1;
    th.col_of = c;
    th.first = th.lo = th.hi = th.last = q;
}

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------
static void stroke_path(void) {
    sk_begin();
    sk.cx = rs.lastx;
    sk.cy = rs.lasty;
    for (const rnd_elem &e : rs.path) {
        switch (e.op) {
        case 1: sk_move(e.p[0], e.p[1]); break;
        case 2: case 3: sk_seg(e); break;
        case 4: sk_end_subpath(1); break;
        }
    }
    sk_finish();
}

// The path buffer as the cairo path (for a fill or clip).
static void build_path(void) {
    cairo_t *cr = rs.cr;
    cairo_new_path(cr);
    double sx = 0, sy = 0;
    int open = 0;
    for (const rnd_elem &e : rs.path) {
        switch (e.op) {
        case 1: cairo_move_to(cr, sx = e.p[0], sy = e.p[1]); open = 1; break;
        case 2: case 3:
            if (!open) cairo_move_to(cr, sx, sy);
            open = 1;
            put_seg(e);
            break;
        case 4:
            if (open) cairo_close_path(cr);
            open = 0;
            break;
        }
    }
}

// A pattern fill drawn as its geometry: paper over the region, then, clipped
// to it, the ink lines across the region's bounds and the ink figures of
// every tile there. Exact at any resolution, and without the seams some
// viewers show between the tiles of a repeating pattern.
static void fill_pattern(const pat_look &look) {
    cairo_t *cr = rs.cr;
    cairo_save(cr);
    build_path();
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    if (x1 > x0 && y1 > y0) {
        cairo_set_source_rgb(cr, look.paper.r, look.paper.g, look.paper.b);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, look.ink.r, look.ink.g, look.ink.b);
        double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, half = std::hypot(x1 - x0, y1 - y0) / 2 + look.tile;
        for (const pat_lines &l : look.lines) {
            if (!(l.spacing > 0)) continue;
            double a = l.angle * M_PI / 180, dx = std::cos(a), dy = std::sin(a), nx = -dy, ny = dx;
            // Lines whose centre is within 'half' of the region's centre.
            double at = nx * (cx - look.origin_x) + ny * (cy - look.origin_y);
            long k0 = (long)std::floor((at - half - l.offset) / l.spacing);
            long k1 = (long)std::ceil((at + half - l.offset) / l.spacing);
            cairo_set_line_width(cr, l.width);
            int n = 0;
            for (long k = k0; k <= k1; k++) {
                double off = l.offset + k * l.spacing - at;  // from the centre, across
                double px = cx + nx * off, py = cy + ny * off;
                cairo_move_to(cr, px - dx * half, py - dy * half);
                cairo_line_to(cr, px + dx * half, py + dy * half);
                if (++n % RND_PIECE == 0) cairo_stroke(cr);
            }
            cairo_stroke(cr);
        }
        if (!look.rects.empty()) {
            long i0 = (long)std::floor((x0 - look.origin_x) / look.tile), i1 = (long)std::ceil((x1 - look.origin_x) / look.tile);
            long j0 = (long)std::floor((y0 - look.origin_y) / look.tile), j1 = (long)std::ceil((y1 - look.origin_y) / look.tile);
            int n = 0;
            for (long j = j0; j <= j1; j++)
                for (long i = i0; i <= i1; i++) {
                    for (const pat_rect &r : look.rects)
                        cairo_rectangle(cr, look.origin_x + i * look.tile + r.x, look.origin_y + j * look.tile + r.y, r.w, r.h);
                    if (++n % RND_PIECE == 0) cairo_fill(cr);
                }
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

static void fill_path(void) {
    if (rs.path.empty()) return;
    pat_paint p = pat_paint_of(rs.r, rs.g, rs.b, rs.paint);
    if (p.what == PAT_NONE) return;
    if (p.what == PAT_PATTERN) {
        fill_pattern(pat_look_of(p.pattern, rs.paint));
        return;
    }
    set_paint();
    build_path();
    cairo_set_fill_rule(rs.cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(rs.cr);
}

static void clip_path(void) {
    if (dev_set().dev_noclip) return;
    if (!rs.clipping) cairo_save(rs.cr);
    rs.clipping = 1;
    build_path();
    cairo_set_fill_rule(rs.cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(rs.cr);
}

static void unclip(void) {
    if (dev_set().dev_noclip || !rs.clipping) return;
    cairo_restore(rs.cr);
    rs.clipping = 0;
}

// A run of direct lines ends: stroke what is left of it.
static void end_run(void) {
    if (!rs.run_open) return;
    rs.run_open = 0;
    th_flush(1);
    sk_finish();
}

// A segment that finds the buffer empty starts at the last point.
static void start_at_last(void) {
    if (!rs.path.empty()) return;
    rs.path.push_back(rnd_elem{1, {rs.lastx, rs.lasty, 0, 0, 0, 0}});
    rs.startx = rs.lastx;
    rs.starty = rs.lasty;
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

static double length_of(float v) { return pc_walk_length(v, RND_COORD_MAX); }

static void fault(void) { rs.faults++; }

// Up to the page: every record but the size record is reported (once) and
// left; the walk stops after the size record.
static void open_early(const pc_rec &r) {
    if (!rs.w.said_early) {
        msg_printf("Error in .DVI file: record %d before the size record, ignored \n", r.code);
        rs.faults++;
    }
    rs.w.said_early = 1;
}

static void open_size(const pc_rec &r) {
    double pw = r.f[0], ph = r.f[1];
    rs.w.stop = 1;
    if (!std::isfinite(pw) || !std::isfinite(ph) || !(pw > 0) || !(ph > 0) || pw > RND_COORD_MAX ||
        ph > RND_COORD_MAX) {
        msg_printf("Error in .DVI file: page size %g x %g cm \n", pw, ph);
        rs.page = -1;
        return;
    }
    rs.W = pw;
    rs.H = ph;
    rs.page = 1;
}

static const pc_walk_table open_table = {
    nullptr, fault, nullptr, nullptr,
    {nullptr, open_early, open_early, open_early, open_early, open_early, open_early, open_early, nullptr,
     open_size, open_early, open_early, open_early, open_early, open_early, open_early, open_early, open_early},
};

int rnd_open(FILE *inf, double *w, double *h) {
    for (auto &row : rs.pats)
        for (auto &p : row) p = nullptr;
    pc_walk_start(&rs.w, inf);
    rs.page = 0;
    rs.faults = 0;
    rs.path.clear();
    rs.lastx = rs.lasty = rs.startx = rs.starty = 0;
    rs.run_open = 0;
    rs.lwidth = 0;
    rs.dashlen = 0;
    rs.lstyle = PC_SOLID_WORD;
    rs.phase = 0;
    rs.r = rs.g = rs.b = 0;
    rs.paint = 1;
    rs.clipping = 0;
    pc_walk_run(&rs.w, open_table);
    if (rs.page == 1) {
        *w = rs.W;
        *h = rs.H;
        return 0;
    }
    if (rs.page == 0) msg_printf("No picture in OUT.DVI (it has no size record), run DVIQOV first\n");
    return 1;
}

// From the page on: the records drawn.
static void before(const pc_rec &r) {
    if (r.code != PC_DLINE && r.code != PC_NULL) end_run();
}

static void point(const pc_rec &r, int k, double *x, double *y) {
    pc_walk_point(&rs.w, r, k, RND_COORD_MAX, x, y, &rs.faults);
}

static void on_move(const pc_rec &r) {
    double x, y;
    point(r, 0, &x, &y);
    rs.path.push_back(rnd_elem{1, {x, y, 0, 0, 0, 0}});
    rs.lastx = rs.startx = x;
    rs.lasty = rs.starty = y;
}

static void on_line(const pc_rec &r) {
    double x, y;
    point(r, 0, &x, &y);
    start_at_last();
    rs.path.push_back(rnd_elem{2, {x, y, 0, 0, 0, 0}});
    rs.lastx = x;
    rs.lasty = y;
}

static void on_bezier(const pc_rec &r) {
    double x[3], y[3];
    for (int k = 0; k < 3; k++) point(r, k, &x[k], &y[k]);
    start_at_last();
    rs.path.push_back(rnd_elem{3, {x[0], y[0], x[1], y[1], x[2], y[2]}});
    rs.lastx = x[2];
    rs.lasty = y[2];
}

static void on_closepath(const pc_rec &) {
    rs.path.push_back(rnd_elem{4, {0, 0, 0, 0, 0, 0}});
    rs.lastx = rs.startx;
    rs.lasty = rs.starty;
}

static void on_dline(const pc_rec &r) {
    double x, y;
    point(r, 0, &x, &y);
    if (!rs.run_open) {
        sk_begin();
        sk_move(rs.lastx, rs.lasty);
        th_begin();
        rs.run_open = 1;
    }
    th_line(x, y);
    rs.path.clear();
    rs.lastx = x;
    rs.lasty = y;
}

static void on_lwidth(const pc_rec &r) { rs.lwidth = length_of(r.f[0]); }

static void on_lstyle(const pc_rec &r) {
    rs.lstyle = (uint32_t)r.iv[0];
    rs.phase = 0;
}

static void on_dashlen(const pc_rec &r) {
    rs.dashlen = length_of(r.f[0]);
    rs.phase = 0;
}

static void on_size(const pc_rec &) {
    msg_printf("Error in .DVI file: a second size record, ignored \n");
    rs.faults++;
    rs.path.clear();
}

static void on_stroke(const pc_rec &) { stroke_path(); }
static void on_fill(const pc_rec &) { fill_path(); }
static void on_newpath(const pc_rec &) { rs.path.clear(); }

static void on_setcolor(const pc_rec &r) {
    rs.r = r.iv[0];
    rs.g = r.iv[1];
    rs.b = r.iv[2];
    rs.paint = r.iv[3];
}

static void on_clip(const pc_rec &) { clip_path(); }
static void on_restoreclip(const pc_rec &) { unclip(); }

// Null and save-clip records change nothing here.
static const pc_walk_table draw_table = {
    nullptr, fault, nullptr, before,
    {nullptr, on_move, on_line, on_bezier, on_closepath, on_dline, on_lwidth, on_lstyle, nullptr, on_size,
     on_stroke, on_fill, on_newpath, on_setcolor, on_clip, nullptr, on_restoreclip, on_dashlen},
};

void rnd_page_space(cairo_t *cr, double h_cm, double scale, double x0, double y0) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, scale, 0, 0, -scale, x0, y0 + h_cm * scale);
    cairo_set_matrix(cr, &m);
}

int rnd_draw(cairo_t *cr) {
    rs.cr = cr;
    // A document surface only records the path: long pieces keep it small.
    int raster = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
    rs.piece = raster ? RND_PIECE : RND_DOC_PIECE;
    // Thinning columns: a fraction of a dot on a raster, a fraction of a
    // fine printer's dot on a document.
    double ux = 2.54, uy = 0;
    cairo_user_to_device_distance(cr, &ux, &uy);
    rs.thin_col = raster ? RND_THIN_DOT : std::hypot(ux, uy) / RND_THIN_DPI;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10);
    pc_walk_run(&rs.w, draw_table);
    end_run();
    if (rs.clipping) cairo_restore(cr);
    rs.clipping = 0;
    cairo_new_path(cr);
    for (auto &row : rs.pats)
        for (auto &p : row) {
            if (p) cairo_pattern_destroy(p);
            p = nullptr;
        }
    rs.path.clear();
    rs.path.shrink_to_fit();
    rs.cr = nullptr;
    return rs.faults;
}
