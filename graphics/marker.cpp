// marker.cpp: character markers, subroutine markers, the standard markers
// and the EPS outline.
#include "graphics/marker.h"

#include <string>

#include "base/hooks.h"
#include "console/console.h"
#include "graphics/device.h"
#include "graphics/graphics.h"
#include "interp/vars.h"

namespace {

// One row of the standard marker table.
struct std_marker {
    const char *name;
    const char *font;
    int cc;
    double rx, ry, scl;   // rx 0: centred by the character's box
};

// The standard markers, in the order they are numbered. DIAMONDZ appears
// twice; a lookup by name finds the later number first, which draws the same.
const std_marker stdmark[] = {
    {"DOT", "RM", 46, -0.125, -0.0435, 3},
    {"CROSS", "TEXSY", 2, -0.375, -0.24, 1},
    {"FCIRCLE", "QOVMARK", 4, -0.5, -0.5, 0.7},
    {"FSQUARE", "QOVMARK", 6, -0.5, -0.5, 0.7},
    {"FTRIANGLE", "QOVMARK", 5, -0.5, -0.433, 0.7},
    {"FDIAMOND", "QOVMARK", 7, -0.5, -0.7, 0.7},
    {"CIRCLE", "QOVMARK", 12, -0.5, -0.5, 0.7},
    {"SQUARE", "QOVMARK", 2, -0.5, -0.5, 0.7},
    {"TRIANGLE", "QOVMARK", 1, -0.5, -0.433, 0.7},
    {"DIAMOND", "QOVMARK", 3, -0.5, -0.7, 0.7},
    // Our math italic font keeps the TeX layout, where 43 is a harpoon; the
    // plus sign of the roman font has the same width and axis.
    {"PLUS", "RM", 43, -0.375, -0.24, 1},
    {"CLUB", "TEXSY", 124, -0.38, -0.3, 1},
    {"HEART", "TEXSY", 126, -0.38, -0.34, 1},
    {"DIAMONDZ", "TEXSY", 125, -0.38, -0.26, 1},
    {"SPADE", "TEXSY", 127, -0.375, -0.24, 1},
    {"STAR", "TEXMI", 63, -0.25, -0.21, 1},
    {"SNAKE", "TEXSY", 120, -0.21, -0.22, 1},
    {"DAG", "TEXSY", 121, -0.21, -0.22, 1},
    {"DDAG", "TEXSY", 122, -0.21, -0.22, 1},
    {"ASTERIX", "TEXSY", 3, -0.25, -0.24, 1},
    {"ASTERISK", "TEXSY", 3, -0.25, -0.24, 1},
    {"OPLUS", "TEXSY", 8, -0.4, -0.24, 1},
    {"OMINUS", "TEXSY", 9, -0.4, -0.24, 1},
    {"OTIMES", "TEXSY", 10, -0.4, -0.24, 1},
    {"ODOT", "TEXSY", 12, -0.4, -0.24, 1},
    {"TRIANGLEZ", "TEXSY", 52, -0.44, -0.26, 1},
    {"DIAMONDZ", "TEXSY", 125, -0.38, -0.26, 1},
    {"WCIRCLE", "QOVMARK", 8, -0.5, -0.5, 0.7},
    {"WTRIANGLE", "QOVMARK", 9, -0.5, -0.433, 0.7},
    {"WSQUARE", "QOVMARK", 10, -0.5, -0.5, 0.7},
    {"WDIAMOND", "QOVMARK", 11, -0.5, -0.7, 0.7},
    {"PLANE", "PSZD", 40, 0, 0, 1},
    {"HANDPEN", "PSZD", 45, 0, 0, 1},
    {"SCIRCLE", "PSZD", 109, 0, 0, 1},
    {"SSQUARE", "PSZD", 111, 0, 0, 1},
    {"PHONE", "PSZD", 37, 0, 0, 1},
    {"LETTER", "PSZD", 41, 0, 0, 1},
    {"STAR2", "PSZD", 69, 0, 0, 1},
    {"STAR3", "PSZD", 79, 0, 0, 1},
    {"STAR4", "PSZD", 98, 0, 0, 1},
    {"FLOWER", "PSZD", 96, 0, 0, 1},
    {nullptr, nullptr, 0, 0, 0, 0},
};

// The marker tables. Character markers are indexed by number - 1,
// subroutine markers from 0; no entry past the counts is ever read.
struct marker_state {
    std::string mrk_name[MRK_MAX];    // character marker names
    std::string mrk_fname[MRK_MAX];   // their font names
    mark_struct minf[MRK_MAX];        // their drawing data
    int nmrk = 0;                     // character markers defined
    int std_nmrk = -1;                // standard markers; -1 until first defined
    std::string mark_name[MARK_SUB_MAX];  // subroutine marker names
    std::string mark_sub[MARK_SUB_MAX];   // names of the subroutines drawing them
    int mark_subp[MARK_SUB_MAX];          // subroutine numbers, -1 until looked up
    int nmark = 0;                        // subroutine markers defined
};
marker_state mk;

std::string upper(const char *s) {
    std::string u = s ? s : "";
    for (char &c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

// Run subroutine number `sub` with the arguments size and value. The
// evaluator's calling convention: arguments on a number stack from index 1,
// the result pushed back in their place.
void call_marker_sub(int sub, double size, double value) {
    double stack[8] = {0, size, value, 0, 0, 0, 0, 0};
    char *strings[8] = {};
    int nstk = 2, type = 1;
    sub_call(sub, stack, strings, &nstk, &type);
}

}  // namespace

void g_defmarker(const char *name, const char *font_name, int ch, double rx, double ry,
                 double scl, int centre) {
    if (mk.nmrk >= MRK_MAX) {
        gprint("Too many markers defined \n");
        return;
    }
    int i = mk.nmrk++;
    mk.mrk_name[i] = upper(name);
    mk.mrk_fname[i] = upper(font_name);
    mk.minf[i] = mark_struct{centre ? -1 : 0, ch, rx, ry, scl};
}

void g_marker_def(const char *name, const char *sub_name) {
    std::string n = upper(name);
    int i = 0;
    while (i < mk.nmark && mk.mark_name[i] != n) i++;
    if (i == mk.nmark) {
        if (mk.nmark >= MARK_SUB_MAX) {
            gprint("Too many markers defined \n");
            return;
        }
        mk.nmark++;
    }
    mk.mark_name[i] = n;
    mk.mark_sub[i] = upper(sub_name);
    mk.mark_subp[i] = -1;
}

void g_marker(int n, double size) { g_marker2(n, size, 1.0); }

void g_marker2(int n, double size, double value) {
    if (n < 0 && -n - 1 < mk.nmark) {
        int i = -n - 1;
        if (mk.mark_subp[i] == -1) {
            int number = 0, typ = 0, np = 0;
            const int *ptyp = nullptr;
            sub_find(mk.mark_sub[i].c_str(), &number, &typ, &np, &ptyp);
            if (number <= 0) {
                gprint("You MUST define the sub before defining the marker\n");
                return;
            }
            mk.mark_subp[i] = number;
        }
        double cx, cy;
        g_get_xy(&cx, &cy);
        call_marker_sub(mk.mark_subp[i], size, value);
        g_move(cx, cy);
        return;
    }
    if (n >= 1 && n <= mk.nmrk) {
        mark_struct &m = mk.minf[n - 1];
        double cx, cy;
        g_get_xy(&cx, &cy);
        double hei = g_get_hei();
        double s = size * m.scl;
        g_set_hei(s);
        if (m.ff == 0) m.ff = hook_font_number(mk.mrk_fname[n - 1].c_str());
        if (m.ff == -1) {
            m.ff = hook_font_number(mk.mrk_fname[n - 1].c_str());
            double x1, y1, x2, y2;
            hook_char_box(m.ff, m.cc, &x1, &y1, &x2, &y2);
            m.ry = m.ry - y1 - (y2 - y1) / 2.0;
            m.rx = m.rx - x1 - (x2 - x1) / 2.0;
        }
        g_move(cx + m.rx * s, cy + m.ry * s);
        g_char(m.ff, m.cc);
        g_move(cx, cy);
        g_set_hei(hei);
        return;
    }
    gprint("Invalid marker number %d \n", n);
}

void g_outline(const double *steps) {
    int was_path = g_get_path();
    colortyp color = g_get_color();
    double lwidth = g_get_line_width();
    int join = g_get_line_join();
    g_set_fill(color);
    if (font_lwidth() >= 0) g_set_line_width(font_lwidth());
    // The outline asks for round joins, but no record carries a join (the
    // device's d_set_line_join does nothing) and nothing drawing it reads the
    // join, so the one in force stays; it is set again below only if the
    // drawing changed it, or to repeat the message of a join out of range.
    double ox, oy;
    g_get_xy(&ox, &oy);
    if (!was_path) {
        g_set_path(1);
        g_newpath();
    }
    d_outline(steps, ox, oy, was_path);
    if (!was_path) g_set_path(0);
    if (g_get_line_join() != join || join < 0 || join > 2) g_set_line_join(join);
    g_set_line_width(lwidth);
    // Setting the colour again changes nothing when it is still the one in
    // force everywhere (a marker after another, its fill colour put back).
    if (g_get_color().l != color.l || !d_color_in_force(color)) g_set_color(color);
}

void g_postscript(const char *, double width, double height) {
    // The path-code device cannot embed PostScript: the file is not opened
    // and only the place the picture would take is outlined.
    double x, y;
    g_get_xy(&x, &y);
    g_box_stroke(x, y, x + width, y + height);
}

int g_marker_find(const char *name) {
    std::string n = upper(name);
    for (int i = 0; i < mk.nmark; i++)
        if (mk.mark_name[i] == n) return -(i + 1);
    for (int i = mk.nmrk - 1; i >= 0; i--)
        if (mk.mrk_name[i] == n) return i + 1;
    return 0;
}

void g_marker_reset(void) {
    if (mk.std_nmrk < 0) {
        mk.nmrk = 0;
        for (const std_marker *s = stdmark; s->name != nullptr; s++)
            g_defmarker(s->name, s->font, s->cc, s->rx, s->ry, s->scl, s->rx == 0 ? 1 : 0);
        mk.std_nmrk = mk.nmrk;
    }
    for (int i = mk.std_nmrk; i < mk.nmrk; i++) {
        mk.mrk_name[i].clear();
        mk.mrk_fname[i].clear();
    }
    for (int i = 0; i < mk.nmark; i++) {
        mk.mark_name[i].clear();
        mk.mark_sub[i].clear();
    }
    mk.nmrk = mk.std_nmrk;
    mk.nmark = 0;
}

int g_marker_count(void) { return mk.nmrk; }
int g_marker_std_count(void) { return mk.std_nmrk < 0 ? 0 : mk.std_nmrk; }
int g_marker_sub_count(void) { return mk.nmark; }

const mark_struct *g_marker_info(int n) {
    if (n < 1 || n > mk.nmrk) return nullptr;
    return &mk.minf[n - 1];
}

// The compiler, which lies below graphics, defines and looks markers up
// through these.
static const bool marker_hooked =
    (base_hooks.marker_define = g_defmarker, base_hooks.marker_sub = g_marker_def,
     base_hooks.marker_find = g_marker_find, base_hooks.marker_reset = g_marker_reset, true);
