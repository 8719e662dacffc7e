// Weak defaults for functions of modules not built yet (see pending_cmd.h).
#include "interp/pending_cmd.h"

#include "graphics/graphics.h"
#include "interp/draw.h"

__attribute__((weak)) void g_arrowline(double x, double y, int) { g_line(x, y); }
__attribute__((weak)) void box_start(void) {}
__attribute__((weak)) void box_end(void) {}
__attribute__((weak)) void box_set_level(double, int32_t, int, const char *) {}
__attribute__((weak)) void name_set(const char *, double, double, double, double) {}
__attribute__((weak)) void name_get(const char *, double *, double *, double *, double *) {}
__attribute__((weak)) void name_join(const char *, const char *, int) {}
// Without the graph module the block's stored lines are passed over.
__attribute__((weak)) void begin_graph(int *line, int32_t *, int *) { draw_skip_block(line); }
__attribute__((weak)) void begin_key(int *line, int32_t *, int *) { draw_skip_block(line); }
