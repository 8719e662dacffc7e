// epson.cpp: Epson 9-pin and 24-pin dot-matrix printers.
#include "printer/devices.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

// Every byte starts at zero, meaning no ink. A failed allocation ends the run through pix_abort,
// so callers need no check.
static std::vector<unsigned char> ep_buffer(size_t n) {
    try {
        return std::vector<unsigned char>(n, 0);
    } catch (const std::exception &) {
        pix_abort("Memory allocation failure for outbuff \n");
    }
}

// A raster pixel is ink when its bit is clear.
static inline int ink_at(const unsigned char *row, int x) { return !((row[x >> 3] >> (x & 7)) & 1); }

// A blank band trims to n = 0 but still sends its header and line feed, otherwise the later bands
// would move up the page.
void epsendline(const unsigned char *buffer, int n) {
    while (n > 0 && buffer[n - 1] == 0) n--;
    put_out(27);
    put_out('L');
    put_out(n & 0xff);
    put_out((n >> 8) & 0xff);
    printmem(buffer, n);
    printstr("\r\033J\x18");
}

void ep24sendline(const unsigned char *buffer, int n) {
    while (n > 0 && buffer[n - 1] == 0) n--;
    // Trimming can stop inside a column, so the count rounds up: n = 7 gives 3 columns, 9 bytes. A
    // multiple of 3 gains a blank column (6 also gives 3), so the buffer needs three spare zero
    // bytes past n.
    int cols = n / 3 + 1;
    put_out(27);
    put_out('*');
    put_out(39);
    put_out(cols & 0xff);
    put_out((cols >> 8) & 0xff);
    printmem(buffer, 3 * cols);
    printstr("\r\033J\x18");
}

void dev_print_ep(bitmap *b) {
    // The 24-pin routine sends its own form feed, hence the return.
    if (dev_set().dev_hires) {
        dev_print_ep24(b);
        return;
    }
    int nx = b->nx, ny = b->ny;
    std::vector<unsigned char> buf = ep_buffer((size_t)nx + 10);
    // Rounded up to whole bands: ny = 100 gives 104, so the first band starts at row 96 and the
    // last at row 0.
    int top = (ny + 7) / 8 * 8;
    for (int band = top - 8; band >= 0; band -= 8) {
        // Dots are only ORed in, so the previous band's ink must be cleared first.
        std::fill(buf.begin(), buf.end(), 0);
        for (int j = 0; j < 8; j++) {
            int y = band + j;
            if (y > ny) break;
            const unsigned char *row = bmp_row(b, y);
            for (int x = 0; x < nx; x++)
                if (ink_at(row, x)) buf[x] |= (unsigned char)(1 << j);
        }
        epsendline(buf.data(), nx);
    }
    if (!dev_set().dev_noff) printstr("\f");
}

void dev_print_ep24(bitmap *b) {
    int nx = b->nx, ny = b->ny;
    std::vector<unsigned char> buf = ep_buffer(3 * (size_t)nx + 20);
    int top = (ny + 23) / 24 * 24;
    for (int band = top - 24; band >= 0; band -= 24) {
        std::fill(buf.begin(), buf.end(), 0);
        for (int j = 0; j < 24; j++) {
            int y = band + j;
            if (y > ny) break;
            const unsigned char *row = bmp_row(b, y);
            int at = 2 - j / 8;   // rows 0-7 in the column's third byte, 16-23 in its first
            unsigned char bit = (unsigned char)(1 << (j % 8));
            for (int x = 0; x < nx; x++)
                if (ink_at(row, x)) buf[3 * (size_t)x + at] |= bit;
        }
        ep24sendline(buf.data(), 3 * nx);
    }
    if (!dev_set().dev_noff) printstr("\f");
}
