// plotline.cpp: data lines, markers and error bars of a graph.
#include "graph/plot.h"

void draw_lines(void) {}
void draw_markers(void) {}
void draw_err(void) {}
void draw_herr(void) {}
void windowdn(int) {}
void windownorm(void) {}
void draw_vec(double, double, double, double) {}
void gclip(double *, double *, double *, double *, double, double, double, double, int *outside) { *outside = 1; }
void draw_mark(double, double, int, double, double) {}
void draw_errbar(double, double, double, double) {}
void draw_herrbar(double, double, double, double) {}
void setupdown(const char *, int *on, int *dn, int *percent, double *value) { *on = 0; *dn = 0; *percent = 0; *value = 0; }
int dataset_null(int) { return 1; }
