// pixfile.h: helpers of the pixmill tests: path-code files built in
// memory, read through the reader, and device streams decoded back into
// pixels.
#pragma once

#include "pathcode/pathcode.h"
#include "printer/devices.h"
#include "printer/reader.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

// A path-code file under construction.
struct pcfile {
    std::vector<unsigned char> bytes;
    void cell_i(int32_t v) {
        unsigned char c[4];
        pc_put_int(c, v);
        bytes.insert(bytes.end(), c, c + 4);
    }
    void cell_f(float v) {
        unsigned char c[4];
        pc_put_float(c, v);
        bytes.insert(bytes.end(), c, c + 4);
    }
    pcfile &code(int c) { cell_i(c); return *this; }
    pcfile &size(float w, float h) { code(PC_SIZE); cell_f(w); cell_f(h); return *this; }
    pcfile &move(float x, float y) { code(PC_MOVE); cell_f(x); cell_f(y); return *this; }
    pcfile &line(float x, float y) { code(PC_LINE); cell_f(x); cell_f(y); return *this; }
    pcfile &dline(float x, float y) { code(PC_DLINE); cell_f(x); cell_f(y); return *this; }
    pcfile &bezier(float a, float b, float c, float d, float e, float f) {
        code(PC_BEZIER);
        for (float v : {a, b, c, d, e, f}) cell_f(v);
        return *this;
    }
    pcfile &lwidth(float w) { code(PC_LWIDTH); cell_f(w); return *this; }
    pcfile &lstyle(uint32_t w) { code(PC_LSTYLE); cell_i((int32_t)w); return *this; }
    pcfile &dashlen(float d) { code(PC_DASHLEN); cell_f(d); return *this; }
    pcfile &color(int r, int g, int b, int kind) {
        code(PC_SETCOLOR);
        for (int v : {r, g, b, kind}) cell_i(v);
        return *this;
    }
    // A closed polygon of points (cm), as a fresh path.
    pcfile &poly(std::initializer_list<std::pair<float, float>> pts) {
        code(PC_NEWPATH);
        bool first = true;
        for (auto p : pts) {
            if (first) move(p.first, p.second); else line(p.first, p.second);
            first = false;
        }
        return code(PC_CLOSEPATH);
    }
};

// Read the file through the reader into a raster (kept until pix_reset).
inline bitmap *pc_draw(const pcfile &f) {
    pix_reset();
    std::vector<unsigned char> copy = f.bytes;
    FILE *m = copy.empty() ? std::tmpfile() : fmemopen(copy.data(), copy.size(), "rb");
    bitmap *b = draw_records(m);
    std::fclose(m);
    return b;
}

// Print the raster of the reader on the chosen device into memory.
inline std::vector<unsigned char> pc_print(bitmap *b) {
    std::vector<unsigned char> out;
    out_to_memory(&out);
    dev_print(b);
    out_to_memory(nullptr);
    return out;
}

// A decoded page: ink[y][x] with row 0 the TOP row sent.
struct page {
    int w = 0, h = 0;
    std::vector<std::vector<int>> px;   // 1 ink (monochrome) or colour index
    int at(int x, int y) const { return y < (int)px.size() && x < (int)px[y].size() ? px[y][x] : 0; }
};

// The raster's own pixels in the order printers send them (top row first):
// 1 for ink in monochrome, the colour index in colour.
inline page raster_page(bitmap *b, int w, int h) {
    page p;
    p.w = w;
    p.h = h;
    p.px.assign(h, std::vector<int>(w, 0));
    for (int j = 0; j < h; j++)
        for (int x = 0; x < w; x++) {
            int v = bmp_getpixel(b, x, b->ny - 1 - j);
            p.px[j][x] = b->iscolor ? v : !v;
        }
    return p;
}

// Read a decimal number followed by the letter 'end' after an escape prefix.
inline bool pcl_number(const std::vector<unsigned char> &s, size_t &i, int &n, char &letter) {
    n = 0;
    bool any = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { n = 10 * n + (s[i++] - '0'); any = true; }
    if (!any || i >= s.size()) return false;
    letter = (char)s[i++];
    return true;
}

// Decode the data of one PCL row (run pairs when 'pairs').
inline std::vector<unsigned char> pcl_row(const unsigned char *d, int n, bool pairs) {
    std::vector<unsigned char> r;
    if (!pairs) return std::vector<unsigned char>(d, d + n);
    for (int i = 0; i + 1 < n; i += 2) r.insert(r.end(), (size_t)d[i] + 1, d[i + 1]);
    return r;
}
