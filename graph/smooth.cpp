// smooth.cpp: smooth curves through data points.
#include "graph/plot.h"

int fitbez(double **, double **, int **, int *, int) { return 0; }
int qovfitcf_(int, const float *, const float *, int, int, float *, float *, int) { return 0; }
float gutre2_(float a, float b) { return a * a + b * b; }
void gd_message__(const char *, long) {}
