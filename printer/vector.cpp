// vector.cpp: EPS and SVG pictures from out.dvi.
//
// The records are read one by one as pixmill's reader reads them, but kept
// in centimetres. Everything is written as it is read: a run of direct
// lines (code 5) goes out point by point as one polyline, and each stroke,
// fill or clip writes the path buffer as one path of the output. The path
// buffer is the only thing that grows with the picture; past a fixed number
// of elements it continues in an unnamed temporary file, so memory stays
// bounded however long a path is.
#include "printer/vector.h"
#include "base/msgout.h"
#include "printer/devices.h"
#include "printer/pattern.h"
#include "printer/walk.h"
#include "pathcode/pathcode.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One element of the path buffer: 1 move, 2 line, 3 Bezier, 4 closepath;
// p holds up to three points (x, y) in page cm.
struct vec_elem {
    int op;
    double p[6];
};

// A dash word and unit as an array of lengths that starts with ink.
struct vec_dash {
    int solid;              // 1: no gaps
    int none;               // 1: no ink at all (nothing is drawn)
    std::vector<double> arr;
    double period;          // sum of arr, cm
    double start;           // offset into arr where the word's bit 31 begins, cm
};

constexpr double VEC_PT_PER_CM = 72.0 / 2.54;
// Path elements kept in memory; the rest of a longer path is spilled.
constexpr size_t VEC_MEM_ELEMS = 16384;
// Elements in one stroked path of the output: longer strokes are written in
// pieces that overlap by one element, so the joins are all drawn.
constexpr size_t VEC_PIECE = 1000;
// Points closer than this (cm) are one point: an outline that comes back
// to its start is closed.
constexpr double VEC_SAME_CM = 1e-4;

// The path buffer: the first VEC_MEM_ELEMS elements in memory, the rest in
// a temporary file (in memory too when none can be made).
struct path_store {
    std::vector<vec_elem> mem;
    FILE *spill = nullptr;
    int no_spill = 0;       // a temporary file could not be made
    int reading = 0;        // the spill was last read (seek before writing)
    size_t nspill = 0;
    size_t size() const { return mem.size() + nspill; }
};

// Reads the path buffer from the start.
struct path_cursor {
    size_t i = 0;
    std::vector<vec_elem> buf;
    size_t bpos = 0, bn = 0;
};

}  // namespace

// State of the picture being written.
static struct {
    FILE *inf, *outf;
    pc_walk w;                  // the walk over inf's records
    int kind;                   // VEC_EPS or VEC_SVG
    int bad_page;               // the size record is unusable: nothing written
    int faults;                 // problems reported about the file
    int have_page;
    double W, H;                // page size, cm
    path_store path;            // the path buffer
    double lastx, lasty;        // last point, cm
    double startx, starty;      // start of the current subpath
    int run_open;               // a run of direct lines is being written
    double lwidth;              // line width, cm (0 thinnest)
    double dashlen;             // dash unit, cm
    uint32_t lstyle;            // dash word
    double phase;               // dash length used since the word or unit was set, cm
    int r, g, b, paint;         // colour record (paint = kind byte)
    int clipping;               // EPS: 1 inside the clip gsave; SVG: open clip groups
    int clipids;                // SVG clipPath ids used
    int patdef[PAT_COUNT][7];   // SVG: pattern tile defined for (pattern, kind)
    std::string e_color, e_width, e_dash;   // EPS: state last set in the output
    const char *title;          // of the picture
} vs;

// ---------------------------------------------------------------------------
// Output helpers
// ---------------------------------------------------------------------------
// A number with at most `dec` decimals, no trailing zeros.
static void num(std::string &s, double v, int dec = 4) {
    char buf[64];
    if (!std::isfinite(v)) v = 0;
    std::snprintf(buf, sizeof buf, "%.*f", dec, v);
    char *e = buf + std::strlen(buf);
    while (e > buf && e[-1] == '0') *--e = 0;
    if (e > buf && e[-1] == '.') *--e = 0;
    if (std::strcmp(buf, "-0") == 0 || buf[0] == 0) std::strcpy(buf, "0");
    s += buf;
}

static void put(const std::string &s) { std::fwrite(s.data(), 1, s.size(), vs.outf); }

// The title as plain printable ASCII (for the DSC comment and the SVG title).
static std::string clean_title(const char *t, int xml) {
    std::string s;
    for (const char *p = t ? t : ""; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (c < 32 || c > 126) s += '?';
        else if (xml && c == '&') s += "&amp;";
        else if (xml && c == '<') s += "&lt;";
        else if (xml && c == '>') s += "&gt;";
        else s += (char)c;
    }
    return s;
}

