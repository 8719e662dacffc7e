// bigfile.h: run a file of script lines one line at a time, keeping nothing.
#pragma once

// The `bigfile` command: each line of the file (read up to 189 characters)
// is tokenised, compiled as the next compiled line and executed at once;
// nothing is stored, jumps asked for by a line have no effect. A file that
// cannot be opened prints "Unable to open bigfile {%s} \n" and the reason.
void run_bigfile(const char *name);
