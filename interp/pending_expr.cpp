// Weak defaults for pending_expr.h.
#include "interp/pending_expr.h"

// Until real definitions replace them, graph coordinates map to themselves and the graph's window
// reads as all zeros.
__attribute__((weak)) double graph_xgraph(double x) { return x; }
__attribute__((weak)) double graph_ygraph(double y) { return y; }
__attribute__((weak)) double graph_xmin = 0;
__attribute__((weak)) double graph_xmax = 0;
__attribute__((weak)) double graph_ymin = 0;
__attribute__((weak)) double graph_ymax = 0;
