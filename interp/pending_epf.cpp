// pending_epf.cpp: weak stand-ins for functions other modules will provide;
// the real definitions replace them when they are linked in.
#include "interp/pending_epf.h"

#include <cstdarg>
#include <cstdio>

__attribute__((weak)) void gprint(const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vprintf(format, ap);
    va_end(ap);
}
__attribute__((weak)) int qov_debug = 0;
__attribute__((weak)) int trace_on = 0;
__attribute__((weak)) int ngpcode = 0;
__attribute__((weak)) int abort_key(void) { return 0; }
__attribute__((weak)) void token_space(void) {}
__attribute__((weak)) int token_n(char *, char **, int *ntk, char *, int, int) {
    *ntk = 0;
    return 0;
}