// ---------------------------------------------------------------------------
// The path buffer
// ---------------------------------------------------------------------------
static void path_clear(void) {
    path_store &p = vs.path;
    p.mem.clear();
    if (p.spill && p.nspill) {
        std::fflush(p.spill);
        if (ftruncate(fileno(p.spill), 0) != 0) {
            std::fclose(p.spill);
            p.spill = nullptr;
        } else {
            std::rewind(p.spill);
        }
    }
    p.nspill = 0;
    p.reading = 0;
}

static void path_push(const vec_elem &e) {
    path_store &p = vs.path;
    if (p.mem.size() < VEC_MEM_ELEMS || p.no_spill) {
        if (p.mem.capacity() < VEC_MEM_ELEMS) p.mem.reserve(VEC_MEM_ELEMS);
        p.mem.push_back(e);
        return;
    }
    if (!p.spill) p.spill = std::tmpfile();
    if (!p.spill) {
        p.no_spill = 1;
        p.mem.push_back(e);
        return;
    }
    if (p.reading) std::fseek(p.spill, 0, SEEK_END);
    p.reading = 0;
    if (std::fwrite(&e, sizeof e, 1, p.spill) != 1) {
        msg_printf("Cannot keep a long path in a temporary file: %s \n", std::strerror(errno));
        vs.faults++;
        return;
    }
    p.nspill++;
}

static void path_free(void) {
    path_clear();
    std::vector<vec_elem>().swap(vs.path.mem);
    if (vs.path.spill) std::fclose(vs.path.spill);
    vs.path.spill = nullptr;
    vs.path.no_spill = 0;
}

static bool path_next(path_cursor &c, vec_elem &e) {
    const path_store &p = vs.path;
    if (c.i < p.mem.size()) {
        e = p.mem[c.i++];
        return true;
    }
    size_t k = c.i - p.mem.size();
    if (k >= p.nspill) return false;
    if (c.bpos >= c.bn) {
        if (c.buf.empty()) c.buf.resize(1024);
        std::fflush(p.spill);
        vs.path.reading = 1;
        if (std::fseek(p.spill, (long)(k * sizeof(vec_elem)), SEEK_SET) != 0) return false;
        size_t want = p.nspill - k < c.buf.size() ? p.nspill - k : c.buf.size();
        c.bn = std::fread(c.buf.data(), sizeof(vec_elem), want, p.spill);
        c.bpos = 0;
        if (!c.bn) return false;
    }
    e = c.buf[c.bpos++];
    c.i++;
    return true;
}

// ---------------------------------------------------------------------------
// Colours and patterns
// ---------------------------------------------------------------------------
static pat_paint cur_paint(void) { return pat_paint_of(vs.r, vs.g, vs.b, vs.paint); }

static std::string hex_rgb(const pat_rgb &c) {
    char buf[8];
    int v[3] = {(int)std::lround(c.r * 255), (int)std::lround(c.g * 255), (int)std::lround(c.b * 255)};
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", v[0], v[1], v[2]);
    return buf;
}

// The colour record's paint as EPS code that sets it.
static std::string eps_color(void) {
    std::string s;
    pat_paint p = cur_paint();
    if (p.what == PAT_PATTERN) {
        pat_look l = pat_look_of(p.pattern, p.kind);
        const double ink[3] = {l.ink.r, l.ink.g, l.ink.b};
        for (double c : ink) { num(s, c); s += ' '; }
        for (double c : ink) { num(s, 1 - l.cover * (1 - c)); s += ' '; }
        return s + std::to_string(p.pattern) + " qpat";
    }
    if (p.colour.r == p.colour.g && p.colour.g == p.colour.b) {
        num(s, p.colour.r);
        return s + " setgray";
    }
    num(s, p.colour.r); s += ' ';
    num(s, p.colour.g); s += ' ';
    num(s, p.colour.b);
    return s + " setrgbcolor";
}

