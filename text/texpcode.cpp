// texpcode.cpp: compiles expanded markup into text pcode: characters with
// their ligatures and kerning, glue for blanks, groups, line and paragraph
// breaks, and the primitives (control sequences built into the typesetter).
#include "text/tex.h"

#include "console/console.h"
#include "frontend/keywords.h"
#include "graphics/graphics.h"
#include "interp/lines.h"
#include "base/options.h"
#include "base/memory.h"
#include "text/font.h"
#include "text/utf8.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

enum { ARGSIZE = 1000 };

// Compile state: the group stack and the buffer-full flag of the compile
// that is running (a sub-text keeps its own flag).
static struct {
    double p_hei = 1.0;           // current text height
    int p_fnt = 1;                // current font
    int p_ngrp = 0;               // open groups
    double stretch_factor = 1.0;  // glue stretch factor
    double base_size = 1.0;       // graphics height when the block began
    double grphei[TEX_NGRP];
    int grpfnt[TEX_NGRP];
    int over;     // groups opened past the stack, closed without effect
    int full;     // the pcode buffer of the running compile is full
    int level;    // 0 in the text, 1 in a script or fraction, 2 in one inside that
    int depth;    // markup set in place of a character, being compiled
    // characters in no font already reported, by compiled line
    std::set<std::pair<int, uint32_t>> reported;
} ps;

void tex_reset_groups() {
    ps.p_ngrp = 0;
    ps.over = 0;
    ps.level = 0;
}

void tex_reset_reports() { ps.reported.clear(); }

void tex_reset_pcode() {
    tex_reset_groups();
    ps.p_hei = 1.0;
    ps.p_fnt = 1;
    ps.stretch_factor = 1.0;
    ps.base_size = 1.0;
}

double tex_hei() { return ps.p_hei; }
void tex_set_hei(double h) { ps.p_hei = h; }
int tex_fnt() { return ps.p_fnt; }
void tex_set_fnt(int f) { ps.p_fnt = f; }
int tex_ngrp() { return ps.p_ngrp; }
double tex_stretch() { return ps.stretch_factor; }
double tex_base_size() { return ps.base_size; }
void tex_set_base_size(double h) { ps.base_size = h; }

static void compile_run(const char *text, int *pcode, int *len, int cap);

void set_stretch(double f) { ps.stretch_factor = f; }
void set_base_size() { ps.base_size = g_get_hei(); }

// ---------------------------------------------------------------------------
// Emitters
// ---------------------------------------------------------------------------
static bool room(int *len, int cap, int n) {
    if (ps.full) return false;
    if (*len + n > cap) {
        ps.full = 1;
        gprint("Text too long: more than %d cells of text pcode, the rest is dropped \n", cap);
        return false;
    }
    return true;
}

static void emit3(int op, int a, int b, int *pcode, int *len, int cap) {
    if (!room(len, cap, 3)) return;
    pcode[(*len)++] = op;
    pcode[(*len)++] = a;
    pcode[(*len)++] = b;
}

void pp_pcode(const int *cells, int n, int *pcode, int *len, int cap) {
    if (n <= 0 || !room(len, cap, n)) return;
    memcpy(pcode + *len, cells, n * sizeof(int));
    *len += n;
}

void pp_fntchar(int f, int c, int *pcode, int *len, int cap) {
    emit3(TP_CHAR, f * 256 + (c & 255), tex_ftoc((float)(font_char_wx(f, c) * ps.p_hei)), pcode, len,
          cap);
}

void pp_move(double dx, double dy, int *pcode, int *len, int cap) {
    emit3(TP_MOVE, tex_ftoc((float)dx), tex_ftoc((float)dy), pcode, len, cap);
}

void pp_sethei(double h, int *pcode, int *len, int cap) {
    if (!room(len, cap, 2)) return;
    pcode[(*len)++] = TP_HEIGHT;
    pcode[(*len)++] = tex_ftoc((float)h);
    ps.p_hei = h;
}

static void pp_glue(double w, double st, double sh, int *pcode, int *len, int cap) {
    if (!room(len, cap, 4)) return;
    pcode[(*len)++] = TP_GLUE;
    pcode[(*len)++] = tex_ftoc((float)w);
    pcode[(*len)++] = tex_ftoc((float)st);
    pcode[(*len)++] = tex_ftoc((float)sh);
}

