// Bounded string copies and the angle helpers, shared by every layer.
#include "base/util.h"

#include <cmath>
#include <cstring>

#include "base/memory.h"
#include "base/message.h"

// Copies strings within a byte count and converts between polar and Cartesian coordinates, angles
// in degrees. Here n leaves out the terminator, so dst needs n + 1 bytes.
void ncpy(char *dst, const char *src, int n) {
    std::strncpy(dst, src, (size_t)n);
    dst[n] = 0;
}

// n limits what is taken from src, not the total: dst needs strlen(dst) + n + 1 bytes.
void ncat(char *dst, const char *src, int n) {
    size_t l = std::strlen(dst);
    size_t k = 0;
    while (k < (size_t)n && src[k] != 0) k++;
    std::memcpy(dst + l, src, k);
    dst[l + k] = 0;
}

void mystrcpy(char **slot, const char *s) {
    // The old string goes first, so s must not point into it.
    if (*slot != nullptr) myfree(*slot);
    *slot = sdup(s);
}

void polar_xy(double r, double angle, double *x, double *y) {
    *x = r * std::cos(angle * 3.14159265 / 180);
    *y = r * std::sin(angle * 3.14159265 / 180);
}

void xy_polar(double dx, double dy, double *r, double *angle) {
    // Both outputs keep their previous values here.
    if (dx == 0 && dy == 0) {
        gprint("Cannot work out angle of zero length vector\n");
        return;
    }
    *r = std::sqrt(dx * dx + dy * dy);
    if (dx != 0) *angle = std::atan2(dy, dx) * 180 / M_PI;
    else *angle = dy > 0 ? 90 : -90;
}

double myatan2(double y, double x) {
    if (x == 0 && y == 0) return 0;
    return std::atan2(y, x);
}
