// let.cpp: datasets made from expressions (LET lines).
#include "graph/plot.h"

void do_let(const char *) {}
int checktok(const char *, const char *) { return 0; }
