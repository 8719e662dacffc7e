// The script held in memory as lines.
#pragma once

#include <cstdio>

#include "base/message.h"

// The buffer's record lives in scriptbuf.cpp; these read and set its fields.
int ngtxt(void);             // number of lines
int max_ngtxt(void);         // lines the index has room for
const char *input_file(void);       // name of the script file
void set_input_file(const char *name);  // kept up to 1023 bytes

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
void int_edt(void);
void text_save(void);
