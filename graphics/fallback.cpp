// fallback.cpp: shapes the path-code device draws with moves, lines and
// cubic Béziers through the graphics core: arcs, rounded corners, circles and
// box outlines. They keep no state; the core updates the current point, the
// line run and the bounds as for any other drawing.
#include "base/util.h"
#include "graphics/device.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>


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

// One piece of an arc as offsets: its start p0 and end p3 from the centre,
// the control points from p0 and from p3.
struct arc_piece {
    double p0x, p0y, q1x, q1y, q2x, q2y, p3x, p3y;
};

static void barc_piece(double r, double a1, double a2, arc_piece *p) {
    polar_kept(r, a1, &p->p0x, &p->p0y);
    polar_kept(r, a2, &p->p3x, &p->p3y);
    double c = std::hypot(p->p3x - p->p0x, p->p3y - p->p0y);
    polar_kept(c / 3.0, a1 + 90, &p->q1x, &p->q1y);
    polar_kept(c / 3.0, a2 - 90, &p->q2x, &p->q2y);
}

static void barc_draw(const arc_piece &p, double cx, double cy) {
    if (g_get_path()) {
        g_line(cx + p.p0x, cy + p.p0y);
        g_bezier(cx + p.p0x + p.q1x, cy + p.p0y + p.q1y, cx + p.p3x + p.q2x, cy + p.p3y + p.q2y,
                 cx + p.p3x, cy + p.p3y);
    } else {
        g_move(cx + p.p0x, cy + p.p0y);
        g_bezier(cx + p.p0x + p.q1x, cy + p.p0y + p.q1y, cx + p.p3x + p.q2x, cy + p.p3y + p.q2y,
                 cx + p.p3x, cy + p.p3y);
        g_move(cx, cy);
    }
}

void xdf_barc(double r, double a1, double a2, double cx, double cy) {
    arc_piece p;
    barc_piece(r, a1, a2, &p);
    barc_draw(p, cx, cy);
}

// The pieces of the arcs drawn last, by radius and angles: a page of circles
// comes back to a few hundred radii, and a piece's offsets from the centre
// depend on nothing else, so each circle only adds its centre. An arc of up
// to ARC_KEPT_PIECES pieces is kept (a circle has seven; only a span over
// 360 degrees has more); the key is the bits of the three numbers, so -0 and
// 0 stay apart. Arcs are found through two slots a hash value: a new one
// takes the first, moving the one there to the second and pushing out the
// one in the second, whose record it reuses. Records are made as arcs come,
// at most one for each slot.
enum { ARC_SETS = 1024, ARC_KEPT_PIECES = 7 };
struct arc_kept {
    uint64_t r, t1, t2;
    int k;
    arc_piece piece[ARC_KEPT_PIECES];
};

static struct {
    std::vector<arc_kept> rec;
    uint32_t slot[ARC_SETS][2];  // record + 1; 0 for an empty slot
} arcs;

static uint64_t double_bits(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

void df_arc(double r, double t1, double t2, double cx, double cy) {
    if (t2 < t1) t2 += 360;
    double d = t2 - t1;
    // Pieces of at most 60 degrees. A span that is not a number (or absurdly
    // large) would give no sensible count: draw it as one piece.
    double pieces = std::floor(d / 60) + 1;
    int k = (std::isfinite(pieces) && pieces >= 1 && pieces <= 1000) ? static_cast<int>(pieces) : 1;
    if (k > ARC_KEPT_PIECES) {
        for (int i = 1; i <= k; i++)
            xdf_barc(r, t1 + (i - 1) * d / k, t1 + i * d / k, cx, cy);
        return;
    }
    uint64_t br = double_bits(r), b1 = double_bits(t1), b2 = double_bits(t2);
    uint64_t h = (br ^ (b1 * 0x9E3779B97F4A7C15ull) ^ (b2 * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull;
    static_assert(ARC_SETS == 1 << (64 - 54));
    uint32_t *set = arcs.slot[h >> 54];
    auto same = [&](uint32_t e) {
        if (e == 0) return false;
        const arc_kept &a = arcs.rec[e - 1];
        return a.k == k && a.r == br && a.t1 == b1 && a.t2 == b2;
    };
    uint32_t e = same(set[0]) ? set[0] : same(set[1]) ? set[1] : 0;
    if (e == 0) {
        e = set[1];
        if (e == 0) {
            // room for all at once (touched only as records are made), so
            // that growing never moves them
            if (arcs.rec.capacity() == 0) arcs.rec.reserve(2 * ARC_SETS);
            arcs.rec.emplace_back();
            e = (uint32_t)arcs.rec.size();
        }
        set[1] = set[0];
        set[0] = e;
        arc_kept &a = arcs.rec[e - 1];
        a.r = br;
        a.t1 = b1;
        a.t2 = b2;
        a.k = k;
        for (int i = 1; i <= k; i++) barc_piece(r, t1 + (i - 1) * d / k, t1 + i * d / k, &a.piece[i - 1]);
    }
    const arc_kept &a = arcs.rec[e - 1];
    for (int i = 0; i < k; i++) barc_draw(a.piece[i], cx, cy);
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
