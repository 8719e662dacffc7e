// pixmill: rasterise out.dvi for a printer, the screen or a preview file.
#include "lib/qov.h"

int main(int argc, char **argv) { return qov::pixmill(argc, argv); }
