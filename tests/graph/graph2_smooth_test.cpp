// Smoothing (Akima fit) and segment clipping, called directly.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graph/plot.h"
#include "base/memory.h"

namespace {

// A smoothed copy of the points, or the points themselves when fitbez
// leaves them (replaced tells which).
struct fit_result {
    std::vector<double> x, y;
    bool replaced = false;
};

// fitbez takes the arrays by address. On success it puts other arrays and a new count in their
// place; on refusal it returns 0 and the pointers stay as they were. The result is therefore
// copied out before anything is freed, and myfree is called only in the replaced case, since
// otherwise the pointers still belong to the local vectors.
fit_result fit(const std::vector<double> &xs, const std::vector<double> &ys, int mode2 = 0) {
    std::vector<double> x0 = xs, y0 = ys;
    std::vector<unsigned char> m0(xs.size(), 0);
    double *x = x0.data(), *y = y0.data();
    unsigned char *miss = m0.data();
    int n = (int)xs.size();
    fit_result r;
    r.replaced = fitbez(&x, &y, &miss, &n, mode2) != 0;
    r.x.assign(x, x + n);
    r.y.assign(y, y + n);
    if (r.replaced) {
        // The input flags no point as missing, so no fitted point may be flagged either.
        for (int k = 0; k < n; k++) EXPECT_EQ(miss[k], 0);
        myfree(x);
        myfree(y);
        myfree(miss);
    } else {
        EXPECT_EQ(x, x0.data());
    }
    return r;
}

TEST(Graph2Smooth, OutputCountsFollowThePointCount) {
    // Three points make 2 intervals of 280/2 = 140 steps, so 2 * 140 + 1 = 281 points come out.
    // For 200 points 280/199 gives 1, which is raised to 2: 199 * 2 + 1 = 399.
    struct c { int n; int want; };
    // 280/(n-1) subdivisions (at least 2) per interval.
    for (c t : {c{3, 281}, c{11, 281}, c{138, 275}, c{139, 277}, c{200, 399}}) {
        std::vector<double> x, y;
        for (int i = 0; i < t.n; i++) {
            x.push_back(i);
            y.push_back(std::sin(i * 0.3));
        }
        fit_result r = fit(x, y);
        ASSERT_TRUE(r.replaced) << t.n;
        EXPECT_EQ((int)r.x.size(), t.want) << t.n;
        // the data points sit at every M-th output point
        int m = (t.want - 1) / (t.n - 1);
        for (int i = 0; i < t.n; i++) {
            // The expected value is narrowed to float and compared to within a few units in the
            // last place, so single precision results pass.
            EXPECT_FLOAT_EQ(r.x[i * m], (float)x[i]);
            EXPECT_FLOAT_EQ(r.y[i * m], (float)y[i]);
        }
    }
}

TEST(Graph2Smooth, CollinearPointsGiveTheStraightLine) {
    fit_result r = fit({0, 1, 2}, {1, 3, 5});
    ASSERT_EQ(r.x.size(), 281u);
    for (size_t k = 0; k < r.x.size(); k++) {
        EXPECT_NEAR(r.y[k], 1 + 2 * r.x[k], 1e-4) << k;
        if (k) {
            EXPECT_GT(r.x[k], r.x[k - 1]);
        }
    }
    EXPECT_NEAR(r.x.back(), 2, 1e-6);
}

TEST(Graph2Smooth, FlatRunThenStepDoesNotOvershoot) {
    std::vector<double> x, y;
    for (int i = 0; i < 10; i++) {
        x.push_back(i);
        y.push_back(i < 5 ? 0 : 1);
    }
    fit_result r = fit(x, y);
    ASSERT_TRUE(r.replaced);
    // The step lies between x = 4 and x = 5. The flat runs on either side must be exact, while
    // inside the step only the range 0 to 1 is required.
    for (size_t k = 0; k < r.x.size(); k++) {
        if (r.x[k] <= 4) {
            EXPECT_EQ(r.y[k], 0) << r.x[k];
        }
        if (r.x[k] >= 5) {
            EXPECT_EQ(r.y[k], 1) << r.x[k];
        }
        EXPECT_GE(r.y[k], 0);
        EXPECT_LE(r.y[k], 1);
    }
}

TEST(Graph2Smooth, DecreasingXWorks) {
    fit_result r = fit({4, 3, 2, 1}, {1, 4, 9, 16});
    ASSERT_TRUE(r.replaced);
    for (size_t k = 1; k < r.x.size(); k++) EXPECT_LT(r.x[k], r.x[k - 1]);
    EXPECT_FLOAT_EQ(r.x.back(), 1);
    EXPECT_FLOAT_EQ(r.y.back(), 16);
}

TEST(Graph2Smooth, CurveModeDrawsARoundClosedCircle) {
    std::vector<double> x, y;
    const int n = 13;
    // Thirteen points at 30 degree steps; the last repeats the first up to rounding, which closes
    // the curve. x falls and then rises again, so the fit needs mode2 = 1.
    for (int i = 0; i < n; i++) {
        double a = 2 * M_PI * i / (n - 1);
        x.push_back(std::cos(a));
        y.push_back(std::sin(a));
    }
    fit_result r = fit(x, y, 1);
    ASSERT_TRUE(r.replaced);
    // 12 intervals of 280/12 = 23 steps each, plus the end point, make 277.
    ASSERT_EQ(r.x.size(), 12u * 23 + 1);
    EXPECT_NEAR(r.x.front(), r.x.back(), 1e-6);
    EXPECT_NEAR(r.y.front(), r.y.back(), 1e-6);
    double rmin = 10, rmax = 0;
    for (size_t k = 0; k < r.x.size(); k++) {
        double rr = std::hypot(r.x[k], r.y[k]);
        rmin = std::min(rmin, rr);
        rmax = std::max(rmax, rr);
    }
    EXPECT_GT(rmin, 0.98);
    EXPECT_LT(rmax, 1.02);
}

TEST(Graph2Smooth, RefusedFitsLeaveThePointsAlone) {
    // Too few points: not attempted.
    EXPECT_FALSE(fit({0, 1}, {0, 1}).replaced);
    // Refusals keep the points (drawn unsmoothed) rather than zeros.
    fit_result r = fit({0, 2, 1, 3}, {0, 1, 2, 3});
    // x turns back from 2 to 1, and the default mode needs it to run one way.
    EXPECT_FALSE(r.replaced);
    EXPECT_EQ(r.x, (std::vector<double>{0, 2, 1, 3}));
    // A repeated x is enough for a refusal in the default mode. The curve mode case repeats a
    // whole point, (1, 1), so the distance between the two is zero.
    EXPECT_FALSE(fit({0, 1, 1, 2}, {0, 1, 2, 3}).replaced);
    EXPECT_FALSE(fit({0, 1, 1, 2}, {0, 1, 1, 3}, 1).replaced);
}

TEST(Graph2Smooth, FitChecksAnswerTheirMessageNumbers) {
    // For l = 4 and m = 2 the matching n is (4 - 1) * 2 + 1 = 7, so n = 8 answers 16. The rows
    // with l = 1 and m = 1 pass their matching n, 1 and 4, so that only one argument is wrong.
    float x[4] = {0, 1, 2, 3}, y[4] = {0, 1, 0, 1}, u[8], v[8];
    struct c { int mode; const float *x; int l, m, n; int want; };
    float up_down[4] = {0, 2, 1, 3}, same12[4] = {1, 1, 2, 3}, down_eq[4] = {3, 2, 2, 1};
    float down_up[4] = {3, 2, 4, 1};
    for (c t : {c{3, x, 4, 2, 7, 29}, c{1, x, 1, 2, 1, 13}, c{1, x, 4, 1, 4, 13},
                c{1, x, 4, 2, 8, 16}, c{1, same12, 4, 2, 7, 18}, c{1, up_down, 4, 2, 7, 24},
                c{1, down_eq, 4, 2, 7, 18}, c{1, down_up, 4, 2, 7, 24}, c{1, x, 4, 2, 7, 0},
                c{2, x, 4, 2, 7, 0}})
        EXPECT_EQ(qovfitcf_(t.mode, t.x, y, t.l, t.m, u, v, t.n), t.want)
            << "mode " << t.mode << " l " << t.l << " m " << t.m << " n " << t.n;
}

TEST(Graph2Smooth, LengthWithoutOverflow) {
    EXPECT_NEAR(gutre2_(3, 4), 5, 1e-6);
    EXPECT_NEAR(gutre2_(-4, 3), 5, 1e-6);
    EXPECT_EQ(gutre2_(0, 0), 0);
    // In single precision the square of 3e37 would overflow and that of 3e-30 would vanish to
    // zero. Dividing by the scale brings both results back to 5.
    EXPECT_NEAR(gutre2_(3e37f, 4e37f) / 1e37f, 5, 1e-5);
    EXPECT_NEAR(gutre2_(3e-30f, 4e-30f) / 1e-30f, 5, 1e-5);
}

TEST(Graph2Clip, SegmentsAgainstTheBox) {
    // w1, v1, w2 and v2 are the expected end points, compared only when outside is 0. For example,
    // (1, 5) to (2, 15) reaches y = 10 halfway along, at x = 1.5.
    struct c { double x1, y1, x2, y2; int outside; double w1, v1, w2, v2; };
    const c cases[] = {
        {1, 1, 2, 2, 0, 1, 1, 2, 2},            // inside: unchanged
        {1, 5, 2, 15, 0, 1, 5, 1.5, 10},        // leaves at the top
        {2, 15, 3, 5, 0, 2.5, 10, 3, 5},        // comes back from the top
        {-5, 5, 15, 5, 0, 0, 5, 10, 5},         // through both sides
        {11, 1, 12, 9, 1, 0, 0, 0, 0},          // wholly right
        {1, -1, 9, -2, 1, 0, 0, 0, 0},          // wholly below
        {9, 12, 12, 9, 1, 0, 0, 0, 0},          // misses the corner
        {8, 12, 12, 8, 0, 10, 10, 10, 10},      // touches the corner only
        {5, 5, 5, 20, 0, 5, 5, 5, 10},          // vertical through the top
    };
    for (const c &t : cases) {
        double x1 = t.x1, y1 = t.y1, x2 = t.x2, y2 = t.y2;
        // Neither 0 nor 1, so a flag that gclip fails to set shows up as a mismatch.
        int out = -1;
        gclip(&x1, &y1, &x2, &y2, 0, 0, 10, 10, &out);
        EXPECT_EQ(out, t.outside) << t.x1 << "," << t.y1 << " " << t.x2 << "," << t.y2;
        if (out == 0) {
            EXPECT_NEAR(x1, t.w1, 1e-12);
            EXPECT_NEAR(y1, t.v1, 1e-12);
            EXPECT_NEAR(x2, t.w2, 1e-12);
            EXPECT_NEAR(y2, t.v2, 1e-12);
        }
    }
}

}  // namespace
