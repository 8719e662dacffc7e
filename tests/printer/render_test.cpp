// The vector renderer on an image surface: closed outlines join at their
// start corner, long polylines stroked in pieces look like one stroke
// (solid and dashed), and the line weights are the page's centimetres.
#include "printer/render.h"
#include "pixfile.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

// The file drawn on white at dots_per_cm; the image is kept in img.
struct picture {
    int nx = 0, ny = 0, faults = -1;
    std::vector<uint32_t> px;
    int ink(int x, int y) const {  // 0 paper .. 255 black (green channel)
        if (x < 0 || y < 0 || x >= nx || y >= ny) return 0;
        return 255 - (int)((px[(size_t)y * nx + x] >> 8) & 255);
    }
};

picture render(const pcfile &f, double dots_per_cm) {
    picture p;
    FILE *in = fmemopen((void *)f.bytes.data(), f.bytes.size(), "rb");
    double w, h;
    if (!in || rnd_open(in, &w, &h) != 0) return p;
    p.nx = (int)std::lround(w * dots_per_cm);
    p.ny = (int)std::lround(h * dots_per_cm);
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.nx, p.ny);
    cairo_t *cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    rnd_page_space(cr, h, dots_per_cm, 0, 0);
    p.faults = rnd_draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const unsigned char *d = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    p.px.resize((size_t)p.nx * p.ny);
    for (int y = 0; y < p.ny; y++) std::memcpy(&p.px[(size_t)y * p.nx], d + (size_t)y * stride, (size_t)p.nx * 4);
    cairo_surface_destroy(s);
    std::fclose(in);
    return p;
}

pcfile start(float w, float h) {
    pcfile f;
    f.size(w, h).dashlen(0.04f).lstyle(PC_SOLID_WORD).lwidth(0).color(0, 0, 0, 1);
    return f;
}

// Images that differ in no pixel by more than tol levels.
int worst_difference(const picture &a, const picture &b) {
    int worst = 0;
    for (int y = 0; y < a.ny; y++)
        for (int x = 0; x < a.nx; x++) worst = std::max(worst, std::abs(a.ink(x, y) - b.ink(x, y)));
    return worst;
}

}  // namespace

TEST(Render, OutlineThatEndsWhereItBeganIsClosed) {
    // A 0.4 cm wide square from (1,1) to (3,3): with butt caps an open
    // outline leaves the start corner's outer square (0.8..1, 0.8..1) empty.
    // Made from path lines (with and without closepath) and from direct lines.
    for (int how = 0; how < 3; how++) {
        pcfile f = start(4, 4);
        f.lwidth(0.4f);
        if (how < 2) {
            f.code(PC_NEWPATH).move(1, 1).line(3, 1).line(3, 3).line(1, 3);
            if (how == 0) f.code(PC_CLOSEPATH);
            else f.line(1, 1);
            f.code(PC_STROKE);
        } else {
            f.move(1, 1).dline(3, 1).dline(3, 3).dline(1, 3).dline(1, 1);
        }
        picture p = render(f, 100);
        EXPECT_EQ(p.faults, 0);
        // Page (0.9, 0.9) cm is image (90, 310).
        EXPECT_GT(p.ink(90, 310), 250) << "start corner open, case " << how;
        EXPECT_GT(p.ink(310, 90), 250) << "opposite corner, case " << how;
    }
}

