// pattern_test.cpp: the vector description of the hatch and grid patterns
// against the printers' dot patterns.
#include "printer/pattern.h"
#include "printer/raster.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double DOT = 2.54 / 150.0;

// Dots of pattern p where the look differs from the printers' dots, sampled
// at dot centres of a tile far from the page origin (the dot of column c,
// row r lies at page x = (c - 1 + 0.5) dots, as the printers place it).
int mismatches(int p) {
    pat_look l = pat_look_of(p, 2);
    int bad = 0;
    for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++) {
            int want = (bmp_patterns[p][r] >> (15 - c)) & 1;
            double x = (c + 16 * 37 - 0.5) * DOT, y = (r + 16 * 23 - 0.5) * DOT;
            bad += pat_ink_at(l, x, y) != want;
        }
    return bad;
}

// Is the tile point (u, v) ink in the pieces of pat_tile_segments and the rects?
int tile_ink(const pat_look &l, const std::vector<pat_segment> &segs, double u, double v) {
    for (const pat_segment &s : segs) {
        double dx = s.x1 - s.x0, dy = s.y1 - s.y0, len = std::hypot(dx, dy);
        double t = ((u - s.x0) * dx + (v - s.y0) * dy) / len;
        double d = std::fabs((u - s.x0) * dy - (v - s.y0) * dx) / len;
        if (t >= 0 && t <= len && d < s.width / 2) return 1;
    }
    for (const pat_rect &r : l.rects)
        if (u >= r.x && u < r.x + r.w && v >= r.y && v < r.y + r.h) return 1;
    return 0;
}

}  // namespace

TEST(Pattern, LooksLikeThePrintersDots) {
    // Every pattern hits the printers' dots exactly but grid2, whose arms
    // the printers jog by a dot at the crossing and at the tile's corner:
    // there the straight cross lies within a dot of them. All make the
    // printers' share of ink.
    for (int p = 0; p < PAT_COUNT; p++) {
        pat_look l = pat_look_of(p, 2);
        SCOPED_TRACE(l.name);
        EXPECT_LE(mismatches(p), p == 6 ? 52 : 0);
        int ink = 0, n = 0;
        for (int i = 0; i < 160; i++)
            for (int j = 0; j < 160; j++, n++) ink += pat_ink_at(l, (i + 0.37) * l.tile / 160, (j + 0.61) * l.tile / 160);
        EXPECT_NEAR((double)ink / n, l.cover, 0.01);
        EXPECT_EQ(l.lines.empty(), !l.rects.empty());
    }
}

TEST(Pattern, TileSegmentsCoverTheTileSeamlessly) {
    // Sampled off the dot grid, the tile pieces agree with the infinite
    // lines everywhere in the tile, also along its edges and corners.
    for (int p = 0; p < PAT_COUNT; p++) {
        pat_look l = pat_look_of(p, 3);
        std::vector<pat_segment> segs = pat_tile_segments(l);
        EXPECT_EQ(segs.empty(), l.lines.empty());
        int bad = 0;
        for (int i = 0; i < 97; i++)
            for (int j = 0; j < 97; j++) {
                double u = (i + 0.31) * l.tile / 97, v = (j + 0.57) * l.tile / 97;
                bad += tile_ink(l, segs, u, v) != pat_ink_at(l, l.origin_x + u, l.origin_y + v);
            }
        EXPECT_EQ(bad, 0) << l.name;
    }
}

TEST(Pattern, PaintOfColourRecords) {
    struct {
        int r, g, b, kind, what, pattern;
        pat_rgb colour;
    } cases[] = {
        {0, 0, 0, 255, PAT_NONE, -1, {1, 1, 1}},                    // CLEAR
        {255, 127, 16, 1, PAT_SOLID, -1, {1, 127 / 255.0, 16 / 255.0}},  // ORANGE
        {0, 0, 32, 2, PAT_PATTERN, 0, {0, 0, 0}},                   // SHADE
        {0, 32, 32, 3, PAT_PATTERN, 7, {1, 0, 0}},                  // RED_GRID
        {0, 32, 32, 6, PAT_PATTERN, 7, {1, 1, 0}},                  // YELLOW_GRID
        {32, 96, 96, 2, PAT_PATTERN, 9, {0, 0, 0}},                 // GRID5
        {0, 32, 0, 2, PAT_SOLID, -1, {64 / 1530.0, 64 / 1530.0, 64 / 1530.0}},  // RSHADE: grey
    };
    for (const auto &c : cases) {
        pat_paint p = pat_paint_of(c.r, c.g, c.b, c.kind);
        EXPECT_EQ(p.what, c.what) << c.r << " " << c.g << " " << c.b << " " << c.kind;
        EXPECT_EQ(p.pattern, c.pattern);
        EXPECT_NEAR(p.colour.r, c.colour.r, 1e-9);
        EXPECT_NEAR(p.colour.g, c.colour.g, 1e-9);
        EXPECT_NEAR(p.colour.b, c.colour.b, 1e-9);
    }
}
