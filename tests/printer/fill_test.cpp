// Polygon fill (even-odd, vertex rules) and clipping regions.
#include "printer/fill.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

int ink(bitmap *b, int x, int y) { return !bmp_getpixel(b, x, y); }

// Ink columns of row y, as the list of painted runs "a-b a-b".
std::string runs(bitmap *b, int y) {
    std::string s;
    for (int x = 0; x <= b->nx; x++) {
        if (!ink(b, x, y)) continue;
        int a = x;
        while (x + 1 <= b->nx && ink(b, x + 1, y)) x++;
        s += (s.empty() ? "" : " ") + std::to_string(a) + "-" + std::to_string(x);
    }
    return s;
}

void polygon(bitmap *b, std::vector<std::pair<int, int>> pts, bool close = true) {
    bmp_pmove(b, pts[0].first, pts[0].second);
    for (size_t i = 1; i < pts.size(); i++) bmp_pline(b, pts[i].first, pts[i].second);
    if (close) bmp_pline(b, pts[0].first, pts[0].second);
}

void fill(bitmap *b, std::vector<std::pair<int, int>> pts) {
    bmp_newpath(b);
    polygon(b, pts);
    bmp_fill(b);
}

}  // namespace

TEST(Fill, TriangleRowsFromBaseToApex) {
    bitmap *b = bmp_open(100, 100, 0, 0);
    fill(b, {{10, 10}, {50, 10}, {30, 40}});
    EXPECT_EQ(runs(b, 10), "10-50");
    EXPECT_EQ(runs(b, 40), "30-30");
    EXPECT_EQ(runs(b, 41), "");
    EXPECT_EQ(runs(b, 9), "");
    // Every row between is one run between the two slanted edges, narrowing.
    int last = 1000;
    for (int y = 11; y < 40; y++) {
        std::string r = runs(b, y);
        ASSERT_EQ(r.find(' '), std::string::npos) << y;
        int a = std::stoi(r), c = std::stoi(r.substr(r.find('-') + 1));
        EXPECT_LE(c - a, last);
        last = c - a;
    }
    bmp_close(b);
}

TEST(Fill, DiamondAndHoleFollowEvenOdd) {
    bitmap *b = bmp_open(100, 100, 0, 0);
    fill(b, {{30, 10}, {50, 30}, {30, 50}, {10, 30}});
    EXPECT_EQ(runs(b, 10), "30-30");
    EXPECT_EQ(runs(b, 50), "30-30");
    EXPECT_EQ(runs(b, 30), "10-50");
    bmp_close(b);

    b = bmp_open(100, 100, 0, 0);
    bmp_newpath(b);
    polygon(b, {{10, 10}, {80, 10}, {80, 80}, {10, 80}});
    polygon(b, {{30, 30}, {60, 30}, {60, 60}, {30, 60}});
    bmp_fill(b);
    EXPECT_EQ(runs(b, 20), "10-80");
    EXPECT_EQ(runs(b, 45), "10-30 60-80");
    bmp_close(b);
}

TEST(Fill, OpenSubpathsAreClosedWithOneMessageForThePicture) {
    bitmap *b = bmp_open(100, 100, 0, 0);
    testing::internal::CaptureStdout();
    bmp_close_note();   // what earlier tests left
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; i++) {
        bmp_newpath(b);
        polygon(b, {{10, 10}, {50, 10}, {30, 40}}, false);
        bmp_fill(b);
    }
    EXPECT_EQ(runs(b, 10), "10-50");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    bmp_close_note();
    bmp_close_note();   // the count starts again: nothing more to say
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Closing path (3 open outlines closed before filling)\n");
    bmp_close(b);
}

TEST(Fill, ManyCrossingsOnOneRow) {
    // A comb of 2000 teeth: 4000 crossings on every row of the teeth.
    bitmap *b = bmp_open(9000, 40, 0, 0);
    bmp_newpath(b);
    bmp_pmove(b, 1, 5);
    for (int i = 0; i < 2000; i++) {
        bmp_pline(b, 4 * i + 1, 30);
        bmp_pline(b, 4 * i + 3, 30);
        bmp_pline(b, 4 * i + 3, 10);
        bmp_pline(b, 4 * i + 5, 10);
    }
    bmp_pline(b, 8001, 5);
    bmp_pline(b, 1, 5);
    bmp_fill(b);
    int teeth = 0;
    for (int x = 0; x < 9000; x++) teeth += ink(b, x, 20) && !ink(b, x - 1, 20);
    EXPECT_EQ(teeth, 2000);
    EXPECT_EQ(runs(b, 7), "1-8001");
    bmp_close(b);
}

TEST(Fill, CoordinatesFarOutsideAreHeldOnTheRaster) {
    bitmap *b = bmp_open(100, 100, 0, 0);
    fill(b, {{-16000000, -16000000}, {16000000, -16000000}, {16000000, 16000000}, {-16000000, 16000000}});
    EXPECT_EQ(runs(b, 50), "0-99");
    bmp_close(b);
}

