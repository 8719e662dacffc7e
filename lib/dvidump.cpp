// dvidump: print a path-code file one record per line.
#include "lib/qov.h"

int main(int argc, char **argv) { return qov::dvidump(argc, argv); }