// The tile of a pattern, in y-up tile coordinates: paper, then the lines
// and rectangles of ink.
static std::string svg_pattern(const pat_look &l, const std::string &id) {
    std::string s = "<defs><pattern id=\"" + id + "\" patternUnits=\"userSpaceOnUse\" width=\"";
    num(s, l.tile, 6);
    s += "\" height=\"";
    num(s, l.tile, 6);
    s += "\" patternTransform=\"translate(";
    num(s, l.origin_x, 6);
    s += ' ';
    num(s, vs.H - l.origin_y, 6);
    s += ") scale(1 -1)\"><rect width=\"";
    num(s, l.tile, 6);
    s += "\" height=\"";
    num(s, l.tile, 6);
    s += "\" fill=\"" + hex_rgb(l.paper) + "\"/>";
    std::vector<pat_segment> segs = pat_tile_segments(l);
    for (size_t i = 0; i < segs.size();) {
        // One path for each run of pieces of the same width.
        s += "<path fill=\"none\" stroke=\"" + hex_rgb(l.ink) + "\" stroke-width=\"";
        num(s, segs[i].width, 6);
        s += "\" d=\"";
        size_t j = i;
        for (; j < segs.size() && segs[j].width == segs[i].width; j++) {
            s += 'M';
            num(s, segs[j].x0, 6); s += ' ';
            num(s, segs[j].y0, 6); s += 'L';
            num(s, segs[j].x1, 6); s += ' ';
            num(s, segs[j].y1, 6);
        }
        s += "\"/>";
        i = j;
    }
    if (!l.rects.empty()) {
        s += "<path fill=\"" + hex_rgb(l.ink) + "\" d=\"";
        for (const pat_rect &r : l.rects) {
            s += 'M';
            num(s, r.x, 6); s += ' ';
            num(s, r.y, 6); s += 'h';
            num(s, r.w, 6); s += 'v';
            num(s, r.h, 6); s += 'h';
            num(s, -r.w, 6); s += 'z';
        }
        s += "\"/>";
    }
    return s + "</pattern></defs>\n";
}

// The SVG paint of the colour record; a pattern's tile is written once,
// before its first use.
static std::string svg_paint(void) {
    pat_paint p = cur_paint();
    if (p.what != PAT_PATTERN) return hex_rgb(p.colour);
    int k = p.kind >= 2 && p.kind <= 6 ? p.kind : 2;
    std::string id = "qp" + std::to_string(p.pattern) + "k" + std::to_string(k);
    if (!vs.patdef[p.pattern][k]) {
        vs.patdef[p.pattern][k] = 1;
        put(svg_pattern(pat_look_of(p.pattern, k), id));
    }
    return "url(#" + id + ")";
}

// The EPS prolog's pattern table: each pattern's lines and rectangles as a
// paint procedure in tile cm.
static std::string eps_patterns(void) {
    std::string s;
    for (int i = 0; i < PAT_COUNT; i++) {
        pat_look l = pat_look_of(i, 2);
        s += "{ 0 setlinecap 0 setlinejoin [] 0 setdash\n";
        double w = -1;
        for (const pat_segment &g : pat_tile_segments(l)) {
            if (g.width != w) {
                if (w >= 0) s += "stroke\n";
                num(s, g.width, 6);
                s += " setlinewidth\n";
                w = g.width;
            }
            num(s, g.x0, 6); s += ' ';
            num(s, g.y0, 6); s += " moveto ";
            num(s, g.x1, 6); s += ' ';
            num(s, g.y1, 6); s += " lineto\n";
        }
        if (w >= 0) s += "stroke\n";
        for (const pat_rect &r : l.rects) {
            num(s, r.x, 6); s += ' ';
            num(s, r.y, 6); s += ' ';
            num(s, r.w, 6); s += ' ';
            num(s, r.h, 6); s += " rectfill\n";
        }
        s += "} qmkpat\n";
    }
    return s;
}

// ---------------------------------------------------------------------------
// Dash patterns
// ---------------------------------------------------------------------------
// Bits 31 down to n + 1 of the word, n its low five bits, repeat; each bit
// is one unit, 1 ink. The runs are turned so the array begins with ink.
static void dash_of(uint32_t word, double unit, vec_dash *d) {
    int n = (int)(word & 31);
    int len = 31 - n < 1 ? 1 : 31 - n;
    int bits[31];
    int ones = 0;
    for (int i = 0; i < len; i++) ones += bits[i] = (int)((word >> (31 - i)) & 1);
    d->solid = ones == len;
    d->none = ones == 0;
    d->arr.clear();
    d->period = 0;
    d->start = 0;
    if (d->solid || d->none) return;
    if (!std::isfinite(unit) || unit < VEC_MIN_DASH_CM) unit = VEC_MIN_DASH_CM;
    if (unit > VEC_COORD_MAX) unit = VEC_COORD_MAX;
    int s = 0;
    while (!(bits[s] && !bits[(s + len - 1) % len])) s++;
    for (int i = 0; i < len;) {
        int v = bits[(s + i) % len], k = 0;
        while (i < len && bits[(s + i) % len] == v) i++, k++;
        d->arr.push_back(k * unit);
    }
    d->period = len * unit;
    d->start = ((len - s) % len) * unit;
}

static double seg_len(double x0, double y0, double x1, double y1) {
    double l = std::hypot(x1 - x0, y1 - y0);
    return std::isfinite(l) ? l : 0;
}

