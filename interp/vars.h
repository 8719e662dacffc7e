// vars.h: script variables and user subroutines.
//
// Variables are resolved to indexes at compile time: global variable i has
// index i, local variable i (a subroutine parameter, or a name of a dataset
// expression) has index VAR_LOCAL_BASE + i. A name ending in '$' is a string
// variable (type 2), any other a number (type 1). Locals live in a local
// area pushed for each call, so subroutines may call themselves.
//
// Subroutines are numbered from 1; a call runs the compiled lines strictly
// between the `sub` line and the `end sub` line through the executor and
// yields the number return_value.
#pragma once

enum : int {
    VAR_LOCAL_BASE = 200,  // index of local variable 0
    VAR_INDEX_MAX = 400,   // indexes above this (or below 0) are invalid
    VAR_MAX_GLOBAL = 200,  // global names (indexes 0..199)
    VAR_MAX_LOCAL = 201,   // local names (indexes 200..400)
    VAR_WARN_AT = 91,      // adding while this many exist prints "Too many ..."
    VAR_DN_MAX = 100,      // entries var_find_dn may write
    SUB_MAX_PARAM = 19,    // parameters of one subroutine
    SUB_MAX_DEPTH = 99     // nested subroutine calls (each costs stack: a drawing
                           // command evaluating a call nests several frames)
};

// Subroutine record.
struct sub_st {
    char *name;                     // upper-case name; "^" once redefined
    int typ;                        // result type: always 1 (number)
    int np;                         // number of parameters
    int ptyp[SUB_MAX_PARAM + 1];    // parameter types, from index 1
    char *pname[SUB_MAX_PARAM + 1]; // parameter names, from index 1
    int start, end;                 // compiled lines of `sub` and `end sub`
};


// --- variables --------------------------------------------------------------
void var_find(const char *name, int *index, int *type);   // index -1 when absent
void var_add(const char *name, int *index, int *type);
void var_findadd(const char *name, int *index, int *type);
void var_def(const char *name, double value);   // find or add, then set
void var_set(int index, double value);
void var_get(int index, double *value);
void var_setstr(int index, const char *s);
// Copy string variable index into buffer (at most size-1 characters).
void var_getstr_n(int index, char *buffer, int size);
void var_getstr(int index, char *buffer);       // buffer of EVAL_STRMAX (512)
// For the evaluator's decoded expressions, which read and write numbers
// without the index check: the number of global variable index (a place
// fixed for the whole program), nullptr for any index not a global one.
double *var_global_slot(int index);
// Where the current local area's numbers are (null while no subroutine
// runs): a fixed place, updated as calls come and go.
const double *const *var_local_values(void);
void var_set_local(void);     // new names are local; local name list emptied
void var_set_global(void);    // new names are global again
void var_clear_local(void);   // empty the local name list
void var_alloc_local(void);   // push the local area, start a fresh zeroed one
void var_free_local(void);    // drop the current local area, pop the previous
// Local names D1..D99: their indexes and numbers (arrays of VAR_DN_MAX).
void var_find_dn(int *index_array, int *number_array, int *count);
// Forget every variable and local area (start of a run, tests).
void var_clear(void);
int var_count(void);          // number of global variables

// --- subroutines ------------------------------------------------------------
void sub_clear(void);
// A new run of the tables layer: no compiled line, variable, subroutine or
// open file channel.
void tables_reset(void);
int sub_def(const char *name);
void sub_param(int number, const char *name);
void sub_set_startend(int number, int start, int end);
void sub_get_startend(int number, int *start, int *end);
// Number 0 when absent; *ptyp points at the parameter types from index 1.
void sub_find(const char *name, int *number, int *typ, int *np, const int **ptyp);
const sub_st *sub_get(int number);   // nullptr when out of range
int sub_count(void);
// Call subroutine `number` from an expression: pops its arguments from the
// evaluator's stacks, runs the body, pushes return_value. The stacks hold
// EVAL_STACK slots (interp/eval.h); *nstk is the index of the top slot.
void sub_call(int number, double *stack, char **string_stack, int *nstk, int *type);
void sub_set_return(double value);
int sub_depth(void);          // calls currently running
