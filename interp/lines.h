// The compiled lines of the script: the table the compiler fills and the
// executor runs, with the source text and place of each line.
#pragma once

#include <cstdint>

#include "frontend/pcode.h"

// The compiled lines lie back to back in blocks of cells, a line never split
// between two. Where line l starts is at[l]: its block << LN_SHIFT plus the
// cell offset in that block; len[l] is its number of cells.
enum : unsigned { LN_SHIFT = 14, LN_OFFSET = (1u << LN_SHIFT) - 1 };
// The compiled lines' table as the executor reads it for every line it runs
// (inline: a hot path); lines.cpp owns and writes it.
struct ln_view {
    pcell *const *blocks;
    const uint32_t *at;
    const uint16_t *len;
    int count;
    unsigned gen;  // times the compiled lines were freed
};
extern const ln_view &ln_table;

// Compiled lines, indexed from 1: line l holds ln_len(l) cells from
// ln_pcode(l). Out of range: no cells (nullptr, 0).
inline int ln_count(void) { return ln_table.count; }
inline pcell *ln_pcode(int l) {
    if ((unsigned)l - 1 >= (unsigned)ln_table.count) return nullptr;
    uint32_t at = ln_table.at[l];
    return ln_table.blocks[at >> LN_SHIFT] + (at & LN_OFFSET);
}
// Changes whenever the compiled lines are freed: what is derived from a line
// holds while it stays the same.
inline unsigned ln_generation(void) { return ln_table.gen; }
inline int ln_len(int l) {
    if ((unsigned)l - 1 >= (unsigned)ln_table.count) return 0;
    return ln_table.len[l];
}

void lines_reserve(int n);  // make room for n compiled lines
void free_pcode(void);      // free every compiled line and the table
int lines_allocated(void);  // compiled lines the table has room for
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