// Length of element e drawn from (cx, cy).
static double elem_len(const vec_elem &e, double cx, double cy) {
    if (e.op == 2) return seg_len(cx, cy, e.p[0], e.p[1]);
    double len = 0, px = cx, py = cy;
    for (int t = 1; t <= 16; t++) {
        double u = t / 16.0, v = 1 - u;
        double x = v * v * v * cx + 3 * v * v * u * e.p[0] + 3 * v * u * u * e.p[2] + u * u * u * e.p[4];
        double y = v * v * v * cy + 3 * v * v * u * e.p[1] + 3 * v * u * u * e.p[3] + u * u * u * e.p[5];
        len += seg_len(px, py, x, y);
        px = x;
        py = y;
    }
    return len;
}

static bool same_point(double x0, double y0, double x1, double y1) {
    return std::fabs(x0 - x1) < VEC_SAME_CM && std::fabs(y0 - y1) < VEC_SAME_CM;
}

// ---------------------------------------------------------------------------
// Path text
// ---------------------------------------------------------------------------
static void pt(std::string &s, double x, double y) {
    num(s, x);
    s += ' ';
    num(s, vs.kind == VEC_EPS ? y : vs.H - y);
}

// One element as EPS lines or SVG path data.
static void elem_text(std::string &s, const vec_elem &e) {
    int eps = vs.kind == VEC_EPS;
    switch (e.op) {
    case 1:
        if (!eps) s += 'M';
        pt(s, e.p[0], e.p[1]);
        if (eps) s += " m\n";
        break;
    case 2:
        if (!eps) s += 'L';
        pt(s, e.p[0], e.p[1]);
        if (eps) s += " l\n";
        break;
    case 3:
        if (!eps) s += 'C';
        pt(s, e.p[0], e.p[1]); s += ' ';
        pt(s, e.p[2], e.p[3]); s += ' ';
        pt(s, e.p[4], e.p[5]);
        if (eps) s += " c\n";
        break;
    case 4: s += eps ? "h\n" : "Z"; break;
    }
}

// The path buffer as it is, for a fill or a clip. A buffer that does not
// begin with a move starts at the page origin, as on the printers.
static void write_path(void) {
    path_cursor c;
    vec_elem e;
    std::string s;
    for (int first = 1; path_next(c, e); first = 0) {
        if (first && e.op != 1) elem_text(s, vec_elem{1, {0, 0, 0, 0, 0, 0}});
        elem_text(s, e);
        if (s.size() > 60000) {
            put(s);
            s.clear();
        }
    }
    put(s);
}

static void eps_set(std::string &have, const std::string &want) {
    if (have == want) return;
    put(want + "\n");
    have = want;
}

// ---------------------------------------------------------------------------
// Strokes
// ---------------------------------------------------------------------------
// Writes one stroke (of the path buffer or of a run of direct lines) as it
// arrives, element by element. Subpaths that end where they began are
// closed. A solid stroke goes out as paths of up to VEC_PIECE elements; a
// dashed one as one path per subpath, each with the dash offset where the
// pattern stands at its start, since the pattern runs on from line to line.
static struct {
    int on;                 // something is drawn (else only the dash phase moves)
    vec_dash d;
    int dashed;
    int pat;                // EPS: the paint is a pattern
    std::string paint;      // SVG paint
    std::string attrs;      // SVG: the open path's attributes
    int open;               // a path of the output is being written
    size_t n;               // elements in it
    int sub;                // a subpath has begun (its move may still be unwritten)
    int moved;              // the subpath's move is written in the open path
    double sx, sy, cx, cy;  // subpath start, current point
    size_t segs;            // drawing elements in the subpath
    int split;              // the subpath spans more than one output path
    vec_elem first, last;   // its first and last drawing elements
    double lx, ly;          // where the last one began
    double lphase;          // the dash phase there
    std::string s;          // text waiting to be written
} sk;

static void sk_flush(int force) {
    if (force || sk.s.size() > 60000) {
        put(sk.s);
        sk.s.clear();
    }
}

static void sk_path_begin(double x, double y, double phase) {
    if (vs.kind == VEC_EPS) {
        std::string ds = "[";
        if (sk.dashed)
            for (size_t k = 0; k < sk.d.arr.size(); k++) {
                if (k) ds += ' ';
                num(ds, sk.d.arr[k]);
            }
        ds += "] ";
        num(ds, sk.dashed ? std::fmod(sk.d.start + phase, sk.d.period) : 0);
        sk_flush(1);
        eps_set(vs.e_dash, ds + " setdash");
    } else {
        // The attributes follow the path data, which is written as it comes.
        std::string &a = sk.attrs;
        a = "\" fill=\"none\" stroke=\"" + sk.paint + "\" stroke-width=\"";
        num(a, vs.lwidth > 0 ? vs.lwidth : VEC_THIN_CM, 6);
        a += '"';
        if (sk.dashed) {
            a += " stroke-dasharray=\"";
            for (size_t k = 0; k < sk.d.arr.size(); k++) {
                if (k) a += ',';
                num(a, sk.d.arr[k]);
            }
            a += "\" stroke-dashoffset=\"";
            num(a, std::fmod(sk.d.start + phase, sk.d.period));
            a += '"';
        }
        sk.s += "<path d=\"";
    }
    elem_text(sk.s, vec_elem{1, {x, y, 0, 0, 0, 0}});
    sk.open = 1;
    sk.n = 1;
}

