// pcode.h: the pcode cell and the helpers that write and read it, shared by
// the compilers (frontend/) and the executor and evaluator (interp/).
//
// A pcode cell is a signed 32-bit integer. Besides integers (command numbers,
// item codes, variable indexes, flags, slot offsets, colour integers) a cell
// pair holds a 64-bit double, low half first, and a run of cells holds a text:
// the bytes, then at least one NUL, padded with NULs to whole cells.
//
// Expression block (written by polish, executed by eval):
//     cell 0  EX_BLOCK (1)
//     cell 1  n, the number of cells that follow
//     cell 2 .. n+1  items in reverse Polish order (see pc_item)
// An argument may instead be the two cells EX_INT, value (an integer taken as
// it is: colour, fill and marker arguments).
//
// Every pcode buffer handed to the add_ helpers holds PCODE_MAX cells. The
// helpers never write past that: a cell that does not fit is dropped and
// pcode_overflowed() reports it until pcode_overflow_clear().
#pragma once

#include <cstdint>
#include <cstring>

typedef int32_t pcell;

// Capacity of every compiled-line or expression buffer, in cells.
enum : int { PCODE_MAX = 2000 };
// Characters of a string an expression gives (NUL included): the evaluator's
// result buffers and string slots hold this many.
enum : int { EVAL_STRMAX = 512 };

// Item codes of expression pcode (first cell of each item). Plain int
// constants, so that sums such as EX_OP + OP_ADD stay plain arithmetic.
inline constexpr int EX_BLOCK = 1;     // 2 cells: nested block header (1, length); skipped by eval
inline constexpr int EX_NUM = 2;       // 3 cells: double, low half first
inline constexpr int EX_VAR = 3;       // 2 cells: numeric variable index
inline constexpr int EX_STRVAR = 4;    // 2 cells: string variable index
inline constexpr int EX_STR = 5;       // 1 + k cells: NUL-padded text, k = (len + 4) / 4
inline constexpr int EX_INT = 8;       // 2 cells: raw 32-bit integer, only as a whole argument
inline constexpr int EX_OP = 10;       // 11..23: numeric binary operator 10 + operator number
inline constexpr int EX_STROP = 30;    // 31..43: string binary operator 30 + operator number
inline constexpr int EX_FN = 60;       // 60 + built-in function code (63 ABS .. 115 EOF)
inline constexpr int EX_PLUS = 61;     // unary plus
inline constexpr int EX_MINUS = 62;    // unary minus
inline constexpr int EX_USER = 200;    // 201..: user subroutine code - 200

// Binary operator numbers (added to EX_OP or EX_STROP).
inline constexpr int OP_ADD = 1, OP_SUB = 2, OP_MUL = 3, OP_DIV = 4, OP_POW = 5,
                     OP_EQ = 6, OP_LT = 7, OP_LE = 8, OP_GT = 9, OP_GE = 10,
                     OP_NE = 11, OP_AND = 12, OP_OR = 13, OP_LAST = 13;

// Cells a text of len bytes takes (always at least one NUL).
inline int pc_text_cells(size_t len) { return (int)((len + 4) / 4); }

// Store / fetch a double in the cell pair p[0], p[1], low half first.
inline void pc_put_double(pcell *p, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    p[0] = (pcell)(uint32_t)(u & 0xffffffffu);
    p[1] = (pcell)(uint32_t)(u >> 32);
}
inline double pc_get_double(const pcell *p) {
    uint64_t u = (uint64_t)(uint32_t)p[0] | ((uint64_t)(uint32_t)p[1] << 32);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}

// The text stored from cell p (NUL-terminated inside its cells).
inline const char *pc_text(const pcell *p) { return (const char *)p; }

// Integer carried in a number: the integer in the first 4 bytes of the
// double, zero in the other 4 (colours, fills, markers, fonts).
inline double pc_int_to_num(int32_t i) {
    unsigned char b[8] = {0};
    std::memcpy(b, &i, 4);
    double v;
    std::memcpy(&v, b, 8);
    return v;
}
inline int32_t pc_num_to_int(double v) {
    int32_t i;
    std::memcpy(&i, &v, 4);
    return i;
}

// ---------------------------------------------------------------------------
// Appending helpers (pcode.cpp). Each appends at cell *plen of a buffer of
// PCODE_MAX cells and advances *plen; nothing is written past the end.
// ---------------------------------------------------------------------------
void add_i(pcell *pcode, int *plen, int32_t v);          // one cell
void add_f(pcell *pcode, int *plen, double v);           // EX_NUM, double
void add_var(pcell *pcode, int *plen, int index);        // EX_VAR, index
void add_strvar(pcell *pcode, int *plen, int index);     // EX_STRVAR, index
void add_fn(pcell *pcode, int *plen, int code);          // one item cell
void add_string(pcell *pcode, int *plen, const char *s); // EX_STR, padded text
void add_text(pcell *pcode, int *plen, const char *s);   // padded text alone
void add_double(pcell *pcode, int *plen, double v);      // two cells, no code
// Append n cells copied from src (a compiled argument).
void add_pcode(pcell *pcode, int *plen, const pcell *src, int n);

// True once a cell was dropped because a buffer was full.
bool pcode_overflowed();
void pcode_overflow_clear();
