// curve.cpp: a smooth curve through points given as offsets, drawn as a
// chain of cubic Béziers with continuous tangents. The first and the last
// offset only give the directions in which the curve starts and ends.
#include "graphics/graphics.h"

#include "console/console.h"

static constexpr int CV_MAX = 28;   // offsets one curve can take

// The points of the curve being read.
static struct {
    int ncvec = 0;                  // offsets read
    double cvecx[30], cvecy[30];    // point 0 the start, point k = point k-1 + offset k
    double dcvecx[30], dcvecy[30];  // tangents, already scaled by 0.25
} cv;

void cvec_clear() {
    cv.ncvec = 0;
    g_get_xy(&cv.cvecx[0], &cv.cvecy[0]);
}

int cvec_more() {
    if (cv.ncvec < CV_MAX) return 1;
    gprint("Too many param in curve\n");
    return 0;
}

int cvec_add(double dx, double dy) {
    if (!cvec_more()) return 0;
    cv.ncvec++;
    cv.cvecx[cv.ncvec] = cv.cvecx[cv.ncvec - 1] + dx;
    cv.cvecy[cv.ncvec] = cv.cvecy[cv.ncvec - 1] + dy;
    return 1;
}

void rbezier(double dx1, double dy1, double dx2, double dy2, double x3, double y3) {
    double cx, cy;
    g_get_xy(&cx, &cy);
    g_bezier(cx + dx1, cy + dy1, x3 - dx2, y3 - dy2, x3, y3);
}

void g_curve_draw() {
    int n = cv.ncvec;
    if (n < 3) return;
    // Shift everything back by the first offset: point 1 becomes the start
    // and point 0 a phantom point that fixes the starting direction.
    double d1x = cv.cvecx[1] - cv.cvecx[0], d1y = cv.cvecy[1] - cv.cvecy[0];
    for (int i = 0; i <= n; i++) {
        cv.cvecx[i] -= d1x;
        cv.cvecy[i] -= d1y;
    }
    for (int i = 1; i <= n - 1; i++) {
        cv.dcvecx[i] = (cv.cvecx[i + 1] - cv.cvecx[i - 1]) * 0.25;
        cv.dcvecy[i] = (cv.cvecy[i + 1] - cv.cvecy[i - 1]) * 0.25;
    }
    for (int i = 1; i <= n - 2; i++)
        rbezier(cv.dcvecx[i], cv.dcvecy[i], cv.dcvecx[i + 1], cv.dcvecy[i + 1], cv.cvecx[i + 1],
                cv.cvecy[i + 1]);
}

void g_curve(const double *dx, const double *dy, int n) {
    cvec_clear();
    for (int i = 0; i < n && cvec_more(); i++) cvec_add(dx[i], dy[i]);
    g_curve_draw();
}
