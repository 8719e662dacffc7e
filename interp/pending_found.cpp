// Weak defaults for functions of other modules (see pending_found.h).
#include "interp/pending_found.h"

__attribute__((weak)) void sub_clear(void) {}
__attribute__((weak)) void var_def(const char *, double) {}
