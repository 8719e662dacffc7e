// raster.cpp: the page raster, pixels, lines, curves and ink.
#include "printer/raster.h"
#include "base/msgout.h"
#include "printer/failure.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <exception>
#include <new>


// Grey steps 0 (white) to 16 (black), each a 4x4 cell (see bmp_ink4).
const unsigned short grey_bits[17] = {
    0x0000, 0x0200, 0x0802, 0x0A02, 0x5050, 0x5250, 0x5852, 0x5A52, 0xA5A5,
    0xA7A5, 0xADA7, 0xAFA7, 0xF5F5, 0xF7F5, 0xFDF7, 0xFFF7, 0xFFFF};

// Hatch and grid patterns, one word an ink row, bit 15 the leftmost column.
const unsigned short pat_shade1[16] = {0xC000, 0x6000, 0x3000, 0x1800, 0x0C00, 0x0600, 0x0300, 0x0180,
                                       0x00C0, 0x0060, 0x0030, 0x0018, 0x000C, 0x0006, 0x0003, 0x8001};
const unsigned short pat_shade2[16] = {0xC018, 0x600C, 0x3006, 0x1803, 0x8C01, 0xC600, 0x6300, 0x3180,
                                       0x18C0, 0x0C60, 0x0630, 0x0318, 0x018C, 0x00C6, 0x0063, 0x8031};
const unsigned short pat_shade3[16] = {0xF078, 0x783C, 0x3C1E, 0x1E0F, 0x8F07, 0xC783, 0xE3C1, 0xF1E0,
                                       0x78F0, 0x3C78, 0x1E3C, 0x0F1E, 0x078F, 0x83C7, 0xC1E3, 0xE0F1};
const unsigned short pat_shade4[16] = {0x7E00, 0x3F00, 0x1F80, 0x0FC0, 0x07E0, 0x03F0, 0x01F8, 0x00FC,
                                       0x007E, 0x003F, 0x801F, 0xC00F, 0xE007, 0xF003, 0xF801, 0xFC00};
const unsigned short pat_shade5[16] = {0x6006, 0x7FFE, 0x6006, 0x300C, 0x1818, 0x0C30, 0x0660, 0x03C0,
                                       0x0660, 0x0C30, 0x1998, 0x33CC, 0x67E6, 0x7FFE, 0x6006, 0x6006};
const unsigned short pat_grid1[16] = {0xC003, 0x6006, 0x300C, 0x1818, 0x0C30, 0x0660, 0x03C0, 0x0180,
                                      0x03C0, 0x0660, 0x0C30, 0x1818, 0x300C, 0x6006, 0xC003, 0x8001};
const unsigned short pat_grid2[16] = {0xF00F, 0x781E, 0x3C3C, 0x1E78, 0x0FF0, 0x0FE0, 0x0FC0, 0x0F80,
                                      0x0FC0, 0x0FE0, 0x0FF0, 0x1E78, 0x3C3C, 0x781E, 0xF00F, 0xF00F};
const unsigned short pat_grid3[16] = {0xFFFF, 0xFFFF, 0x3C3C, 0x3C3C, 0x3C3C, 0x3C3C, 0x3C3C, 0xFFFF,
                                      0xFFFF, 0x3C3C, 0x3C3C, 0x3C3C, 0x3C3C, 0x3C3C, 0xFFFF, 0xFFFF};
const unsigned short pat_grid4[16] = {0x0303, 0x0303, 0xCFC0, 0xCFC0, 0x3FF0, 0x3FF0, 0x0FCC, 0x0FCC,
                                      0x0303, 0x0303, 0xCC0F, 0xCC0F, 0xF03F, 0xF03F, 0xC0CF, 0xC0CF};
const unsigned short pat_grid5[16] = {0x0300, 0x0300, 0x0300, 0x0300, 0x0CC0, 0x0CC0, 0xF03F, 0xF03F,
                                      0x0003, 0x0003, 0x0003, 0x0003, 0xC00C, 0xC00C, 0x3FF0, 0x3FF0};

// The order is fixed by bmp_pattern_of, whose result is the index into this table.
const unsigned short *const bmp_patterns[10] = {pat_shade1, pat_shade2, pat_shade3, pat_shade4, pat_shade5,
                                                 pat_grid1,  pat_grid2,  pat_grid3,  pat_grid4,  pat_grid5};

