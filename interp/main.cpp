// dviqov: compile a picture script and write the path-code file out.dvi.
#include "interp/driver.h"

int main(int argc, char **argv) { return qov_main(argc, argv); }
