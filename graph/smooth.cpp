// smooth.cpp: smooth curves through data points (Akima's local method).
//
// Each interval between two data points becomes a cubic whose end slopes
// depend only on the two neighbouring intervals on each side, so the curve
// passes through every point, does not oscillate, and a flat run stays flat
// right up to a step. Mode 1 fits y as a function of x (x strictly
// increasing or strictly decreasing); mode 2 fits a plane curve through the
// points in order (it may turn back and cross itself). The fit works in
// single precision.
//
// The number of input points is not limited: the subdivision count M shrinks
// as the points grow (M = 280/(n-1), at least 2), and the output arrays are
// sized from the result.
#include <cmath>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "graph/plot.h"
#include "base/memory.h"

void gd_message__(const char *text, long n) { gprint("%s  %ld \n", text, n); }

// Euclidean length without overflow or underflow in the squares.
float gutre2_(float a, float b) {
    float p = std::fabs(a), q = std::fabs(b);
    if (p < q) {
        float t = p;
        p = q;
        q = t;
    }
    if (p == 0.0f) return 0.0f;
    for (int it = 0; it < 40; it++) {
        volatile float r = (q / p) * (q / p);
        volatile float two = 2.0f + r;
        if (two == 2.0f) break;
        float s = r / (4.0f + r);
        p = p + 2.0f * p * s;
        q = q * s;
    }
    return p;
}

// Interval values w[1..l-1] extended by linear extrapolation to w[-1..l+1];
// stored at ext[i + 2]. With one interval every entry is that one value.
static void extend(const std::vector<float> &w, int l, std::vector<float> &ext) {
    ext.assign((size_t)l + 4, 0.0f);
    for (int i = 1; i <= l - 1; i++) ext[i + 2] = w[i];
    if (l == 2) {
        for (int i = -1; i <= l + 1; i++) ext[i + 2] = w[1];
        return;
    }
    ext[0 + 2] = 2.0f * ext[1 + 2] - ext[2 + 2];
    ext[-1 + 2] = 2.0f * ext[0 + 2] - ext[1 + 2];
    ext[l + 2] = 2.0f * ext[l - 1 + 2] - ext[l - 2 + 2];
    ext[l + 1 + 2] = 2.0f * ext[l + 2] - ext[l - 1 + 2];
}

