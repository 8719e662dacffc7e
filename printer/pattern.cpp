// pattern.cpp: hatch and grid patterns as lines and rectangles in cm.
//
// The printers paint a pattern colour through a 16 x 16 dot pattern
// (printer/raster.cpp). The hatches there are straight bands of dots at 45
// degrees, and the grids crossing bands, so they are given here as line
// families whose centres and widths reproduce the dots at 150 dpi; the
// patterns that are small figures are given as the rectangles of their
// dots, merged into as few as possible.
#include "printer/pattern.h"
#include "printer/raster.h"

#include <cmath>

namespace {

constexpr double DOT = 2.54 / 150.0;  // cm

// A family of lines in tile dots, written as the printers' dots suggest:
// angle 0: v = c; 90: u = c; 45: u - v = c; 135: u + v = c, repeating every
// `period` dots along the u (or v) axis, `w` dots wide along that axis.
struct dots_family {
    int angle;
    double c, period, w;
};

struct pattern_def {
    const char *name;
    int nfam;
    dots_family fam[3];
};

// Index as in bmp_patterns; figures (no families) are taken from the dots.
const pattern_def defs[PAT_COUNT] = {
    {"shade1", 1, {{45, 0.5, 16, 2}}},
    {"shade2", 2, {{45, 0.5, 16, 2}, {45, 11.5, 16, 2}}},
    {"shade3", 2, {{45, 1.5, 16, 4}, {45, 10.5, 16, 4}}},
    {"shade4", 1, {{45, 3.5, 16, 6}}},
    {"shade5", 0, {}},
    {"grid1", 2, {{45, 0.5, 16, 2}, {135, 15.5, 16, 2}}},
    // The printers' grid2 is this cross with its arms jogged by a dot at the
    // crossing; the arms are a little wider than their 4 dots so that the
    // cross keeps the printers' share of ink (0.466 against 0.465).
    {"grid2", 2, {{45, 0.5, 16, 4.3}, {135, 15.5, 16, 4.3}}},
    {"grid3", 3, {{0, 0, 16, 4}, {0, 8, 16, 2}, {90, 4, 8, 4}}},
    {"grid4", 0, {}},
    {"grid5", 0, {}},
};

pat_lines to_cm(const dots_family &f) {
    const double s = std::sqrt(0.5);
    double k = f.angle == 0 || f.angle == 90 ? 1 : s;
    double sign = f.angle == 0 ? 1 : -1;
    pat_lines l;
    l.angle = f.angle;
    l.spacing = f.period * k * DOT;
    l.width = f.w * k * DOT;
    double o = std::fmod(sign * f.c * k * DOT, l.spacing);
    if (o < 0) o += l.spacing;
    l.offset = o;
    return l;
}

// The dots of a pattern as rectangles: runs of ink in each row, a run
// continued upwards while the rows above have the same run.
void dots_to_rects(const unsigned short *p, std::vector<pat_rect> &out) {
    unsigned done[16] = {0};  // bits already covered, per row
    for (int r = 0; r < 16; r++) {
        for (int c = 0; c < 16;) {
            unsigned bit = 0x8000u >> c;
            if (!(p[r] & bit) || (done[r] & bit)) {
                c++;
                continue;
            }
            int e = c;
            unsigned run = 0;
            while (e < 16 && (p[r] & (0x8000u >> e)) && !(done[r] & (0x8000u >> e))) run |= 0x8000u >> e++;
            // Rows above with exactly this run (bounded on both sides).
            auto same = [&](int row) {
                if ((p[row] & run) != run || (done[row] & run)) return false;
                if (c > 0 && (p[row] & (0x8000u >> (c - 1)))) return false;
                if (e < 16 && (p[row] & (0x8000u >> e))) return false;
                return true;
            };
            int top = r + 1;
            while (top < 16 && same(top)) top++;
            for (int k = r; k < top; k++) done[k] |= run;
            out.push_back(pat_rect{c * DOT, r * DOT, (e - c) * DOT, (top - r) * DOT});
            c = e;
        }
    }
}

}  // namespace