// Callers rely on this not returning: bmp_open goes on to use the very pointer whose allocation
// failed.
void bmp_die(const char *message) {
    msg_puts(message);
    pix_fail(1);
}

// ---------------------------------------------------------------------------
// Opening and rows
// ---------------------------------------------------------------------------

bitmap *bmp_open(int nx, int ny, int compress, int iscolor) {
    // A size out of range is refused with nullptr, which the caller has to test; running out of
    // memory ends in bmp_die instead.
    if (nx < 1 || ny < 1 || nx > BMP_MAX_DOTS || ny > BMP_MAX_DOTS) return nullptr;
    bitmap *b = new (std::nothrow) bitmap();
    if (!b) bmp_die("No memory for Bitmap structure\n");
    b->nx = nx;
    b->ny = ny;
    b->iscolor = iscolor;
    // A colour row holds pixels up to nx + 7, so that a printer's last
    // 8-pixel group of the row can be read whole.
    b->rowlen = iscolor ? nx / 2 + 5 : nx / 8 + 2;
    // Rows 0 to ny + 1 exist, so the row at y = ny that the pixel routines accept has storage. The
    // product is made in long long, as it can pass the range of int.
    long long bytes = (long long)b->rowlen * (ny + 2);
    try {
        b->clip.resize(ny + 3);
        b->paint.resize(ny + 3);
        b->horiz.resize(ny + 3);
    } catch (const std::exception &) {
        bmp_die("Not enough  memory for run counts \n");
    }
    if (!compress && bytes <= BMP_MAX_BYTES) {
        try {
            // 0xFF is paper in both layouts: eight set bits, or two pixels of colour 15.
            b->plain.assign((size_t)bytes, 0xFF);
        } catch (const std::exception &) {
            compress = 1;   // no room for plain rows: keep them compressed
        }
    } else {
        compress = 1;
    }
    if (compress) {
        msg_puts("Compressing internal bitmap to save memory\n");
        try {
            // A row starts as an empty vector, which bmp_unpack reads as all paper, so blank rows
            // cost no pair storage.
            b->packed.resize(ny + 2);
            b->work.assign(b->rowlen, 0xFF);
        } catch (const std::exception &) {
            bmp_die("No memory for bitmap pointers \n");
        }
    }
    b->compress = compress;
    // No row is in the working buffer yet. bmp_row tests for lasty >= 0 before packing, and a
    // clamped y cannot equal -2.
    b->lasty = -2;
    b->cliphi = -1;
    b->painty1 = ny;
    b->painty2 = 0;
    b->pen = bmp_pen{};
    b->lwidth = 1;
    // A solid line: the low five bits hold 30, so one pattern bit is in use, bit 31, and it is on.
    b->lstyle = 0x8000001Eu;
    b->lstyle_mask = 0x80000000u;
    b->lstyle_dotlen = 1;
    b->lstyle_dotpix = 0;
    // Ink 0 is black. ink, ink_bytes and ink_black describe the same ink and have to agree, as
    // different drawing paths read different ones.
    std::memset(b->ink, 0, sizeof b->ink);
    std::memset(b->ink_bytes, 0, sizeof b->ink_bytes);
    b->ink_black = 1;
    b->cache_row = nullptr;
    b->cache_y = -1;
    return b;
}

void bmp_close(bitmap *b) { delete b; }

// Write the working row back as (count, value) pairs.
static void bmp_pack(bitmap *b) {
    std::vector<unsigned char> &out = b->packed[b->lasty];
    out.clear();
    const unsigned char *w = b->work.data();
    int n = b->rowlen, i = 0;
    try {
        while (i < n) {
            // Here the count is the number of bytes, 1 to 250, unlike the repeats of dev_runpairs.
            // That leaves 0 free as the end mark: 300 bytes of paper become 250, FF, 50, FF, 0.
            int k = 1;
            while (i + k < n && k < 250 && w[i + k] == w[i]) k++;
            out.push_back((unsigned char)k);
            out.push_back(w[i]);
            i += k;
        }
        out.push_back(0);
        // clear() keeps the old capacity; giving back the excess is what makes the packed rows
        // save memory.
        out.shrink_to_fit();
    } catch (const std::exception &) {
        bmp_die("Failed to allocate enough memory for bitmap \n");
    }
}

