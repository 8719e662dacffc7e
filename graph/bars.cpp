// bars.cpp: bar charts and filled areas of a graph.
#include "graph/plot.h"

void draw_bars(void) {}
void draw_fills(void) {}
void draw_bar(double, double, double, double, double, double, int32_t, int32_t, int) {}
void box3d(double, double, double, double, double, double, int32_t, int32_t, int) {}
void box_clip(double *, double *, double, double, double, double) {}
void fill_vec(double, double, double, double) {}
