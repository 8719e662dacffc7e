// pcode.cpp: bounded appending of pcode cells.
#include "frontend/pcode.h"

// Set when an append did not fit; the compilers report it and drop the work.
static bool pcode_full = false;

// Stays set until pcode_overflow_clear(), even though a later, smaller append may still fit, so
// compile() in polish.cpp can test it once after a whole block.
bool pcode_overflowed() { return pcode_full; }
void pcode_overflow_clear() { pcode_full = false; }

// Room for n more cells at *plen?  Marks the overflow when not.
static bool room(const int *plen, int n) {
    // Filling the buffer exactly is allowed: at *plen 1998 two cells fit and three do not. A
    // negative *plen also counts as overflow.
    if (*plen < 0 || *plen + n > PCODE_MAX) {
        pcode_full = true;
        return false;
    }
    return true;
}

void add_i(pcell *pcode, int *plen, int32_t v) {
    if (!room(plen, 1)) return;
    pcode[(*plen)++] = v;
}

void add_double(pcell *pcode, int *plen, double v) {
    if (!room(plen, 2)) return;
    pc_put_double(pcode + *plen, v);
    *plen += 2;
}

void add_f(pcell *pcode, int *plen, double v) {
    // Room for all three cells is checked before the item code goes in, so an item is dropped
    // whole, never cut short.
    if (!room(plen, 3)) return;
    pcode[(*plen)++] = EX_NUM;
    add_double(pcode, plen, v);
}

void add_var(pcell *pcode, int *plen, int index) {
    if (!room(plen, 2)) return;
    pcode[(*plen)++] = EX_VAR;
    pcode[(*plen)++] = index;
}

void add_strvar(pcell *pcode, int *plen, int index) {
    if (!room(plen, 2)) return;
    pcode[(*plen)++] = EX_STRVAR;
    pcode[(*plen)++] = index;
}

void add_fn(pcell *pcode, int *plen, int code) { add_i(pcode, plen, code); }

void add_text(pcell *pcode, int *plen, const char *s) {
    size_t len = std::strlen(s);
    // The count includes the closing NUL: "abc" takes one cell, "abcd" two.
    int k = pc_text_cells(len);
    if (!room(plen, k)) return;
    pcell *p = pcode + *plen;
    // Zeroing first supplies the NUL and the padding, since only len bytes are copied.
    std::memset(p, 0, (size_t)k * sizeof(pcell));
    std::memcpy(p, s, len);
    *plen += k;
}

void add_string(pcell *pcode, int *plen, const char *s) {
    if (!room(plen, 1 + pc_text_cells(std::strlen(s)))) return;
    pcode[(*plen)++] = EX_STR;
    add_text(pcode, plen, s);
}

void add_pcode(pcell *pcode, int *plen, const pcell *src, int n) {
    if (n <= 0) return;
    if (!room(plen, n)) return;
    // memmove lets src overlap the destination.
    std::memmove(pcode + *plen, src, (size_t)n * sizeof(pcell));
    *plen += n;
}
