// Weak defaults for functions other modules will provide.
#include "text/pending_font.h"

__attribute__((weak)) void polish(const char *, int32_t *, int *, int *type) { *type = 0; }
__attribute__((weak)) void eval(int32_t *, int *, double *value, char *string, int *type) {
    *value = 0;
    string[0] = 0;
    *type = 1;
}