// Expand row y's pairs into the working row.
static void bmp_unpack(bitmap *b, int y) {
    unsigned char *w = b->work.data();
    const std::vector<unsigned char> &in = b->packed[y];
    // This row has not been packed since the bitmap was opened, so it is still blank.
    if (in.empty()) {
        std::memset(w, 0xFF, b->rowlen);
        return;
    }
    int at = 0;
    for (size_t i = 0; i + 1 < in.size() && in[i] != 0; i += 2) {
        int k = in[i];
        // Pairs that add up to more than a row would write past the working buffer, so they are
        // reported and the rest is dropped.
        if (at + k > b->rowlen) {
            msg_printf("ERR[%d] ", y);
            for (size_t j = 0; j + 1 < in.size() && in[j] != 0; j += 2) msg_printf("%d,%x ", in[j], in[j + 1]);
            msg_printf("\ngone past end [%d] %d %d \n", y, b->rowlen, at);
            return;
        }
        std::memset(w + at, in[i + 1], k);
        at += k;
    }
}

// Gives a pointer to the bytes of row y, with y clamped to 0..ny + 1. On a compressed bitmap there
// is one working row for all: the pointer holds just until another row is asked for, and what is
// written through it is packed at that moment.
unsigned char *bmp_row(bitmap *b, int y) {
    if (y < 0) y = 0;
    if (y > b->ny + 1) y = b->ny + 1;
    if (!b->compress) return b->plain.data() + (size_t)y * b->rowlen;
    // The working buffer may be about to change rows, so the row remembered by pixel_row no longer
    // counts; pixel_row sets it again after its own call.
    b->cache_y = -1;
    if (y == b->lasty) return b->work.data();
    // Packed even if it was merely read, since nothing records whether a row was written to.
    if (b->lasty >= 0) bmp_pack(b);
    bmp_unpack(b, y);
    b->lasty = y;
    return b->work.data();
}

// ---------------------------------------------------------------------------
// Pixels
// ---------------------------------------------------------------------------

// The clip test lives with the fill (printer/fill.cpp).
int bmp_invis(bitmap *b, int x, int y);

static inline void put_ink(bitmap *b, unsigned char *row, int x, int y) {
    // The ink cell is picked by page position, not by the shape's own, so patterns of neighbouring
    // shapes join up. Dot (21, 18) takes ink[2][5]; in colour it is the low half of byte 10, in
    // monochrome bit 5 of byte 2, cleared for ink 0 and set for any other value.
    int v = b->ink[y & 15][x & 15];
    if (b->iscolor) {
        unsigned char &c = row[x >> 1];
        c = (x & 1) ? (unsigned char)((c & 0xF0) | (v & 15)) : (unsigned char)((c & 0x0F) | ((v & 15) << 4));
    } else if (v == 0) {
        row[x >> 3] &= (unsigned char)~(1u << (x & 7));
    } else {
        row[x >> 3] |= (unsigned char)(1u << (x & 7));
    }
}

// Saves the row lookup for dots that follow one another on a row. It depends on bmp_row resetting
// cache_y whenever a compressed row is fetched.
static inline unsigned char *pixel_row(bitmap *b, int y) {
    if (b->cache_y != y || !b->cache_row) {
        b->cache_row = bmp_row(b, y);
        b->cache_y = y;
    }
    return b->cache_row;
}

// The bounds include x = nx and y = ny, for which the rows have room. The clip test comes first,
// so bmp_invis also gets points off the page.
void bmp_pixel(bitmap *b, int x, int y) {
    if (b->noink) return;
    if (b->clipping && bmp_invis(b, x, y)) return;
    if (x < 0 || x > b->nx || y < 0 || y > b->ny) return;
    put_ink(b, pixel_row(b, y), x, y);
}

// Paints x1 to x2, both included, cut to the raster; a range that ends up reversed paints nothing.
// b->clipping is not looked at, so the caller has to hand over a range already clipped.
void bmp_paintrange(bitmap *b, int y, int x1, int x2) {
    // -2 marks an end that was not set. It has to be caught before the clamp, which would turn it
    // into column 0.
    if (x1 == -2 || x2 == -2) {
        msg_printf("********Stuffed range on line %d, %d-->%d \n", y, x1, x2);
        return;
    }
    if (b->debug) msg_printf("Paint range %d, %d %d \n", y, x1, x2);
    if (b->noink || y < 0 || y > b->ny) return;
    if (x1 < 0) x1 = 0;
    if (x2 > b->nx) x2 = b->nx;
    if (x1 > x2) return;
    unsigned char *row = pixel_row(b, y);
    if (b->iscolor) {
        for (int x = x1; x <= x2; x++) put_ink(b, row, x, y);
        return;
    }
    // Monochrome ink repeats every 16 columns, so two ready-made bytes a row are enough to fill by
    // bytes instead of by dots.
    bmp_paint_mono(row, b->ink_bytes[y & 15], x1, x2);
}

