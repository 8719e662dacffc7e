// The raster: line thickness, dash patterns, the line clamp, curves, ink
// from colour records, and compressed rows.
#include "printer/fill.h"
#include "printer/raster.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

// 1 where pixel (x, y) is ink (monochrome raster).
int ink(bitmap *b, int x, int y) { return !bmp_getpixel(b, x, y); }

// Ink of column x from row y0 to y1 as a string of '#' and '.'.
std::string column(bitmap *b, int x, int y0, int y1) {
    std::string s;
    for (int y = y0; y <= y1; y++) s += ink(b, x, y) ? '#' : '.';
    return s;
}

std::string row(bitmap *b, int y, int x0, int x1) {
    std::string s;
    for (int x = x0; x <= x1; x++) s += ink(b, x, y) ? '#' : '.';
    return s;
}

}  // namespace

TEST(Raster, NewRasterIsWhiteAndLineWidthGivesOddThickness) {
    struct { int w, thick; } cases[] = {{0, 1}, {1, 1}, {2, 3}, {3, 3}, {4, 5}};
    for (auto c : cases) {
        bitmap *b = bmp_open(100, 60, 0, 0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(row(b, 30, 0, 99), std::string(100, '.'));
        bmp_lwidth(b, c.w);
        bmp_line(b, 10, 30, 50, 30);
        int n = 0;
        for (int y = 0; y < 60; y++) n += ink(b, 20, y);
        EXPECT_EQ(n, c.thick) << "width " << c.w;
        // Both end points are painted, nothing beyond them.
        EXPECT_TRUE(ink(b, 10, 30) && ink(b, 50, 30));
        EXPECT_FALSE(ink(b, 9, 30) || ink(b, 51, 30));
        bmp_close(b);
    }
}

TEST(Raster, DashPatternRepeatsAndRunsOnIntoTheNextLine) {
    bitmap *b = bmp_open(200, 20, 0, 0);
    bmp_lstyle(b, 0xF000001Au, 3);   // "41": four units on, one off
    bmp_line(b, 0, 5, 19, 5);        // 20 dots
    bmp_line(b, 20, 5, 59, 5);       // continues the pattern
    std::string want;
    for (int x = 0; x < 60; x++) want += (x % 15) < 12 ? '#' : '.';
    EXPECT_EQ(row(b, 5, 0, 59), want);
    // A new style restarts the pattern at its first bit.
    bmp_lstyle(b, 0xF000001Au, 3);
    bmp_line(b, 0, 10, 14, 10);
    EXPECT_EQ(row(b, 10, 0, 14), std::string(12, '#') + "...");
    bmp_close(b);
}

TEST(Raster, LineClampDropsOrSqueezes) {
    bitmap *b = bmp_open(100, 100, 0, 0);
    int x1 = -5, y1 = 10, x2 = -1, y2 = 20;
    EXPECT_EQ(bmp_clipline(b, &x1, &y1, &x2, &y2), 1);
    x1 = -5, y1 = 10, x2 = 5, y2 = 20;
    EXPECT_EQ(bmp_clipline(b, &x1, &y1, &x2, &y2), 0);
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 10);
    EXPECT_EQ(x2, 5);
    EXPECT_EQ(y2, 20);
    // Far-away ends cost no more than the raster: the walk stays on it.
    bmp_lwidth(b, 1000000);
    bmp_line(b, -16000000, 50, 16000000, 50);
    EXPECT_TRUE(ink(b, 0, 0) && ink(b, 99, 99));
    bmp_close(b);
}

TEST(Raster, ShortBezierIsOneLineAndLongOnePassesItsEnds) {
    bitmap *b = bmp_open(100, 100, 0, 0);
    bmp_bezier(b, 10, 10, 50, 90, 90, 90, 12, 10);   // ends 2 dots apart
    EXPECT_EQ(row(b, 10, 9, 13), ".###.");
    EXPECT_EQ(column(b, 11, 11, 99), std::string(89, '.'));
    bmp_bezier(b, 10, 50, 10, 80, 70, 80, 70, 50);
    EXPECT_TRUE(ink(b, 10, 50) && ink(b, 70, 50));
    EXPECT_TRUE(ink(b, 40, 72));   // the top of the arch: 50 + 0.75 * 30
    bmp_close(b);
}

