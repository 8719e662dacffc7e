// The compiled lines of the script: the table the compiler fills and the
// executor runs, with the source text and place of each line.
#pragma once

#include "frontend/pcode.h"

// Compiled lines, indexed from 1 (gpcode[i] holds gplen[i] cells).
extern pcell **gpcode;
extern int *gplen;
extern int ngpcode;     // number of compiled lines
extern int gpcode_cap;  // capacity counter of gpcode/gplen

void expand_pcode(int n, int *capacity);
void free_pcode(void);  // free every compiled line and the table
int lines_allocated(void);  // entries allocated in gpcode/gplen
// Store plen cells as the next compiled line (ngpcode + 1).
void lines_store(const pcell *cells, int plen);

// Source text of compiled line n as it was compiled (lines of included files
// and joined continuation lines too); the script buffer's line n when the
// line has not been compiled.
const char *dr_line_text(int n);
// File and line in it that compiled line n came from (the script and n when
// it has not been compiled).
void dr_line_where(int n, const char **file, int *line_no);
// Record text as the source of compiled line n, read at line_no of file.
void lines_note(int n, const char *text, const char *file, int line_no);