void pp_hfill(double s, int *pcode, int *len, int cap) {
    pp_glue(0, s * ps.p_hei, s * ps.p_hei, pcode, len, cap);
}

void char_bbox_user(int f, int c, double *x1, double *y1, double *x2, double *y2) {
    char_bbox(f, c, x1, y1, x2, y2);
    *x1 *= ps.p_hei;
    *y1 *= ps.p_hei;
    *x2 *= ps.p_hei;
    *y2 *= ps.p_hei;
}

void pp_mathchar(int code, int *pcode, int *len, int cap) {
    int cls = (code >> 12) & 15, fam = (code >> 8) & 15, ch = code & 255;
    if (cls == 7) cls = 0;
    double save = ps.p_hei;
    double x1, y1, x2, y2;
    char_bbox_user(ps.p_fnt, 'b', &x1, &y1, &x2, &y2);
    double axis = y2 / 2;
    // a script takes the script (or scriptscript) font and size of the family
    int slot = ps.level < 2 ? ps.level : 2;
    int f = tex_fam_font(fam, slot);
    pp_sethei(tex_fam_size(fam, slot) * ps.base_size, pcode, len, cap);
    char_bbox_user(f, ch, &x1, &y1, &x2, &y2);
    double up = axis + (y2 - y1) / 2 - y2;
    if (cls == 1) pp_move(0, up, pcode, len, cap);
    pp_fntchar(f, ch, pcode, len, cap);
    if (cls == 1) pp_move(0, -up, pcode, len, cap);
    pp_sethei(save, pcode, len, cap);
}

// ---------------------------------------------------------------------------
// Units
// ---------------------------------------------------------------------------
double emtof(const char *s) {
    double v = atof(s);
    if (strstr(s, "sp")) {
        double sp, st, sh;
        font_get_space(ps.p_fnt, &sp, &st, &sh);
        return v * sp * ps.p_hei;
    }
    if (strstr(s, "em")) return v * ps.p_hei * 0.75;
    return v;
}

int texint(const char *s) {
    long v = (*s == '$') ? strtol(s + 1, nullptr, 16) : strtol(s, nullptr, 10);
    return (short)v;
}

// ---------------------------------------------------------------------------
// Sub-texts
// ---------------------------------------------------------------------------
void topcode(const char *text, int n, double width, int **pcode, int *len) {
    int *buf = (int *)myallocz(TEX_SUBPCODE * sizeof(int));
    char *src = (char *)myalloc(n + 1);
    memcpy(src, text, n);
    src[n] = 0;
    char *exp = (char *)myalloc(TEX_SUBBUFF);
    text_tomacro(src, exp, TEX_SUBBUFF);
    myfrees(src, "textsub");
    int save_full = ps.full;
    ps.full = 0;
    *len = 0;
    // scripts, fractions and roots inside each other: a bounded depth
    static int nest = 0;
    if (nest >= TEX_NEST) {
        if (nest++ == TEX_NEST)
            gprint("Scripts, fractions and roots nested more than %d deep, the inner ones dropped \n",
                   TEX_NEST);
        nest--;
    } else {
        nest++;
        text_topcode(exp, buf, len, TEX_SUBPCODE);
        nest--;
    }
    ps.full = save_full;
    myfrees(exp, "textexpand");
    text_wrapcode(buf, *len, width == 0 ? 400 : width);
    *pcode = buf;
}

void text_box(const char *text, double width, int **pcode, int *len) {
    topcode(text, (int)strlen(text), width, pcode, len);
}

void text_freebox(int *pcode) {
    if (pcode) myfrees(pcode, "textbox");
}

// A compiled sub-text and its box: the advance it ends with, the height
// and depth of its ink, and where it leaves the point.
struct subtext {
    int *cells;
    int len;
    double w, ht, dp, xend, yend;
};

