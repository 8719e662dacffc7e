// boxes.cpp: the box stack (boxes around what is drawn between begin box
// and end box, and unstroked named regions), the table of named rectangles
// and the join command.
#include "text/boxes.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/util.h"
#include "console/console.h"
#include "frontend/qualifiers.h"
#include "graphics/graphics.h"

namespace {

// One open box level: the bounds drawn before it opened (put back when it
// closes) and what to do with the rectangle around its contents.
struct box_level {
    double x1, y1, x2, y2;   // outer bounds saved by box_start
    double add;              // margin on every side
    int32_t fill;            // fill colour; 0 = none
    int nobox;               // nonzero: no outline
    bool has_name;
    std::string name;
};

// Module state: open box levels (innermost last; the stack grows as deep as
// the script nests) and the named rectangles in device coordinates.
struct box_state {
    std::vector<box_level> level;
    std::string names[NM_MAX_NAMES];
    double namex1[NM_MAX_NAMES], namey1[NM_MAX_NAMES], namex2[NM_MAX_NAMES], namey2[NM_MAX_NAMES];
    int nnam = 0;
};
box_state bx;

// pi as the edge and circle pulls use it.
const double PI_JOIN = 3.1415925;

std::string upper(const char *s) {
    std::string u = s ? s : "";
    for (char &c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

int find_name(const std::string &n) {
    for (int i = 0; i < bx.nnam; i++)
        if (bx.names[i] == n) return i;
    return -1;
}

// Bounds that hold nothing have their right edge left of their left edge.
bool bounds_empty(double x1, double x2) { return x2 + 100 < x1; }

// The name and the code word of a join end ("BO" without a dot).
void split(const std::string &text, std::string *name, std::string *code) {
    size_t dot = text.find('.');
    if (dot == std::string::npos) {
        *name = text;
        *code = "BO";
    } else {
        *name = text.substr(0, dot);
        *code = text.substr(dot + 1);
    }
}

bool is_hv(int code) { return code == NM_VERT || code == NM_HORIZ; }

}  // namespace

// ---------------------------------------------------------------------------
// Boxes
// ---------------------------------------------------------------------------
void box_start(void) {
    box_level l{};
    g_get_bounds(&l.x1, &l.y1, &l.x2, &l.y2);
    g_init_bounds();
    bx.level.push_back(l);
}

void box_set_level(double add, int32_t fill, int nobox, const char *name) {
    if (bx.level.empty()) return;
    box_level &l = bx.level.back();
    l.add = add;
    l.fill = fill;
    l.nobox = nobox;
    l.has_name = name != nullptr;
    l.name = name ? name : "";
}

void box_end(void) {
    if (bx.level.empty()) {
        gprint("Too many end boxes \n");
        return;
    }
    box_level l = bx.level.back();
    double x1, y1, x2, y2;
    g_get_bounds(&x1, &y1, &x2, &y2);
    bool drawn = !bounds_empty(x1, x2);
    double cx = 0, cy = 0;
    if (drawn) {
        x1 -= l.add;
        y1 -= l.add;
        x2 += l.add;
        y2 += l.add;
        g_get_xy(&cx, &cy);
        if (l.fill != 0) {
            colortyp c{l.fill};
            g_set_fill(c);
            g_box_fill(x1, y1, x2, y2);
        }
        if (!l.nobox) g_box_stroke(x1, y1, x2, y2);
        if (l.has_name) name_set(l.name.c_str(), x1, y1, x2, y2);
    }
    bx.level.pop_back();
    if (!bounds_empty(l.x1, l.x2)) {
        g_set_bounds(l.x1, l.y1);
        g_set_bounds(l.x2, l.y2);
    }
    if (drawn) g_move(cx, cy);
}

int box_depth(void) { return static_cast<int>(bx.level.size()); }

void box_clear(void) { bx.level.clear(); }

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------
void swap_minmax(double *x1, double *y1, double *x2, double *y2) {
    if (*x1 > *x2) std::swap(*x1, *x2);
    if (*y1 > *y2) std::swap(*y1, *y2);
}

void name_set(const char *name, double x1, double y1, double x2, double y2) {
    std::string n = upper(name);
    int i = find_name(n);
    if (i < 0) {
        if (bx.nnam >= NM_MAX_NAMES) {
            gprint("Too many names in qov file, reuse them\n");
            return;
        }
        i = bx.nnam++;
        bx.names[i] = n;
    }
    double dx1, dy1, dx2, dy2;
    g_dev(x1, y1, &dx1, &dy1);
    g_dev(x2, y2, &dx2, &dy2);
    swap_minmax(&dx1, &dy1, &dx2, &dy2);
    bx.namex1[i] = dx1;
    bx.namey1[i] = dy1;
    bx.namex2[i] = dx2;
    bx.namey2[i] = dy2;
}

void name_get(const char *name, double *x1, double *y1, double *x2, double *y2) {
    std::string n = upper(name);
    int i = find_name(n);
    if (i < 0) {
        gprint("Name not defined {%s} \n", n.c_str());
        return;
    }
    g_undev(bx.namex1[i], bx.namey1[i], x1, y1);
    g_undev(bx.namex2[i], bx.namey2[i], x2, y2);
    swap_minmax(x1, y1, x2, y2);
}

void name_show(void) {
    for (int i = 0; i < bx.nnam; i++) gprint("Name %d {%s} \n", i + 1, bx.names[i].c_str());
}

int name_count(void) { return bx.nnam; }

void name_clear(void) {
    for (int i = 0; i < bx.nnam; i++) bx.names[i].clear();
    bx.nnam = 0;
}

// ---------------------------------------------------------------------------
// Joins
// ---------------------------------------------------------------------------
void nm_split(const char *text, char *name, int name_size, char *code, int code_size) {
    std::string n, c;
    split(text ? text : "", &n, &c);
    if (name_size > 0) std::snprintf(name, static_cast<size_t>(name_size), "%s", n.c_str());
    if (code_size > 0) std::snprintf(code, static_cast<size_t>(code_size), "%s", c.c_str());
}

void nm_point(int code, double *x, double *y, double x1, double y1, double x2, double y2) {
    if (code == NM_VERT) {
        if (*y < y1) *y = y1;
        if (*y > y2) *y = y2;
    } else if (code == NM_HORIZ) {
        if (*x < x1) *x = x1;
        if (*x > x2) *x = x2;
    } else {
        int h = (code >> 4) & 0xF, v = code & 0xF;
        *x = x1 + h * (x2 - x1) / 2;
        *y = y1 + v * (y2 - y1) / 2;
    }
}

void nm_adjust(int code, double *x, double *y, double ox, double oy, double x1, double y1,
               double x2, double y2) {
    bool edge = (code & 0xF000) == 0x5000;
    bool circle = ((code >> 8) & 0xFF) == 0x10;
    if (!edge && !circle) return;
    double hw = (x2 - x1) / 2, hh = (y2 - y1) / 2;
    double r = 0, t = 0;
    xy_polar(*x - ox, *y - oy, &r, &t);
    if (r == 0) return;   // the two points meet: there is no direction to pull along
    double rt = t * PI_JOIN / 180;
    double d;
    if (edge) {
        if (hw == 0) return;
        double a = t - 180;
        while (a < 0) a += 180;
        while (a > 180) a -= 180;
        double c = std::atan(hh / hw) * 180 / PI_JOIN;
        if (a < 90) {
            d = hw / std::cos(a * PI_JOIN / 180);
            if (a > c) d = hh / std::sin(a * PI_JOIN / 180);
        } else {
            double a2 = a - 90;
            d = hh / std::cos(a2 * PI_JOIN / 180);
            if (a2 > 90 - c) d = hw / std::sin(a2 * PI_JOIN / 180);
        }
    } else {
        d = hw;
    }
    *x = ox + (r - d) * std::cos(rt);
    *y = oy + (r - d) * std::sin(rt);
}

void name_join(const char *name1, const char *name2, int type) {
    std::string t1 = upper(name1), t2 = upper(name2);
    // The end that follows the other one (H or V) is worked out second; the
    // heads stay at the same objects.
    if (t1.find(".H") != std::string::npos || t1.find(".V") != std::string::npos) {
        std::swap(t1, t2);
        if (type == 1) type = 2;
        else if (type == 2) type = 1;
    }
    std::string n1, c1, n2, c2;
    split(t1, &n1, &c1);
    split(t2, &n2, &c2);

    double ax1 = 1e30, ay1 = 0, ax2 = 0, ay2 = 0;
    double bx1 = 1e30, by1 = 0, bx2 = 0, by2 = 0;
    name_get(n1.c_str(), &ax1, &ay1, &ax2, &ay2);
    name_get(n2.c_str(), &bx1, &by1, &bx2, &by2);
    if (ax1 == 1e30 || bx1 == 1e30) return;

    int code1 = pass_justify(c1.c_str());
    int code2 = pass_justify(c2.c_str());
    if (is_hv(code1)) {
        // Each end would wait for the other's point: there is nothing to start from.
        gprint("Only one end of a join can be H or V {%s} {%s} \n", t1.c_str(), t2.c_str());
        return;
    }
    double ax = 0, ay = 0;
    nm_point(code1, &ax, &ay, ax1, ay1, ax2, ay2);
    double bx = ax, by = ay;
    nm_point(code2, &bx, &by, bx1, by1, bx2, by2);
    nm_adjust(code1, &ax, &ay, bx, by, ax1, ay1, ax2, ay2);
    nm_adjust(code2, &bx, &by, ax, ay, bx1, by1, bx2, by2);

    g_move(ax, ay);
    if (type == 1) type = 2;
    else if (type == 2) type = 1;
    g_arrowline(bx, by, type);
}
