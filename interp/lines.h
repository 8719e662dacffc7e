// The compiled lines of the script: the table the compiler fills and the
// executor runs, with the source text and place of each line.
#pragma once

#include "frontend/pcode.h"

// Compiled lines, indexed from 1: line l holds ln_len(l) cells from
// ln_pcode(l). Out of range: no cells (nullptr, 0).
int ln_count(void);  // number of compiled lines
pcell *ln_pcode(int l);
int ln_len(int l);

void lines_reserve(int n);  // make room for n compiled lines
void free_pcode(void);      // free every compiled line and the table
int lines_allocated(void);  // entries the table has room for
// Store plen cells (at most PCODE_MAX) as the next compiled line
// (ln_count() + 1).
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