static void sk_path_end(void) {
    if (!sk.open) return;
    if (vs.kind == VEC_EPS) sk.s += sk.pat ? "qps\n" : "S\n";
    else sk.s += sk.attrs + "/>\n";
    sk.open = 0;
    sk.moved = 0;
    sk_flush(0);
}

static void sk_begin(void) {
    pat_paint p = cur_paint();
    dash_of(vs.lstyle, vs.dashlen, &sk.d);
    sk.on = p.what != PAT_NONE && !sk.d.none;
    sk.dashed = !sk.d.solid;
    sk.pat = p.what == PAT_PATTERN;
    sk.open = sk.sub = sk.moved = 0;
    sk.s.clear();
    if (!sk.on) return;
    if (vs.kind == VEC_EPS) {
        eps_set(vs.e_color, eps_color());
        std::string w;
        num(w, vs.lwidth > 0 ? vs.lwidth : VEC_THIN_CM, 6);
        eps_set(vs.e_width, w + " setlinewidth");
    } else {
        sk.paint = svg_paint();
    }
}

static void sk_end_sub(void) {
    if (!sk.sub) return;
    sk.sub = 0;
    if (!sk.on || !sk.open || sk.segs < 2 || !same_point(sk.cx, sk.cy, sk.sx, sk.sy)) return;
    // Back at its start: close it so that the corner there is joined. A
    // subpath written in pieces cannot be closed; its first element drawn
    // once more gives the join (solid only: it would disturb the dashes).
    if (!sk.split) elem_text(sk.s, vec_elem{4, {0, 0, 0, 0, 0, 0}});
    else if (!sk.dashed) elem_text(sk.s, sk.first);
}

static void sk_move(double x, double y) {
    sk_end_sub();
    if (sk.open && (sk.dashed || sk.n >= VEC_PIECE)) sk_path_end();
    sk.sub = 1;
    sk.moved = 0;
    sk.sx = sk.cx = x;
    sk.sy = sk.cy = y;
    sk.segs = 0;
    sk.split = 0;
}

// A line (op 2) or curve (op 3) from the current point.
static void sk_draw(const vec_elem &e) {
    double ex = e.op == 3 ? e.p[4] : e.p[0], ey = e.op == 3 ? e.p[5] : e.p[1];
    if (!sk.sub) sk_move(sk.cx, sk.cy);
    double len = sk.dashed ? elem_len(e, sk.cx, sk.cy) : 0;
    if (sk.on) {
        if (sk.open && sk.n >= VEC_PIECE && sk.segs > 0) {
            // Go on in a new path from the start of the last element.
            sk_path_end();
            sk_path_begin(sk.lx, sk.ly, sk.lphase);
            elem_text(sk.s, sk.last);
            sk.n++;
            sk.split = 1;
            sk.moved = 1;
        }
        if (!sk.open) {
            sk_path_begin(sk.cx, sk.cy, vs.phase);
            sk.moved = 1;
        } else if (!sk.moved) {
            elem_text(sk.s, vec_elem{1, {sk.cx, sk.cy, 0, 0, 0, 0}});
            sk.n++;
            sk.moved = 1;
        }
        elem_text(sk.s, e);
        sk.n++;
        sk_flush(0);
    }
    if (!sk.segs) sk.first = e;
    sk.segs++;
    sk.last = e;
    sk.lx = sk.cx;
    sk.ly = sk.cy;
    sk.lphase = vs.phase;
    if (sk.dashed) vs.phase = std::fmod(vs.phase + len, sk.d.period);
    sk.cx = ex;
    sk.cy = ey;
}

// The closepath element: back to the subpath start.
static void sk_close(void) {
    if (!sk.sub) return;
    if (!same_point(sk.cx, sk.cy, sk.sx, sk.sy) && (sk.split || !sk.on || !sk.open)) {
        sk_draw(vec_elem{2, {sk.sx, sk.sy, 0, 0, 0, 0}});
    } else if (sk.dashed) {
        vs.phase = std::fmod(vs.phase + seg_len(sk.cx, sk.cy, sk.sx, sk.sy), sk.d.period);
    }
    if (sk.on && sk.open) {
        if (!sk.split) elem_text(sk.s, vec_elem{4, {0, 0, 0, 0, 0, 0}});
        else if (!sk.dashed) elem_text(sk.s, sk.first);
        sk.n++;
    }
    // Later elements start a new subpath at the same point.
    double x = sk.sx, y = sk.sy;
    sk.sub = 0;
    sk.cx = x;
    sk.cy = y;
    sk_move(x, y);
}

