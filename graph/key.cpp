// key.cpp: the key of a graph and begin key blocks.
#include "graph/plot.h"

void gdraw_key(double, double, const char *, double, int) {}
void draw_key(int, key_struct **, double, double, const char *, double, int) {}
