// arrows.cpp: lines with arrowheads. Filled heads are closed triangles
// filled in path mode; open heads are two short barbs.
#include <cmath>

#include "base/util.h"
#include "graphics/graphics.h"
#include "text/boxes.h"

namespace {

// Degrees to radians. The width test of a head uses the shorter value of pi.
const double PI_HEAD = 3.141592;
const double PI_WIDTH = 3.14159;

double rad(double deg) { return deg * PI_HEAD / 180; }

// Angle of (dx, dy) in degrees; 0 for a zero vector (after the message).
double angle_of(double dx, double dy) {
    double r = 0, t = 0;
    xy_polar(dx, dy, &r, &t);
    return t;
}

}  // namespace

void g_arrowpoints(double x, double y, double dx, double dy, double *bx1, double *by1,
                   double *bx2, double *by2, double *basex, double *basey) {
    double w = g_get_line_width();
    if (w == 0) w = 0.02;
    double a = 10;
    if (w > 0.1) a = 20;
    if (w > 0.3) a = 30;
    // The head is never narrower than the line it ends.
    double len = g_get_hei() / 2;
    double s = std::sin(a * PI_WIDTH / 180);
    if (len * s < w / 1.5) len = (w / 1.5) / s;
    double t = angle_of(dx, dy);
    *bx1 = x + len * std::cos(rad(t + a));
    *by1 = y + len * std::sin(rad(t + a));
    *bx2 = x + len * std::cos(rad(t - a));
    *by2 = y + len * std::sin(rad(t - a));
    *basex = x + len * std::cos(rad(a)) * std::cos(rad(t));
    *basey = y + len * std::cos(rad(a)) * std::sin(rad(t));
}

void g_arrow(double dx, double dy) {
    double px, py;
    g_get_xy(&px, &py);
    double t = angle_of(dx, dy);
    double len = g_get_hei() / 2;
    g_line(px + len * std::cos(rad(t + 10)), py + len * std::sin(rad(t + 10)));
    g_move(px, py);
    g_line(px + len * std::cos(rad(t - 10)), py + len * std::sin(rad(t - 10)));
    g_move(px, py);
}

void g_psarrow(double x1, double y1, double x2, double y2, int flags) {
    double sx = x1, sy = y1, ex = x2, ey = y2;
    double bx1, by1, bx2, by2;
    g_set_path(1);
    g_newpath();
    if (flags & 1) {
        g_arrowpoints(x1, y1, x2 - x1, y2 - y1, &bx1, &by1, &bx2, &by2, &sx, &sy);
        g_move(bx1, by1);
        g_line(x1, y1);
        g_line(bx2, by2);
        g_closepath();
    }
    if (flags & 2) {
        g_arrowpoints(x2, y2, x1 - x2, y1 - y2, &bx1, &by1, &bx2, &by2, &ex, &ey);
        g_move(bx1, by1);
        g_line(x2, y2);
        g_line(bx2, by2);
        g_closepath();
    }
    g_set_fill(g_get_color());
    g_fill();
    g_set_path(0);
    g_newpath();
    g_move(sx, sy);
    g_line(ex, ey);
    g_move(x2, y2);
}

void g_arrowline(double x, double y, int flags) {
    if ((flags & 3) == 0) {
        g_line(x, y);
        return;
    }
    double cx, cy;
    g_get_xy(&cx, &cy);
    if (can_fillpath()) {
        g_psarrow(cx, cy, x, y, flags);
        return;
    }
    if (flags & 1) g_arrow(x - cx, y - cy);
    g_line(x, y);
    if (flags & 2) g_arrow(cx - x, cy - y);
}