// Outside the raster the answer is paper, 15 or 1. The range goes on to nx + 7 and ny + 1, the
// spare dots a row and the bitmap hold. On a compressed bitmap a read can change the working row,
// so row pointers held by the caller go stale.
int bmp_getpixel(bitmap *b, int x, int y) {
    if (x < 0 || x > b->nx + 7 || y < 0 || y > b->ny + 1) return b->iscolor ? 15 : 1;
    const unsigned char *row = bmp_row(b, y);
    if (b->iscolor) return (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
    return (row[x >> 3] >> (x & 7)) & 1;
}

// ---------------------------------------------------------------------------
// Lines and curves
// ---------------------------------------------------------------------------

static int outcode(const bitmap *b, int x, int y) {
    // One bit for each side the point lies beyond. Here nx and ny count as outside, although
    // bmp_pixel accepts them.
    int c = 0;
    if (y >= b->ny) c |= 1;
    if (y < 0) c |= 2;
    if (x >= b->nx) c |= 4;
    if (x < 0) c |= 8;
    return c;
}

static inline int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Returns 1, nothing to draw, when both ends lie beyond the same side. Otherwise each coordinate
// is clamped by itself: with nx = 100, x = 130 becomes 99. line_solid and line_black_1 write
// without bounds checks along the line and depend on these clamped ends.
int bmp_clipline(bitmap *b, int *x1, int *y1, int *x2, int *y2) {
    int c1 = outcode(b, *x1, *y1), c2 = outcode(b, *x2, *y2);
    if (c1 & c2) return 1;
    if (c1 | c2) {
        *x1 = clampi(*x1, 0, b->nx - 1);
        *x2 = clampi(*x2, 0, b->nx - 1);
        *y1 = clampi(*y1, 0, b->ny - 1);
        *y2 = clampi(*y2, 0, b->ny - 1);
    }
    return 0;
}

void bmp_lwidth(bitmap *b, int w) {
    // Wider than the page paints nothing more; the cap keeps the walk bounded.
    int cap = 2 * (b->nx > b->ny ? b->nx : b->ny) + 1;
    // A negative width becomes 0, which draws like 1. On 800 x 600 the cap is 1601, or 800 dots
    // either side, enough to cover the page from any line on it.
    b->lwidth = w < 0 ? 0 : w > cap ? cap : w;
}

// Sets the pattern and starts it afresh. dotlen is kept at 1 or more because style_advance divides
// by it.
void bmp_lstyle(bitmap *b, uint32_t word, int dotlen) {
    b->lstyle = word;
    b->lstyle_dotlen = dotlen < 1 ? 1 : dotlen;
    b->lstyle_mask = 0x80000000u;
    b->lstyle_dotpix = 0;
}

// The dash pattern's bits in use run from bit 31 down to bit (lstyle & 31) + 1;
// the mask walks them, dotlen dots a bit, and starts again at bit 31.
static int style_bits(const bitmap *b) {
    // A low part of 15 leaves bits 31 to 16, so 16 bits. The result is at least 1, so the period
    // in style_advance cannot be 0.
    int n = 31 - (int)(b->lstyle & 31);
    return n < 1 ? 1 : n;
}

// 1 when every bit of the pattern in use is on: every dot is drawn.
static int style_solid(const bitmap *b) {
    int n = style_bits(b);
    // The top n bits set: n = 16 gives 0xFFFF0000. The test for 32 avoids a shift by the full word
    // width, which C++ leaves undefined.
    uint32_t want = n >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> n);
    return (b->lstyle & want) == want;
}

