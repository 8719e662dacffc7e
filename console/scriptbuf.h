// The script held in memory as lines, and the one fatal exit qov_abort.
#pragma once

#include <cstdio>

extern char **gtxt;          // lines 1..ngtxt (owned)
extern int ngtxt;            // number of lines
extern int max_ngtxt;        // capacity in entries
extern char input_file[1024];// name of the script file
extern int changed;
extern int tfx, tfy;

void text_expand(int n);
// Load a script. Returns 1 when loaded, 0 when the file does not exist,
// -1 when it could not be opened; the script holds two default lines when
// nothing was read.
int text_load(const char *path);
// The same from an open stream (closed here), path naming it in messages.
int text_load_stream(const char *path, FILE *f);
int text_binary(int n);     // 1 when line n held a NUL byte
int text_too_long(int n);   // 1 when line n was longer than 1 MB (its start is kept; it is the last line)
const char *line(int n);     // line n; "[EOB]" for ngtxt+1; "" beyond
void text_free(void);        // drop all lines (tests, end of program)
[[noreturn]] void qov_abort(const char *message);

// Fuzzing and in-process tests: while qov_abort_throws is set, qov_abort
// tidies the device, prints its message and throws qov_abort_exit instead of
// saving abort.qov and ending the program, so the caller can go on.
struct qov_abort_exit {
    const char *message;
};
extern int qov_abort_throws;
// Set by the signal handlers before they call qov_abort: the picture being
// written is given up and the older out.dvi left as it was.
extern int qov_abort_discard;
void int_edt(void);
void text_save(void);
