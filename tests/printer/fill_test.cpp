// Polygon fill (even-odd, vertex rules) and clipping regions.
#include "printer/fill.h"

#include <gtest/gtest.h>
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
