// vector.cpp: EPS and SVG pictures from out.dvi.
//
// The records are read one by one as pixmill's reader reads them, but kept
// in centimetres: the path buffer holds elements in page cm, a run of
// direct lines (code 5) is collected into one polyline, and each stroke,
// fill or clip writes the buffer as one path of the output.
#include "printer/vector.h"
#include "printer/devices.h"
#include "printer/raster.h"
#include "graphics/pathcode.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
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

// Pattern tiles: 16 x 16 dots of a 150-dpi printer.
constexpr double VEC_DOT_CM = 2.54 / 150.0;
constexpr double VEC_DOT_PT = 72.0 / 150.0;
constexpr double VEC_PT_PER_CM = 72.0 / 2.54;

}  // namespace

// State of the picture being written.
static struct {
    FILE *inf, *outf;
    pc_reader in;               // inf, read in blocks
    int kind;                   // VEC_EPS or VEC_SVG
    int file_end;               // a read ran into the end of the file
    long cells;                 // cells read so far
    int faults;                 // problems reported about the file
    int have_page;
    double W, H;                // page size, cm
    std::vector<vec_elem> path; // the path buffer
    double lastx, lasty;        // last point, cm
    double startx, starty;      // start of the current subpath
    std::vector<double> run;    // open run of direct lines: x0 y0 x1 y1 ...
    double lwidth;              // line width, cm (0 thinnest)
    double dashlen;             // dash unit, cm
    uint32_t lstyle;            // dash word
    double phase;               // dash length used since the word or unit was set, cm
    int r, g, b, paint;         // colour record (paint = kind byte)
    int clipping;               // EPS: 1 inside the clip gsave; SVG: open clip groups
    int clipids;                // SVG clipPath ids used
    int patdef[10][7];          // SVG: pattern tile defined for (pattern, kind)
    std::string e_color, e_width, e_dash;   // EPS: state last set in the output
    int said_nan, said_early;
} vs;