TEST(Clip, RegionKeepsPaintInsideUntilRestored) {
    bitmap *b = bmp_open(100, 100, 0, 0);
    bmp_newpath(b);
    polygon(b, {{20, 20}, {60, 20}, {60, 60}, {20, 60}});
    bmp_clip(b);
    bmp_line(b, 0, 40, 99, 40);
    fill(b, {{0, 0}, {99, 0}, {99, 30}, {0, 30}});
    EXPECT_EQ(runs(b, 40), "20-60");
    EXPECT_EQ(runs(b, 25), "20-60");
    EXPECT_EQ(runs(b, 10), "");
    // A second clip keeps only what lies inside both.
    bmp_newpath(b);
    polygon(b, {{40, 0}, {99, 0}, {99, 99}, {40, 99}});
    bmp_clip(b);
    bmp_line(b, 0, 50, 99, 50);
    EXPECT_EQ(runs(b, 50), "40-60");
    bmp_restoreclip(b);
    bmp_line(b, 0, 80, 99, 80);
    EXPECT_EQ(runs(b, 80), "0-99");
    bmp_close(b);
}

TEST(Clip, IgnoredWithNoclip) {
    bitmap *b = bmp_open(100, 100, 0, 0);
    b->noclip = 1;
    bmp_newpath(b);
    polygon(b, {{20, 20}, {60, 20}, {60, 60}, {20, 60}});
    bmp_clip(b);
    bmp_line(b, 0, 40, 99, 40);
    EXPECT_EQ(runs(b, 40), "0-99");
    bmp_close(b);
}

// Small shapes go through bmp_fill_small, which keeps the spans of a shape
// for the next one of the same outline: each must give the dots of the
// general fill, wherever it is moved, on every kind of raster.
namespace {

using path = std::vector<int>;

// The path filled the general way, as the reader walks its path buffer.
void fill_general(bitmap *b, const path &el) {
    bmp_newpath(b);
    int cx = 0, cy = 0, sx = 0, sy = 0;
    for (size_t i = 0; i < el.size();) {
        switch (el[i]) {
        case BMP_EL_MOVE:
            cx = sx = el[i + 1];
            cy = sy = el[i + 2];
            bmp_pmove(b, cx, cy);
            i += 3;
            break;
        case BMP_EL_LINE:
            cx = el[i + 1];
            cy = el[i + 2];
            bmp_pline(b, cx, cy);
            i += 3;
            break;
        case BMP_EL_BEZIER:
            bmp_pbezier(b, cx, cy, el[i + 1], el[i + 2], el[i + 3], el[i + 4], el[i + 5], el[i + 6]);
            cx = el[i + 5];
            cy = el[i + 6];
            i += 7;
            break;
        default:
            if (cx != sx || cy != sy) bmp_pline(b, sx, sy);
            cx = sx;
            cy = sy;
            i += 1;
        }
    }
    bmp_fill(b);
}

struct lcg {
    uint64_t s = 12345;
    int below(int n) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return (int)((s >> 33) % (uint64_t)n);
    }
};

// Outlines at the origin: circles of four curves (closed, as markers are)
// or of six curves after a line from the centre (left open, as filled
// circles are), with control points truncated from a centre off the dot
// grid; and star polygons, whose edges cross.
std::vector<path> outlines(lcg &r) {
    std::vector<path> out;
    for (int k = 0; k < 60; k++) {
        double rad = 0.8 + r.below(2400) / 100.0, fx = r.below(100) / 100.0, fy = r.below(100) / 100.0;
        auto at = [&](double a, double m, path &p) {
            p.push_back((int)(fx + m * rad * std::cos(a)));
            p.push_back((int)(fy + m * rad * std::sin(a)));
        };
        path p;
        int pieces = k % 2 ? 4 : 6;
        double step = 2 * M_PI / pieces, m = 4.0 / 3.0 * std::tan(step / 4);
        if (pieces == 6) {
            p = {BMP_EL_MOVE, 0, 0, BMP_EL_LINE};
            at(0, 1, p);
        } else {
            p = {BMP_EL_MOVE};
            at(0, 1, p);
        }
        for (int i = 0; i < pieces; i++) {
            double a0 = i * step, a1 = a0 + step;
            p.push_back(BMP_EL_BEZIER);
            // The control points off the circle by m times the radius along the tangents.
            p.push_back((int)(fx + rad * (std::cos(a0) - m * std::sin(a0))));
            p.push_back((int)(fy + rad * (std::sin(a0) + m * std::cos(a0))));
            p.push_back((int)(fx + rad * (std::cos(a1) + m * std::sin(a1))));
            p.push_back((int)(fy + rad * (std::sin(a1) - m * std::cos(a1))));
            at(a1, 1, p);
        }
        if (pieces == 4) p.push_back(BMP_EL_CLOSE);
        out.push_back(p);
    }
    for (int k = 0; k < 10; k++) {
        path p = {BMP_EL_MOVE, 0, 0};
        for (int i = 0; i < 3 + k; i++) {
            p.push_back(BMP_EL_LINE);
            p.push_back(r.below(30) - 15);
            p.push_back(r.below(30) - 15);
        }
        p.push_back(BMP_EL_CLOSE);
        out.push_back(p);
    }
    // A curve with a point whose float offset from the start is just off a
    // whole dot: near x = 60 the point falls on another dot than near 1060,
    // and the shape's dots differ; and the same turned a quarter, for y.
    out.push_back({BMP_EL_MOVE, 0, 0, BMP_EL_BEZIER, -15, 10, 10, 10, 0, 10, BMP_EL_LINE, 0, 22, BMP_EL_LINE, 8, 22,
                   BMP_EL_CLOSE});
    out.push_back({BMP_EL_MOVE, 0, 0, BMP_EL_BEZIER, 10, -15, 10, 10, 10, 0, BMP_EL_LINE, 22, 0, BMP_EL_LINE, 22, 8,
                   BMP_EL_CLOSE});
    return out;
}