// Compile the first n bytes of text as a sub-text at the current height and
// measure it. Its glue is set, so that a box made of it never breaks.
static subtext sub_compile(const char *text, int n) {
    subtext t{};
    int savefnt = ps.p_fnt;
    topcode(text, n, 0, &t.cells, &t.len);
    ps.p_fnt = savefnt;
    font_load_metric(ps.p_fnt);
    double x = 0, y = 0, h = 1, top = 0, bot = 0;
    bool any = false;
    auto ink = [&](double lo, double hi) {
        if (!any || hi > top) top = hi;
        if (!any || lo < bot) bot = lo;
        any = true;
    };
    int i = 0;
    while (i < t.len) {
        int *c = t.cells + i;
        switch (c[0]) {
        case TP_CHAR: {
            double x1, y1, x2, y2;
            char_bbox(c[1] >> 8, c[1] & 255, &x1, &y1, &x2, &y2);
            if (x1 != x2 || y1 != y2) ink(y + y1 * h, y + y2 * h);
            x += tex_ctof(c[2]);
            i += 3;
            break;
        }
        case TP_GLUE: c[0] = TP_SETGLUE; [[fallthrough]];
        case TP_SETGLUE: x += tex_ctof(c[1]); i += 4; break;
        case TP_MOVE: x += tex_ctof(c[1]); y += tex_ctof(c[2]); i += 3; break;
        case TP_RULE: ink(y, y + tex_ctof(c[2])); i += 3; break;
        case TP_NEWLINE: case TP_PAR: i += 3; break;
        case TP_HEIGHT: h = tex_ctof(c[1]); i += 2; break;
        case TP_COLOR: case TP_FONT: i += 2; break;
        default: i += 1; break;
        }
    }
    t.xend = x;
    t.yend = y;
    t.w = x;
    t.ht = any ? top : 0;
    t.dp = any ? -bot : 0;
    return t;
}

// Set a sub-text with its start at (dx, dy) from the current point, which
// is left where it was.
static void put_sub(const subtext &t, double dx, double dy, int *pcode, int *len, int cap) {
    pp_move(dx, dy, pcode, len, cap);
    pp_pcode(t.cells, t.len, pcode, len, cap);
    pp_move(-dx - t.xend, -dy - t.yend, pcode, len, cap);
}

static void do_supsub(bool sup, const char *arg, int n, int *pcode, int *len, int cap) {
    double save = ps.p_hei;
    int savefnt = ps.p_fnt;
    ps.p_hei = 0.7 * save;
    double rh = ps.p_hei;
    int *sub;
    int sublen;
    ps.level++;
    topcode(arg, n, 0, &sub, &sublen);
    ps.level--;
    double dy = sup ? 0.8 * rh : -0.3 * rh;
    pp_move(0, dy, pcode, len, cap);
    pp_pcode(sub, sublen, pcode, len, cap);
    pp_move(0, -dy, pcode, len, cap);
    text_freebox(sub);
    // a font set inside the script ends with it, as a group would
    ps.p_fnt = savefnt;
    font_load_metric(ps.p_fnt);
    pp_sethei(save, pcode, len, cap);
}

// The math axis of the current font and height: the middle of its equals
// sign (where the minus and the fraction bar lie).
static double math_axis() {
    double x1, y1, x2, y2;
    char_bbox_user(ps.p_fnt, '=', &x1, &y1, &x2, &y2);
    return y2 > y1 ? (y1 + y2) / 2 : 0.25 * ps.p_hei;
}

static double rule_thickness() {
    double t = font_rule_thickness(ps.p_fnt) * ps.p_hei;
    return t > 0 ? t : 0.04 * ps.p_hei;
}

// Numerator over denominator, both at script size, centred over each other
// with a rule on the math axis between them and a little space either side.
static void do_fraction(const char *num, int nn, const char *den, int nd, int *pcode, int *len,
                        int cap) {
    double H = ps.p_hei;
    double axis = math_axis(), th = rule_thickness(), pad = 0.1 * H;
    ps.p_hei = 0.7 * H;
    ps.level++;
    subtext a = sub_compile(num, nn);
    ps.p_hei = 0.7 * H;
    subtext b = sub_compile(den, nd);
    ps.level--;
    ps.p_hei = H;
    double W = a.w > b.w ? a.w : b.w;
    // baseline shifts of the two parts, at least one rule thickness clear
    double u = 0.394 * H, v = 0.345 * H;
    if (u - a.dp - (axis + th / 2) < th) u = axis + th / 2 + th + a.dp;
    if (axis - th / 2 - (b.ht - v) < th) v = b.ht + th - axis + th / 2;
    put_sub(a, pad + (W - a.w) / 2, u, pcode, len, cap);
    put_sub(b, pad + (W - b.w) / 2, -v, pcode, len, cap);
    pp_sethei(H, pcode, len, cap);
    double ry = axis - th / 2;
    pp_move(pad, ry, pcode, len, cap);
    emit3(TP_RULE, tex_ftoc((float)W), tex_ftoc((float)th), pcode, len, cap);
    pp_move(W + pad, -ry, pcode, len, cap);
    text_freebox(a.cells);
    text_freebox(b.cells);
}