// ---------------------------------------------------------------------------
// Output helpers
// ---------------------------------------------------------------------------
// A number in cm (or any unit) with at most four decimals, no trailing zeros.
static void num(std::string &s, double v) {
    char buf[48];
    if (!std::isfinite(v)) v = 0;
    std::snprintf(buf, sizeof buf, "%.4f", v);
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
// Colours and patterns
// ---------------------------------------------------------------------------
// The hatch or grid pattern of a pattern colour (index into bmp_patterns),
// chosen by the same tests as the printers' ink; -1 when none fits.
static int pattern_of(int r, int g, int b, int kind) {
    if (kind < 2 || kind > 6) return -1;
    return bmp_pattern_of(r, g, b);
}

// The ink of a pattern kind: 2 black, 3 red, 4 green, 5 blue, 6 yellow.
static void pattern_ink(int kind, double rgb[3]) {
    static const double ink[7][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    for (int k = 0; k < 3; k++) rgb[k] = ink[kind][k];
}

static double pattern_cover(int p) {
    int n = 0;
    for (int i = 0; i < 16; i++) n += __builtin_popcount(bmp_patterns[p][i]);
    return n / 256.0;
}

// A pattern colour whose values fit no pattern: the grey of their luminance.
static double unknown_pattern_grey(void) { return (3.0 * vs.r + 2.0 * vs.g + vs.b) / 1530.0; }

static std::string hex_rgb(const double rgb[3]) {
    char buf[8];
    int c[3];
    for (int k = 0; k < 3; k++) c[k] = (int)std::lround(std::fmin(1, std::fmax(0, rgb[k])) * 255);
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c[0], c[1], c[2]);
    return buf;
}

// The colour record's paint as EPS code that sets it.
static std::string eps_color(void) {
    std::string s;
    int p = pattern_of(vs.r, vs.g, vs.b, vs.paint);
    if (p >= 0) {
        double ink[3];
        pattern_ink(vs.paint, ink);
        double c = pattern_cover(p);
        for (int k = 0; k < 3; k++) { num(s, ink[k]); s += ' '; }
        for (int k = 0; k < 3; k++) { num(s, 1 - c * (1 - ink[k])); s += ' '; }
        s += std::to_string(p) + " qpat";
        return s;
    }
    if (vs.r == vs.g && vs.g == vs.b) {
        num(s, vs.r / 255.0);
        return s + " setgray";
    }
    if (vs.paint >= 2 && vs.paint <= 6) {
        num(s, unknown_pattern_grey());
        return s + " setgray";
    }
    num(s, vs.r / 255.0); s += ' ';
    num(s, vs.g / 255.0); s += ' ';
    num(s, vs.b / 255.0);
    return s + " setrgbcolor";
}

// The SVG tile of pattern p in the ink of kind, written once before its first use.
static std::string svg_paint(void) {
    int p = pattern_of(vs.r, vs.g, vs.b, vs.paint);
    if (p < 0) {
        double rgb[3] = {vs.r / 255.0, vs.g / 255.0, vs.b / 255.0};
        if (vs.paint >= 2 && vs.paint <= 6) rgb[0] = rgb[1] = rgb[2] = unknown_pattern_grey();
        return hex_rgb(rgb);
    }
    std::string id = "qp" + std::to_string(p) + "k" + std::to_string(vs.paint);
    if (!vs.patdef[p][vs.paint]) {
        vs.patdef[p][vs.paint] = 1;
        double ink[3];
        pattern_ink(vs.paint, ink);
        // Tile row j (downwards) is the printers' pattern row 15 - j; the
        // tile starts one dot left of and below the page, where dot 0 lies.
        std::string s = "<defs><pattern id=\"" + id +
                        "\" patternUnits=\"userSpaceOnUse\" width=\"16\" height=\"16\" patternTransform=\"translate(";
        char d[96];
        std::snprintf(d, sizeof d, "%.6f %.6f) scale(%.8f", -VEC_DOT_CM, vs.H + VEC_DOT_CM - 16 * VEC_DOT_CM, VEC_DOT_CM);
        s += d;
        s += ")\"><rect width=\"16\" height=\"16\" fill=\"#ffffff\"/><path fill=\"" + hex_rgb(ink) + "\" d=\"";
        for (int j = 0; j < 16; j++) {
            unsigned w = bmp_patterns[p][15 - j];
            for (int c = 0; c < 16;) {
                if (!(w & (0x8000u >> c))) { c++; continue; }
                int e = c;
                while (e < 16 && (w & (0x8000u >> e))) e++;
                s += "M" + std::to_string(c) + " " + std::to_string(j) + "h" + std::to_string(e - c) + "v1h-" +
                     std::to_string(e - c) + "z";
                c = e;
            }
        }
        s += "\"/></pattern></defs>\n";
        put(s);
    }
    return "url(#" + id + ")";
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

static double seg_len(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

// Length of the subpath elements [i, j), which begins with a move.
static double subpath_len(const std::vector<vec_elem> &p, size_t i, size_t j) {
    double cx = 0, cy = 0, sx = 0, sy = 0, len = 0;
    for (size_t k = i; k < j; k++) {
        const vec_elem &e = p[k];
        switch (e.op) {
        case 1: cx = sx = e.p[0]; cy = sy = e.p[1]; break;
        case 2: len += seg_len(cx, cy, e.p[0], e.p[1]); cx = e.p[0]; cy = e.p[1]; break;
        case 3: {
            double px = cx, py = cy;
            for (int t = 1; t <= 16; t++) {
                double u = t / 16.0, v = 1 - u;
                double x = v * v * v * cx + 3 * v * v * u * e.p[0] + 3 * v * u * u * e.p[2] + u * u * u * e.p[4];
                double y = v * v * v * cy + 3 * v * v * u * e.p[1] + 3 * v * u * u * e.p[3] + u * u * u * e.p[5];
                len += seg_len(px, py, x, y);
                px = x;
                py = y;
            }
            cx = e.p[4];
            cy = e.p[5];
            break;
        }
        case 4: len += seg_len(cx, cy, sx, sy); cx = sx; cy = sy; break;
        }
    }
    return std::isfinite(len) ? len : 0;
}

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------
// The elements [i, j) as EPS lines or SVG path data. A buffer that does not
// begin with a move starts at the page origin, as on the printers.
static std::string path_text(const std::vector<vec_elem> &p, size_t i, size_t j) {
    std::string s;
    int eps = vs.kind == VEC_EPS;
    auto pt = [&](double x, double y) {
        num(s, x);
        s += ' ';
        num(s, eps ? y : vs.H - y);
    };
    for (size_t k = i; k < j; k++) {
        const vec_elem &e = p[k];
        if (k == i && e.op != 1) {
            if (eps) { pt(0, 0); s += " m\n"; } else { s += 'M'; pt(0, 0); }
        }
        switch (e.op) {
        case 1: if (eps) { pt(e.p[0], e.p[1]); s += " m\n"; } else { s += 'M'; pt(e.p[0], e.p[1]); } break;
        case 2: if (eps) { pt(e.p[0], e.p[1]); s += " l\n"; } else { s += 'L'; pt(e.p[0], e.p[1]); } break;
        case 3:
            if (!eps) s += 'C';
            pt(e.p[0], e.p[1]); s += ' ';
            pt(e.p[2], e.p[3]); s += ' ';
            pt(e.p[4], e.p[5]);
            if (eps) s += " c\n";
            break;
        case 4: s += eps ? "h\n" : "Z"; break;
        }
    }
    return s;
}

static void eps_set(std::string &have, const std::string &want) {
    if (have == want) return;
    put(want + "\n");
    have = want;
}

// Stroke the elements [i, j) with the dash offset off (cm, solid when d is null).
static void emit_stroke_part(const std::vector<vec_elem> &p, size_t i, size_t j, const vec_dash *d, double off) {
    int pat = pattern_of(vs.r, vs.g, vs.b, vs.paint) >= 0;
    if (vs.kind == VEC_EPS) {
        eps_set(vs.e_color, eps_color());
        std::string w;
        num(w, vs.lwidth);
        eps_set(vs.e_width, w + " setlinewidth");
        std::string ds = "[";
        if (d)
            for (size_t k = 0; k < d->arr.size(); k++) { if (k) ds += ' '; num(ds, d->arr[k]); }
        ds += "] ";
        num(ds, d ? off : 0);
        eps_set(vs.e_dash, ds + " setdash");
        put(path_text(p, i, j) + (pat ? "qps\n" : "S\n"));
        return;
    }
    std::string paint = svg_paint();
    std::string s = "<path d=\"" + path_text(p, i, j) + "\" fill=\"none\" stroke=\"" + paint + "\" stroke-width=\"";
    num(s, vs.lwidth > 0 ? vs.lwidth : VEC_HAIRLINE_CM);
    s += '"';
    if (d) {
        s += " stroke-dasharray=\"";
        for (size_t k = 0; k < d->arr.size(); k++) { if (k) s += ','; num(s, d->arr[k]); }
        s += "\" stroke-dashoffset=\"";
        num(s, off);
        s += '"';
    }
    put(s + "/>\n");
}

// Stroke a path: in one piece when solid; dashed, subpath by subpath so that
// the pattern runs on from where the last line left it.
static void emit_stroke(const std::vector<vec_elem> &p) {
    if (vs.paint == 255 || p.empty()) return;
    vec_dash d;
    dash_of(vs.lstyle, vs.dashlen, &d);
    if (d.none) return;
    if (d.solid) {
        emit_stroke_part(p, 0, p.size(), nullptr, 0);
        return;
    }
    for (size_t i = 0; i < p.size();) {
        size_t j = i + 1;
        while (j < p.size() && p[j].op != 1) j++;
        double off = std::fmod(d.start + vs.phase, d.period);
        if (j - i > 1 || p[i].op != 1) emit_stroke_part(p, i, j, &d, off);
        vs.phase = std::fmod(vs.phase + subpath_len(p, i, j), d.period);
        i = j;
    }
}

static void emit_fill(const std::vector<vec_elem> &p) {
    if (vs.paint == 255 || p.empty()) return;
    int pat = pattern_of(vs.r, vs.g, vs.b, vs.paint) >= 0;
    if (vs.kind == VEC_EPS) {
        eps_set(vs.e_color, eps_color());
        put(path_text(p, 0, p.size()) + (pat ? "qpf\n" : "F\n"));
        return;
    }
    std::string paint = svg_paint();
    put("<path d=\"" + path_text(p, 0, p.size()) + "\" fill=\"" + paint + "\" fill-rule=\"evenodd\"/>\n");
}

// Clipping regions intersect until the restore record ends them all.
static void emit_clip(const std::vector<vec_elem> &p) {
    if (vs.kind == VEC_EPS) {
        if (!vs.clipping) put("gsave\n");
        vs.clipping = 1;
        // An empty path leaves nothing visible: clip to a single point.
        put(p.empty() ? std::string("0 0 m\nW\n") : path_text(p, 0, p.size()) + "W\n");
        return;
    }
    std::string id = "qc" + std::to_string(++vs.clipids);
    if (p.empty()) put("<clipPath id=\"" + id + "\"/>\n");
    else put("<clipPath id=\"" + id + "\"><path d=\"" + path_text(p, 0, p.size()) + "\" clip-rule=\"evenodd\"/></clipPath>\n");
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

// A finished run of direct lines, as one polyline.
static void flush_run(void) {
    if (vs.run.size() < 4) {
        vs.run.clear();
        return;
    }
    std::vector<vec_elem> p;
    for (size_t k = 0; k + 1 < vs.run.size(); k += 2)
        p.push_back(vec_elem{k == 0 ? 1 : 2, {vs.run[k], vs.run[k + 1], 0, 0, 0, 0}});
    vs.run.clear();
    emit_stroke(p);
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
         "% hexstring qmkpat pattern: 16 x 16 dots at 150 dpi, dot 0 one dot left of and below the page.\n"
         "/qmkpat { /qbits exch def\n"
         "  10 dict begin /PatternType 1 def /PaintType 2 def /TilingType 1 def\n"
         "  /BBox [0 0 1 1] def /XStep 1 def /YStep 1 def /Bits qbits def\n"
         "  /PaintProc { begin 16 16 true [16 0 0 16 0 0] { Bits } imagemask end } def\n"
         "  currentdict end [";
    num(s, 16 * VEC_DOT_PT);
    s += " 0 0 ";
    num(s, 16 * VEC_DOT_PT);
    s += ' ';
    num(s, -VEC_DOT_PT);
    s += ' ';
    num(s, -VEC_DOT_PT);
    s += "] makepattern } bind def\n/qpats qlev2 { [\n";
    for (const unsigned short *pat : bmp_patterns) {
        char hex[80];
        char *h = hex;
        *h++ = '<';
        for (int i = 0; i < 16; i++) h += std::snprintf(h, 5, "%04X", pat[i]);
        std::snprintf(h, 10, "> qmkpat\n");
        s += hex;
    }
    s += "] } { [] } ifelse def\n"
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
static uint32_t getcell(void) {
    unsigned char c[4];
    if (vs.file_end || !pc_reader_cell(&vs.in, c)) {
        vs.file_end = 1;
        return 0;
    }
    vs.cells++;
    return (uint32_t)pc_get_int(c);
}

static float getf(void) {
    uint32_t u = getcell();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// A coordinate held within VEC_COORD_MAX; not-a-number is taken as 0, as
// on the printers. Non-finite values are reported once.
static double coord(float v) {
    if (!std::isfinite(v)) {
        if (!vs.said_nan) std::printf("Non-finite coordinate in .DVI file (cell %ld), taken as 0 \n", vs.cells);
        if (!vs.said_nan) vs.faults++;
        vs.said_nan = 1;
        if (std::isnan(v)) return 0;
    }
    return std::fmax(-VEC_COORD_MAX, std::fmin(VEC_COORD_MAX, (double)v));
}

static double length_of(float v) {
    if (!std::isfinite(v) || !(v > 0)) return 0;
    return std::fmin((double)v, VEC_COORD_MAX);
}

static void reset(FILE *inf, FILE *outf, int kind) {
    vs.inf = inf;
    pc_reader_init(&vs.in, inf);
    vs.outf = outf;
    vs.kind = kind;
    vs.file_end = 0;
    vs.cells = 0;
    vs.faults = 0;
    vs.have_page = 0;
    vs.W = vs.H = 0;
    vs.path.clear();
    vs.run.clear();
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
    vs.said_nan = vs.said_early = 0;
}

int vec_write(FILE *inf, FILE *outf, int kind, const char *title) {
    reset(inf, outf, kind == VEC_SVG ? VEC_SVG : VEC_EPS);
    while (!vs.file_end) {
        uint32_t v = getcell();
        if (vs.file_end) break;
        int code = (int16_t)(v & 0xffff);
        const pc_record_info *info = pc_info(code);
        if (!info) {
            std::printf("Error in PATH codes in .DVI file %d\n", code);
            vs.faults++;
            continue;
        }
        if (!vs.have_page && code != PC_NULL && code != PC_SIZE) {
            if (!vs.said_early) std::printf("Error in .DVI file: record %d before the size record, ignored \n", code);
            if (!vs.said_early) vs.faults++;
            vs.said_early = 1;
            for (const char *o = info->ops; *o; o++) getcell();
            continue;
        }
        // Operands first: a record cut short by the end of the file is not drawn.
        float f[6] = {0, 0, 0, 0, 0, 0};
        int32_t iv[4] = {0, 0, 0, 0};
        int nf = 0, ni = 0;
        for (const char *o = info->ops; *o; o++) {
            if (*o == 'f') f[nf++] = getf();
            else iv[ni++] = (int32_t)getcell();
        }
        if (vs.file_end) {
            std::printf("The .DVI file ends inside a record (code %d), it is not drawn \n", code);
            vs.faults++;
            break;
        }
        if (code != PC_DLINE && code != PC_NULL) flush_run();
        double x[3], y[3];
        if (code == PC_MOVE || code == PC_LINE || code == PC_DLINE || code == PC_BEZIER)
            for (int k = 0; k < nf / 2; k++) {
                x[k] = coord(f[2 * k]);
                y[k] = coord(f[2 * k + 1]);
            }
        switch (code) {
        case PC_MOVE:
            vs.path.push_back(vec_elem{1, {x[0], y[0], 0, 0, 0, 0}});
            vs.lastx = vs.startx = x[0];
            vs.lasty = vs.starty = y[0];
            break;
        case PC_LINE:
            vs.path.push_back(vec_elem{2, {x[0], y[0], 0, 0, 0, 0}});
            vs.lastx = x[0];
            vs.lasty = y[0];
            break;
        case PC_BEZIER:
            vs.path.push_back(vec_elem{3, {x[0], y[0], x[1], y[1], x[2], y[2]}});
            vs.lastx = x[2];
            vs.lasty = y[2];
            break;
        case PC_CLOSEPATH:
            vs.path.push_back(vec_elem{4, {0, 0, 0, 0, 0, 0}});
            vs.lastx = vs.startx;
            vs.lasty = vs.starty;
            break;
        case PC_DLINE:
            if (vs.run.empty()) vs.run.insert(vs.run.end(), {vs.lastx, vs.lasty});
            vs.run.insert(vs.run.end(), {x[0], y[0]});
            vs.path.clear();
            vs.lastx = x[0];
            vs.lasty = y[0];
            break;
        case PC_LWIDTH: vs.lwidth = length_of(f[0]); break;
        case PC_LSTYLE:
            vs.lstyle = (uint32_t)iv[0];
            vs.phase = 0;
            break;
        case PC_DASHLEN:
            vs.dashlen = length_of(f[0]);
            vs.phase = 0;
            break;
        case PC_SIZE:
            if (vs.have_page) {
                std::printf("Error in .DVI file: a second size record, ignored \n");
                vs.faults++;
            } else {
                double w = f[0], h = f[1];
                if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0) || w > VEC_COORD_MAX ||
                    h > VEC_COORD_MAX) {
                    std::printf("Error in .DVI file: page size %g x %g cm \n", w, h);
                    return 2;
                }
                vs.W = w;
                vs.H = h;
                vs.have_page = 1;
                if (vs.kind == VEC_EPS) eps_begin(title);
                else svg_begin(title);
            }
            vs.path.clear();
            break;
        case PC_STROKE: emit_stroke(vs.path); break;
        case PC_FILL: emit_fill(vs.path); break;
        case PC_NEWPATH: vs.path.clear(); break;
        case PC_SETCOLOR:
            vs.r = iv[0];
            vs.g = iv[1];
            vs.b = iv[2];
            vs.paint = iv[3];
            break;
        case PC_CLIP:
            if (!dev_noclip) emit_clip(vs.path);
            break;
        case PC_RESTORECLIP:
            if (!dev_noclip) emit_unclip();
            break;
        default: break;  // null, save clip
        }
    }
    if (!vs.have_page) {
        std::printf("No picture in OUT.DVI (it has no size record), run DVIQOV first\n");
        return 2;
    }
    picture_end();
    return vs.faults ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The -deps / -dsvg device
// ---------------------------------------------------------------------------
int vec_run(const char *dvi, const char *out, int kind) {
    const char *name = out && *out ? out : kind == VEC_SVG ? "out.svg" : "out.eps";
    FILE *inf = std::fopen(dvi, "rb");
    if (!inf) {
        std::printf("Unable to open OUT.DVI for input, run DVIQOV first\n");
        return 1;
    }
    struct stat si, so;
    if (fstat(fileno(inf), &si) == 0 && stat(name, &so) == 0 && si.st_dev == so.st_dev && si.st_ino == so.st_ino) {
        std::printf("Will not write the picture over its own input {%s} \n", name);
        std::fclose(inf);
        return 1;
    }
    std::printf("Writing output to file {%s} \n", name);
    // Written under a temporary name beside the target, renamed when whole.
    std::string tmp = std::string(name) + ".XXXXXX";
    std::vector<char> tbuf(tmp.begin(), tmp.end());
    tbuf.push_back(0);
    int fd = mkstemp(tbuf.data());
    FILE *outf = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!outf) {
        std::printf("Could not open that FILE for output {%s} \n", name);
        std::printf("%s\n", std::strerror(errno));
        if (fd >= 0) {
            close(fd);
            unlink(tbuf.data());
        }
        std::fclose(inf);
        return 1;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    int r = vec_write(inf, outf, kind, name);
    std::fclose(inf);
    int werr = std::ferror(outf) ? (errno ? errno : EIO) : 0;
    if (std::fclose(outf) != 0 && !werr) werr = errno ? errno : EIO;
    if (!werr && r != 2 && std::rename(tbuf.data(), name) != 0) werr = errno ? errno : EIO;
    if (werr || r == 2) {
        unlink(tbuf.data());
        if (werr) std::printf("Could not write the file {%s}: %s \n", name, std::strerror(werr));
        std::fflush(stdout);
        return 1;
    }
    if (r == 1) {
        std::printf("The picture in {%s} is incomplete: OUT.DVI has errors \n", name);
        std::fflush(stdout);
        return 1;
    }
    std::printf("%s picture written.\n", kind == VEC_SVG ? "SVG" : "EPS");
    std::fflush(stdout);
    return 0;
}
