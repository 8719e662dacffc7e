// exec.h: the command executor.
//
// do_pcode runs one compiled line. Structured control flow is resolved at run
// time: a false if and a finished loop make the executor skip the following
// lines up to the matching else / end if / next; next jumps back by changing
// the line number it was given. Drawing and block commands are in
// interp/draw.h.
#pragma once

#include "frontend/pcode.h"

// Execute the compiled line of ncells cells. *line is its compiled line number
// and may be changed so that the caller continues at *line + 1; *end_position
// receives the cell position reached.
void do_pcode(int *line, pcell *cells, int ncells, int *end_position);

// Evaluate the argument at *cp of a line of ncells cells and step past it;
// an argument missing from the line gives 0. *type (when given) receives 1
// for a number, 2 for a string.
double exec_num(pcell *cells, int ncells, int *cp, int *type = nullptr);
// The next item of a write list (its marker cell, type cell and expression):
// 1 with the value in *v or the text in s (EVAL_STRMAX bytes) and the type in
// *t, 0 at the end of the line or of a damaged list (with its message).
int exec_write_item(pcell *cells, int ncells, int *cp, double *v, char *s, int *t);

// Clear the loop and conditional skipping state (start of a run).
void for_init(void);

// 1 once the device has been opened (by size, or at 10 x 10 cm by the first
// other command); the driver clears it when a run starts.
extern int done_open;
// Open the device at width x height (once a run; done_open set), keeping the
// character definitions of textdef lines run before it.
void open_page(double width, double height);
// Called by textdef: a definition made before the page is open.
void note_textdef_before_open(void);