TEST(Render, LongPolylinesInPiecesLookLikeOneStroke) {
    // A thick zigzag and a dashed straight line, each once as a few long
    // segments and once cut into thousands of pieces along the same course.
    for (int dashed = 0; dashed < 2; dashed++) {
        pcfile one = start(12, 4), many = start(12, 4);
        for (pcfile *f : {&one, &many}) {
            f->lwidth(dashed ? 0.05f : 0.2f);
            if (dashed) f->dashlen(0.1f).lstyle(0xF000001Au);  // four on, one off
            f->move(1, 1);
        }
        const int turns = 5, cuts = 400;  // 4000 segments: pieces, but within RND_LONG_LINE
        for (int t = 0; t < turns; t++) {
            float x0 = 1 + 2 * t, x1 = x0 + 1, x2 = x0 + 2;
            float ya = 1, yb = dashed ? 1 : 3;
            one.dline(x1, yb).dline(x2, ya);
            for (int k = 1; k <= cuts; k++) many.dline(x0 + (x1 - x0) * k / cuts, ya + (yb - ya) * k / (float)cuts);
            for (int k = 1; k <= cuts; k++) many.dline(x1 + (x2 - x1) * k / cuts, yb + (ya - yb) * k / (float)cuts);
        }
        picture a = render(one, 60), b = render(many, 60);
        ASSERT_EQ(a.faults, 0);
        ASSERT_EQ(b.faults, 0);
        // Where two pieces meet, anti-aliased edges add up to at most a
        // quarter less ink in one pixel (coverage f and 1 - f give 1 - f(1 - f)).
        EXPECT_LE(worst_difference(a, b), 64) << (dashed ? "dashed" : "solid");
        int inked = 0;
        for (int x = 0; x < a.nx; x++) inked += b.ink(x, a.ny - 60) > 128;
        if (dashed) {
            EXPECT_GT(inked, 400);
            EXPECT_LT(inked, 560);  // gaps of one unit in five
        }
    }
}

TEST(Render, ThinnedLongLineCoversTheSameGround) {
    // 20,000 noisy points over 2 cm (about 160 a dot at 60 dots a cm) with
    // one spike: as direct lines the long line is thinned to the extremes of
    // each column, as a stroked path it is not; both must show the same band
    // and the spike's tip.
    pcfile thin = start(4, 4), full = start(4, 4);
    thin.lwidth(0.05f);
    full.lwidth(0.05f).code(PC_NEWPATH);
    thin.move(1, 2);
    full.move(1, 2);
    uint32_t r = 12345;
    const int n = 20000;
    for (int k = 1; k <= n; k++) {
        r = r * 1664525u + 1013904223u;
        float x = 1 + 2.0f * k / n, y = 2 + 0.5f * (float)(r >> 8) / (1 << 24) - 0.25f;
        if (k == n / 2) y = 3.5f;
        thin.dline(x, y);
        full.line(x, y);
    }
    full.code(PC_STROKE);
    picture a = render(thin, 60), b = render(full, 60);
    ASSERT_EQ(a.faults, 0);
    ASSERT_EQ(b.faults, 0);
    // Unthinned, more pieces overlap at the band's edges and their
    // anti-aliased coverage adds up, so b may hold more ink at an edge;
    // a must add no ink beyond b's and lose none of b's solid band.
    int beyond = 0, lost = 0;
    for (int y = 0; y < a.ny; y++)
        for (int x = 0; x < a.nx; x++) {
            beyond = std::max(beyond, a.ink(x, y) - b.ink(x, y));
            if (b.ink(x, y) == 255) lost = std::max(lost, 255 - a.ink(x, y));
        }
    EXPECT_LE(beyond, 64);
    EXPECT_LE(lost, 64);
    // The spike's tip, page (2, 3.45) cm, is image (120, 33).
    EXPECT_GT(a.ink(120, 33), 200);
    EXPECT_GT(b.ink(120, 33), 200);
}

TEST(Render, LineWeightsAreThePagesCentimetres) {
    // Horizontal lines of width 0 (1/300 inch) and 0.1 cm at 1000 dots a cm:
    // the ink summed down a column is the width.
    struct { float w; double cm; } cases[] = {{0, 2.54 / 300}, {0.1f, 0.1}, {0.02f, 0.02}};
    for (auto c : cases) {
        pcfile f = start(1, 1);
        f.lwidth(c.w).move(0.1f, 0.5f).dline(0.9f, 0.5f);
        picture p = render(f, 1000);
        double sum = 0;
        for (int y = 0; y < p.ny; y++) sum += p.ink(500, y) / 255.0;
        EXPECT_NEAR(sum / 1000, c.cm, 0.002) << "width " << c.w;
    }
}