static void sk_finish(void) {
    sk_end_sub();
    sk_path_end();
    sk_flush(1);
}

// Stroke the path buffer.
static void emit_stroke(void) {
    if (!vs.path.size()) return;
    sk_begin();
    sk_move(0, 0);
    path_cursor c;
    vec_elem e;
    while (path_next(c, e)) {
        switch (e.op) {
        case 1: sk_move(e.p[0], e.p[1]); break;
        case 2:
        case 3: sk_draw(e); break;
        case 4: sk_close(); break;
        }
    }
    sk_finish();
}

static void emit_fill(void) {
    pat_paint p = cur_paint();
    if (p.what == PAT_NONE || !vs.path.size()) return;
    if (vs.kind == VEC_EPS) {
        eps_set(vs.e_color, eps_color());
        write_path();
        put(p.what == PAT_PATTERN ? "qpf\n" : "F\n");
        return;
    }
    std::string paint = svg_paint();
    put("<path d=\"");
    write_path();
    put("\" fill=\"" + paint + "\" fill-rule=\"evenodd\"/>\n");
}

// Clipping regions intersect until the restore record ends them all.
static void emit_clip(void) {
    if (vs.kind == VEC_EPS) {
        if (!vs.clipping) put("gsave\n");
        vs.clipping = 1;
        // An empty path leaves nothing visible: clip to a single point.
        if (!vs.path.size()) put("0 0 m\n");
        else write_path();
        put("W\n");
        return;
    }
    std::string id = "qc" + std::to_string(++vs.clipids);
    if (!vs.path.size()) {
        put("<clipPath id=\"" + id + "\"/>\n");
    } else {
        put("<clipPath id=\"" + id + "\"><path d=\"");
        write_path();
        put("\" clip-rule=\"evenodd\"/></clipPath>\n");
    }
    put("<g clip-path=\"url(#" + id + ")\">\n");
    vs.clipping++;
}

static void emit_unclip(void) {
    if (!vs.clipping) return;
    if (vs.kind == VEC_EPS) {
        put("grestore\n");
        // The state set inside the clipped stretch is gone: set it again when needed.
        vs.e_color.clear();
        vs.e_width.clear();
        vs.e_dash.clear();
    } else {
        for (int k = 0; k < vs.clipping; k++) put("</g>\n");
    }
    vs.clipping = 0;
}

// A direct line: the first of a run starts a stroke at the last point; the
// run ends at the next record of another kind.
static void run_line(double x, double y) {
    if (!vs.run_open) {
        sk_begin();
        sk_move(vs.lastx, vs.lasty);
        vs.run_open = 1;
    }
    sk_draw(vec_elem{2, {x, y, 0, 0, 0, 0}});
}

static void flush_run(void) {
    if (!vs.run_open) return;
    vs.run_open = 0;
    sk_finish();
}

