// texlayout.cpp: breaks text pcode into lines, sets the glue of each line,
// places the lines one below the other, and draws or measures the result
// through the graphics core. Also the text entry points of the system:
// text_block (draw justified at the current point), g_measure, g_textfindend
// and g_jtext.
#include "text/tex.h"

#include "console/console.h"
#include "graphics/graphics.h"
#include "base/options.h"
#include "text/font.h"

#include <cstring>
#include <string>

// Holds the cells of the last text set, with gt_plen as their count. fftext_block compiles into
// it, text_wrapcode and set_glue rewrite it in place without moving a cell, and draw_at runs
// text_draw over the finished result again. Compiling another text overwrites it, so a caller has
// to draw what it measured before it sets anything else.
int gt_pbuff[TEX_PBUFF];
int gt_plen;
// While nonzero, text_draw starts at the origin and only records bounds and the end point. Callers
// save and put back the old value rather than clearing it.
short dont_print;
double text_endx, text_endy;
// Written only by g_measure and read by g_jtext together with gt_pbuff. text_block and
// g_textfindend refill the buffer but leave these four alone, so g_jtext belongs directly after
// its g_measure.
double gt_l, gt_r, gt_u, gt_d;
// lineskip1 and parskip1 are multiples of p_hei, while linegap is an absolute distance.
double lineskip1 = 1.0, parskip1 = 2.5, linegap = 0.0;

// The expanded text of the block being set.
static char tbuff[TEX_TBUFF];

static float F(int c) { return tex_ctof(c); }

// Cells of an instruction, or 0 for an unknown opcode.
static int op_size(int op) {
    switch (op) {
    case TP_NOP:
    case TP_NOP20: return 1;
    case TP_COLOR:
    case TP_HEIGHT:
    case TP_FONT: return 2;
    case TP_CHAR:
    case TP_MOVE:
    case TP_NEWLINE:
    case TP_RULE:
    case TP_PAR: return 3;
    case TP_GLUE:
    case TP_SETGLUE: return 4;
    default: return 0;
    }
}

void set_parskip(double v) { parskip1 = v; }
void set_lineskip(double v) { lineskip1 = v; }
void set_linegap(double v) { linegap = v; }
// Runs at the start of each fftext_block, so skips set earlier do not carry over into the next
// text. linegap is not reset.
void font_reset_parskip() {
    lineskip1 = 1.0;
    parskip1 = 2.5;
}

// With p_hei 0.5 and the default factors this gives a skip of 0.5 and a gap of 0.05. The gap is
// the least clearance fix_prev keeps between lines.
void font_get_lineskip(double *skip, double *gap) {
    *skip = p_hei * lineskip1;
    *gap = 0.1 * *skip + linegap;
}

void font_get_parskip(double *skip, double *gap) {
    *skip = p_hei * parskip1;
    *gap = 0.1 * *skip;
}

double tex_xend() { return text_endx; }
double tex_yend() { return text_endy; }

// ---------------------------------------------------------------------------
// Glue setting
// ---------------------------------------------------------------------------
void set_glue(int *pcode, int n, double actual, double width, double stretch, double shrink,
              double *set) {
    double r = 0, s = 0;
    if (actual < width) {
        r = stretch > 1e-7 ? (width - actual) / stretch : 0;
        // A line that would need more than its full stretch keeps its natural width. With actual 8
        // and width 10, a stretch of 4 gives r = 0.5 and a set width of 10, but a stretch of 1
        // gives r = 2, which becomes 0, and the width stays 8.
        if (r > 1) r = 0;
    } else {
        s = shrink > 0 ? (actual - width) / shrink : 0;
        if (s > 1) s = 0;
    }
    *set = actual + r * stretch - s * shrink;
    int i = 0;
    while (i < n) {
        int op = pcode[i];
        int sz = op_size(op);
        if (sz == 0) {
            gprint("dud (in set glue) pcode in text pcode %d i=%d\n", op, i);
            i++;
            continue;
        }
        if (i + sz > n) break;
        if (op == TP_GLUE) {
            double w = F(pcode[i + 1]) + r * F(pcode[i + 2]) - s * F(pcode[i + 3]);
            // The new opcode marks the width as final: a later set_glue steps over it and does not
            // stretch it twice.
            pcode[i] = TP_SETGLUE;
            pcode[i + 1] = tex_ftoc((float)w);
        }
        i += sz;
    }
}