// The radical sign of the symbol family, scaled to reach from below the
// argument to above it, with a bar over the argument.
static void do_sqrt(const char *arg, int n, int *pcode, int *len, int cap) {
    double H = ps.p_hei;
    subtext t = sub_compile(arg, n);
    ps.p_hei = H;
    int f = tex_fam_font(2, 0);
    const int surd = 0x70;
    double x1, y1, x2, y2;
    char_bbox(f, surd, &x1, &y1, &x2, &y2);
    bool have = font_get_encoding(f) == 6 && y2 > y1;
    if (!have) {
        // no radical to scale: a bar of the rule thickness alone
        gprint("No radical sign in the math symbol family, \\sqrt sets only its bar \n");
        y2 = 0.04;
        y1 = -0.96;
    }
    // the sign, scaled by s, reaches from its top stroke (the bar) down past
    // the argument's depth, at least clr clear of the argument's top
    double clr = 0.05 * H;
    double s = (t.ht + t.dp + clr) / (-y1 * H);
    if (s < 1) s = 1;
    double th = y2 * s * H;               // the bar is the sign's top stroke
    double extra = (y2 - y1) * s * H - (t.ht + t.dp + clr + th);
    double top = t.ht + clr + (extra > 0 ? extra / 2 : 0) + th;
    double shift = top - y2 * s * H;
    if (have) {
        pp_sethei(s * H, pcode, len, cap);
        pp_move(0, shift, pcode, len, cap);
        pp_fntchar(f, surd, pcode, len, cap);
        pp_move(0, -shift, pcode, len, cap);
        pp_sethei(H, pcode, len, cap);
    }
    pp_move(0, top - th, pcode, len, cap);
    emit3(TP_RULE, tex_ftoc((float)t.w), tex_ftoc((float)th), pcode, len, cap);
    pp_move(0, th - top, pcode, len, cap);
    put_sub(t, 0, 0, pcode, len, cap);
    pp_move(t.w, 0, pcode, len, cap);
    pp_sethei(H, pcode, len, cap);
    text_freebox(t.cells);
}

// ---------------------------------------------------------------------------
// Primitives
// ---------------------------------------------------------------------------
static int family_arg(const char *s) {
    int f = texint(s);
    return (f > 15 || f < 0) ? 1 : f;
}

static void set_family(int slot, const char **s) {
    char a[ARGSIZE], b[ARGSIZE], c[ARGSIZE];
    cmd_param3(s, a, b, c, ARGSIZE);
    int fam = family_arg(a);
    int font = pass_font(b);
    tex_set_fam(fam, slot, font, emtof(c));
}

// Accent `code` of font af over the character `base` of the current font.
// The accent's ink is centred over the base's ink; over a letter taller
// than the x-height it rises by the difference (and, in a slanted font,
// moves right with the slant). Accents that hang below the baseline
// (cedilla, ogonek) are never raised; the ogonek sits at the right of its
// letter. The net advance is the base's.
static void accent_at(int af, int code, int base, int *pcode, int *len, int cap) {
    double a1, a2, a3, a4, b1, b2, b3, b4;
    char_bbox_user(af, code, &a1, &a2, &a3, &a4);
    char_bbox_user(ps.p_fnt, base, &b1, &b2, &b3, &b4);
    double aw = font_char_wx(af, code) * ps.p_hei, bw = font_char_wx(ps.p_fnt, base) * ps.p_hei;
    bool below = a4 <= 0.1 * ps.p_hei;
    double raise = (!below && b4 > 0.45 * ps.p_hei) ? b4 - 0.45 * ps.p_hei : 0;
    double x = (b1 + b3) / 2 - (a1 + a3) / 2 + font_slant(ps.p_fnt) * raise;
    if (below && code == 138 && font_get_encoding(af) <= 4) x = b3 - a3;
    pp_fntchar(ps.p_fnt, base, pcode, len, cap);
    pp_move(x - bw, raise, pcode, len, cap);
    pp_fntchar(af, code, pcode, len, cap);
    pp_move(bw - aw - x, -raise, pcode, len, cap);
}

