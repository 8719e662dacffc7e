// polish.h: the expression compiler. Turns the text of one expression into
// an expression block of reverse Polish items (format in frontend/pcode.h).
//
// Priorities (higher binds tighter): = < <= > >= <> .AND. & .OR. | 1,
// + - 2, * / 3, ^ 4, unary + - and ABS 10; each open bracket adds 100. All
// binary operators group from the left and unary minus binds tighter than
// ^ (-2^2 is 4). The operator chosen depends on the type of the operand
// before it: a$+b$ concatenates (31), a+b adds (11).
#pragma once

#include "frontend/pcode.h"

enum : int {
    POLISH_MAXNEST = 60,   // brackets and function calls open at once
    POLISH_MAXOPS = 200    // operators waiting on the pending stack
};

// Append the expression block for text at cell *plen of pcode (PCODE_MAX
// cells) and advance *plen. *type: expected type on entry (0 any, 1 number,
// 2 string), the result type on return, 0 when compiling was abandoned (then
// nothing of the expression is kept).
void polish(const char *text, pcell *pcode, int *plen, int *type);

// For a word starting with '"': the text between the first and the last
// character (the last is cut whether or not it is a quote), copied into out
// (at least strlen(word)+1 characters); other words are copied unchanged.
void un_quote(const char *word, char *out);
// Starts with a digit or '.' and holds only digits, '.' and 'E' (an empty word
// is a number); E1 is a name.
bool isnumber(const char *word);
// The last character of word is c.
bool lastchar(const char *word, int c);

// Write a readable listing of the expression block at cells[0] into out
// (size characters, always terminated), e.g. "NUM 1 NUM 2 NUM 3 MUL ADD";
// arguments of a call appear in brackets: "[ VAR 1 ] SIN". Returns the
// number of cells the block takes (2 for an EX_INT argument).
int expr_dump(const pcell *cells, char *out, int size);
