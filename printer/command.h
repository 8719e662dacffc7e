// command.h: pixmill's command line, as a function: the program's main and
// the library call it.
#pragma once

// Run pixmill with its arguments (argv[0] the program's name) on the
// path-code file dvi (pixmill itself: "out.dvi"); returns the exit status.
// Every setting starts from its default; messages go to standard output.
int pix_command(const char *dvi, int argc, char **argv);
