// Functions and values the evaluator reads from modules not built yet; each
// has a weak default in pending_expr.cpp that the real one replaces.
#pragma once

// Graph block: page position of a graph coordinate of the last graph drawn,
// and that graph's window.
double graph_xgraph(double x);
double graph_ygraph(double y);
extern double graph_xmin, graph_xmax, graph_ymin, graph_ymax;