// The font code of the base argument of \accent: a character (a UTF-8 one
// by its code in the current font), or \char{n}.
static int accent_base(const char *c) {
    if (!c[0]) return ' ';
    if (strncmp(c, "\\char", 5) == 0) {
        const char *p = c + 5;
        char a[ARGSIZE];
        cmd_param1(&p, a, ARGSIZE);
        return texint(a) & 255;
    }
    uint32_t cp;
    if (utf8_seq(c, &cp) > 0) {
        uni_char u = uni_info(cp);
        if (u.code >= 0 && font_has_char(ps.p_fnt, u.code)) return u.code;
    }
    return tex_charval((unsigned char)c[0]) & 255;
}

static void do_accent(const char **s, int *pcode, int *len, int cap) {
    char a[ARGSIZE], b[ARGSIZE], c[ARGSIZE];
    cmd_param3(s, a, b, c, ARGSIZE);
    int af = pass_font(a);
    int code = texint(b) & 255;
    int savefnt = ps.p_fnt;
    accent_at(af, code, accent_base(c), pcode, len, cap);
    ps.p_fnt = savefnt;
    font_load_metric(ps.p_fnt);
}

// One argument of \frac or \sqrt, after any blanks: a group, a control
// sequence (kept whole, with its backslash) or one character. False when
// the text ends first.
static bool box_arg(const char **s, const char **ptr, int *len) {
    while (**s && tex_class((unsigned char)**s) == 2) (*s)++;
    if (!**s) {
        *ptr = *s;
        *len = 0;
        return false;
    }
    const char *at = *s;
    cmd_param(s, ptr, len, 1);
    if (tex_class((unsigned char)*at) == 6) {
        *ptr = at;
        (*len)++;
    }
    return true;
}

// Where the group that starts at s ends (its closing brace, or the end of
// the text), and the first \over at its own level, or null.
static const char *find_over(const char *s, const char **close) {
    const char *over = nullptr;
    int depth = 0;
    const char *p = s;
    while (*p) {
        int k = tex_class((unsigned char)*p);
        if (k == 7) {
            depth++;
        } else if (k == 8) {
            if (depth == 0) break;
            depth--;
        } else if (k == 6) {
            const char *q = p + 1;
            while (*q && tex_class((unsigned char)*q) == 1) q++;
            if (q == p + 1) {
                if (*q) q++;   // a control symbol such as \{
            } else if (depth == 0 && !over && q - p == 5 && strncmp(p + 1, "over", 4) == 0) {
                over = p;
            }
            p = q;
            continue;
        }
        p++;
    }
    *close = p;
    return over;
}

// A group or text holding \over: what comes before it over what follows.
static void over_fraction(const char *s, const char *over, const char *close, int *pcode,
                          int *len, int cap) {
    // blanks around either part are no part of it
    auto blank = [](const char *p) { return tex_class((unsigned char)*p) == 2; };
    const char *num = s, *nend = over, *den = over + 5, *dend = close;
    while (num < nend && blank(num)) num++;
    while (nend > num && blank(nend - 1)) nend--;
    while (den < dend && blank(den)) den++;
    while (dend > den && blank(dend - 1)) dend--;
    do_fraction(num, (int)(nend - num), den, (int)(dend - den), pcode, len, cap);
}

static void do_def(const char **s) {
    char name[ARGSIZE];
    cmd_param1(s, name, ARGSIZE);
    int npm = 0;
    const char *p = *s;
    while (p[0] == '#' && p[1] >= '0' && p[1] <= '9') {
        int d = p[1] - '0';
        if (d >= 1 && d <= 8 && d > npm) npm = d;
        p += 2;
    }
    *s = p;
    const char *ptr[1];
    int l[1];
    cmd_param(s, ptr, l, 1);
    if (!name[0]) {
        gprint("Missing macro name after \\def \n");
        return;
    }
    std::string body(ptr[0], l[0]);
    tex_def(name, body.c_str(), npm);
}