pat_paint pat_paint_of(int r, int g, int b, int kind) {
    pat_paint p{PAT_SOLID, {r / 255.0, g / 255.0, b / 255.0}, -1, kind};
    if (kind == 255) {
        p.what = PAT_NONE;
        p.colour = {1, 1, 1};
        return p;
    }
    if (kind >= 2 && kind <= 6) {
        int n = bmp_pattern_of(r, g, b);
        if (n >= 0) {
            p.what = PAT_PATTERN;
            p.pattern = n;
            p.colour = pat_look_of(n, kind).ink;
            return p;
        }
        double l = (3.0 * r + 2.0 * g + b) / 1530.0;
        p.colour = {l, l, l};
    }
    for (double *c : {&p.colour.r, &p.colour.g, &p.colour.b}) *c = std::fmin(1, std::fmax(0, *c));
    return p;
}

pat_look pat_look_of(int pattern, int kind) {
    static const pat_rgb inks[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    if (pattern < 0 || pattern >= PAT_COUNT) pattern = 0;
    const pattern_def &d = defs[pattern];
    pat_look l;
    l.pattern = pattern;
    l.name = d.name;
    l.paper = {1, 1, 1};
    l.ink = kind >= 2 && kind <= 6 ? inks[kind - 2] : inks[0];
    l.tile = PAT_TILE_CM;
    // The printers' dot 0 lies one dot left of and below the page.
    l.origin_x = -DOT;
    l.origin_y = -DOT;
    int n = 0;
    for (int i = 0; i < 16; i++) n += __builtin_popcount(bmp_patterns[pattern][i]);
    l.cover = n / 256.0;
    for (int i = 0; i < d.nfam; i++) l.lines.push_back(to_cm(d.fam[i]));
    if (!d.nfam) dots_to_rects(bmp_patterns[pattern], l.rects);
    return l;
}

std::vector<pat_segment> pat_tile_segments(const pat_look &look) {
    std::vector<pat_segment> out;
    const double t = look.tile, cx = t / 2, cy = t / 2;
    for (const pat_lines &f : look.lines) {
        if (!(f.spacing > 0)) continue;
        double a = f.angle * M_PI / 180;
        double dx = std::cos(a), dy = std::sin(a), nx = -dy, ny = dx;
        // Every line whose ink reaches the tile, drawn past the tile's corners.
        double reach = t * std::sqrt(0.5) + f.width / 2;
        double half = reach + f.width;
        double nc = nx * cx + ny * cy;
        long k0 = (long)std::floor((nc - reach - f.offset) / f.spacing);
        long k1 = (long)std::ceil((nc + reach - f.offset) / f.spacing);
        for (long k = k0; k <= k1; k++) {
            double d = f.offset + k * f.spacing - nc;
            if (std::fabs(d) > reach) continue;
            double px = cx + d * nx, py = cy + d * ny;
            out.push_back(pat_segment{px - half * dx, py - half * dy, px + half * dx, py + half * dy, f.width});
        }
    }
    return out;
}

int pat_ink_at(const pat_look &look, double x, double y) {
    double u = x - look.origin_x, v = y - look.origin_y;
    for (const pat_lines &f : look.lines) {
        if (!(f.spacing > 0)) continue;
        double a = f.angle * M_PI / 180;
        double d = -std::sin(a) * u + std::cos(a) * v - f.offset;
        double m = d - f.spacing * std::floor(d / f.spacing + 0.5);
        if (std::fabs(m) < f.width / 2) return 1;
    }
    if (look.rects.empty()) return 0;
    double tu = u - look.tile * std::floor(u / look.tile), tv = v - look.tile * std::floor(v / look.tile);
    for (const pat_rect &r : look.rects)
        if (tu >= r.x && tu < r.x + r.w && tv >= r.y && tv < r.y + r.h) return 1;
    return 0;
}