// The pattern state after n more dots, as n steps of bmp_line's walk leave it.
static void style_advance(bitmap *b, long long n) {
    uint32_t endbit = 1u << (b->lstyle & 31);
    int bits = style_bits(b);
    long long len = b->lstyle_dotlen;
    // k is the number of the current bit counted down from bit 31. A mask at or below endbit is
    // one the walk would reset before its next dot, so it counts as the start; this also keeps a
    // zero mask away from __builtin_ctz.
    int k = b->lstyle_mask <= endbit ? 0 : 31 - __builtin_ctz(b->lstyle_mask);
    long long period = bits * len;
    // The place in the pattern, in dots. With 16 bits, dotlen 2 and a fresh start, n = 37 gives 37
    // % 32 = 5: k = 2 and lstyle_dotpix = 1, one dot into the third bit.
    long long r = ((long long)k * len + b->lstyle_dotpix + n) % period;
    // At the exact end of a period bmp_line leaves the mask one past the last bit and resets it
    // with the next dot, so k is 'bits' here, not 0.
    if (r == 0) {
        k = bits;
        b->lstyle_dotpix = 0;
    } else {
        k = (int)(r / len);
        b->lstyle_dotpix = (int)(r % len);
    }
    b->lstyle_mask = 0x80000000u >> k;
}

// A solid line on a plain, unclipped raster: the same walk and dots as the
// general loop of bmp_line, but the row pointer is stepped along the line
// and the dots are put without the per-dot clip, bounds and row lookups
// (the clamped ends keep every dot on the raster).
template <bool colour>
static inline void put_dot(bitmap *b, unsigned char *row, int x, int y) {
    // Has to give the same result as put_ink. The layout is a template argument, so the choice is
    // made when compiling and not for each dot.
    int v = b->ink[y & 15][x & 15];
    if (colour) {
        unsigned char &c = row[x >> 1];
        c = (x & 1) ? (unsigned char)((c & 0xF0) | (v & 15)) : (unsigned char)((c & 0x0F) | ((v & 15) << 4));
    } else if (v == 0) {
        row[x >> 3] &= (unsigned char)~(1u << (x & 7));
    } else {
        row[x >> 3] |= (unsigned char)(1u << (x & 7));
    }
}

// A 1-dot line of plain black ink on a monochrome raster: each dot clears
// its bit; the byte and the bit are stepped with the dot.
static void line_black_1(bitmap *b, int x, int y, int sx, int sy, int xmajor, int major, int minor) {
    // Signed, as a line going down in y steps back through memory.
    const ptrdiff_t step = sy * (ptrdiff_t)b->rowlen;
    unsigned char *p = b->plain.data() + (ptrdiff_t)y * b->rowlen + (x >> 3);
    unsigned bit = 1u << (x & 7);
    int err = 0;
    // Bit 0 is the leftmost dot of a byte, so moving right shifts left: from x = 7 to 8 the bit
    // goes 0x80 to 0x100, which becomes bit 1 of value in the next byte. sx = 0 does not get here,
    // because minor is then 0 and err stays below major.
    auto step_x = [&]() {
        if (sx > 0) {
            bit <<= 1;
            if (bit == 0x100) bit = 1, p++;
        } else {
            bit >>= 1;
            if (bit == 0) bit = 0x80, p--;
        }
    };
    *p &= (unsigned char)~bit;
    for (int i = 1; i <= major; i++) {
        // The minor direction steps each time err reaches major. For major 5 and minor 2, err runs
        // 2, 4, 6 (step, 1), 3, 5 (step, 0): two minor steps in five, so the walk ends exactly on
        // the second end point.
        err += minor;
        if (err >= major) {
            err -= major;
            if (xmajor) p += step;
            else step_x();
        }
        if (xmajor) step_x();
        else p += step;
        *p &= (unsigned char)~bit;
    }
}