TEST(Raster, InkFromColourRecords) {
    struct {
        int color, r, g, b, kind;
        unsigned grey;   // expected 4x4 cell; the ink value is 'v'
        int v;
    } cases[] = {
        {1, 255, 0, 0, 1, 0xFFFF, 1},   // solid red
        {1, 127, 0, 0, 1, 0xA5A5, 1},   // half red, dithered in red
        {0, 255, 0, 0, 1, 0xA5A5, 0},   // red on a black-and-white printer: its grey
        {0, 6, 6, 6, 1, 0xFFF7, 0},     // GREY90
        {0, 255, 255, 255, 1, 0x0000, 0},   // WHITE: no ink
        {1, 0, 0, 0, 1, 0xFFFF, 0},     // black
    };
    for (auto c : cases) {
        bitmap *b = bmp_open(40, 40, 0, c.color);
        bmp_setcolor(b, c.r, c.g, c.b, c.kind);
        bitmap *e = bmp_open(40, 40, 0, c.color);
        bmp_ink4(e, c.grey, c.v);
        EXPECT_EQ(std::memcmp(b->ink, e->ink, sizeof b->ink), 0) << c.r << " " << c.g << " " << c.b;
        bmp_close(b);
        bmp_close(e);
    }
    // Near colours print solid; patterns come from their parameters.
    bitmap *b = bmp_open(40, 40, 0, 1);
    bmp_setcolor(b, 10, 200, 220, 1);
    EXPECT_EQ(b->ink[3][5], 6);   // cyan
    bmp_setcolor(b, 0, 0, 32, 2);   // SHADE
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) EXPECT_EQ(b->ink[y][x], ((pat_shade1[y] >> (15 - x)) & 1) ? 0 : 15);
    bmp_setcolor(b, 0, 32, 32, 4);   // a green grid
    EXPECT_EQ(b->ink[0][0], 2);
    EXPECT_EQ(b->ink[2][0], 15);
    // CLEAR paints nothing.
    bmp_setcolor(b, 0, 0, 0, 255);
    bmp_line(b, 0, 5, 30, 5);
    EXPECT_EQ(bmp_getpixel(b, 10, 5), 15);
    // Colour values far out of range still pick a table entry.
    bmp_setcolor(b, -100000, 5, 9, 1);
    bmp_setcolor(b, 100000, 100000, 0, 1);
    bmp_close(b);
}

TEST(Raster, NamedPatternColoursPickTheirPattern) {
    // Values of the named pattern colours (bytes red, green, blue); later
    // tests override earlier ones, so SHADE3 is not SHADE and GRID3 not GRID1.
    struct {
        const char *name;
        int r, g, b;
        const unsigned short *pat;
    } cases[] = {
        {"SHADE", 0, 0, 0x20, pat_shade1},   {"SHADE1", 4, 0, 0x0C, pat_shade1},
        {"SHADE2", 0, 0, 0x10, pat_shade2},  {"SHADE3", 5, 0, 0x20, pat_shade3},
        {"SHADE4", 0x10, 0, 0x40, pat_shade4}, {"SHADE5", 0x20, 0, 0x60, pat_shade5},
        {"GRID1", 4, 0x0F, 0x0F, pat_grid1}, {"GRID2", 0, 0x10, 0x10, pat_grid2},
        {"GRID", 0, 0x20, 0x20, pat_grid3},  {"GRID3", 5, 0x20, 0x20, pat_grid3},
        {"GRID4", 0x10, 0x40, 0x40, pat_grid4}, {"GRID5", 0x20, 0x60, 0x60, pat_grid5},
        {"RSHADE1", 4, 0x0C, 0, nullptr},    {"RSHADE4", 0x10, 0x40, 0, nullptr},
    };
    for (auto c : cases) {
        int p = bmp_pattern_of(c.r, c.g, c.b);
        EXPECT_EQ(p < 0 ? nullptr : bmp_patterns[p], c.pat) << c.name;
    }
    // A pattern colour of no known pattern (RSHADE, RSHADE5) prints as the
    // grey of its values in black, on a colour printer too.
    for (int color : {0, 1}) {
        for (auto v : {std::array<int, 3>{0, 0x20, 0}, std::array<int, 3>{0x20, 0x60, 0}}) {
            bitmap *b = bmp_open(40, 40, 0, color);
            bitmap *e = bmp_open(40, 40, 0, color);
            bmp_setcolor(b, v[0], v[1], v[2], 2);
            double lum = (3.0 * v[0] + 2.0 * v[1] + v[2]) / 1530.0;
            bmp_ink4(e, grey_bits[(int)((1 - lum) * 16.2)], 0);
            EXPECT_EQ(std::memcmp(b->ink, e->ink, sizeof b->ink), 0) << color << " " << v[1];
            bmp_close(b);
            bmp_close(e);
        }
    }
}

TEST(Raster, CompressedRowsHoldTheSamePicture) {
    bitmap *p = bmp_open(300, 200, 0, 0);
    bitmap *c = bmp_open(300, 200, 1, 0);
    ASSERT_TRUE(c->compress);
    for (bitmap *b : {p, c}) {
        bmp_setcolor(b, 128, 128, 128, 1);
        bmp_lwidth(b, 7);
        bmp_line(b, 0, 0, 299, 199);
        bmp_line(b, 299, 0, 0, 199);
        bmp_newpath(b);
        bmp_pmove(b, 20, 150);
        bmp_pline(b, 280, 150);
        bmp_pline(b, 150, 40);
        bmp_fill(b);
    }
    for (int y = 0; y <= 201; y++) {
        const unsigned char *a = bmp_row(p, y);
        std::vector<unsigned char> ra(a, a + p->rowlen);
        const unsigned char *bb = bmp_row(c, y);
        ASSERT_EQ(std::vector<unsigned char>(bb, bb + c->rowlen), ra) << "row " << y;
    }
    // Rows never drawn on keep no stored form.
    EXPECT_TRUE(c->packed[201].empty());
    bmp_close(p);
    bmp_close(c);
}

