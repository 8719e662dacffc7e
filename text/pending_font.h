// pending_font.h: functions of other modules the font code calls that are
// not yet in their owners' headers (weak defaults in pending_font.cpp).
#pragma once

#include <cstdint>

// Expression compiler and evaluator (font names that are string expressions).
void polish(const char *text, int32_t *pcode, int *plen, int *type);
void eval(int32_t *pcode, int *cp, double *value, char *string, int *type);
