// etiff.cpp: epftiff's reader, raster, lines, strokes and fills.
//
// Coordinates are kept as floats in dots; lines are drawn between rounded
// end points with a square pen of the line width and a one-bit-per-dot dash
// word. Fills use per-row crossing lists with pairing tags at turning
// vertices (see fill_path).
#include "epftiff/etiff.h"
#include "base/msgout.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pathcode/pathcode.h"
#include "platform/memfree.h"
#include "printer/raster.h"

namespace {

// Dash words of the line styles 0..8, one bit per dot, most significant first.
const uint32_t et_dash[9] = {0xFFFFFFFF, 0xFFFFFFFF, 0xC0C0C0C0, 0xFF00FF00, 0xFFF0FFF0,
                             0xFFFF0000, 0xFFFFF0F0, 0xF00000F0, 0xF0F0F0F0};

// Path buffer elements (move, line, Bézier, closepath) in dots.
struct et_elem {
    int code;
    float v[6];
};

// A crossing of a fill edge with a row: x + 1 (so no crossing is 0) and the
// pairing tag (0 = none).
struct et_cross {
    int x;
    int tag;
};

// Where one crossing went, so that it can be tagged later.
struct et_xref {
    bool valid = false;
    int row = 0;
    int x = 0;
};

// What an edge contributed to the crossing lists.
struct et_edge {
    bool covers = false;   // it covers at least one row
    int dir = 0;           // +1 up, -1 down, 0 horizontal
    et_xref start, end;    // its crossings on its start and end rows
};

// The whole drawing state of the program.
struct et_state {
    int debug = 0;
    bool have_raster = false;
    std::vector<unsigned char> bits = std::vector<unsigned char>((ET_NY + 1) * ET_ROWBYTES, 0);
    double xscale = 0, yscale = 0;  // dots per cm
    double pagew = 0;               // page width in cm (for turning)
    int flipit = 0;                 // never set: the picture is always stretched
    std::vector<et_elem> path;
    float lastx = 0, lasty = 0, startx = 0, starty = 0;
    int lwidth = 1;                 // line width in dots
    uint32_t dash = 0xFFFFFFFF;     // dash word
    uint32_t mask = 0x80000000u;    // dash bit in use; runs on across everything
    unsigned fill = 0xFFFF;         // fill grey pattern, four nibbles
    float linegrey = 0;             // kept, not drawn
    int set14 = 0, set15 = 0;       // kept, not drawn
    std::vector<std::vector<et_cross>> rows = std::vector<std::vector<et_cross>>(ET_NY);
    int lowrow = 0, highrow = -1;   // rows touched by the fill being built
    bool warned_complex = false;    // "path is too complex" said for this fill
    bool warned_pcount = false;     // "pcount is too big" said for this fill
    bool warned_nosize = false;
};
et_state et;

// ---------------------------------------------------------------------------
// Pixels and lines
// ---------------------------------------------------------------------------
void set_pixel(int x, int y) {
    if (x < 0 || x >= ET_NX || y < 0 || y >= ET_NY) return;
    et.bits[(size_t)y * ET_ROWBYTES + (size_t)(x >> 3)] |= (unsigned char)(1u << (x & 7));
}

// Round a dot coordinate (add 0.5, truncate); values far off the raster are
// held at a distance where every later step stays in range.
int round_dot(double f) {
    if (!std::isfinite(f)) return f > 0 ? 1000000 : (f < 0 ? -1000000 : 0);
    f += 0.5;
    if (f > 1e6) f = 1e6;
    if (f < -1e6) f = -1e6;
    return (int)f;
}

int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A stroked line between dots: both ends clamped into the raster, then
// walked along its major axis with the pen spread across it.
void draw_line(int x1, int y1, int x2, int y2) {
    x1 = clampi(x1, 0, ET_NX - 1);
    x2 = clampi(x2, 0, ET_NX - 1);
    y1 = clampi(y1, 0, ET_NY - 1);
    y2 = clampi(y2, 0, ET_NY - 1);
    int dx = x2 - x1, dy = y2 - y1;
    int adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    bool xmajor = adx >= ady;
    int major = xmajor ? adx : ady, minor = xmajor ? ady : adx;
    int half = et.lwidth / 2;
    int x = x1, y = y1, err = 0;
    for (int i = 0; i <= major; i++) {
        if (i > 0) {
            err += minor;
            if (err >= major) {
                err -= major;
                if (xmajor) y += sy; else x += sx;
            }
            if (xmajor) x += sx; else y += sy;
        }
        if (et.mask == 0) et.mask = 0x80000000u;
        if (et.dash & et.mask) {
            for (int k = -half; k <= half; k++) {
                if (xmajor) set_pixel(x, y + k);
                else set_pixel(x + k, y);
            }
        }
        et.mask >>= 1;
    }
}

void draw_linef(float x1, float y1, float x2, float y2) {
    draw_line(round_dot(x1), round_dot(y1), round_dot(x2), round_dot(y2));
}

// The cubic through (x0,y0) (x1,y1) (x2,y2) (x3,y3) at u.
void bezier_point(const float *p, float u, float *x, float *y) {
    float cx = 3 * (p[2] - p[0]), bx = 3 * (p[4] - p[2]) - cx, ax = (p[6] - p[0]) - cx - bx;
    float cy = 3 * (p[3] - p[1]), by = 3 * (p[5] - p[3]) - cy, ay = (p[7] - p[1]) - cy - by;
    *x = ((ax * u + bx) * u + cx) * u + p[0];
    *y = ((ay * u + by) * u + cy) * u + p[1];
}

// ---------------------------------------------------------------------------
// Stroking
// ---------------------------------------------------------------------------
void stroke_path() {
    float cx = 0, cy = 0, sx = 0, sy = 0;
    for (const et_elem &e : et.path) {
        switch (e.code) {
        case 1:
            cx = sx = e.v[0];
            cy = sy = e.v[1];
            break;
        case 2:
            draw_linef(cx, cy, e.v[0], e.v[1]);
            cx = e.v[0];
            cy = e.v[1];
            break;
        case 3: {
            float p[8] = {cx, cy, e.v[0], e.v[1], e.v[2], e.v[3], e.v[4], e.v[5]};
            float t = std::fabs(p[6] - p[0]) + std::fabs(p[7] - p[1]);
            if (!(t >= 0.1f)) {
                draw_linef(cx, cy, p[6], p[7]);
            } else {
                int pieces = 10;
                if (t > 3) pieces = 20;
                if (t < 0.5f) pieces = 5;
                if (t < 0.3f) pieces = 3;
                // From u = 0: the first piece is the start point itself
                // (one dot, one bit of the dash word).
                float px = p[0], py = p[1];
                for (int j = 0; j <= pieces; j++) {
                    float x, y;
                    bezier_point(p, (float)j / (float)pieces, &x, &y);
                    draw_linef(px, py, x, y);
                    px = x;
                    py = y;
                }
            }
            cx = p[6];
            cy = p[7];
            break;
        }
        case 4:
            draw_linef(cx, cy, sx, sy);
            cx = sx;
            cy = sy;
            break;
        default:
            msg_printf("Error in path_stroke code \n");
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Filling
// ---------------------------------------------------------------------------
// The crossing value of row r: trunc(r * s + c + 1), held in range.
int cross_value(double r, double s, double c) {
    double x = r * s + c + 1;
    if (!std::isfinite(x)) x = x > 0 ? 1e6 : -1e6;
    if (x > 1e6) x = 1e6;
    if (x < -1e6) x = -1e6;
    return (int)x;
}

void insert_cross(int row, int x) {
    std::vector<et_cross> &l = et.rows[(size_t)row];
    // A row of the original lists had room for 18 crossings; here the list
    // grows, so a complex row still fills correctly. The warning tells the
    // user once per fill that the path is beyond what the tool was made for.
    if (l.size() >= 17 && !et.warned_complex) {
        msg_printf("Warning, path is too complex\n");
        et.warned_complex = true;
    }
    size_t i = 0;
    while (i < l.size() && l[i].x < x) i++;
    l.insert(l.begin() + (long)i, et_cross{x, 0});
    if (row < et.lowrow) et.lowrow = row;
    if (row > et.highrow) et.highrow = row;
}

// Add the crossings of one edge; report where its end crossings went.
et_edge add_edge(float x0, float y0, float x1, float y1) {
    et_edge ed;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return ed;
    if (y0 == y1) return ed;
    ed.dir = y1 > y0 ? 1 : -1;
    double xl = x0, yl = y0, xu = x1, yu = y1;
    if (ed.dir < 0) {
        xl = x1; yl = y1; xu = x0; yu = y0;
    }
    double s = (xu - xl) / (yu - yl);
    double c = xl - yl * s;
    double rlo = std::floor(yl) + 1, rhi = std::floor(yu);
    if (rlo > rhi) return ed;
    ed.covers = true;
    double a = rlo < 0 ? 0 : rlo, b = rhi > ET_NY - 1 ? ET_NY - 1 : rhi;
    for (double r = a; r <= b; r++) insert_cross((int)r, cross_value(r, s, c));
    double rs = ed.dir > 0 ? rlo : rhi, re = ed.dir > 0 ? rhi : rlo;
    if (rs >= 0 && rs <= ET_NY - 1) ed.start = et_xref{true, (int)rs, cross_value(rs, s, c)};
    if (re >= 0 && re <= ET_NY - 1) ed.end = et_xref{true, (int)re, cross_value(re, s, c)};
    return ed;
}

// Give a crossing a tag: an untagged entry of that value, else any.
void tag_cross(const et_xref &r, int tag) {
    if (!r.valid) return;
    std::vector<et_cross> &l = et.rows[(size_t)r.row];
    for (et_cross &e : l)
        if (e.x == r.x && e.tag == 0) {
            e.tag = tag;
            return;
        }
    for (et_cross &e : l)
        if (e.x == r.x) {
            e.tag = tag;
            return;
        }
}

// Per-subpath tagging state.
struct et_sub {
    bool have_start = false;
    float sx = 0, sy = 0;   // the subpath's start point
    int prevdir = 0;        // direction of the last edge that covered rows
    et_xref pending;        // that edge's crossing on its end row
    int firstdir = 0;       // the first such edge's direction
    et_xref first;          // and its crossing on its start row
};

struct et_fill {
    et_sub sub;
    int pcount = 1;
};

void fill_edge(et_fill *f, float x0, float y0, float x1, float y1) {
    et_sub &s = f->sub;
    bool closing = s.have_start && x1 == s.sx && y1 == s.sy;
    et_edge ed = add_edge(x0, y0, x1, y1);
    if (ed.covers) {
        // Tags need not fit in four bits here; the counter is not restarted,
        // so two different vertices never share a tag.
        if (f->pcount >= 15 && !et.warned_pcount) {
            msg_printf("pcount is too big \n");
            et.warned_pcount = true;
        }
        if (s.prevdir != 0 && ed.dir != s.prevdir) {
            tag_cross(s.pending, f->pcount);
            tag_cross(ed.start, f->pcount);
            f->pcount++;
        }
        bool is_first = s.firstdir == 0;
        if (is_first) {
            s.firstdir = ed.dir;
            s.first = ed.start;
        }
        s.pending = ed.end;
        s.prevdir = ed.dir;
        if (closing && !is_first && ed.dir != s.firstdir) {
            tag_cross(ed.end, f->pcount);
            tag_cross(s.first, f->pcount);
            f->pcount++;
        }
    } else if (closing && ed.dir != 0 && s.prevdir != 0 && ed.dir != s.prevdir &&
               s.firstdir != 0) {
        tag_cross(s.pending, f->pcount);
        tag_cross(s.first, f->pcount);
        f->pcount++;
    }
}

void paint_span(int y, int x1, int x2) {
    if (x1 < 0) x1 = 0;
    if (x2 > ET_NX - 1) x2 = ET_NX - 1;
    unsigned word = (et.fill >> (4 * (y & 3))) & 0xF;
    int shift = (y >> 2) & 1;
    for (int x = x1; x <= x2; x++)
        if (word & (1u << ((x + shift) & 3))) set_pixel(x, y);
}

void paint_rows() {
    int lo = et.lowrow < 0 ? 0 : et.lowrow, hi = et.highrow > ET_NY - 1 ? ET_NY - 1 : et.highrow;
    for (int r = lo; r <= hi; r++) {
        std::vector<et_cross> &l = et.rows[(size_t)r];
        if (et.debug && !l.empty()) {
            msg_printf("fill row %d:", r);
            for (const et_cross &e : l) msg_printf(" %d/%d", e.x, e.tag);
            msg_printf("\n");
        }
        size_t i = 0, n = l.size();
        while (i + 1 < n) {
            const et_cross &t = l[i];
            et_cross v = l[i + 1];
            size_t next = i + 2;
            // A vertex pair between two spans: the span runs on across it.
            if (v.tag != 0 && i + 3 < n && l[i + 2].tag == v.tag) {
                v = l[i + 3];
                next = i + 4;
            }
            paint_span(r, t.x - 1, v.x - 1);
            i = next;
        }
        l.clear();
    }
    et.lowrow = ET_NY;
    et.highrow = -1;
}

void fill_path() {
    et_fill f;
    et.lowrow = ET_NY;
    et.highrow = -1;
    et.warned_complex = false;
    et.warned_pcount = false;
    float cx = 0, cy = 0;
    bool bezier_since_close = false;
    for (size_t k = 0; k < et.path.size(); k++) {
        const et_elem &e = et.path[k];
        switch (e.code) {
        case 1:
            if (bezier_since_close && f.sub.have_start && (cx != f.sub.sx || cy != f.sub.sy))
                fill_edge(&f, cx, cy, f.sub.sx, f.sub.sy);
            f.sub = et_sub();
            f.sub.have_start = true;
            cx = f.sub.sx = e.v[0];
            cy = f.sub.sy = e.v[1];
            break;
        case 2:
            fill_edge(&f, cx, cy, e.v[0], e.v[1]);
            cx = e.v[0];
            cy = e.v[1];
            break;
        case 3: {
            float p[8] = {cx, cy, e.v[0], e.v[1], e.v[2], e.v[3], e.v[4], e.v[5]};
            float t = std::fabs(p[6] - p[0]) + std::fabs(p[7] - p[1]);
            if (!(t >= 0.1f)) {
                fill_edge(&f, cx, cy, p[6], p[7]);
            } else {
                int pieces = 12;
                if (t < 1) pieces = 7;
                if (t < 0.5f) pieces = 3;
                float px = p[0], py = p[1];
                for (int j = 1; j <= pieces; j++) {
                    float x, y;
                    if (j == pieces) {
                        x = p[6];   // end exactly on the end point, so a closing edge is known
                        y = p[7];
                    } else {
                        bezier_point(p, (float)j / (float)pieces, &x, &y);
                    }
                    fill_edge(&f, px, py, x, y);
                    px = x;
                    py = y;
                }
            }
            cx = p[6];
            cy = p[7];
            bezier_since_close = true;
            break;
        }
        case 4:
            if (cx != f.sub.sx || cy != f.sub.sy) fill_edge(&f, cx, cy, f.sub.sx, f.sub.sy);
            cx = f.sub.sx;
            cy = f.sub.sy;
            bezier_since_close = false;
            break;
        default:
            msg_printf("Error in path_fill code path[%d] %ld \n", (int)k, (long)e.code);
            break;
        }
    }
    paint_rows();
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
struct et_reader {
    pc_reader in;           // the file, read in blocks
    long pos = 0;           // byte offset of the next cell
    bool end = false;       // a read ran into the end of the file
    bool cut = false;       // the file ends inside a cell or a record
};

bool get_cell(et_reader *r, unsigned char c[4]) {
    int n = pc_reader_get(&r->in, c);
    if (n == 4) {
        r->pos += 4;
        return true;
    }
    if (n > 0) r->cut = true;
    r->end = true;
    return false;
}

// Operand cells; a record cut short keeps 0 for what is missing.
int32_t get_int(et_reader *r) {
    unsigned char c[4];
    if (!get_cell(r, c)) {
        r->cut = true;
        return 0;
    }
    return pc_get_int(c);
}
float get_float(et_reader *r) {
    unsigned char c[4];
    if (!get_cell(r, c)) {
        r->cut = true;
        return 0;
    }
    return pc_get_float(c);
}

void get_xy(et_reader *r, float *x, float *y) {
    double fx = get_float(r), fy = get_float(r);
    if (et.flipit) {
        double t = fx;
        fx = fy;
        fy = et.pagew - t;
    }
    *x = (float)(fx * et.xscale);
    *y = (float)(fy * et.yscale);
}

void path_add(int code, const float *v, int n) {
    et_elem e{code, {0, 0, 0, 0, 0, 0}};
    for (int i = 0; i < n; i++) e.v[i] = v[i];
    et.path.push_back(e);
}

bool need_raster() {
    if (et.have_raster) return true;
    if (!et.warned_nosize) {
        msg_printf("Drawing before the size record in out.dvi is ignored \n");
        et.warned_nosize = true;
    }
    return false;
}

// The size record: the page is stretched onto the 200 x 200 raster.
bool open_page(float w, float h) {
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0) {
        msg_printf("Bad page size %g x %g in out.dvi \n", (double)w, (double)h);
        return false;
    }
    et.pagew = w;
    et.xscale = (ET_NX - 2) / (double)w;
    et.yscale = (ET_NY - 2) / (double)h;
    long used = (long)(ET_NY + 1) * ET_ROWBYTES;
    std::fill(et.bits.begin(), et.bits.end(), 0);
    for (auto &l : et.rows) l.clear();
    msg_printf("Core memory left %ld,  just used %ld  %d %d \n", plat_free_memory(), used, ET_NX,
                ET_NY);
    if (et.debug) msg_printf("bitmap allocated %p \n", (void *)et.bits.data());
    et.have_raster = true;
    return true;
}

}  // namespace

void et_reset(void) { et = et_state(); }

const unsigned char *et_raster(int *nx, int *ny, long *stride) {
    *nx = ET_NX;
    *ny = ET_NY;
    *stride = ET_ROWBYTES;
    return et.bits.data();
}

epf_image et_epf_image(void) {
    epf_image img;
    int nx, ny;
    long stride;
    img.rows = et_raster(&nx, &ny, &stride);
    img.nx = nx;
    img.ny = ny;
    img.stride = stride;
    img.bottom_up = 1;    // row 0 is the bottom of the page
    img.lsb_left = 1;     // pixel x is bit x mod 8
    img.ink_is_one = 1;   // a set bit is ink: written as 0 (black)
    return img;
}

int et_draw_file(FILE *in, int debug) {
    et.debug = debug;
    et_reader rd;
    pc_reader_init(&rd.in, in);
    bool first = true;
    for (;;) {
        unsigned char c[4];
        long at = rd.pos;
        if (!get_cell(&rd, c)) {
            if (first) {
                msg_printf("out.dvi holds no path codes \n");
                return ET_BAD_FILE;
            }
            break;
        }
        int32_t code = pc_get_int(c);
        if (first) {
            // Every file of the earlier revision starts with its size record;
            // one of the current revision starts with code 9 (its size) and
            // would be read as a fill grey and garbage.
            if (code != PCO_SIZE) {
                msg_printf("out.dvi does not start with a size record of the earlier path-code "
                            "revision (code %d at its start), it cannot be drawn; a file of the "
                            "current revision is drawn by PIXMILL -dwp \n",
                            (int)code);
                return ET_BAD_FILE;
            }
            first = false;
        }
        const pc_record_info *info = pc_old_info(code);
        if (debug) msg_printf("%s", info ? info->name : "?");
        float v[6];
        switch (code) {
        case PCO_NULL:
            break;
        case PCO_MOVE:
            get_xy(&rd, &v[0], &v[1]);
            path_add(1, v, 2);
            et.lastx = et.startx = v[0];
            et.lasty = et.starty = v[1];
            break;
        case PCO_LINE:
            get_xy(&rd, &v[0], &v[1]);
            path_add(2, v, 2);
            et.lastx = v[0];
            et.lasty = v[1];
            break;
        case PCO_BEZIER:
            get_xy(&rd, &v[0], &v[1]);
            get_xy(&rd, &v[2], &v[3]);
            get_xy(&rd, &v[4], &v[5]);
            path_add(3, v, 6);
            et.lastx = v[4];
            et.lasty = v[5];
            break;
        case PCO_CLOSEPATH:
            path_add(4, v, 0);
            et.lastx = et.startx;
            et.lasty = et.starty;
            break;
        case PCO_DLINE:
            get_xy(&rd, &v[0], &v[1]);
            if (need_raster()) draw_linef(et.lastx, et.lasty, v[0], v[1]);
            et.path.clear();
            et.lastx = v[0];
            et.lasty = v[1];
            break;
        case PCO_LWIDTH: {
            float w = get_float(&rd);
            double d = w * et.xscale;
            // Wider than four rasters covers everything anyway.
            if (!std::isfinite(d) || d > 4 * ET_NX) d = 4 * ET_NX;
            if (d < 0) d = 0;   // a negative width is the thinnest line
            int lw = (int)d;
            if (w == 0) lw = 1;
            et.lwidth = lw < 1 ? 1 : lw;
            if (debug) msg_printf(" %g -> %d", (double)w, et.lwidth);
            break;
        }
        case PCO_LSTYLE: {
            int32_t i = get_int(&rd);
            if (i < 0 || i > 8) i = 8;
            et.dash = et_dash[i];
            if (debug) msg_printf(" %d", (int)i);
            break;
        }
        case PCO_SETCOLOR:
            et.linegrey = get_float(&rd);
            if (debug) msg_printf(" %g", (double)et.linegrey);
            break;
        case PCO_SETFILL: {
            float g = get_float(&rd);
            double m = (1 - (double)g) * 16.2;
            int k = std::isfinite(m) ? (m < 0 ? 0 : (m > 16 ? 16 : (int)m)) : 16;
            et.fill = grey_bits[k];
            if (debug) msg_printf(" %g -> %04x", (double)g, et.fill);
            break;
        }
        case PCO_SIZE: {
            float w = get_float(&rd), h = get_float(&rd);
            if (debug) msg_printf(" %g %g\n", (double)w, (double)h);
            if (!open_page(w, h)) return ET_BAD_FILE;
            et.path.clear();
            break;
        }
        case PCO_STROKE:
            if (need_raster()) stroke_path();
            break;
        case PCO_FILL:
            if (need_raster()) fill_path();
            break;
        case PCO_NEWPATH:
            et.path.clear();
            break;
        case PCO_SET14:
            et.set14 = get_int(&rd);
            break;
        case PCO_SET15:
            et.set15 = get_int(&rd);
            break;
        default:
            msg_printf("Error in PATH codes in .DVI file %ld %d\n", at, (int)code);
            break;
        }
        if (debug && code != PCO_SIZE) msg_printf("\n");
        if (rd.end) break;
    }
    if (rd.cut) msg_printf("out.dvi ends in the middle of a record \n");
    return ET_OK;
}