void do_prim(const char **text, int *pcode, int *len, int cap) {
    char name[TEX_NAME + 2];
    cmd_token(text, name);
    int n = find_primcmd(name);
    if (n == 0) {
        int *v = tex_findmathdef(name);
        if (v) pp_mathchar(*v, pcode, len, cap);
        else gprint("Unrecognised control sequence {%s} \n", name);
        return;
    }
    char a[ARGSIZE], b[ARGSIZE];
    const char **s = text;
    switch (n) {
    case 1:
        cmd_param1(s, a, ARGSIZE);
        set_parskip(emtof(a));
        break;
    case 2:
        cmd_param1(s, a, ARGSIZE);
        pp_fntchar(ps.p_fnt, texint(a) & 255, pcode, len, cap);
        break;
    case 3: do_def(s); break;
    case 5:
    case 12:
        cmd_param2(s, a, b, ARGSIZE);
        tex_set_mathcode((unsigned char)a[0], texint(b));
        break;
    case 9:
        cmd_param1(s, a, ARGSIZE);
        set_lineskip(emtof(a));
        break;
    case 10:
        cmd_param1(s, a, ARGSIZE);
        pp_mathchar(texint(a), pcode, len, cap);
        break;
    case 11:
        cmd_param2(s, a, b, ARGSIZE);
        if (strlen(a) < 2) gprint("Missing name in \\mathchardef, write \\mathchardef{\\name}{code} \n");
        else tex_mathdef(a + 1, texint(b));
        break;
    case 13:
        cmd_param2(s, a, b, ARGSIZE);
        pp_move(emtof(a), emtof(b), pcode, len, cap);
        break;
    case 18:
        cmd_param1(s, a, ARGSIZE);
        ps.p_fnt = pass_font(a);
        font_load_metric(ps.p_fnt);
        break;
    case 19:
        cmd_param1(s, a, ARGSIZE);
        pp_sethei(emtof(a), pcode, len, cap);
        break;
    case 20: set_family(1, s); break;
    case 21: set_family(2, s); break;
    case 24: set_family(0, s); break;
    case 22:
    case 23: {
        const char *ptr[1];
        int l[1];
        const char *at = *s;
        cmd_param(s, ptr, l, 1);
        if (tex_class((unsigned char)*at) == 6 && l[0] > 0) {
            // x^\alpha: the control sequence itself is the script
            ptr[0] = at;
            l[0]++;
            if (tex_class((unsigned char)at[1]) == 1)
                while (**s && tex_class((unsigned char)**s) == 2) (*s)++;
        }
        do_supsub(n == 23, ptr[0], l[0], pcode, len, cap);
        break;
    }
    case 7: {
        const char *pa, *pb;
        int la, lb;
        bool ok = box_arg(s, &pa, &la);
        ok = box_arg(s, &pb, &lb) && ok;
        if (!ok) gprint("Missing argument of \\frac, write \\frac{numerator}{denominator} \n");
        do_fraction(pa, la, pb, lb, pcode, len, cap);
        break;
    }
    case 35: gprint("Misplaced \\over, write {numerator \\over denominator} \n"); break;
    case 36: {
        const char *pa;
        int la;
        if (!box_arg(s, &pa, &la)) gprint("Missing argument of \\sqrt, write \\sqrt{x} \n");
        do_sqrt(pa, la, pcode, len, cap);
        break;
    }
    case 27:
        gprint("Saving definitions\n");
        tex_presave();
        break;
    case 28: {
        const char *ptr[2];
        int l[2];
        cmd_param(s, ptr, l, 2);
        int c = l[0] > 0 ? (unsigned char)ptr[0][0] : 0;
        if (c >= 1) {
            std::string t(ptr[1], l[1]);
            tex_chardef(c, t.c_str());
        }
        break;
    }
    case 29: emit3(TP_NEWLINE, 0, 0, pcode, len, cap); break;
    case 30: pp_hfill(10, pcode, len, cap); break;
    case 31:
        cmd_param1(s, a, ARGSIZE);
        ps.stretch_factor = emtof(a);
        break;
    case 32:
        cmd_param1(s, a, ARGSIZE);
        set_linegap(emtof(a));
        break;
    case 33:
        cmd_param2(s, a, b, ARGSIZE);
        emit3(TP_RULE, tex_ftoc((float)emtof(a)), tex_ftoc((float)emtof(b)), pcode, len, cap);
        break;
    case 34: do_accent(s, pcode, len, cap); break;
    case 4: case 6: case 8: case 14: case 15: case 16: case 17: case 25: case 26:
        gprint("A valid QOV-TEX primitive which isn't implemented yet %d \n", n);
        break;
    default: gprint("An invalid QOV-TEX primitive %d \n", n); break;
    }
}

