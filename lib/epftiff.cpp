// epftiff: TIFF preview for path-code files of the earlier revision.
#include "lib/qov.h"

int main(int argc, char **argv) { return qov::epftiff(argc, argv); }
