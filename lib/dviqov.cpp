// dviqov: compile a picture script and write the path-code file out.dvi.
#include "lib/qov.h"

int main(int argc, char **argv) { return qov::dviqov(argc, argv); }