// Solid lines on plain rows take a shorter walk than dashed or compressed
// ones; both must paint the same dots and leave the dash state the same
// (a dashed line drawn after each shows the state).
TEST(Raster, SolidLinesPaintAsTheGeneralWalk) {
    struct { uint32_t word; int dotlen; } styles[] = {
        {0x8000001Eu, 1}, {0xC000001Du, 3}, {0xFFFFFFFFu, 2}, {0xFFFFFFFEu, 7}};
    unsigned seed = 12345;
    auto rnd = [&](int n) { seed = seed * 1103515245u + 12345u; return (int)((seed >> 8) % (unsigned)n); };
    for (int colour = 0; colour < 2; colour++) {
        for (auto st : styles) {
            bitmap *p = bmp_open(160, 120, 0, colour);
            bitmap *c = bmp_open(160, 120, 1, colour);
            for (int k = 0; k < 60; k++) {
                static const int widths[] = {0, 1, 2, 5};
                int w = widths[k % 4];
                int x1 = rnd(200) - 20, y1 = rnd(160) - 20, x2 = rnd(200) - 20, y2 = rnd(160) - 20;
                if (k % 7 == 0) y2 = y1;
                if (k % 11 == 0) x2 = x1;
                int r = rnd(256), g = rnd(256), bl = rnd(256);
                if (k % 3 == 0) r = g = bl = 0;  // black: a path of its own
                for (bitmap *b : {p, c}) {
                    if (k == 0) bmp_lstyle(b, st.word, st.dotlen);
                    bmp_setcolor(b, r, g, bl, 1);
                    bmp_lwidth(b, w);
                    bmp_line(b, x1, y1, x2, y2);
                }
                ASSERT_EQ(p->lstyle_mask, c->lstyle_mask) << "line " << k;
                ASSERT_EQ(p->lstyle_dotpix, c->lstyle_dotpix) << "line " << k;
            }
            for (bitmap *b : {p, c}) {
                b->lstyle = 0xA000001Cu;  // dashed from here, the walk's state kept
                bmp_line(b, 3, 100, 150, 110);
            }
            for (int y = 0; y <= 121; y++) {
                const unsigned char *a = bmp_row(p, y);
                std::vector<unsigned char> ra(a, a + p->rowlen);
                const unsigned char *bb = bmp_row(c, y);
                ASSERT_EQ(std::vector<unsigned char>(bb, bb + c->rowlen), ra)
                    << "row " << y << " colour " << colour << " style " << std::hex << st.word;
            }
            bmp_close(p);
            bmp_close(c);
        }
    }
}

// Long spans are painted a byte at a time: the same dots as one at a time.
TEST(Raster, SpansPaintAsDotByDot) {
    unsigned seed = 99;
    auto rnd = [&](int n) { seed = seed * 1103515245u + 12345u; return (int)((seed >> 8) % (unsigned)n); };
    bitmap *a = bmp_open(300, 40, 0, 0), *d = bmp_open(300, 40, 0, 0);
    for (int k = 0; k < 400; k++) {
        // greys (4-dot cells) and hatches (16-dot rows)
        int r = rnd(256), g = rnd(256), bl = rnd(256), kind = 1;
        static const int gs[] = {0, 16, 32, 64}, bls[] = {16, 32, 64, 96};
        if (k % 2) r = 5, g = gs[rnd(4)], bl = bls[rnd(4)], kind = 2;
        int y = rnd(42) - 1, x1 = rnd(340) - 20, x2 = x1 + rnd(120);
        if (x1 == -2 || x2 == -2) continue;  // the mark of a broken span: not painted
        bmp_setcolor(a, r, g, bl, kind);
        bmp_setcolor(d, r, g, bl, kind);
        bmp_paintrange(a, y, x1, x2);
        for (int x = std::max(x1, 0); x <= std::min(x2, d->nx); x++) bmp_pixel(d, x, y);
    }
    for (int y = 0; y <= 41; y++)
        ASSERT_EQ(std::vector<unsigned char>(bmp_row(a, y), bmp_row(a, y) + a->rowlen),
                  std::vector<unsigned char>(bmp_row(d, y), bmp_row(d, y) + d->rowlen)) << "row " << y;
    bmp_close(a);
    bmp_close(d);
}

TEST(Raster, TooLargeRasterIsRefused) {
    EXPECT_EQ(bmp_open(BMP_MAX_DOTS + 1, 10, 0, 0), nullptr);
    EXPECT_EQ(bmp_open(0, 10, 0, 0), nullptr);
}
