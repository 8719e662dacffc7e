// passt.h: the command compiler.
//
// passt turns one tokenised script line into the cells of one compiled line:
// cell 0 the command number, then the command's arguments in a fixed layout
// per command that the executor reads back in the same order. Lines inside
// text, graph, key and table blocks are stored as raw text ([5, mode, text]).
// sub/end sub register subroutines and include opens its file while
// compiling.
#pragma once

#include "frontend/pcode.h"

// The caller's pcode buffer holds PCODE_MAX cells (frontend/pcode.h); a line
// that would need more is reported and keeps the cells that fitted.

// Compile the line whose text as read (case kept) is source and whose words
// are tk[1..ntk]; cells are appended to pcode from *plen and *plen advances.
// line_number is the compiled line number the line will get.
void passt(int line_number, const char *source, char **tk, int ntk, pcell *pcode, int *plen);

// At the end of the script: report a text block left open, then clear it.
void pass_checkmode(void);

// Forget the compile-time block state (text-block mode, subroutine being
// defined). pass_checkmode does this at the end of every compile; tests call
// it before compiling lines one by one.
void pass_init(void);
// A new run: the compile-time block state forgotten, the tokeniser in its
// plain mode.
void frontend_reset(void);

// Compile one word as an expression (expected type 0 any, 1 number, 2
// string); answers the type polish reports (0 when it gave up).
int pass_expr(const char *word, int type, pcell *pcode, int *plen);