// ---------------------------------------------------------------------------
// Line breaking
// ---------------------------------------------------------------------------
void text_wrapcode(int *pcode, int n, double width) {
    // x includes glue still pending, while xl stops at the last item that is not glue. The
    // difference keeps the space at a break out of the line's width.
    double x = 0, xl = 0, yo = 0;
    int ls = 0;            // line start
    int bp = -1;           // last break point
    double xb = 0, yb = 0, bst = 0, bsh = 0;   // recorded at the break point
    double st = 0, sh = 0;                     // running totals
    double maxtop = 0, minbot = 0, mb = 0;
    double skip = 0, gap = 0, h = 1.0;
    int prev = -1;         // the previous line's move
    bool flag = true;      // at the start of a line

    // Called before the glue at this position is added, so the saved stretch and shrink totals
    // exclude the glue that would vanish in the break.
    auto record = [&](int at) {
        bp = at;
        xb = xl;
        yb = yo;
        bst = st;
        bsh = sh;
    };
    // The drop to a line is known only once that line's height is, so it is filled in afterwards
    // through prev. With ybv 0, skip 1, gap 0.1, mb -0.3 and maxtop 0.8, a drop of -1 would leave
    // too little room, so d becomes -0.3 - 0.8 - 0.1 = -1.2. The first line has no move before it
    // and is not shifted.
    auto fix_prev = [&](double ybv) {
        if (prev < 0) return;
        double d = ybv - skip;
        if (d + maxtop + gap > mb) d = mb - maxtop - gap;
        pcode[prev + 2] = tex_ftoc((float)d);
    };
    auto new_line = [&](int move) {
        prev = move;
        st = sh = 0;
        mb = minbot;
        x = xl = yo = 0;
        flag = true;
    };

    int i = 0;
    while (i < n) {
        int op = pcode[i];
        int sz = op_size(op);
        if (sz == 0 || op == TP_NOP || i + sz > n) {
            gprint("dud pcode in wrap pcode %d   i=%d \n", op, i);
            i++;
            continue;
        }
        switch (op) {
        case TP_CHAR: {
            flag = false;
            int f = pcode[i + 1] >> 8, c = pcode[i + 1] & 255;
            font_load_metric(f);
            double x1, y1, x2, y2;
            char_bbox(f, c, &x1, &y1, &x2, &y2);
            if (y2 * h + yo > maxtop) maxtop = y2 * h + yo;
            if (y1 * h + yo < minbot) minbot = y1 * h + yo;
            x += F(pcode[i + 2]);
            xl = x;
            // Without glue in the current line bp lies before ls, and a word that is too long
            // simply runs past the width.
            if (x > width && bp >= ls) {
                double set;
                // Take width 10, words 4 wide and glue 1 with stretch 2. The third word passes the
                // limit, xb is 9 and bst is 2, so the glue between the first two words grows to 2
                // and the line is exactly 10 wide.
                set_glue(pcode + ls, bp - ls, xb, width, bst, bsh, &set);
                pcode[bp] = TP_MOVE;
                pcode[bp + 1] = tex_ftoc((float)-set);
                pcode[bp + 2] = 0;
                // The glue had four cells and a move has three; the filler keeps the following
                // cells in step.
                pcode[bp + 3] = TP_NOP20;
                // Has to come before font_get_lineskip, because skip and gap still describe the
                // break above this line. The new values apply to the break just made.
                fix_prev(yb);
                font_get_lineskip(&skip, &gap);
                new_line(bp);
                ls = bp + 4;
                // The word carried over is scanned again from its first character, now with x at
                // 0.
                i = ls;
                continue;
            }
            break;
        }
        case TP_GLUE:
            record(i);
            // Glue at the start of a line gets width 0, so the line begins flush at the left
            // margin.
            if (flag) {
                pcode[i] = TP_SETGLUE;
                pcode[i + 1] = tex_ftoc(0);
            } else {
                x += F(pcode[i + 1]);
                st += F(pcode[i + 2]);
                sh += F(pcode[i + 3]);
            }
            break;
        case TP_SETGLUE:
            x += F(pcode[i + 1]);
            xl = x;
            flag = false;
            break;
        case TP_MOVE:
            x += F(pcode[i + 1]);
            yo += F(pcode[i + 2]);
            xl = x;
            flag = false;
            break;
        case TP_NEWLINE:
        case TP_PAR: {
            // The break point moves to the line end unless glue trails the last character. In that
            // case the record made at that glue stands, and the line ends before it.
            if (bp < ls || xl == x) record(i);
            double set;
            set_glue(pcode + ls, bp - ls, xb, width, bst, bsh, &set);
            // The glue after the last character is dropped; height and
            // other changes between it and the break stay in force.
            for (int j = bp; j < i;) {
                int s = op_size(pcode[j]);
                // An unknown opcode counts as one cell here, or the loop would never end.
                if (s == 0) s = 1;
                if (pcode[j] == TP_GLUE || pcode[j] == TP_SETGLUE)
                    for (int k = 0; k < s; k++) pcode[j + k] = TP_NOP20;
                j += s;
            }
            pcode[i] = TP_MOVE;
            pcode[i + 1] = tex_ftoc((float)-set);
            pcode[i + 2] = 0;
            fix_prev(yb);
            if (op == TP_NEWLINE) font_get_lineskip(&skip, &gap);
            else font_get_parskip(&skip, &gap);
            new_line(i);
            ls = i + 3;
            i = ls;
            continue;
        }
        case TP_RULE: flag = false; break;
        case TP_HEIGHT:
            h = F(pcode[i + 1]);
            g_set_hei(h);
            break;
        case TP_FONT: font_load_metric(pcode[i + 1]); break;
        case TP_COLOR:
        case TP_NOP20: break;
        }
        i += sz;
    }
    // Text without any glue or line end is treated as one line that reaches to the end of the
    // cells.
    if (bp < 0) {
        record(n);
    }
    if (bp >= ls) {
        double set;
        set_glue(pcode + ls, bp - ls, xb, width, bst, bsh, &set);
        fix_prev(yb);
    } else {
        // The last line has no glue to set, but its distance from the line above is still open.
        fix_prev(yo);
    }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
void text_draw(int *pcode, int n) {
    double x = 0, y = 0, h = 1.0;
    if (!dont_print) g_get_xy(&x, &y);
    int i = 0;
    while (i < n) {
        int op = pcode[i];
        int sz = op_size(op);
        if (sz == 0 || i + sz > n) {
            gprint("dud3 pcode in text pcode %d %d \n", op, i);
            i++;
            continue;
        }
        switch (op) {
        case TP_CHAR: {
            int f = pcode[i + 1] >> 8, c = pcode[i + 1] & 255;
            double x1, y1, x2, y2;
            char_bbox(f, c, &x1, &y1, &x2, &y2);
            g_set_bounds(x + x1 * h, y + y1 * h);
            g_set_bounds(x + x2 * h, y + y2 * h);
            if (!dont_print) {
                g_move(x, y);
                g_char(f, c);
            }
            x += F(pcode[i + 2]);
            break;
        }
        case TP_GLUE:
        case TP_SETGLUE: x += F(pcode[i + 1]); break;
        case TP_MOVE:
            x += F(pcode[i + 1]);
            y += F(pcode[i + 2]);
            break;
        case TP_RULE: {
            double w = F(pcode[i + 1]), rh = F(pcode[i + 2]);
            g_set_bounds(x, y);
            g_set_bounds(x + w, y + rh);
            if (!dont_print && w > 0) g_box_fill(x, y, x + w, y + rh);
            break;
        }
        case TP_HEIGHT:
            h = F(pcode[i + 1]);
            g_set_hei(h);
            break;
        case TP_FONT: font_load_metric(pcode[i + 1]); break;
        default: break;   // 0, 5, 7, 10, 20
        }
        i += sz;
    }
    text_endx = x;
    text_endy = y;
}

// Prints the raw cells in hexadecimal first, then decodes them, so bad cells can be compared with
// their position.
void text_gprint(const int *pcode, int n) {
    for (int i = 0; i < n; i++) gprint("%lx ", (unsigned long)(unsigned)pcode[i]);
    gprint("\n# ");
    int i = 0;
    while (i < n) {
        int op = pcode[i];
        int sz = op_size(op);
        if (sz == 0 || i + sz > n) {
            gprint("(err=%4x pos=%d)\n ", op, i);
            i++;
            continue;
        }
        switch (op) {
        case TP_CHAR: gprint("%c[%3.3g]", pcode[i + 1] & 255, F(pcode[i + 2])); break;
        case TP_GLUE:
            gprint("[sp %3.3f %3.3f %3.3f] \n# ", F(pcode[i + 1]), F(pcode[i + 2]), F(pcode[i + 3]));
            break;
        case TP_SETGLUE:
            gprint("(3 %3.3f %3.3f %3.3f) \n# ", F(pcode[i + 1]), F(pcode[i + 2]), F(pcode[i + 3]));
            break;
        case TP_MOVE: gprint("(4 %3.3f %3.3f) \n# ", F(pcode[i + 1]), F(pcode[i + 2])); break;
        case TP_NEWLINE: gprint("5 \n# "); break;
        case TP_RULE: gprint("(rule %3.3f %3.3f) \n# ", F(pcode[i + 1]), F(pcode[i + 2])); break;
        case TP_COLOR: gprint("(color %x) \n# ", pcode[i + 1]); break;
        case TP_HEIGHT: gprint("(p_hei %3.3f) \n# ", F(pcode[i + 1])); break;
        case TP_FONT: gprint("(font %d) \n", pcode[i + 1]); break;
        case TP_PAR: gprint("\n10(paragraph)\n# "); break;
        default: gprint("NOP "); break;
        }
        i += sz;
    }
    gprint("\n");
}

// ---------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------
void fftext_block(const char *text, double width, int /*just*/) {
    p_fnt = g_get_font();
    font_load_metric(p_fnt);
    p_hei = g_get_hei();
    font_reset_parskip();
    // Cleared before the test for empty text, since text_block and g_jtext take a length of 0 to
    // mean there is nothing to draw.
    gt_plen = 0;
    if (!text || !*text) {
        text_endx = text_endy = 0;
        if (!dont_print) g_get_xy(&text_endx, &text_endy);
        if (qov_debug & 0x400) gprint("TEXT_BLOCK, Passed NULL pointer \n");
        return;
    }
    tex_init();
    // Two line ends in a row: the second becomes the paragraph mark.
    std::string t = text;
    // The replaced character no longer counts as a line end, so pairs do not overlap: of three
    // line ends in a row the second is replaced and the third stays.
    for (size_t i = 0; i + 1 < t.size(); i++)
        if (t[i] == '\n' && t[i + 1] == '\n') t[i + 1] = (char)255;
    // The class of the line end is chosen before the macro pass, so that a
    // control word before a line end reads it the same way in both passes.
    if (width == 0) {
        width = 400;
        // With no width given, line ends in the text are kept as breaks. With a width they count
        // as blanks, and text_wrapcode chooses the breaks.
        chr_code[(unsigned char)'\n'] = 5;
    } else {
        chr_code[(unsigned char)'\n'] = 2;
    }
    text_tomacro(t.c_str(), tbuff, TEX_TBUFF);
    text_topcode(tbuff, gt_pbuff, &gt_plen, TEX_PBUFF);
    text_wrapcode(gt_pbuff, gt_plen, width);
    if (qov_debug & 0x400) text_gprint(gt_pbuff, gt_plen);
    text_draw(gt_pbuff, gt_plen);
    g_set_font(p_fnt);
    g_set_hei(p_hei);
}

// Bounds of the caller, kept across a measuring pass.
struct saved_bounds {
    double x1, y1, x2, y2;
};

static saved_bounds bounds_save() {
    saved_bounds b;
    g_get_bounds(&b.x1, &b.y1, &b.x2, &b.y2);
    return b;
}

static void bounds_restore(const saved_bounds &b) {
    g_init_bounds();
    // A left edge beyond the right one means that nothing had been recorded. The bounds then stay
    // as initialised, instead of taking in two meaningless corners.
    if (b.x1 <= b.x2) {
        g_set_bounds(b.x1, b.y1);
        g_set_bounds(b.x2, b.y2);
    }
}

// Measure text at the origin; returns the box (zeros when empty).
static void measure(const char *text, double width, double *x1, double *y1, double *x2,
                    double *y2) {
    // Discards the bounds gathered so far, so each caller wraps this in bounds_save and
    // bounds_restore.
    g_init_bounds();
    short save = dont_print;
    dont_print = 1;
    fftext_block(text, width, 0);
    dont_print = save;
    g_get_bounds(x1, y1, x2, y2);
    if (*x1 > *x2) *x1 = *y1 = *x2 = *y2 = 0;
}

static void draw_at(double x1, double y1, double x2, double y2, int just) {
    double cx, cy;
    g_get_xy(&cx, &cy);
    // The second hex digit of just selects left, centre or right as 0, 1 or 2, and the lowest
    // digit bottom, centre or top. For 0x12 at (10, 5) with a box from (0, -0.2) to (6, 0.8), the
    // text starts at (7, 4.2), centred on x = 10 with its top at y = 5.
    int hj = (just >> 4) & 15, vj = just & 15;
    double x = cx - x1 - hj * (x2 - x1) / 2;
    // Any bit in the third digit places the baseline itself at the current y and ignores the
    // vertical digit.
    double y = (just & 0xf00) ? cy : cy - y1 - vj * (y2 - y1) / 2;
    g_move(x, y);
    short save = dont_print;
    dont_print = 0;
    text_draw(gt_pbuff, gt_plen);
    dont_print = save;
    g_move(cx, cy);
}

void text_block(const char *text, double width, int just) {
    base_size = g_get_hei();
    saved_bounds sb = bounds_save();
    double x1, y1, x2, y2;
    measure(text, width, &x1, &y1, &x2, &y2);
    // Comes before drawing, so that the drawn text extends the caller's bounds while the measuring
    // pass at the origin leaves no trace.
    bounds_restore(sb);
    if (gt_plen == 0) return;
    draw_at(x1, y1, x2, y2, just);
    g_set_font(p_fnt);
    g_set_hei(p_hei);
}

void g_measure(const char *text, double *l, double *r, double *u, double *d) {
    saved_bounds sb = bounds_save();
    base_size = g_get_hei();
    double x1, y1, x2, y2;
    measure(text, 0, &x1, &y1, &x2, &y2);
    *l = gt_l = x1;
    *d = gt_d = y1;
    *r = gt_r = x2;
    *u = gt_u = y2;
    bounds_restore(sb);
}

// Measuring starts at (0, 0), so the result is an offset from the start of the text, not a
// position on the page.
void g_textfindend(const char *text, double *x, double *y) {
    saved_bounds sb = bounds_save();
    base_size = g_get_hei();
    double x1, y1, x2, y2;
    measure(text, 0, &x1, &y1, &x2, &y2);
    *x = text_endx;
    *y = text_endy;
    bounds_restore(sb);
}

void g_jtext(int just) {
    // Nothing is compiled here; the cells and box left by g_measure are used as they are.
    if (gt_plen == 0) return;
    draw_at(gt_l, gt_d, gt_r, gt_u, just);
    g_set_font(p_fnt);
    g_set_hei(p_hei);
}
