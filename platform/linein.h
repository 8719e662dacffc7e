// linein.h: reading text lines of scripts, included files and big files,
// with a bound on the length of one line, so that input without line ends
// (a FIFO fed for ever, a device) cannot take all memory.
#pragma once

#include <cstdio>
#include <string>

// Longest line read: 1 MB.
enum { LI_LINE_MAX = 1 << 20 };

// Read the next line of f into *s, without its line end (and without a
// carriage return before it). NUL bytes are left out; *binary (when given)
// is set to 1 when the line held one. Returns 1 for a line, 0 at the end of
// the input with nothing read, -1 for a line longer than max bytes: *s then
// holds its first max bytes and nothing more is read from f.
int li_getline(FILE *f, std::string *s, size_t max = LI_LINE_MAX, int *binary = nullptr);

// Remove a UTF-8 byte-order mark from the start of s (the first line of a
// file written by editors that mark their files so).
void li_strip_bom(std::string *s);

// Message text for a refused line: "longer than 1 MB".
#define LI_TOO_LONG_TEXT "longer than 1 MB"
