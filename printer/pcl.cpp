// pcl.cpp: HP LaserJet (and DeskJet) and HP PaintJet raster streams.
#include "printer/devices.h"

#include <array>
#include <cstdio>
#include <exception>
#include <vector>

// Tables and buffers of the stream being written.
static struct {
    unsigned char ink[256];          // LaserJet: reversed and inverted (1 = ink)
    std::vector<unsigned char> enc;  // one encoded row
} pcl;

// Reverses the bits of a byte: r4 reverses a nibble, and the two reversed nibbles change places.
// For 0x01 the high nibble gives r4[0] = 0 and the low one r4[1] << 4 = 0x80.
static constexpr std::array<unsigned char, 256> rev_table() {
    const unsigned char r4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; b++) t[b] = (unsigned char)(r4[b >> 4] | r4[b & 15] << 4);
    return t;
}
static constexpr std::array<unsigned char, 256> rev_bytes = rev_table();
const unsigned char *const rev = rev_bytes.data();

// Twice the row length, since a row without repeats takes two bytes for each input byte as run
// pairs.
static void pcl_buffers(size_t nbytes) {
    try {
        pcl.enc.assign(2 * nbytes + 16, 0);
    } catch (const std::exception &) {
        pix_abort("Memory allocation failure for outbuff \n");
    }
}

// Writes pairs of (repeats after the first, translated byte), so a count of 0 means one byte and
// 250 means 251. AA AA AA BB becomes 2, table[AA], 0, table[BB]. 'out' needs room for 2 * n bytes;
// the return value is the length used.
int dev_runpairs(const unsigned char *in, int n, const unsigned char *table, unsigned char *out) {
    int m = 0;
    for (int i = 0; i < n;) {
        int k = 0;
        while (i + 1 + k < n && k < 250 && in[i + 1 + k] == in[i]) k++;
        out[m++] = (unsigned char)k;
        out[m++] = table[in[i]];
        i += k + 1;
    }
    return m;
}

// One row through 'table', compressed when the printer takes run pairs.
static int pcl_encode(const unsigned char *buffer, int n, const unsigned char *table) {
    // Grows the buffer for a row longer than it was sized for, or one sent before any print
    // routine has sized it.
    if ((size_t)2 * n + 16 > pcl.enc.size()) pcl_buffers(n);
    if (dev_set().dev_hpplus) return dev_runpairs(buffer, n, table, pcl.enc.data());
    for (int i = 0; i < n; i++) pcl.enc[i] = table[buffer[i]];
    return n;
}

// pcl.ink is filled by dev_print_lj, so that has to run first. n may be 0: a blank row still goes
// out, as an empty transfer, to keep the rows below it in place.
void ljsendline(const unsigned char *buffer, int n) {
    int m = pcl_encode(buffer, n, pcl.ink);
    printstrd("\033*b%dW", m);
    printmem(pcl.enc.data(), m);
}

void dev_print_lj(bitmap *b) {
    for (int i = 0; i < 256; i++) pcl.ink[i] = (unsigned char)~rev[i];
    int nb = b->nx / 8 + 1;
    pcl_buffers(nb);
    if (!dev_set().dev_noff) printstrd("%cE", 27);
    printstr(dev_set().dev_hires ? "\033*t300R" : "\033*t150R");
    if (dev_set().dev_hpplus) printstr("\033*b1M");
    printstr("\033*r1A");
    // Row 0 is the bottom of the page, so the rows go out from ny - 1 down.
    for (int y = b->ny - 1; y >= 0; y--) {
        const unsigned char *row = bmp_row(b, y);
        int n = nb;
        while (n > 0 && row[n - 1] == 0xFF) n--;
        ljsendline(row, n);
    }
    printstr("\033*rB");
    if (!dev_set().dev_noff) printstr("\f");
}

// Gathers bit 'plane' of eight neighbouring pixels. Pixel k lands in bit k, the leftmost lowest;
// rev turns that order round in pjsendline.
int bitplane(const unsigned char *row, int byte_index, int plane) {
    int v = 0;
    for (int k = 0; k < 8; k++) {
        int x = 8 * byte_index + k;
        int c = (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
        v |= ((c >> plane) & 1) << k;
    }
    return v;
}

void pjsendline(const unsigned char *buffer, int n, int plane) {
    int m = pcl_encode(buffer, n, rev);
    // V keeps the printer on the same row for the next plane and W ends the row, so the planes
    // have to come in the order 0, 1, 2.
    printstrd(plane < 2 ? "\033*b%dV" : "\033*b%dW", m);
    printmem(pcl.enc.data(), m);
}

void dev_print_pj(bitmap *b) {
    int nb = b->nx / 8 + 1;
    std::vector<unsigned char> planes[3];
    try {
        for (auto &p : planes) p.assign((size_t)b->nx + 10, 0);
    } catch (const std::exception &) {
        pix_abort("Memory allocation failure for outbuff \n");
    }
    pcl_buffers(nb);
    // The reset has to come before the settings below, which it would otherwise undo.
    if (!dev_set().dev_noff) printstrd("%cE", 27);
    if (dev_set().dev_over) printstrd("%c&k3W", 27);
    printstr(dev_set().dev_hires ? "\033*t180R" : "\033*t90R");
    if (dev_set().dev_hpplus) printstr("\033*b1M");
    printstr("\033*r3U");
    printstrd("\033*r%dS", b->nx);
    printstr("\033*r1A");
    for (int y = b->ny - 1; y >= 0; y--) {
        const unsigned char *row = bmp_row(b, y);
        for (int i = 0; i < nb; i++)
            for (int p = 0; p < 3; p++) planes[p][i] = (unsigned char)bitplane(row, i, p);
        for (int p = 0; p < 3; p++) pjsendline(planes[p].data(), nb, p);
    }
    printstr("\033*rB");
    if (!dev_set().dev_noff) printstr("\f");
}