template <bool colour>
static void line_solid(bitmap *b, int x, int y, int sx, int sy, int xmajor, int major, int minor, int half) {
    const ptrdiff_t rl = b->rowlen;
    unsigned char *base = b->plain.data();
    unsigned char *row = base + (ptrdiff_t)y * rl;
    const ptrdiff_t step = sy * rl;
    int err = 0;
    if (xmajor && half == 0) {
        // 1 dot wide, x major: one dot a column; the row changes now and then.
        put_dot<colour>(b, row, x, y);
        for (int i = 1; i <= major; i++) {
            err += minor;
            if (err >= major) {
                err -= major;
                y += sy;
                row += step;
            }
            x += sx;
            put_dot<colour>(b, row, x, y);
        }
        return;
    }
    if (!xmajor && half == 0) {
        // 1 dot wide, y major: one dot a row.
        put_dot<colour>(b, row, x, y);
        for (int i = 1; i <= major; i++) {
            err += minor;
            if (err >= major) {
                err -= major;
                x += sx;
            }
            y += sy;
            row += step;
            put_dot<colour>(b, row, x, y);
        }
        return;
    }
    // Wide lines put a span of 2 * half + 1 dots at each step, straight across the major axis and
    // not at right angles to the line.
    for (int i = 0; i <= major; i++) {
        if (i > 0) {
            err += minor;
            if (err >= major) {
                err -= major;
                if (xmajor) y += sy, row += step;
                else x += sx;
            }
            if (xmajor) x += sx;
            else y += sy, row += step;
        }
        if (xmajor) {
            // The line itself is on the raster but its width may not be, so the span is cut to
            // 0..ny; row ny exists in the storage.
            int lo = y - half < 0 ? 0 : y - half, hi = y + half > b->ny ? b->ny : y + half;
            unsigned char *r = base + (ptrdiff_t)lo * rl;
            for (int k = lo; k <= hi; k++, r += rl) put_dot<colour>(b, r, x, k);
        } else {
            int lo = x - half < 0 ? 0 : x - half, hi = x + half > b->nx ? b->nx : x + half;
            for (int k = lo; k <= hi; k++) put_dot<colour>(b, row, k, y);
        }
    }
}

// Draws from one end to the other, both included, and carries the dash pattern on from where the
// last line left it. Solid lines on plain, unclipped rows take a shorter path that must leave the
// same dots and the same pattern state.
void bmp_line(bitmap *b, int x1, int y1, int x2, int y2) {
    // The width is laid evenly about the line: 0 and 1 give one dot, 2 and 3 give three, 4 and 5
    // give five.
    int half = b->lwidth / 2;
    uint32_t endbit = 1u << (b->lstyle & 31);
    // A line rejected here does not move the dash pattern on.
    if (bmp_clipline(b, &x1, &y1, &x2, &y2)) return;
    int dx = x2 - x1, dy = y2 - y1;
    int adx = std::abs(dx), ady = std::abs(dy);
    int sx = dx > 0 ? 1 : dx < 0 ? -1 : 0, sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    int xmajor = adx >= ady;
    int major = xmajor ? adx : ady, minor = xmajor ? ady : adx;
    int err = 0, x = x1, y = y1;
    // A compressed bitmap has no plain rows to step through, clipping needs bmp_pixel's test for
    // each dot, and dashes need the mask walked, so all three go to the general loop.
    if (!b->compress && !b->clipping && style_solid(b)) {
        if (!b->noink) {
            if (b->iscolor) line_solid<true>(b, x, y, sx, sy, xmajor, major, minor, half);
            else if (half == 0 && b->ink_black) line_black_1(b, x, y, sx, sy, xmajor, major, minor);
            else line_solid<false>(b, x, y, sx, sy, xmajor, major, minor, half);
        }
        // The walk has major + 1 dots, counting both ends. The state moves on even with noink set,
        // as the general loop does, whose dots bmp_pixel then drops.
        style_advance(b, (long long)major + 1);
        return;
    }
    for (int i = 0; i <= major; i++) {
        // The reset is made before a dot, not after the last one, so a line can end with the mask
        // past the pattern; style_advance copies that.
        if (b->lstyle_mask <= endbit) b->lstyle_mask = 0x80000000u;
        if (i > 0) {
            err += minor;
            if (err >= major) {
                err -= major;
                if (xmajor) y += sy; else x += sx;
            }
            if (xmajor) x += sx; else y += sy;
        }
        if (b->lstyle & b->lstyle_mask) {
            if (xmajor) {
                int lo = y - half < 0 ? 0 : y - half, hi = y + half > b->ny ? b->ny : y + half;
                for (int k = lo; k <= hi; k++) bmp_pixel(b, x, k);
            } else {
                int lo = x - half < 0 ? 0 : x - half, hi = x + half > b->nx ? b->nx : x + half;
                for (int k = lo; k <= hi; k++) bmp_pixel(b, k, y);
            }
        }
        // Counts dots along the major axis, so a dash on a slanted line is longer on the page than
        // the same dash on a level one.
        if (++b->lstyle_dotpix >= b->lstyle_dotlen) {
            b->lstyle_mask >>= 1;
            b->lstyle_dotpix = 0;
        }
    }
}

