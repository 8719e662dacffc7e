// raster.h: pixmill's page raster and what draws into it: pixels through a
// 16x16 ink pattern, stroked lines with width and dash pattern, stroked
// Bezier curves, and the ink built from colour records.
//
// Layout of a row:
//   monochrome  one bit a pixel, pixel x in bit (x % 8) of byte x / 8
//               (leftmost pixel in the LOWEST bit); a set bit is paper,
//               a clear bit is ink.
//   colour      a 4-bit colour index a pixel, two a byte, the even pixel in
//               the high half: bit 0 red, bit 1 green, bit 2 blue,
//               0 black, 15 white.
//   Row 0 is the bottom of the page; rows 0..ny+1 exist, pixels 0..nx of a
//   row are addressable. A new raster is white (every byte 0xFF).
//
// Rows are kept as plain bytes, one block for the whole page. Only when
// asked (-compress), or when the plain block cannot be had, the rows are
// kept as (count, value) byte pairs, count 1..250, ended by a count of 0,
// with one expanded working row (bmp_row writes the held row back when
// another row is asked for).
//
// The polygon fill and the clipping region live in printer/fill.h; they use
// the run lists and polygon fields of the record below.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

// Per-row lists of the fill and clip machinery. The counts are plain ints
// and the lists grow as needed, so a row may hold any number of entries.
struct s_run {
    std::vector<int> row;   // entries of one row
};

// The pen of the polygon being built (printer/fill.cpp).
struct bmp_pen {
    int x1 = 0, y1 = 0;         // last point
    int sx = 0, sy = 0;         // start of the current subpath
    int lddy = -2, sddy = -2;   // vertical direction of the last / first sloped edge, -2 none
    int ssx = 0, ssy = 0;       // start point of the first sloped edge of the subpath
};

// A small filled shape's dots, kept for a later shape of the same outline
// (printer/fill.cpp): the path with its points relative to its first point,
// the spans it painted relative to that point, and the first points at
// which the same path gives the same spans moved along.
constexpr int BMP_SHAPE_CELLS = 64, BMP_SHAPE_SPANS = 64;
struct bmp_shape {
    int ncells = -1;                    // cells of the path, -1 an empty entry
    int cells[BMP_SHAPE_CELLS];
    int nspan;
    int span[BMP_SHAPE_SPANS][3];       // row, first dot, last dot
    long closed;                        // open subpaths it closed
    int vx0, vx1, vy0, vy1;             // extent of its vertices
    double xfrom, xto, yfrom, yto;      // first points x in [xfrom, xto), y in [yfrom, yto)
};

struct bitmap {
    std::vector<unsigned char> plain;              // rows back to back (plain mode)
    std::vector<std::vector<unsigned char>> packed; // pairs per row (compressed mode); empty = blank row
    std::vector<unsigned char> work;               // the expanded working row (compressed mode)
    int lasty;              // row held in 'work', -2 when none
    int rowlen;             // bytes of one row
    int compress;           // 1 when rows are kept compressed
    int iscolor;            // 1: 4-bit colour pixels (PaintJet, PNG)
    int nx, ny;             // size in dots
    bmp_pen pen;            // the polygon being built
    std::vector<s_run> clip;    // clip spans per row (pairs)
    int clipping;           // 1 while a clipping region is in force
    int cliplo, cliphi;     // rows that may hold clip spans
    std::vector<s_run> paint;   // edge crossings per row
    std::vector<s_run> horiz;   // horizontal spans per row (pairs)
    int painty1, painty2;   // lowest and highest row touched by the polygon
    uint32_t lstyle;        // dash pattern word
    uint32_t lstyle_mask;   // the pattern bit in use (one bit set)
    int lstyle_dotlen;      // dots per pattern bit
    int lstyle_dotpix;      // dots drawn with the current bit
    int lwidth;             // line width in dots
    int noink;              // 1 after the colour CLEAR: nothing is painted
    unsigned char ink[16][16];  // ink pattern: value for pixel (x, y) is ink[y%16][x%16]
    unsigned char ink_bytes[16][2]; // monochrome: ink row y as the bytes of dots 0-7 and 8-15
    int ink_black;              // 1 when every dot of the ink is ink (value 0)
    int ink_set;                // 1 while ink holds what bmp_setcolor made of ink_of
    int ink_of[4];              // the values of that last bmp_setcolor
    unsigned char *cache_row;   // row last fetched by bmp_pixel
    int cache_y;                // its number, -1 none
    std::vector<bmp_shape> shapes;  // small shapes filled, by a hash of their path
    long shape_seen;            // small shapes that could be looked up in it
    int shape_every;            // every how many of them are (1, or more while it seldom helps)
    int shape_tries, shape_hits;    // look-ups and finds since the last reckoning
    int debug;              // trace the drawing (-debug)
    int noclip;             // clip records are ignored (-noclip)
};

// Largest raster accepted: dots a side and bytes of plain rows.
constexpr int BMP_MAX_DOTS = 200000;
constexpr long long BMP_MAX_BYTES = 1LL << 30;

// Create the raster; nullptr when it is too large or no memory can be had.
// iscolor chooses 4-bit colour pixels. compress keeps the rows compressed
// (prints "Compressing internal bitmap to save memory\n").
bitmap *bmp_open(int nx, int ny, int compress, int iscolor);
void bmp_close(bitmap *b);

// The bytes of row y (0..ny+1), to read or modify.
unsigned char *bmp_row(bitmap *b, int y);

