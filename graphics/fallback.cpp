// fallback.cpp: shapes the path-code device draws with moves, lines and
// cubic Béziers through the graphics core: arcs, rounded corners, circles and
// box outlines. They keep no state; the core updates the current point, the
// line run and the bounds as for any other drawing.
#include "base/util.h"
#include "graphics/device.h"

#include <cmath>
#include <cstdint>
#include <cstring>


void df_arc(double r, double t1, double t2, double cx, double cy) {
    if (t2 < t1) t2 += 360;
    double d = t2 - t1;
    // Pieces of at most 60 degrees. A span that is not a number (or absurdly
    // large) would give no sensible count: draw it as one piece.
    double pieces = std::floor(d / 60) + 1;
    int k = (std::isfinite(pieces) && pieces >= 1 && pieces <= 1000) ? static_cast<int>(pieces) : 1;
    for (int i = 1; i <= k; i++)
        xdf_barc(r, t1 + (i - 1) * d / k, t1 + i * d / k, cx, cy);
}

// polar_xy with the cosine and sine of the angle kept: circles and arcs
// come back to the same few angles (a circle's seven pieces), so each is
// computed once. The products are those of polar_xy, bit for bit.
static void polar_kept(double r, double angle, double *x, double *y) {
    enum { SLOTS = 256 };
    static struct { double angle, c, s; bool set; } kept[SLOTS];
    uint64_t bits;
    std::memcpy(&bits, &angle, sizeof bits);
    auto &k = kept[(bits * 0x9E3779B97F4A7C15ull) >> 56];
    if (!k.set || !(k.angle == angle) || std::signbit(k.angle) != std::signbit(angle)) {
        k.angle = angle;
        k.c = std::cos(angle * 3.14159265 / 180);
        k.s = std::sin(angle * 3.14159265 / 180);
        k.set = true;
    }
    *x = r * k.c;
    *y = r * k.s;
}

void xdf_barc(double r, double a1, double a2, double cx, double cy) {
    double p0x, p0y, p3x, p3y, q1x, q1y, q2x, q2y;
    polar_kept(r, a1, &p0x, &p0y);
    polar_kept(r, a2, &p3x, &p3y);
    double c = std::hypot(p3x - p0x, p3y - p0y);
    polar_kept(c / 3.0, a1 + 90, &q1x, &q1y);
    polar_kept(c / 3.0, a2 - 90, &q2x, &q2y);
    if (g_get_path()) {
        g_line(cx + p0x, cy + p0y);
        g_bezier(cx + p0x + q1x, cy + p0y + q1y, cx + p3x + q2x, cy + p3y + q2y, cx + p3x, cy + p3y);
    } else {
        g_move(cx + p0x, cy + p0y);
        g_bezier(cx + p0x + q1x, cy + p0y + q1y, cx + p3x + q2x, cy + p3y + q2y, cx + p3x, cy + p3y);
        g_move(cx, cy);
    }
}

void df_arcto(double x1, double y1, double x2, double y2, double r) {
    double x0, y0;
    g_get_xy(&x0, &y0);
    double d1 = 0, a1 = 0, d2 = 0, a2 = 0;
    xy_polar(x1 - x0, y1 - y0, &d1, &a1);
    xy_polar(x2 - x1, y2 - y1, &d2, &a2);
    double h = (180 - a2 + a1) / 2.0;
    double s = ((h > 90 && h < 180) || (h > -90 && h < 0)) ? -1 : 1;
    double t = std::tan(h * 0.017453292516666667);
    double L = s * r / t;
    // A segment of zero length has no direction, and a path that turns back
    // on itself has no tangent points: draw the plain corner instead.
    if (d1 == 0 || d2 == 0 || std::fabs(t) < 1e-9 || !std::isfinite(L)) {
        g_line(x1, y1);
        g_line(x2, y2);
        return;
    }
    double px, py;
    polar_xy(-L, a1, &px, &py);
    double p1x = x1 + px, p1y = y1 + py;
    polar_xy(L, a2, &px, &py);
    double p2x = x1 + px, p2y = y1 + py;
    g_line(p1x, p1y);
    double c = std::hypot(p2x - p1x, p2y - p1y);
    double c1x, c1y, c2x, c2y;
    polar_xy(c / 2.5 + d1 - L, a1, &c1x, &c1y);
    polar_xy(-c / 2.5 - d2 + L, a2, &c2x, &c2y);
    g_bezier(x0 + c1x, y0 + c1y, x2 + c2x, y2 + c2y, p2x, p2y);
    g_line(x2, y2);
}

void df_box_stroke(double x1, double y1, double x2, double y2) {
    double x, y;
    g_get_xy(&x, &y);
    g_move(x1, y1);
    g_line(x2, y1);
    g_line(x2, y2);
    g_line(x1, y2);
    g_closepath();
    g_move(x, y);
}

void df_circle_stroke(double r) {
    double x, y;
    g_get_xy(&x, &y);
    df_arc(r, 0, 360, x, y);
}
void df_circle_fill(double r) {
    double x, y;
    g_get_xy(&x, &y);
    df_arc(r, 0, 360, x, y);
}
