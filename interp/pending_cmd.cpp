// Weak defaults for functions of modules not built yet (see pending_cmd.h).
#include "interp/pending_cmd.h"

#include "graphics/graphics.h"
#include "interp/draw.h"

// Without the graph module the block's stored lines are passed over.
__attribute__((weak)) void begin_graph(int *line, int32_t *, int *) { draw_skip_block(line); }
__attribute__((weak)) void begin_key(int *line, int32_t *, int *) { draw_skip_block(line); }
