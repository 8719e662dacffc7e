// Weak defaults for the marker functions (graphics/marker.h) until their
// module is built; drop this file once graphics/marker.cpp exists.
#include "graphics/graphics.h"
#include "graphics/marker.h"

__attribute__((weak)) int g_marker_find(const char *) { return 0; }
__attribute__((weak)) void g_marker_reset(void) {}
__attribute__((weak)) void g_marker_def(const char *, const char *) {}
__attribute__((weak)) void g_defmarker(const char *, const char *, int, double, double, double, int) {}
__attribute__((weak)) void g_marker(int, double) {}
// The outline of the picture's place, as the path-code device shows it.
__attribute__((weak)) void g_postscript(const char *, double width, double height) {
    double x, y;
    g_get_xy(&x, &y);
    g_box_stroke(x, y, x + width, y + height);
}
