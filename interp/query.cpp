// query.cpp: the evaluator's questions about the picture. The evaluator sits
// in the tables layer, under graphics, text and graph; the query functions of
// an expression (XPOS, XEND, HEIGHT, TWIDTH, XGRAPH, ...) reach them through
// the picture_value hook, answered here.
#include <cstdint>

#include "base/hooks.h"
#include "frontend/keywords.h"
#include "graph/graph.h"
#include "graphics/graphics.h"
#include "text/tex.h"

static double picture_value(int fn, double arg, const char *text) {
    switch (fn) {
        case FN_TWIDTH:
        case FN_THEIGHT:
        case FN_TDEPTH: {
            double l = 0, r = 0, u = 0, d = 0;
            g_measure(text, &l, &r, &u, &d);
            return fn == FN_TWIDTH ? r - l : fn == FN_THEIGHT ? u : d;
        }
        case FN_XPOS:
        case FN_YPOS: {
            double x = 0, y = 0;
            g_get_xy(&x, &y);
            return fn == FN_XPOS ? x : y;
        }
        case FN_XEND: return tex_xend();
        case FN_YEND: return tex_yend();
        case FN_HEIGHT: return g_get_hei();
        case FN_WIDTH: return g_get_line_width();
        case FN_PAGEWIDTH:
        case FN_PAGEHEIGHT: {
            double w = 0, h = 0;
            g_get_usersize(&w, &h);
            return fn == FN_PAGEWIDTH ? w : h;
        }
        case FN_XMIN:
        case FN_XMAX:
        case FN_YMIN:
        case FN_YMAX: {
            double w[4];
            graph_last_window(&w[0], &w[1], &w[2], &w[3]);
            return w[fn == FN_XMIN ? 0 : fn == FN_XMAX ? 1 : fn == FN_YMIN ? 2 : 3];
        }
        case FN_XGRAPH: return graph_xgraph(arg);
        case FN_YGRAPH: return graph_ygraph(arg);
        default: return 0;
    }
}

static const bool query_hooked = (base_hooks.picture_value = picture_value, true);