// ---------------------------------------------------------------------------
// The compile pass
// ---------------------------------------------------------------------------
// Characters outside ASCII. A font of our text layout has the Latin-1
// range and the punctuation of the layout; other fonts have ASCII only.
static int uni_fontcode(int f, const uni_char &u) {
    if (u.code < 0) return -1;
    int e = font_get_encoding(f);
    if ((e != 3 && e != 4) || !font_has_char(f, u.code)) return -1;
    return u.code;
}

// The font code of the plain character at s in the current font (a letter
// or other byte, or a UTF-8 character the font has), with its length in *n;
// -1 for anything else.
static int peek_char(const char *s, int *n) {
    uint32_t cp;
    int k = utf8_seq(s, &cp);
    if (k > 0) {
        *n = k;
        return uni_fontcode(ps.p_fnt, uni_info(cp));
    }
    unsigned char c = (unsigned char)*s;
    if (tex_class(c) != 1 && tex_class(c) != 10) return -1;
    *n = 1;
    return tex_charval(c) & 255;
}

// Character k of the current font, with the ligatures it forms with the
// characters that follow and the kerning before the next one.
static void set_fontchar(int k, const char **s, int *pcode, int *len, int cap) {
    font_load_metric(ps.p_fnt);
    float kern = 0;
    int n, next;
    while ((next = peek_char(*s, &n)) >= 0) {
        if (char_lig(ps.p_fnt, &k, next)) {
            *s += n;
            continue;
        }
        char_kern(ps.p_fnt, k, next, &kern);
        break;
    }
    emit3(TP_CHAR, ps.p_fnt * 256 + (k & 255),
          tex_ftoc((float)((font_char_wx(ps.p_fnt, k) + kern) * ps.p_hei)), pcode, len, cap);
}

// Markup set in place of a character: expanded and compiled here.
static void set_markup(const char *m, int *pcode, int *len, int cap) {
    if (ps.depth > 2) return;
    char buf[256];
    text_tomacro(m, buf, sizeof buf);
    ps.depth++;
    compile_run(buf, pcode, len, cap);
    ps.depth--;
}

static void set_unicode(uint32_t cp, const char **s, int *pcode, int *len, int cap) {
    uni_char u = uni_info(cp);
    int k = uni_fontcode(ps.p_fnt, u);
    if (k >= 0) {
        set_fontchar(k, s, pcode, len, cap);
        return;
    }
    if (u.accent) {
        // base letter and accent: the accent of the current font when it has
        // one, else that of the roman font, as the accent macros set it
        int e = font_get_encoding(ps.p_fnt);
        bool own = (e == 3 || e == 4) && font_has_char(ps.p_fnt, u.accent);
        int af = own ? ps.p_fnt : font_find("RM");
        if (af == 0) af = ps.p_fnt;
        int base = u.base;
        if (!font_has_char(ps.p_fnt, base)) base = base == 16 ? 'i' : base == 17 ? 'j' : base;
        accent_at(af, u.accent, base, pcode, len, cap);
        font_load_metric(ps.p_fnt);
        return;
    }
    if (u.markup) {
        set_markup(u.markup, pcode, len, cap);
        return;
    }
    if (ps.reported.insert({this_line(), cp}).second) {
        const char *file;
        int line_no;
        dr_line_where(this_line(), &file, &line_no);
        gprint("No font has the character U+%04X, set as a blank {%s} line %d \n", (unsigned)cp,
               file, line_no);
    }
    double sp, st, sh;
    font_get_space(ps.p_fnt, &sp, &st, &sh);
    if (!room(len, cap, 4)) return;
    pcode[(*len)++] = TP_SETGLUE;
    pcode[(*len)++] = tex_ftoc((float)(sp * ps.p_hei));
    pcode[(*len)++] = tex_ftoc(0);
    pcode[(*len)++] = tex_ftoc(0);
}

