// texpcode.cpp: compiles expanded markup into text pcode: characters with
// their ligatures and kerning, glue for blanks, groups, line and paragraph
// breaks, and the primitives (control sequences built into the typesetter).
#include "text/tex.h"

#include "console/console.h"
#include "frontend/keywords.h"
#include "graphics/graphics.h"
#include "interp/driver.h"
#include "interp/memory.h"
#include "text/font.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

double p_hei = 1.0;
int p_fnt = 1;
int p_ngrp;
double stretch_factor = 1.0;
double base_size = 1.0;

enum { ARGSIZE = 1000 };

// Compile state: the group stack and the buffer-full flag of the compile
// that is running (a sub-text keeps its own flag).
static struct {
    double grphei[TEX_NGRP];
    int grpfnt[TEX_NGRP];
    int over;     // groups opened past the stack, closed without effect
    int full;     // the pcode buffer of the running compile is full
} ps;

void tex_reset_groups() {
    p_ngrp = 0;
    ps.over = 0;
}

void set_stretch(double f) { stretch_factor = f; }
void set_base_size() { base_size = g_get_hei(); }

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
    emit3(TP_CHAR, f * 256 + (c & 255), tex_ftoc((float)(font_char_wx(f, c) * p_hei)), pcode, len,
          cap);
}

void pp_move(double dx, double dy, int *pcode, int *len, int cap) {
    emit3(TP_MOVE, tex_ftoc((float)dx), tex_ftoc((float)dy), pcode, len, cap);
}

void pp_sethei(double h, int *pcode, int *len, int cap) {
    if (!room(len, cap, 2)) return;
    pcode[(*len)++] = TP_HEIGHT;
    pcode[(*len)++] = tex_ftoc((float)h);
    p_hei = h;
}

static void pp_glue(double w, double st, double sh, int *pcode, int *len, int cap) {
    if (!room(len, cap, 4)) return;
    pcode[(*len)++] = TP_GLUE;
    pcode[(*len)++] = tex_ftoc((float)w);
    pcode[(*len)++] = tex_ftoc((float)st);
    pcode[(*len)++] = tex_ftoc((float)sh);
}

void pp_hfill(double s, int *pcode, int *len, int cap) {
    pp_glue(0, s * p_hei, s * p_hei, pcode, len, cap);
}

void char_bbox_user(int f, int c, double *x1, double *y1, double *x2, double *y2) {
    char_bbox(f, c, x1, y1, x2, y2);
    *x1 *= p_hei;
    *y1 *= p_hei;
    *x2 *= p_hei;
    *y2 *= p_hei;
}

void pp_mathchar(int code, int *pcode, int *len, int cap) {
    int cls = (code >> 12) & 15, fam = (code >> 8) & 15, ch = code & 255;
    if (cls == 7) cls = 0;
    double save = p_hei;
    double x1, y1, x2, y2;
    char_bbox_user(p_fnt, 'b', &x1, &y1, &x2, &y2);
    double axis = y2 / 2;
    int f = fontfam[fam][0];
    pp_sethei(fontfamsz[fam][0] * base_size, pcode, len, cap);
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
        font_get_space(p_fnt, &sp, &st, &sh);
        return v * sp * p_hei;
    }
    if (strstr(s, "em")) return v * p_hei * 0.75;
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
    text_topcode(exp, buf, len, TEX_SUBPCODE);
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

static void do_supsub(bool sup, const char *arg, int n, int *pcode, int *len, int cap) {
    double save = p_hei;
    p_hei = 0.7 * save;
    double rh = p_hei;
    int *sub;
    int sublen;
    topcode(arg, n, 0, &sub, &sublen);
    double dy = sup ? 0.8 * rh : -0.3 * rh;
    pp_move(0, dy, pcode, len, cap);
    pp_pcode(sub, sublen, pcode, len, cap);
    pp_move(0, -dy, pcode, len, cap);
    text_freebox(sub);
    pp_sethei(save, pcode, len, cap);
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
    fontfam[fam][slot] = (short)pass_font(b);
    fontfamsz[fam][slot] = emtof(c);
}