// One pixel with the ink (clipping and bounds tested).
void bmp_pixel(bitmap *b, int x, int y);
// Pixels x1..x2 of row y with the ink (no clipping test; bounds are kept).
void bmp_paintrange(bitmap *b, int y, int x1, int x2);
// Dots x1..x2 (0 <= x1 <= x2) of a monochrome row with the ink row pat
// (ink_bytes of the row), whole bytes at a time: the ink row repeats every
// 16 dots, so the bytes of the row alternate between two values.
inline void bmp_paint_mono(unsigned char *row, const unsigned char pat[2], int x1, int x2) {
    int k1 = x1 >> 3, k2 = x2 >> 3;
    unsigned char first = (unsigned char)(0xFFu << (x1 & 7)), last = (unsigned char)(0xFFu >> (7 - (x2 & 7)));
    auto put = [&](int k, unsigned char mask) {
        row[k] = (unsigned char)((row[k] & ~mask) | (pat[k & 1] & mask));
    };
    if (k1 == k2) {
        put(k1, first & last);
        return;
    }
    put(k1, first);
    for (int k = k1 + 1; k < k2; k++) row[k] = pat[k & 1];
    put(k2, last);
}
// Value of pixel (x, y): 0/1 in monochrome (1 paper), the colour index in colour.
int bmp_getpixel(bitmap *b, int x, int y);

void bmp_line(bitmap *b, int x1, int y1, int x2, int y2);
void bmp_bezier(bitmap *b, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3);

// A cubic Bezier flattened into whole-dot points, as the stroke and the
// polygon fill share it: steps is 0 when the ends are at most 2 dots apart
// (one straight piece to the end), else 20 (ends more than 29 dots apart),
// 10, 5 (under 10) or 3 (under 5); point j (0..steps) is the cubic at
// u = j / steps in single precision, truncated to dots.
struct bmp_cubic {
    int x0, y0, x3, y3;
    int steps;
    float ax, bx, cx, ay, by, cy;
    const float *u;     // u of point j, (float)j / steps
};

// The parameters of the points of 3, 5, 10 and 20 steps, as the division
// gives them.
struct bmp_cubic_steps {
    float u3[4], u5[6], u10[11], u20[21];
    constexpr bmp_cubic_steps() : u3(), u5(), u10(), u20() {
        for (int j = 0; j <= 3; j++) u3[j] = (float)j / 3;
        for (int j = 0; j <= 5; j++) u5[j] = (float)j / 5;
        for (int j = 0; j <= 10; j++) u10[j] = (float)j / 10;
        for (int j = 0; j <= 20; j++) u20[j] = (float)j / 20;
    }
};
inline constexpr bmp_cubic_steps bmp_cubic_u;
inline void bmp_cubic_init(bmp_cubic *c, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
    c->x0 = x0;
    c->y0 = y0;
    c->x3 = x3;
    c->y3 = y3;
    long long t = std::llabs((long long)x3 - x0) + std::llabs((long long)y3 - y0);
    c->steps = 0;
    if (t > 2) {
        c->steps = t > 29 ? 20 : 10;
        if (t < 10) c->steps = 5;
        if (t < 5) c->steps = 3;
    }
    c->u = c->steps == 3 ? bmp_cubic_u.u3 : c->steps == 5 ? bmp_cubic_u.u5 : c->steps == 10 ? bmp_cubic_u.u10 : bmp_cubic_u.u20;
    c->cx = 3.0f * ((float)x1 - x0);
    c->bx = 3.0f * ((float)x2 - x1) - c->cx;
    c->ax = ((float)x3 - x0) - c->cx - c->bx;
    c->cy = 3.0f * ((float)y1 - y0);
    c->by = 3.0f * ((float)y2 - y1) - c->cy;
    c->ay = ((float)y3 - y0) - c->cy - c->by;
}
// Point j before the start is added: the point is (int)(px + x0), (int)(py + y0).
inline void bmp_cubic_offset(const bmp_cubic *c, int j, float *px, float *py) {
    float u = c->u[j];
    *px = c->ax * u * u * u + c->bx * u * u + c->cx * u;
    *py = c->ay * u * u * u + c->by * u * u + c->cy * u;
}
inline void bmp_cubic_point(const bmp_cubic *c, int j, int *x, int *y) {
    float px, py;
    bmp_cubic_offset(c, j, &px, &py);
    *x = (int)(px + c->x0);
    *y = (int)(py + c->y0);
}
void bmp_lwidth(bitmap *b, int w);
void bmp_lstyle(bitmap *b, uint32_t word, int dotlen);

void bmp_setcolor(bitmap *b, int r, int g, int bl, int kind);
// The hatch or grid pattern that a pattern colour (kinds 2 to 6) with the
// values r, g, bl draws: an index into bmp_patterns, -1 when they fit none.
// The tests are applied in order, a later match replacing an earlier one.
int bmp_pattern_of(int r, int g, int bl);
void bmp_color(bitmap *b, int v);
void bmp_ink4(bitmap *b, unsigned word, int v);
void bmp_ink16(bitmap *b, const unsigned short *pattern, int v);

// Line clamp: 1 when the line lies wholly on one outer side (dropped);
// otherwise a line reaching outside is squeezed onto the raster's edge.
int bmp_clipline(bitmap *b, int *x1, int *y1, int *x2, int *y2);

// Print the message and end the run with status 1 (printer/failure.h).
[[noreturn]] void bmp_die(const char *message);

// Tables, shared with the tests.
extern const unsigned short grey_bits[17];
extern const unsigned short pat_shade1[16], pat_shade2[16], pat_shade3[16], pat_shade4[16],
    pat_shade5[16], pat_grid1[16], pat_grid2[16], pat_grid3[16], pat_grid4[16], pat_grid5[16];
// The ten patterns in the order of bmp_pattern_of: shade1..shade5, grid1..grid5.
extern const unsigned short *const bmp_patterns[10];
