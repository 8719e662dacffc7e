// command.h: epftiff's command line, as a function: the program's main and
// the library call it.
#pragma once

// Run epftiff with its arguments (argv[0] the program's name) on the
// earlier-revision path-code file dvi (epftiff itself: "out.dvi"); returns
// the exit status. Messages go to standard output.
int et_command(const char *dvi, int argc, char **argv);