// Draws the curve as short straight lines between points from bmp_cubic_point, or as one line when
// bmp_cubic_init gives no steps. The dash state lives in the bitmap, so the pattern runs on from
// piece to piece.
void bmp_bezier(bitmap *b, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
    bmp_cubic c;
    bmp_cubic_init(&c, x0, y0, x1, y1, x2, y2, x3, y3);
    if (c.steps == 0) {
        bmp_line(b, x0, y0, x3, y3);
        return;
    }
    int px = x0, py = y0;
    for (int j = 0; j <= c.steps; j++) {
        int nx, ny;
        bmp_cubic_point(&c, j, &nx, &ny);
        bmp_line(b, px, py, nx, ny);
        px = nx;
        py = ny;
    }
}

// ---------------------------------------------------------------------------
// Ink
// ---------------------------------------------------------------------------

// The ink rows as monochrome bytes (a set bit is paper, as put_ink leaves it).
static void ink_to_bytes(bitmap *b) {
    // ink_black stays true when all 256 cells are 0; bmp_line then picks line_black_1, which
    // clears bits without looking at the ink. Each routine that changes b->ink has to call this,
    // or filled ranges and thin lines would use the old ink.
    bool black = true;
    for (int y = 0; y < 16; y++) {
        unsigned char lo = 0, hi = 0;
        for (int j = 0; j < 8; j++) {
            // Column j goes to bit j, the same order as 1 << (x & 7) in put_ink.
            if (b->ink[y][j]) lo |= (unsigned char)(1u << j);
            if (b->ink[y][j + 8]) hi |= (unsigned char)(1u << j);
        }
        b->ink_bytes[y][0] = lo;
        b->ink_bytes[y][1] = hi;
        black = black && lo == 0 && hi == 0;
    }
    b->ink_black = black;
}

void bmp_color(bitmap *b, int v) {
    std::memset(b->ink, v & 15, sizeof b->ink);
    // The ink no longer matches the values in ink_of, so the next bmp_setcolor must not take its
    // shortcut.
    b->ink_set = 0;
    ink_to_bytes(b);
}

// Tiles a 4x4 cell over the 16x16 ink: nibble y & 3 of the word is the row, bit x & 3 the column,
// lowest first. 0x0200 has bit 1 of nibble 2 set, so one dot in 16 gets v, where x & 3 is 1 and y
// & 3 is 2; the others are paper, 15.
void bmp_ink4(bitmap *b, unsigned word, int v) {
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            b->ink[y][x] = (unsigned char)((((word >> (4 * (y & 3))) >> (x & 3)) & 1) ? v : 15);
    b->ink_set = 0;
    ink_to_bytes(b);
}

// Needs 16 words. A first word of 0xC000 puts v in columns 0 and 1 of ink row 0 and paper in the
// other 14.
void bmp_ink16(bitmap *b, const unsigned short *pattern, int v) {
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) b->ink[y][x] = (unsigned char)(((pattern[y] >> (15 - x)) & 1) ? v : 15);
    b->ink_set = 0;
    ink_to_bytes(b);
}

static int step_of(double f) {
    // Written as a negated test so that a NaN gives 0 as well, instead of reaching the conversion
    // to int.
    if (!(f > 0)) return 0;
    if (f >= 16) return 16;
    return (int)f;
}

// For the pattern kinds r, g and bl are parameters and not a colour. Returns an index into
// bmp_patterns, or -1 when no test matches. The last match counts, so the order of the tests
// matters.
int bmp_pattern_of(int r, int g, int bl) {
    int p = -1;
    if (g == 0 && bl == 32) p = 0;     // shade1
    if (g == 0 && bl == 12) p = 0;     // shade1
    if (g == 0 && bl == 16) p = 1;     // shade2
    // Has to follow the first test: r 5, g 0, bl 32 matches both, and this one is meant to hold.
    if (r == 5 && bl == 32) p = 2;     // shade3
    if (g == 0 && bl == 64) p = 3;     // shade4
    if (g == 0 && bl == 96) p = 4;     // shade5
    if (g == 32 && bl == 32) p = 5;    // grid1
    if (g == 15 && bl == 15) p = 5;    // grid1
    if (g == 16 && bl == 16) p = 6;    // grid2
    if (g == 32 && bl == 32) p = 7;    // grid3
    if (g == 64 && bl == 64) p = 8;    // grid4
    if (g == 96 && bl == 96) p = 9;    // grid5
    return p;
}

