// draw.cpp: the executor's drawing, graphics-state and block commands.
//
// Each command reads the cells of its compiled line in the layout the
// command compiler wrote (frontend/passt.cpp), evaluates its expressions and
// calls the graphics core, or the module that owns the block. Colours,
// fills, markers and fonts come back from eval as an integer carried in the
// first 4 bytes of the number (pc_num_to_int).
#include "interp/draw.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "frontend/keywords.h"
#include "graphics/marker.h"
#include "frontend/qualifiers.h"
#include "graphics/graphics.h"
#include "interp/lines.h"
#include "base/options.h"
#include "interp/eval.h"
#include "interp/exec.h"
#include "graph/graph.h"
#include "graph/plot.h"
#include "text/boxes.h"
#include "text/tex.h"

// One open `begin path` level.
struct path_level {
    // do_end moves back to this point after the fill, stroke and clip, so the commands after the
    // block start where the block itself started.
    double x, y;        // current point when the level began
    int stroke;         // stroke at end path
    int clip;           // clip at end path
    int32_t fill;       // fill colour at end path, 0 none
};

// Path levels: entries 1..npath are open (entry 0 stays empty).
static struct {
    // Raised by do_begin before a level is filled in, so the first level is entry 1. At 0 do_end
    // has nothing to close and prints a message instead.
    int npath;
    std::vector<path_level> level;
} dw;

// Sets up entries 0 to 3, enough for three nested paths; do_begin enlarges the table beyond that.
void draw_init(void) {
    dw.npath = 0;
    dw.level.assign(4, path_level{});
}

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

static int cell_at(pcell *cells, int ncells, int i) {
    // A cell outside the line reads as 0, which the qualifier slots use for "not given". A line
    // stored without its trailing slots therefore acts as one with no qualifiers.
    return (i >= 0 && i < ncells) ? cells[i] : 0;
}


// For colours, fonts and markers, whose integer sits in the bytes of the double. A plain cast of
// the double would give another number.
static int32_t ev_int(pcell *cells, int ncells, int *cp) {
    return pc_num_to_int(exec_num(cells, ncells, cp));
}

// The type and number that eval_n also delivers are dropped. The buffer starts as an empty string,
// so a position past the end of the line gives "".
static std::string ev_string(pcell *cells, int ncells, int *cp) {
    double v = 0;
    char s[EVAL_STRMAX];
    s[0] = 0;
    int t = 2;
    // Past the end nothing is evaluated, and *cp is pulled back to ncells so that the caller sees
    // a finished line.
    if (*cp < ncells)
        eval_n(cells, ncells, cp, &v, s, &t);
    else
        *cp = ncells;
    s[EVAL_STRMAX - 1] = 0;
    return s;
}

// The argument a qualifier slot points at: the slot's position plus its value.
static int slot_arg(pcell *cells, int ncells, int slotpos) {
    // Offsets count from the slot itself, not from the start of the line: slot 7 holding 3 means
    // the expression starts at cell 10. Callers test the slot for 0 first, as 0 means there is no
    // argument.
    return slotpos + cell_at(cells, ncells, slotpos);
}

// Raw text stored from cell cp to the end of the line (bounded by the line).
static std::string raw_text(pcell *cells, int ncells, int cp) {
    if (cp >= ncells) return "";
    const char *p = (const char *)&cells[cp];
    // The limit is in bytes, not cells. Text that fills its last cell without a terminator thus
    // ends with the line instead of running into the memory behind it.
    size_t max = (size_t)(ncells - cp) * sizeof(pcell);
    return std::string(p, strnlen(p, max));
}

