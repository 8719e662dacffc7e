// gen_pathcode: writes the benchmark pages of pixmill as path-code files.
//
//   gen_pathcode KIND N OUT
//     lines   N line segments (one long random walk of direct lines)
//     polys   N filled polygons of 100 edges each
//     dashes  N dashed lines across the page, in changing dash patterns
// Every page is 19 x 27 cm. The numbers come from a fixed generator, so
// every run draws the same picture.
#include "pathcode/pathcode.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static FILE *out;
static unsigned long long seed = 12345;

static double rnd() {   // 0 <= r < 1
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (seed >> 11) * (1.0 / 9007199254740992.0);
}
static void cell_i(int v) { unsigned char c[4]; pc_put_int(c, v); std::fwrite(c, 1, 4, out); }
static void cell_f(double v) { unsigned char c[4]; pc_put_float(c, (float)v); std::fwrite(c, 1, 4, out); }
static void rec(int code) { cell_i(code); }
static void rec_xy(int code, double x, double y) { cell_i(code); cell_f(x); cell_f(y); }

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gen_pathcode lines|polys|dashes N OUT\n");
        return 2;
    }
    long n = std::atol(argv[2]);
    out = std::fopen(argv[3], "wb");
    if (!out) { std::perror(argv[3]); return 1; }
    const double W = 19, H = 27;
    rec_xy(PC_SIZE, W, H);
    rec(PC_DASHLEN); cell_f(0.04);
    rec(PC_LSTYLE); cell_i((int)PC_SOLID_WORD);
    rec(PC_LWIDTH); cell_f(0);
    rec(PC_SETCOLOR); cell_i(0); cell_i(0); cell_i(0); cell_i(1);
    if (!std::strcmp(argv[1], "lines")) {
        rec(PC_LWIDTH); cell_f(0.02);
        double x = W / 2, y = H / 2;
        rec_xy(PC_MOVE, x, y);
        for (long i = 0; i < n; i++) {
            x += (rnd() - 0.5) * 1.0;
            y += (rnd() - 0.5) * 1.0;
            if (x < 0.2 || x > W - 0.2) x = W / 2;
            if (y < 0.2 || y > H - 0.2) y = H / 2;
            rec_xy(PC_DLINE, x, y);
        }
    } else if (!std::strcmp(argv[1], "polys")) {
        for (long i = 0; i < n; i++) {
            int g = (int)(rnd() * 255);
            rec(PC_SETCOLOR); cell_i(g); cell_i(g); cell_i(g); cell_i(1);
            double cx = 1 + rnd() * (W - 2), cy = 1 + rnd() * (H - 2), r = 0.2 + rnd() * 0.8;
            rec(PC_NEWPATH);
            for (int k = 0; k < 100; k++) {
                double a = 2 * M_PI * k / 100, rr = r * (0.6 + 0.4 * rnd());
                rec_xy(k ? PC_LINE : PC_MOVE, cx + rr * std::cos(a), cy + rr * std::sin(a));
            }
            rec(PC_CLOSEPATH);
            rec(PC_FILL);
        }
    } else if (!std::strcmp(argv[1], "dashes")) {
        static const unsigned words[] = {0xF000001Au, 0xCC00001Au, 0xFF30001Au, 0xE000001Cu};
        for (long i = 0; i < n; i++) {
            rec(PC_LSTYLE); cell_i((int)words[i % 4]);
            rec(PC_LWIDTH); cell_f(0.01 * (i % 5));
            double y = 0.2 + (H - 0.4) * i / (n > 1 ? n - 1 : 1);
            rec_xy(PC_MOVE, 0.2, y);
            rec_xy(PC_DLINE, W - 0.2, H - y);
        }
    } else {
        std::fprintf(stderr, "unknown kind %s\n", argv[1]);
        return 2;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