int qovfitcf_(int mode, const float *x, const float *y, int l, int m, float *u, float *v,
              int n) {
    if (mode != 1 && mode != 2) {
        gd_message__("Cannot SMOOTH: Mode out of proper range 1..2", 29);
        return 29;
    }
    if (l < 2) {
        gd_message__("Cannot SMOOTH: L = 1 or less", 13);
        return 13;
    }
    if (m < 2) {
        gd_message__("Cannot SMOOTH: M = 1 or less", 13);
        return 13;
    }
    long want = (long)(l - 1) * m + 1;
    if (n != want) {
        gprint("Improper n value %ld, wanted %ld \n", (long)n, want);
        gprint("n0 %ld, lm1 %ld,  m0 %ld  l0 %ld \n", (long)n, (long)(l - 1), (long)m, (long)l);
        gd_message__("Cannot SMOOTH: Improper N value", 16);
        return 16;
    }
    // x and y are used from index 1 below, as the method is written.
    auto X = [&](int i) { return x[i - 1]; };
    auto Y = [&](int i) { return y[i - 1]; };
    if (mode == 1) {
        if (X(1) == X(2)) {
            gprint("Identical x values 1, %g %g \n", (double)X(1), (double)X(2));
            gd_message__("Cannot SMOOTH: Identical X values", 18);
            return 18;
        }
        bool rising = X(1) < X(2);
        for (int i = 3; i <= l; i++) {
            if (X(i - 1) == X(i)) {
                if (rising)
                    gprint("Identical x values i, %g %g \n", (double)X(i - 1), (double)X(i));
                else
                    gprint("Identical x aavalues i, %g %g \n", (double)X(i - 1), (double)X(i));
                gd_message__("Cannot SMOOTH: Identical X values", 18);
                return 18;
            }
            if ((X(i - 1) > X(i)) == rising) {
                gd_message__("Cannot SMOOTH: X values out of sequence", 24);
                return 24;
            }
        }
    } else {
        for (int i = 2; i <= l; i++) {
            if (X(i - 1) == X(i) && Y(i - 1) == Y(i)) {
                gd_message__("Cannot SMOOTH: Identical X and Y values", 24);
                return 24;
            }
        }
    }

    // The data points at their output places.
    for (int i = l; i >= 1; i--) {
        int k = (i - 1) * m;
        u[k] = X(i);
        v[k] = Y(i);
    }

    if (mode == 1) {
        std::vector<float> s1((size_t)l + 1, 0.0f), ms;
        for (int i = 1; i <= l - 1; i++) s1[i] = (Y(i + 1) - Y(i)) / (X(i + 1) - X(i));
        extend(s1, l, ms);
        auto M = [&](int i) { return ms[i + 2]; };
        // Slope at each data point.
        std::vector<float> t((size_t)l + 1, 0.0f);
        for (int i = 1; i <= l; i++) {
            float w1 = std::fabs(M(i + 1) - M(i));
            float w2 = std::fabs(M(i - 1) - M(i - 2));
            float sw = w1 + w2;
            if (sw == 0.0f) {
                w1 = 0.5f;
                w2 = 0.5f;
                sw = 1.0f;
            }
            t[i] = (w1 * M(i - 1) + w2 * M(i)) / sw;
        }
        for (int i = 1; i <= l - 1; i++) {
            float h = X(i + 1) - X(i);
            float mi = M(i);
            float p2 = (2.0f * (mi - t[i]) + mi - t[i + 1]) / h;
            float p3 = (t[i] + t[i + 1] - 2.0f * mi) / (h * h);
            float dz = h / (float)m;
            float s = 0.0f;
            int k0 = (i - 1) * m;
            for (int j = 1; j <= m - 1; j++) {
                s += dz;
                u[k0 + j] = X(i) + s;
                v[k0 + j] = ((p3 * s + p2) * s + t[i]) * s + Y(i);
            }
        }
    } else {
        std::vector<float> da((size_t)l + 1, 0.0f), db((size_t)l + 1, 0.0f), ea, eb;
        for (int i = 1; i <= l - 1; i++) {
            da[i] = X(i + 1) - X(i);
            db[i] = Y(i + 1) - Y(i);
        }
        extend(da, l, ea);
        extend(db, l, eb);
        auto A = [&](int i) { return ea[i + 2]; };
        auto B = [&](int i) { return eb[i + 2]; };
        // Unit tangent at each data point.
        std::vector<float> c((size_t)l + 1, 0.0f), d((size_t)l + 1, 0.0f);
        for (int i = 1; i <= l; i++) {
            float w1 = std::fabs(A(i) * B(i + 1) - A(i + 1) * B(i));
            float w2 = std::fabs(A(i - 2) * B(i - 1) - A(i - 1) * B(i - 2));
            if (w1 + w2 == 0.0f) {
                w1 = gutre2_(A(i), B(i));
                w2 = gutre2_(A(i - 1), B(i - 1));
            }
            float ci = w1 * A(i - 1) + w2 * A(i);
            float di = w1 * B(i - 1) + w2 * B(i);
            float r = gutre2_(ci, di);
            if (r > 0.0f) {
                ci /= r;
                di /= r;
            }
            c[i] = ci;
            d[i] = di;
        }
        for (int i = 1; i <= l - 1; i++) {
            float r = gutre2_(A(i), B(i));
            float p1 = r * c[i];
            float q2 = 3.0f * A(i) - r * (2.0f * c[i] + c[i + 1]);
            float q3 = A(i) - p1 - q2;
            float p1y = r * d[i];
            float q2y = 3.0f * B(i) - r * (2.0f * d[i] + d[i + 1]);
            float q3y = B(i) - p1y - q2y;
            int k0 = (i - 1) * m;
            for (int j = 1; j <= m - 1; j++) {
                float s = (float)j / (float)m;
                u[k0 + j] = ((q3 * s + q2) * s + p1) * s + X(i);
                v[k0 + j] = ((q3y * s + q2y) * s + p1y) * s + Y(i);
            }
        }
    }
    return 0;
}

int fitbez(double **x, double **y, unsigned char **miss, int *n, int mode2) {
    int l = *n;
    if (l <= 2 || !*x || !*y) return 0;
    int m = SMOOTH_OUT / (l - 1);
    if (m < 2) m = 2;
    long nout = (long)m * (l - 1) + 1;
    std::vector<float> fx((size_t)l), fy((size_t)l), fu((size_t)nout, 0.0f), fv((size_t)nout, 0.0f);
    for (int i = 0; i < l; i++) {
        fx[i] = (float)(*x)[i];
        fy[i] = (float)(*y)[i];
    }
    // A refused fit leaves the points as they are (drawn unsmoothed).
    if (qovfitcf_(mode2 ? 2 : 1, fx.data(), fy.data(), l, m, fu.data(), fv.data(), (int)nout))
        return 0;
    long cap = nout + 1 < 300 ? 300 : nout + 1;
    double *nx = (double *)myalloc(cap * (long)sizeof(double));
    double *ny = (double *)myalloc(cap * (long)sizeof(double));
    unsigned char *nm = (unsigned char *)myallocz(cap);
    for (long k = 0; k < nout; k++) {
        nx[k] = fu[k];
        ny[k] = fv[k];
    }
    *x = nx;
    *y = ny;
    *miss = nm;
    *n = (int)nout;
    return 1;
}
