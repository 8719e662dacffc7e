// draw.h: drawing, graphics-state and block commands of the executor.
//
// Each function reads the cells of one compiled line from position *cp (just
// after the command number), evaluates its expressions and calls the graphics
// core or the module that owns the block. *line is the compiled line number;
// block readers move it past their stored lines.
#pragma once

#include "frontend/pcode.h"

// Run command cmd (a drawing, state or block command). Answers 0 when cmd is
// not one of them.
int draw_command(int cmd, int *line, pcell *cells, int ncells, int *cp);

// Forget open path levels (start of a run).
void draw_init(void);

// Move *line from the begin line of a stored block ([5, type, 0]) to its end
// line ([5, 0]), so the caller steps past the block.
void draw_skip_block(int *line);