// ---------------------------------------------------------------------------
// Header and trailer
// ---------------------------------------------------------------------------
static void eps_begin(const char *title) {
    std::string s = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 ";
    s += std::to_string((long long)std::ceil(vs.W * VEC_PT_PER_CM - 1e-6)) + " " +
         std::to_string((long long)std::ceil(vs.H * VEC_PT_PER_CM - 1e-6));
    s += "\n%%HiResBoundingBox: 0 0 ";
    num(s, vs.W * VEC_PT_PER_CM);
    s += ' ';
    num(s, vs.H * VEC_PT_PER_CM);
    s += "\n%%Title: " + clean_title(title, 0) +
         "\n%%Creator: pixmill\n%%Pages: 1\n%%DocumentData: Clean7Bit\n%%EndComments\n"
         "%%BeginProlog\n"
         "/QovDict 40 dict def\n"
         "QovDict begin\n"
         "/m /moveto load def\n/l /lineto load def\n/c /curveto load def\n/h /closepath load def\n"
         "/S /stroke load def\n/F /eofill load def\n"
         "/W { eoclip newpath } bind def\n"
         "% Patterns paint white where they have no ink.\n"
         "/qps { gsave 1 setgray stroke grestore stroke } bind def\n"
         "/qpf { gsave 1 setgray eofill grestore eofill } bind def\n"
         "/qlev2 /languagelevel where { pop languagelevel 2 ge } { false } ifelse def\n"
         "% proc qmkpat pattern: a tile of ";
    num(s, PAT_TILE_CM, 6);
    s += " cm drawn by proc in tile cm, its corner where the printers' dot 0 lies.\n"
         "/qmkpat { /qproc exch def\n"
         "  10 dict begin /PatternType 1 def /PaintType 2 def /TilingType 1 def\n"
         "  /BBox [0 0 ";
    pat_look l = pat_look_of(0, 2);
    num(s, l.tile, 6);
    s += ' ';
    num(s, l.tile, 6);
    s += "] def /XStep ";
    num(s, l.tile, 6);
    s += " def /YStep ";
    num(s, l.tile, 6);
    s += " def /Paint /qproc load def\n"
         "  /PaintProc { /Paint get exec } def\n"
         "  currentdict end [";
    num(s, VEC_PT_PER_CM, 6);
    s += " 0 0 ";
    num(s, VEC_PT_PER_CM, 6);
    s += ' ';
    num(s, l.origin_x * VEC_PT_PER_CM, 6);
    s += ' ';
    num(s, l.origin_y * VEC_PT_PER_CM, 6);
    s += "] makepattern } bind def\n/qpats qlev2 { [\n" + eps_patterns() +
         "] } { [] } ifelse def\n"
         "% ink-r ink-g ink-b near-r near-g near-b index qpat: the pattern, or on Level 1 its nearest colour.\n"
         "/qpat { qlev2 { 7 1 roll pop pop pop [/Pattern /DeviceRGB] setcolorspace 4 -1 roll qpats exch get setcolor }\n"
         "  { pop setrgbcolor pop pop pop } ifelse } bind def\n"
         "end\n"
         "%%EndProlog\n"
         "%%Page: 1 1\n"
         "QovDict begin\n";
    num(s, VEC_PT_PER_CM);
    s += " dup scale\n0 setlinecap 0 setlinejoin 10 setmiterlimit\n";
    put(s);
}

static void svg_begin(const char *title) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                    "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    num(s, vs.W);
    s += "cm\" height=\"";
    num(s, vs.H);
    s += "cm\" viewBox=\"0 0 ";
    num(s, vs.W);
    s += ' ';
    num(s, vs.H);
    s += "\" stroke-linecap=\"butt\" stroke-linejoin=\"miter\" stroke-miterlimit=\"10\">\n<title>" +
         clean_title(title, 1) + "</title>\n";
    put(s);
}

static void picture_end(void) {
    flush_run();
    emit_unclip();
    if (vs.kind == VEC_EPS) put("end\nshowpage\n%%Trailer\n%%EOF\n");
    else put("</svg>\n");
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

static double length_of(float v) { return pc_walk_length(v, VEC_COORD_MAX); }

static void reset(FILE *inf, FILE *outf, int kind) {
    vs.inf = inf;
    pc_walk_start(&vs.w, inf);
    vs.outf = outf;
    vs.kind = kind;
    vs.bad_page = 0;
    vs.faults = 0;
    vs.have_page = 0;
    vs.W = vs.H = 0;
    path_clear();
    vs.run_open = 0;
    vs.lastx = vs.lasty = vs.startx = vs.starty = 0;
    vs.lwidth = 0;
    vs.dashlen = 0;
    vs.lstyle = PC_SOLID_WORD;
    vs.phase = 0;
    vs.r = vs.g = vs.b = 0;
    vs.paint = 1;
    vs.clipping = 0;
    vs.clipids = 0;
    std::memset(vs.patdef, 0, sizeof vs.patdef);
    vs.e_color.clear();
    vs.e_width.clear();
    vs.e_dash.clear();
}

// The records' entries.
static int has_page(void) { return vs.have_page; }
static void fault(void) { vs.faults++; }

// A run of direct lines ends at any record but another direct line.
static void before(const pc_rec &r) {
    if (r.code != PC_DLINE && r.code != PC_NULL) flush_run();
}

static void point(const pc_rec &r, int k, double *x, double *y) {
    pc_walk_point(&vs.w, r, k, VEC_COORD_MAX, x, y, &vs.faults);
}

static void on_move(const pc_rec &r) {
    double x, y;
    point(r, 0, &x, &y);
    path_push(vec_elem{1, {x, y, 0, 0, 0, 0}});
    vs.lastx = vs.startx = x;
    vs.lasty = vs.starty = y;
}

static void on_line(const pc_rec &r) {
    double x, y;
    point(r, 0, &x, &y);
    path_push(vec_elem{2, {x, y, 0, 0, 0, 0}});
    vs.lastx = x;
    vs.lasty = y;
}

static void on_bezier(const pc_rec &r) {
    double x[3], y[3];
    for (int k = 0; k < 3; k++) point(r, k, &x[k], &y[k]);
    path_push(vec_elem{3, {x[0], y[0], x[1], y[1], x[2], y[2]}});
    vs.lastx = x[2];
    vs.lasty = y[2];
}

static void on_closepath(const pc_rec &) {
    path_push(vec_elem{4, {0, 0, 0, 0, 0, 0}});
    vs.lastx = vs.startx;
    vs.lasty = vs.starty;
}

static void on_dline(const pc_rec &r) {
    double x, y;
    point(r, 0, &x, &y);
    run_line(x, y);
    path_clear();
    vs.lastx = x;
    vs.lasty = y;
}

static void on_lwidth(const pc_rec &r) { vs.lwidth = length_of(r.f[0]); }

static void on_lstyle(const pc_rec &r) {
    vs.lstyle = (uint32_t)r.iv[0];
    vs.phase = 0;
}

static void on_dashlen(const pc_rec &r) {
    vs.dashlen = length_of(r.f[0]);
    vs.phase = 0;
}

static void on_size(const pc_rec &r) {
    if (vs.have_page) {
        msg_printf("Error in .DVI file: a second size record, ignored \n");
        vs.faults++;
    } else {
        double w = r.f[0], h = r.f[1];
        if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0) || w > VEC_COORD_MAX ||
            h > VEC_COORD_MAX) {
            msg_printf("Error in .DVI file: page size %g x %g cm \n", w, h);
            vs.bad_page = 1;
            vs.w.stop = 1;
            return;
        }
        vs.W = w;
        vs.H = h;
        vs.have_page = 1;
        if (vs.kind == VEC_EPS) eps_begin(vs.title);
        else svg_begin(vs.title);
    }
    path_clear();
}