path moved(const path &p, int dx, int dy) {
    path q = p;
    for (size_t i = 0; i < q.size();) {
        int k = q[i] == BMP_EL_BEZIER ? 3 : q[i] == BMP_EL_CLOSE ? 0 : 1;
        for (int j = 0; j < k; j++) {
            q[i + 1 + 2 * j] += dx;
            q[i + 2 + 2 * j] += dy;
        }
        i += 1 + 2 * k;
    }
    return q;
}

}  // namespace

TEST(Fill, SmallShapesGiveTheGeneralFillsDots) {
    lcg r;
    std::vector<path> shapes = outlines(r);
    // Places: random ones, on both sides of the binades' edges (where the
    // rounding of a curve point to float changes), and at the raster's edges.
    const int N = 4200;
    std::vector<int> edges = {2, 40, 127, 128, 250, 256, 500, 512, 1020, 1024, 2040, 2048, 4090, 4199};
    std::vector<std::pair<int, int>> places;
    for (int i = 0; i < 400; i++) places.push_back({r.below(N), r.below(N)});
    for (int e : edges)
        for (int d = -30; d <= 30; d += 3) places.push_back({e + d, edges[r.below((int)edges.size())] - d});
    // Places every outline is drawn at, one after the other, on both sides
    // of a binade's edge: an x (or y, when negative) of each pair, the other
    // coordinate one of the outline's own so that no other outline covers
    // its dots.
    const std::vector<int> pairs = {60, 1060, 61, 2109, -60, -1060, -61, -3085};
    struct kind {
        const char *name;
        int nx, iscolor, compress, clip, grey;
    };
    for (const kind &k : {kind{"black", N, 0, 0, 0, 0}, kind{"grey", N, 0, 0, 0, 1}, kind{"clipped", N, 0, 0, 1, 0},
                          kind{"colour", N, 1, 0, 0, 1}, kind{"compressed", N, 0, 1, 0, 0}}) {
        SCOPED_TRACE(k.name);
        bitmap *fast = bmp_open(k.nx, N, k.compress, k.iscolor), *slow = bmp_open(k.nx, N, k.compress, k.iscolor);
        std::string notes[2];
        int small = 0;
        for (bitmap *b : {fast, slow}) {
            testing::internal::CaptureStdout();
            bmp_close_note();   // what came before
            testing::internal::GetCapturedStdout();
            if (k.grey) bmp_setcolor(b, 200, 90, 30, 1);
            if (k.clip) {
                bmp_newpath(b);
                polygon(b, {{0, 0}, {N - 1, 700}, {3000, N - 1}, {100, 3500}});
                bmp_clip(b);
            }
            auto draw = [&](const path &shape, std::pair<int, int> at) {
                path p = moved(shape, at.first, at.second);
                if (b == fast && bmp_fill_small(b, p.data(), p.size())) small++;
                else fill_general(b, p);
            };
            for (size_t s = 0; s < shapes.size(); s++) {
                for (size_t i = s % 3; i < places.size(); i += 3) draw(shapes[s], places[i]);
                for (int v : pairs) {
                    int own = 100 + 56 * (int)s;
                    draw(shapes[s], v > 0 ? std::make_pair(v, own) : std::make_pair(own, -v));
                }
            }
            testing::internal::CaptureStdout();
            bmp_close_note();
            notes[b == slow] = testing::internal::GetCapturedStdout();
        }
        EXPECT_GT(small, 10000);
        EXPECT_EQ(notes[0], notes[1]);
        int differ = 0;
        for (int y = 0; y <= N + 1 && differ < 5; y++) {
            std::vector<unsigned char> a(bmp_row(fast, y), bmp_row(fast, y) + fast->rowlen);
            const unsigned char *c = bmp_row(slow, y);
            if (!std::equal(a.begin(), a.end(), c)) {
                ADD_FAILURE() << "row " << y << " differs";
                differ++;
            }
        }
        bmp_close(fast);
        bmp_close(slow);
    }
}