// The compile loop over one text; a closing brace with no group open ends
// it (after the message).
static void compile_run(const char *text, int *pcode, int *len, int cap) {
    const char *s = text ? text : "";
    bool space = false;
    while (*s && !ps.full) {
        uint32_t cp;
        int u = utf8_seq(s, &cp);
        if (u > 0) {
            s += u;
            set_unicode(cp, &s, pcode, len, cap);
            space = false;
            continue;
        }
        unsigned char c = (unsigned char)*s++;
        switch (tex_class(c)) {
        case 1:
        case 10: {
            int k = tex_charval(c) & 255;
            if (qov_debug & 0x400)
                gprint("uchar %d, code %d  value %d \n", c, tex_class(c), k);
            // a Latin-1 character the font lacks is set as its UTF-8 form is
            if (k >= 0xA0 && !font_has_char(ps.p_fnt, k)) set_unicode((uint32_t)k, &s, pcode, len, cap);
            else set_fontchar(k, &s, pcode, len, cap);
            space = false;
            break;
        }
        case 2:
            if (space) break;
            {
                double sp, st, sh;
                font_get_space(ps.p_fnt, &sp, &st, &sh);
                pp_glue(sp * ps.p_hei, st * ps.p_hei * 10 * ps.stretch_factor, sh * ps.p_hei * 10, pcode, len,
                        cap);
            }
            space = true;
            break;
        case 3:
        case 4: break;
        case 9: space = false; break;
        case 5:
            emit3(TP_NEWLINE, 0, 0, pcode, len, cap);
            space = false;
            break;
        case 11:
            emit3(TP_PAR, 0, 0, pcode, len, cap);
            space = false;
            break;
        case 6:
            do_prim(&s, pcode, len, cap);
            space = false;
            break;
        case 7: {
            if (ps.p_ngrp >= TEX_NGRP - 1) {
                if (ps.over == 0)
                    gprint("Too many nested groups, at most %d can be open \n", TEX_NGRP - 1);
                ps.over++;
            } else {
                ps.p_ngrp++;
                ps.grphei[ps.p_ngrp] = ps.p_hei;
                ps.grpfnt[ps.p_ngrp] = ps.p_fnt;
            }
            const char *close;
            const char *over = find_over(s, &close);
            if (over) {
                over_fraction(s, over, close, pcode, len, cap);
                s = close;
            }
            space = false;
            break;
        }
        case 8:
            if (ps.over > 0) {
                ps.over--;
            } else if (ps.p_ngrp <= 0) {
                gprint("%s\n", s);
                gprint("Too many end group brackets \n");
                return;
            } else {
                ps.p_hei = ps.grphei[ps.p_ngrp];
                ps.p_fnt = ps.grpfnt[ps.p_ngrp];
                ps.p_ngrp--;
                font_load_metric(ps.p_fnt);
                pp_sethei(ps.p_hei, pcode, len, cap);
            }
            space = false;
            break;
        default: gprint("error, not valid character \n"); break;
        }
    }
}

int text_topcode(const char *text, int *pcode, int *len, int cap) {
    ps.full = 0;
    pp_sethei(ps.p_hei, pcode, len, cap);
    const char *s = text ? text : "";
    // a \over outside any group makes the whole text a fraction
    const char *close;
    const char *over = find_over(s, &close);
    if (over) {
        over_fraction(s, over, close, pcode, len, cap);
        s = close;
    }
    compile_run(s, pcode, len, cap);
    return ps.full ? -1 : 0;
}

void text_def(const char *text) {
    tex_init();
    int *buff = tex_pbuff();
    int *len = tex_plen();
    *len = 0;
    text_topcode(text, buff, len, TEX_PBUFF);
}