static void on_stroke(const pc_rec &) { emit_stroke(); }
static void on_fill(const pc_rec &) { emit_fill(); }
static void on_newpath(const pc_rec &) { path_clear(); }

static void on_setcolor(const pc_rec &r) {
    vs.r = r.iv[0];
    vs.g = r.iv[1];
    vs.b = r.iv[2];
    vs.paint = r.iv[3];
}

static void on_clip(const pc_rec &) {
    if (!dev_set().dev_noclip) emit_clip();
}

static void on_restoreclip(const pc_rec &) {
    if (!dev_set().dev_noclip) emit_unclip();
}

// Null and save-clip records change nothing here.
static const pc_walk_table vector_table = {
    has_page, fault, nullptr, before,
    {nullptr, on_move, on_line, on_bezier, on_closepath, on_dline, on_lwidth, on_lstyle, nullptr, on_size,
     on_stroke, on_fill, on_newpath, on_setcolor, on_clip, nullptr, on_restoreclip, on_dashlen},
};

static int write_records(FILE *inf, FILE *outf, int kind, const char *title) {
    reset(inf, outf, kind == VEC_SVG ? VEC_SVG : VEC_EPS);
    vs.title = title;
    pc_walk_run(&vs.w, vector_table);
    if (vs.bad_page) return 2;
    if (!vs.have_page) {
        msg_printf("No picture in OUT.DVI (it has no size record), run DVIQOV first\n");
        return 2;
    }
    picture_end();
    return vs.faults ? 1 : 0;
}

int vec_write(FILE *inf, FILE *outf, int kind, const char *title) {
    int r = write_records(inf, outf, kind, title);
    path_free();
    return r;
}

// ---------------------------------------------------------------------------
// The -deps / -dsvg device
// ---------------------------------------------------------------------------
int vec_run(const char *dvi, const char *out, int kind) {
    const char *name = out && *out ? out : kind == VEC_SVG ? "out.svg" : "out.eps";
    FILE *inf = std::fopen(dvi, "rb");
    if (!inf) {
        msg_printf("Unable to open OUT.DVI for input, run DVIQOV first\n");
        return 1;
    }
    struct stat si, so;
    if (fstat(fileno(inf), &si) == 0 && stat(name, &so) == 0 && si.st_dev == so.st_dev && si.st_ino == so.st_ino) {
        msg_printf("Will not write the picture over its own input {%s} \n", name);
        std::fclose(inf);
        return 1;
    }
    // pixmill's output channel: it ends the run with a message when the
    // file cannot be made or written.
    open_outbit(name);
    int r = vec_write(inf, out_file(), kind, name);
    std::fclose(inf);
    if (r == 2) {
        abandon_output();
        msg_flush();
        return 1;
    }
    close_output();
    if (r == 1) {
        msg_printf("The picture in {%s} is incomplete: OUT.DVI has errors \n", name);
        msg_flush();
        return 1;
    }
    msg_printf("%s picture written.\n", kind == VEC_SVG ? "SVG" : "EPS");
    msg_flush();
    return 0;
}