static void make_ink(bitmap *b, int r, int g, int bl, int kind);

// The ink is made again only when the values change: a page sets the same
// colour around every shape it draws.
void bmp_setcolor(bitmap *b, int r, int g, int bl, int kind) {
    // CLEAR paints nothing: keep the paper where it falls.
    b->noink = kind == 255;
    // Leaves the ink and ink_of as they are, so going back to the colour in use before needs no
    // new ink.
    if (b->noink) return;
    if (b->ink_set && b->ink_of[0] == r && b->ink_of[1] == g && b->ink_of[2] == bl && b->ink_of[3] == kind) return;
    make_ink(b, r, g, bl, kind);
    // Set after make_ink, because the ink routines it calls clear the flag.
    b->ink_set = 1;
    b->ink_of[0] = r;
    b->ink_of[1] = g;
    b->ink_of[2] = bl;
    b->ink_of[3] = kind;
}

static void make_ink(bitmap *b, int r, int g, int bl, int kind) {
    // The weights 3, 2 and 1 add up to 6, and 6 * 255 = 1530, so lum runs from 0 for black to 1
    // for white.
    double lum = (3.0 * r + 2.0 * g + bl) / 1530.0;
    // The factor 16.2 lets black reach step 16 in spite of the truncation. Grey 128 has lum 0.502,
    // so 0.498 * 16.2 = 8.07 gives step 8, half the dots.
    int m = step_of((1 - lum) * 16.2);
    // Anything short of white gets at least one dot in 16: grey 250 works out at 0.32 and would
    // otherwise vanish.
    if (lum < 1 && m == 0) m = 1;
    if (kind >= 2 && kind <= 6) {
        // Indexed by kind directly; entries 0 and 1 are fillers that the range test above keeps
        // out of use.
        static const int kind_ink[7] = {0, 0, 0, 1, 2, 4, 3};
        int v = b->iscolor ? kind_ink[kind] : 0;
        int p = bmp_pattern_of(r, g, bl);
        if (p >= 0) {
            bmp_ink16(b, bmp_patterns[p], v);
            return;
        }
        // A pattern of no known shape is painted as the grey of its values
        // (in colour too: its values are pattern parameters, not a colour).
        bmp_ink4(b, grey_bits[m], 0);
        return;
    }
    if ((r == g && g == bl) || !b->iscolor) {
        bmp_ink4(b, grey_bits[m], 0);
        return;
    }
    // Pure red, green, blue and red with green are made of dots of one ink, 1, 2, 4 or 3, among
    // paper. q is the strength that sets how many dots; for red with green it is taken from r
    // alone.
    int t = 0, q = 0;
    if (r > 20 && g == 0 && bl == 0) t = 1, q = r;
    if (g > 20 && r == 0 && bl == 0) t = 2, q = g;
    if (bl > 20 && g == 0 && r == 0) t = 4, q = bl;
    if (r > 20 && g > 20 && bl == 0) t = 3, q = r;
    if (t) {
        // Here a higher value means more dots, the reverse of the greys: red 128 gives 8.13, step
        // 8, so half the dots are ink 1.
        int w = step_of(q / 255.0 * 16.2);
        // Keeps full cover for 255 alone: 254 works out at 16.14 and would otherwise look the
        // same.
        if (w == 16 && q < 255) w = 15;
        bmp_ink4(b, grey_bits[w], t);
        return;
    }
    // Mixed colours near a strong one become that ink solid, without dots of paper: (200, 30, 30)
    // gives 1 and (10, 200, 200) gives 6.
    if (r > 150 && g < 50 && bl < 50) t = 1;
    if (r < 50 && g > 150 && bl < 50) t = 2;
    if (r < 50 && g < 50 && bl > 150) t = 4;
    if (r > 150 && g > 150 && bl < 50) t = 3;
    if (bl > 50 && g > 50 && r < 18) t = 6;
    if (r > 50 && bl > 50 && g < 20) t = 5;
    if (t) {
        bmp_color(b, t);
        return;
    }
    // Colours near none of these are painted as grey by brightness: (100, 80, 60) has lum 0.34 and
    // gets step 10.
    bmp_ink4(b, grey_bits[m], 0);
}
