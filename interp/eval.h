// eval.h: the expression evaluator, a stack machine over the expression
// blocks written by polish (frontend/polish.h, format in frontend/pcode.h).
//
// Numbers and strings share one stack index: a number pushed goes to the
// number slot, a string to the string slot of the same index. Slot 0 is
// never used. Subroutine calls inside an expression re-enter the executor
// and so eval; every complete evaluation leaves the index where it found it.
//
// Colours, fills, markers and fonts come back as a 32-bit integer in the
// first 4 bytes of the number (pc_num_to_int in frontend/pcode.h).
#pragma once

#include "base/options.h"
#include "frontend/pcode.h"

// slots of each stack (index 1 .. EVAL_STACK-1); a string result holds
// EVAL_STRMAX characters (frontend/pcode.h)
enum : int { EVAL_STACK = 1000 };

// Evaluate the item at cell *cp (an expression block, or an EX_INT integer
// argument) and advance *cp past it. *value gets the number (or the raw
// integer), string the string result ("" for a number; EVAL_STRMAX
// characters), *type 1 or 2 (an EX_INT argument leaves *type alone).
void eval(pcell *pcode, int *cp, double *value, char *string, int *type);
// The same for a block of known total size ncells (cells from pcode): items
// are never read past pcode[ncells-1].
void eval_n(const pcell *pcode, int ncells, int *cp, double *value, char *string, int *type);

// The string constant stored at cell *cp (an EX_STR item); *cp is advanced
// to its last cell.
const char *eval_str(const pcell *pcode, int *cp);
// Free the string held in *slot (if any) and store a copy of s.
void setdstr(char **slot, const char *s);
// Print the block at *cp item by item (traces).
void debug_polish(const pcell *pcode, int *cp);

// Free every string slot, reset the index and the random sequence (start of
// a run, tests).
void eval_clear(void);
int eval_depth(void);   // current stack index (tests: must return to 0)
// The compiled script lines are about to be freed: forget what was decoded
// from them.
void eval_forget_code(void);

// A numeric expression decoded into steps run on a local stack: numbers,
// numeric variables, numeric operators, the plain one-argument functions and
// calls of subroutines that take numbers.
// Its value and messages are those of eval_n on the block.
enum : int { EVAL_CODE_STEPS = 40, EVAL_CODE_DEPTH = 32 };
struct eval_step {
    unsigned char kind, op;
    int var;          // variable index (kinds reading a variable)
    const double *at; // the global variable's number
    double num;       // the constant
};
struct eval_code {
    int nsteps;
    bool divides;     // holds a division (which may report division by zero)
    bool calls;       // holds a subroutine call (which runs script lines)
    eval_step steps[EVAL_CODE_STEPS];
};
// Decode the block at pcode[c] (EX_BLOCK, lying whole inside ncells cells);
// false when it holds any other item or is not one value. *end gets the cell
// after the block.
bool eval_decode(eval_code *code, const pcell *pcode, int c, int ncells, int *end);
// Whether decoded forms may be run now in place of eval_n (not while the
// evaluator or the subroutine calls are traced, nor with the stack so full
// that eval_n would refuse);
// inline, as the executor asks on every line it runs from a decoded form.
extern const int &eval_top;  // the current stack index
inline bool eval_code_usable(void) {
    return (qov_debug & 0x82) == 0 && eval_top + EVAL_CODE_DEPTH < EVAL_STACK;
}
double eval_run(const eval_code &code);
