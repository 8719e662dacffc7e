// Weak placeholders for functions of modules still being written; the real
// (strong) definitions replace them when they land.
#include "tests/fuzz/pending_fuzz.h"

__attribute__((weak)) void box_clear(void) {}
__attribute__((weak)) void name_clear(void) {}