static std::string upper(std::string s) {
    // toupper is undefined for negative values other than EOF, which a plain char above 127 may
    // be; hence the cast.
    for (char &c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}

static std::string lower(std::string s) {
    for (char &c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

// Walks over the stored lines that follow the begin line. If the next line is not one of them,
// *line stays as it is.
void draw_skip_block(int *line) {
    for (int l = *line + 1; l <= ln_count(); l++) {
        const pcell *p = ln_pcode(l);
        // The length is tested first because p[0] and p[1] may be read only when the line has two
        // cells. A line that does not belong to the block ends the walk before *line is moved onto
        // it.
        if (ln_len(l) < 2 || p[0] != CMD_BEGIN) break;
        *line = l;
        if (p[1] == 0) break;  // the end line
    }
}

// ---------------------------------------------------------------------------
// set item value ...
// ---------------------------------------------------------------------------
static void do_set(pcell *cells, int ncells) {
    // Cell 0 holds the command number, so the items start at cell 1.
    int i = 1;
    while (i < ncells) {
        // Items are stored as 500 plus their number, so a cell of 503 is item 3.
        int item = cells[i] - 500;
        // Each case moves pos past the value it reads; the next item is expected there.
        int pos = i + 1;
        if (qov_debug & 16) gprint("set sub command %d \n", item);
        switch (item) {
        case SET_HEI: g_set_hei(exec_num(cells, ncells, &pos)); break;
        case SET_FONT: g_set_font(ev_int(cells, ncells, &pos)); break;
        // The justify value is a plain cell, as are join and cap below, so it is taken directly
        // and pos is stepped by hand.
        case SET_JUSTIFY: g_set_just(cell_at(cells, ncells, pos++)); break;
        case SET_COLOR: {
            colortyp c{ev_int(cells, ncells, &pos)};
            g_set_color(c);
            break;
        }
        case SET_DASHLEN: g_set_line_styled(exec_num(cells, ncells, &pos)); break;
        case SET_LSTYLE: {
            // Each digit of the integer part selects a dash length.
            double v = exec_num(cells, ncells, &pos);
            long long n = 0;
            // Converting a double outside the range of long long is undefined, so NaN, infinities
            // and huge values become 0. A value of 12.7 gives the text "12", which selects two
            // dash lengths, 1 and 2.
            if (std::isfinite(v) && std::fabs(v) < 9.2e18) n = (long long)v;
            char text[32];
            std::snprintf(text, sizeof text, "%lld", n);
            g_set_line_style(text);
            break;
        }
        case SET_LWIDTH: g_set_line_width(exec_num(cells, ncells, &pos)); break;
        case SET_JOIN: g_set_line_join(cell_at(cells, ncells, pos++)); break;
        case SET_CAP: g_set_line_cap(cell_at(cells, ncells, pos++)); break;
        case SET_FONTLWIDTH: g_set_font_width(exec_num(cells, ncells, &pos)); break;
        default: gprint("Not a valid set sub command {%d} i=%d \n", item, pos); break;
        }
        // Guarantees progress: if a case did not move pos forward, the scan still advances by one
        // cell and the loop ends.
        i = pos > i ? pos : i + 1;
    }
}

// ---------------------------------------------------------------------------
// box and circle
// ---------------------------------------------------------------------------

// box w h, area: 1 justify value, 2 nostroke, 3 fill offset, 4 name offset.
static void do_box(pcell *cells, int ncells, int *cp) {
    double w = exec_num(cells, ncells, cp);
    double h = exec_num(cells, ncells, cp);
    // The four slots follow directly after the two size expressions, so their position is known
    // once both have been evaluated.
    int area = *cp;
    int just = cell_at(cells, ncells, area);
    int nostroke = cell_at(cells, ncells, area + 1);
    int fill = cell_at(cells, ncells, area + 2);
    int name = cell_at(cells, ncells, area + 3);
    double x1, y1;
    g_get_xy(&x1, &y1);
    double x2 = x1 + w, y2 = y1 + h;
    if (qov_debug & 16) {
        gprint("x=%f, y=%f \n", x1, y1);
        gprint("justify mask %d ", just);
        gprint("nostroke mask %d ", nostroke);
        gprint("fill pointer %d \n", fill);
    }
    // Both corners go in by address. The fill, the outline and the stored name below all use the
    // corners as they stand after this call.
    g_dojust(&x1, &y1, &x2, &y2, just);
    if (fill != 0) {
        // The offset counts from the fill slot at area + 2: with area 9 and fill 4 the colour
        // expression starts at cell 15.
        int at = area + 2 + fill;
        colortyp c{ev_int(cells, ncells, &at)};
        g_set_fill(c);
        g_box_fill(x1, y1, x2, y2);
    }
    // Drawn after the fill, so that the fill does not cover the outline.
    if (!nostroke) g_box_stroke(x1, y1, x2, y2);
    if (name != 0) {
        int at = area + 3 + name;
        // Names are stored in upper case, and the move command looks them up in upper case too, so
        // the script may write them either way.
        name_set(upper(ev_string(cells, ncells, &at)).c_str(), x1, y1, x2, y2);
    }
    *cp = ncells;
}

// circle r, area: 1 justify value, 2 nostroke, 3 fill offset, 4 name (unused).
static void do_circle(pcell *cells, int ncells, int *cp) {
    double r = exec_num(cells, ncells, cp);
    int area = *cp;
    int just = cell_at(cells, ncells, area);
    int nostroke = cell_at(cells, ncells, area + 1);
    int fill = cell_at(cells, ncells, area + 2);
    double cx, cy;
    g_get_xy(&cx, &cy);
    // Justification is given the square from the centre to centre + r. Of the result, x1 and y1
    // are used, as the centre to draw around.
    double x1 = cx, y1 = cy, x2 = cx + r, y2 = cy + r;
    g_dojust(&x1, &y1, &x2, &y2, just);
    g_move(x1, y1);
    if (fill != 0) {
        int at = area + 2 + fill;
        colortyp c{ev_int(cells, ncells, &at)};
        g_set_fill(c);
        g_circle_fill(r);
    }
    if (!nostroke) g_circle_stroke(r);
    // Justification may have shifted the point, so the original centre is put back for the next
    // command.
    g_move(cx, cy);
    *cp = ncells;
}

// write e1 e2 ...: groups of 49, type, E; the texts joined and drawn.
static void do_write(pcell *cells, int ncells, int *cp) {
    double cx, cy;
    g_get_xy(&cx, &cy);
    std::string text;
    double v;
    char s[EVAL_STRMAX];
    int t;
    // Each round delivers one value, with t telling its type: 2 is a string, anything else is
    // taken as a number.
    while (exec_write_item(cells, ncells, cp, &v, s, &t)) {
        if (t == 2) {
            text += s;
        } else {
            char num[64];
            // The trailing blank separates a number from what follows: 2.5 then 3 gives "2.5 3 ".
            // Strings are joined without a blank.
            std::snprintf(num, sizeof num, "%g ", v);
            text += num;
        }
    }
    g_text(text.c_str());
    g_move(cx, cy);
}

// ---------------------------------------------------------------------------
// begin TYPE / end TYPE
// ---------------------------------------------------------------------------
static void do_begin(int *line, pcell *cells, int ncells, int *cp) {
    g_flush();
    // Leaves *cp on the first cell after the type, where the slots or expressions of the block
    // begin.
    int type = cell_at(cells, ncells, (*cp)++);
    if (qov_debug & 16) gprint(" begin %d \n", type);
    switch (type) {
    case BLK_PATH: {
        // area: 1 stroke flag, 2 fill offset, 3 clip flag
        int area = *cp;
        dw.npath++;
        // Must come before the reference below is taken, since growing the vector can move its
        // entries. Opening level 4 with 4 entries grows the table to 8.
        if ((int)dw.level.size() <= dw.npath) dw.level.resize(dw.npath + 4, path_level{});
        path_level &p = dw.level[dw.npath];
        g_get_xy(&p.x, &p.y);
        p.stroke = cell_at(cells, ncells, area);
        p.fill = 0;
        if (cell_at(cells, ncells, area + 1) != 0) {
            int at = slot_arg(cells, ncells, area + 1);
            // Evaluated at the begin line and kept, so a variable changed inside the block does
            // not alter the fill used at its end.
            p.fill = ev_int(cells, ncells, &at);
        }
        p.clip = cell_at(cells, ncells, area + 2);
        g_set_path(1);
        g_newpath();
        break;
    }
    case BLK_BOX: {
        // area: 1 add offset, 2 fill offset, 3 nostroke flag, 4 name offset
        int area = *cp;
        box_start();
        double add = 0;
        int32_t fill = 0;
        std::string name;
        if (cell_at(cells, ncells, area) != 0) {
            int at = slot_arg(cells, ncells, area);
            add = exec_num(cells, ncells, &at);
        }
        if (cell_at(cells, ncells, area + 1) != 0) {
            int at = slot_arg(cells, ncells, area + 1);
            fill = ev_int(cells, ncells, &at);
        }
        int nobox = cell_at(cells, ncells, area + 2);
        int has_name = cell_at(cells, ncells, area + 3) != 0;
        if (has_name) {
            int at = slot_arg(cells, ncells, area + 3);
            name = upper(ev_string(cells, ncells, &at));
        }
        // A null pointer says that no name was given, which keeps that case apart from a name that
        // evaluates to an empty string.
        box_set_level(add, fill, nobox, has_name ? name.c_str() : nullptr);
        break;
    }
    case BLK_SCALE: {
        double sx = exec_num(cells, ncells, cp);
        double sy = exec_num(cells, ncells, cp);
        // Saved before the change, so that the g_grestore in do_end undoes it. The rotate,
        // translate and origin blocks pair up in the same way.
        g_gsave();
        g_scale(sx, sy);
        break;
    }
    case BLK_ROTATE: {
        double a = exec_num(cells, ncells, cp);
        g_gsave();
        g_rotate(a);
        break;
    }
    case BLK_TRANSLATE: {
        double x = exec_num(cells, ncells, cp);
        double y = exec_num(cells, ncells, cp);
        g_gsave();
        g_translate(x, y);
        g_rmove(0, 0);
        break;
    }
    case BLK_IF:
    case BLK_SUB:
        gprint("odd begin %d\n", type);
        break;
    // Handled as a box with no added space, no fill and the nobox flag set, so the end line can
    // share box_end with a real box.
    case BLK_NAME: {
        std::string name = upper(ev_string(cells, ncells, cp));
        box_start();
        box_set_level(0, 0, 1, name.c_str());
        break;
    }
    case BLK_TEXT: {
        // area: 1 width offset, 2 depth offset; then 0
        int area = *cp;
        double width = 0;
        if (cell_at(cells, ncells, area) != 0) {
            int at = slot_arg(cells, ncells, area);
            width = exec_num(cells, ncells, &at);
        }
        *cp = area + 2;
        begin_text(line, cells, cp, width);
        break;
    }
    case BLK_GRAPH: begin_graph(line, cells, cp); break;
    case BLK_KEY: begin_key(line, cells, cp); break;
    case BLK_TABLE: begin_tab(line, cells, cp); break;
    case BLK_XAXIS: case BLK_YAXIS: case BLK_X2AXIS: case BLK_Y2AXIS:
        break;  // read inside a graph block
    case BLK_ORIGIN: {
        g_gsave();
        // The point is read before the translation. With the current point at (3, 4), that place
        // becomes (0, 0), and the move to (0, 0) keeps the pen on the same spot of the page.
        double x, y;
        g_get_xy(&x, &y);
        g_translate(x, y);
        g_move(0, 0);
        break;
    }
    case BLK_CLIP:
        g_beginclip();
        break;
    default:
        gprint("Error, illegal begin option %d \n", type);
        break;
    }
    *cp = ncells;
}

static void do_end(pcell *cells, int ncells) {
    int type = cell_at(cells, ncells, 1);
    switch (type) {
    case BLK_PATH:
        if (dw.npath > 0) {
            path_level &p = dw.level[dw.npath];
            // The fill goes first, so that the stroke stays visible on top of it.
            if (p.fill != 0) {
                colortyp c{p.fill};
                g_set_fill(c);
                g_fill();
            }
            if (p.stroke == 1) g_stroke();
            if (p.clip == 1) g_clip();
            g_move(p.x, p.y);
            // Lowered after the last use of p, which still refers to this level.
            dw.npath--;
            g_set_path(0);
        } else {
            gprint("Too many end path's \n");
        }
        break;
    case BLK_BOX:
    case BLK_NAME:
        box_end();
        break;
    case BLK_SCALE: case BLK_ROTATE: case BLK_TRANSLATE: case BLK_ORIGIN:
        g_grestore();
        break;
    case BLK_IF: case BLK_TEXT: case BLK_TABLE:
        break;
    case BLK_CLIP:
        g_endclip();
        break;
    default:
        gprint("Not a valid end %d \n", type);
        break;
    }
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------
int draw_command(int cmd, int *line, pcell *cells, int ncells, int *cp) {
    double cx = 0, cy = 0;
    // Read before any expression is evaluated; the relative commands add their values to this
    // point.
    g_get_xy(&cx, &cy);
    switch (cmd) {
    case CMD_AMOVE: {
        // Each exec_num moves *cp, and C++ does not fix the order in which call arguments are
        // evaluated. Separate statements keep x before y, here and in the commands below.
        double x = exec_num(cells, ncells, cp);
        double y = exec_num(cells, ncells, cp);
        g_move(x, y);
        break;
    }
    case CMD_RMOVE: {
        double x = exec_num(cells, ncells, cp);
        double y = exec_num(cells, ncells, cp);
        g_move(cx + x, cy + y);
        break;
    }
    case CMD_ALINE:
    case CMD_RLINE: {
        double x = exec_num(cells, ncells, cp);
        double y = exec_num(cells, ncells, cp);
        // The arrow value is a plain cell right behind the two expressions.
        int arrow = cell_at(cells, ncells, *cp);
        if (cmd == CMD_RLINE) {
            if (qov_debug & 16) gprint("RLINE getxy %f %f \n", cx, cy);
            x += cx;
            y += cy;
        } else if (qov_debug & 16) {
            gprint(" Ax=%f, y=%f \n", x, y);
            gprint("arrow mask %d \n", arrow);
        }
        g_arrowline(x, y, arrow);
        *cp = ncells;
        break;
    }
    case CMD_ARC:
    case CMD_NARC: {
        double r = exec_num(cells, ncells, cp);
        double a1 = exec_num(cells, ncells, cp);
        double a2 = exec_num(cells, ncells, cp);
        if (cmd == CMD_ARC)
            g_arc(r, a1, a2, cx, cy);
        else
            g_narc(r, a1, a2, cx, cy);
        break;
    }
    case CMD_ARCTO: {
        double v[5];
        for (double &d : v) d = exec_num(cells, ncells, cp);
        // The second point is relative to the first, not to the current point: from x = 1 with
        // v[0] = 2 and v[2] = 3, the x values are 3 and 6.
        g_arcto(cx + v[0], cy + v[1], cx + v[0] + v[2], cy + v[1] + v[3], v[4]);
        break;
    }
    case CMD_BEZIER:
    case CMD_RBEZIER: {
        double v[6];
        for (double &d : v) d = exec_num(cells, ncells, cp);
        // In the relative form all three points count from the current point; they are not chained
        // as in arcto.
        if (cmd == CMD_RBEZIER)
            g_bezier(cx + v[0], cy + v[1], cx + v[2], cy + v[3], cx + v[4], cy + v[5]);
        else
            g_bezier(v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
    }
    case CMD_CURVE:
        // Drops the points of an earlier curve, which would otherwise be joined to this one.
        cvec_clear();
        // Each point is marked by a cell of 111 in front of its two expressions; another value
        // ends the list. When cvec_add refuses a point, the curve is drawn from those already
        // taken.
        while (*cp < ncells && cells[*cp] == 111) {
            (*cp)++;
            double x = exec_num(cells, ncells, cp);
            double y = exec_num(cells, ncells, cp);
            if (!cvec_add(x, y)) break;
        }
        g_curve_draw();
        *cp = ncells;
        break;
    case CMD_CLOSEPATH: g_closepath(); break;
    case CMD_NEWPATH: g_newpath(); break;
    case CMD_STROKE: g_stroke(); break;
    case CMD_FILL: g_fill(); break;
    case CMD_REVERSE: g_reverse(); break;
    case CMD_GSAVE: g_gsave(); break;
    case CMD_GRESTORE: g_grestore(); break;
    case CMD_ROTATE: g_rotate(exec_num(cells, ncells, cp)); break;
    case CMD_SCALE: {
        double sx = exec_num(cells, ncells, cp);
        double sy = exec_num(cells, ncells, cp);
        g_scale(sx, sy);
        break;
    }
    case CMD_TRANSLATE: {
        double x = exec_num(cells, ncells, cp);
        double y = exec_num(cells, ncells, cp);
        g_translate(x, y);
        break;
    }
    case CMD_SIZE: {
        double w = exec_num(cells, ncells, cp);
        double h = exec_num(cells, ncells, cp);
        int box = cell_at(cells, ncells, *cp);
        open_page(w, h);
        double x, y;
        // Asked again because cx and cy were read before the page was opened.
        g_get_xy(&x, &y);
        if (box) g_box_stroke(x, y, w, h);
        *cp = ncells;
        break;
    }
    case CMD_DFONT:
        // The line is kept as text; the device ignores font definitions.
        g_dfont(raw_text(cells, ncells, 1).c_str());
        *cp = ncells;
        break;
    case CMD_SET:
        do_set(cells, ncells);
        *cp = ncells;
        break;
    case CMD_BOX: do_box(cells, ncells, cp); break;
    case CMD_CIRCLE: do_circle(cells, ncells, cp); break;
    case CMD_MARKER: {
        // Keeps the low 16 bits and reads them as signed, so 65535 becomes -1.
        int n = (int16_t)(ev_int(cells, ncells, cp) & 0xffff);
        double scale = 1;
        // Unlike the box slots, this is no offset: a nonzero cell is itself the start of the scale
        // expression. A zero cell means scale 1 and is stepped over.
        if (cell_at(cells, ncells, *cp) != 0)
            scale = exec_num(cells, ncells, cp);
        else
            (*cp)++;
        g_marker(n, g_get_hei() * scale);
        break;
    }
    case CMD_TEXT:
        g_text(raw_text(cells, ncells, 1).c_str());
        *cp = ncells;
        break;
    case CMD_TEXTDEF:
        note_textdef_before_open();
        text_def(raw_text(cells, ncells, 1).c_str());
        *cp = ncells;
        break;
    case CMD_WRITE: do_write(cells, ncells, cp); break;
    case CMD_MOVE: {
        std::string name = upper(ev_string(cells, ncells, cp));
        // NaN marks a point that was not filled in; the test below then leaves the current point
        // alone for a name without a position.
        double x1 = NAN, y1 = NAN, x2 = NAN, y2 = NAN;
        name_get(name.c_str(), &x1, &y1, &x2, &y2);
        if (!std::isnan(x1) && !std::isnan(y1)) g_move(x1, y1);
        break;
    }
    case CMD_SAVE: {
        std::string name = upper(ev_string(cells, ncells, cp));
        // A saved point is a named box of no size, with both corners equal, so the move command
        // reads it back like any other name.
        name_set(name.c_str(), cx, cy, cx, cy);
        break;
    }
    case CMD_INPUT:
    case CMD_JOIN: {
        std::string a = ev_string(cells, ncells, cp);
        // A plain cell stored between the two names, so the three reads must stay in this order.
        int sep = cell_at(cells, ncells, (*cp)++);
        std::string b = ev_string(cells, ncells, cp);
        name_join(a.c_str(), b.c_str(), sep);
        break;
    }
    case CMD_POSTSCRIPT: {
        std::string file = lower(ev_string(cells, ncells, cp));
        double w = exec_num(cells, ncells, cp);
        double h = exec_num(cells, ncells, cp);
        g_postscript(file.c_str(), w, h);
        break;
    }
    case CMD_BEGIN: do_begin(line, cells, ncells, cp); break;
    case CMD_END:
        do_end(cells, ncells);
        *cp = ncells;
        break;
    default:
        // Reached without *cp or *line having been changed, so the caller can still treat the line
        // as another command.
        return 0;
    }
    return 1;
}
