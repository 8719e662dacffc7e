// Weak stand-ins for functions of other modules that the graphics core
// calls and that may not be built yet. A real definition replaces each one.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "console/scriptbuf.h"
#include "interp/driver.h"
#include "text/font.h"
#include "text/tex.h"

// Passes the argument list on to vprintf, so the text goes to standard output and the arguments
// must match the format; no newline is added.
__attribute__((weak)) void gprint(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vprintf(format, ap);
    va_end(ap);
}
// Does not return: exit flushes stdio and ends the process with status 1, without destroying the
// callers' local objects.
__attribute__((weak)) void qov_abort(const char *message) {
    std::printf("\n\n\n\n %s \nQov is aborting\n", message);
    std::exit(1);
}
// The angle is in degrees: r = 2 at 90 gives x almost 0 and y = 2.
__attribute__((weak)) void polar_xy(double r, double angle, double *x, double *y) {
    *x = r * std::cos(angle * 3.14159265 / 180);
    *y = r * std::sin(angle * 3.14159265 / 180);
}
// For a zero vector neither output is written, so callers must set both beforehand.
__attribute__((weak)) void xy_polar(double dx, double dy, double *r, double *angle) {
    if (dx == 0 && dy == 0) {
        gprint("Cannot work out angle of zero length vector\n");
        return;
    }
    *r = std::sqrt(dx * dx + dy * dy);
    // atan2 keeps the quadrant: (-1, 1) gives 135, not -45.
    if (dx != 0)
        *angle = std::atan2(dy, dx) * 180 / M_PI;
    else
        *angle = dy > 0 ? 90 : -90;
}
__attribute__((weak)) int noscreenio = 1;
__attribute__((weak)) int dev_font = 0;
__attribute__((weak)) void freeafont(void) {}
__attribute__((weak)) void font_load_metric(int) {}
__attribute__((weak)) int font_get_encoding(int) { return 3; }
__attribute__((weak)) void plotter_fonts(void) {}
// Returns 1 whatever the name, without reading it.
__attribute__((weak)) int pass_font(const char *) { return 1; }
__attribute__((weak)) void my_char(int, int) {}
__attribute__((weak)) void tex_clear() {}
__attribute__((weak)) void text_block(const char *, double, int) {}