static void do_accent(const char **s, int *pcode, int *len, int cap) {
    char a[ARGSIZE], b[ARGSIZE], c[ARGSIZE];
    cmd_param3(s, a, b, c, ARGSIZE);
    int af = pass_font(a);
    int code = texint(b) & 255;
    int base = c[0] ? chr_val[(unsigned char)c[0]] & 255 : ' ';
    int savefnt = p_fnt;
    double a1, a2, a3, a4, b1, b2, b3, b4;
    char_bbox_user(af, code, &a1, &a2, &a3, &a4);
    char_bbox_user(p_fnt, base, &b1, &b2, &b3, &b4);
    double aw = font_char_wx(af, code) * p_hei, bw = font_char_wx(p_fnt, base) * p_hei;
    double raise = (b4 > 0.45 * p_hei) ? b4 - 0.45 * p_hei : 0;
    pp_fntchar(p_fnt, base, pcode, len, cap);
    pp_move(b1 - bw + (b3 - a3) / 2, raise, pcode, len, cap);
    pp_fntchar(af, code, pcode, len, cap);
    pp_move(bw - aw - b1 - (b3 - a3) / 2, -raise, pcode, len, cap);
    p_fnt = savefnt;
    font_load_metric(p_fnt);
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
        pp_fntchar(p_fnt, texint(a) & 255, pcode, len, cap);
        break;
    case 3: do_def(s); break;
    case 5:
    case 12:
        cmd_param2(s, a, b, ARGSIZE);
        chr_mathcode[(unsigned char)a[0]] = (short)texint(b);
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
        p_fnt = pass_font(a);
        font_load_metric(p_fnt);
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
        cmd_param(s, ptr, l, 1);
        do_supsub(n == 23, ptr[0], l[0], pcode, len, cap);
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
        stretch_factor = emtof(a);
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
    case 4: case 6: case 7: case 8: case 14: case 15: case 16: case 17: case 25: case 26:
        gprint("A valid QOV-TEX primitive which isn't implemented yet %d \n", n);
        break;
    default: gprint("An invalid QOV-TEX primitive %d \n", n); break;
    }
}

// ---------------------------------------------------------------------------
// The compile pass
// ---------------------------------------------------------------------------
int text_topcode(const char *text, int *pcode, int *len, int cap) {
    ps.full = 0;
    pp_sethei(p_hei, pcode, len, cap);
    const char *s = text ? text : "";
    bool space = false;
    while (*s && !ps.full) {
        unsigned char c = (unsigned char)*s++;
        switch (chr_code[c]) {
        case 1:
        case 10: {
            int k = chr_val[c] & 255;
            font_load_metric(p_fnt);
            float kern = 0;
            while (*s && (chr_code[(unsigned char)*s] == 1 || chr_code[(unsigned char)*s] == 10)) {
                int next = chr_val[(unsigned char)*s] & 255;
                if (char_lig(p_fnt, &k, next)) {
                    s++;
                    continue;
                }
                char_kern(p_fnt, k, next, &kern);
                break;
            }
            if (qov_debug & 0x400)
                gprint("uchar %d, code %d  value %d \n", c, chr_code[c], k);
            emit3(TP_CHAR, p_fnt * 256 + (k & 255),
                  tex_ftoc((float)((font_char_wx(p_fnt, k) + kern) * p_hei)), pcode, len, cap);
            space = false;
            break;
        }
        case 2:
            if (space) break;
            {
                double sp, st, sh;
                font_get_space(p_fnt, &sp, &st, &sh);
                pp_glue(sp * p_hei, st * p_hei * 10 * stretch_factor, sh * p_hei * 10, pcode, len,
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
        case 7:
            if (p_ngrp >= TEX_NGRP - 1) {
                if (ps.over == 0)
                    gprint("Too many nested groups, at most %d can be open \n", TEX_NGRP - 1);
                ps.over++;
            } else {
                p_ngrp++;
                ps.grphei[p_ngrp] = p_hei;
                ps.grpfnt[p_ngrp] = p_fnt;
            }
            space = false;
            break;
        case 8:
            if (ps.over > 0) {
                ps.over--;
            } else if (p_ngrp <= 0) {
                gprint("%s\n", s);
                gprint("Too many end group brackets \n");
                return ps.full ? -1 : 0;
            } else {
                p_hei = ps.grphei[p_ngrp];
                p_fnt = ps.grpfnt[p_ngrp];
                p_ngrp--;
                font_load_metric(p_fnt);
                pp_sethei(p_hei, pcode, len, cap);
            }
            space = false;
            break;
        default: gprint("error, not valid character \n"); break;
        }
    }
    return ps.full ? -1 : 0;
}

void text_def(const char *text) {
    tex_init();
    gt_plen = 0;
    text_topcode(text, gt_pbuff, &gt_plen, TEX_PBUFF);
}
