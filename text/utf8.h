// utf8.h: reading UTF-8 in texts, and what each character becomes.
//
// Texts arrive as bytes. A byte sequence that is well-formed UTF-8 (no
// overlong forms, no surrogates, nothing above U+10FFFF) stands for one
// character; every other byte stands for itself, read as Latin-1, so files
// written in Latin-1 keep working. The typesetter asks utf8_seq at each byte
// and uni_info for what a decoded character is set as.
#pragma once

#include <cstdint>

// Length (2 to 4) of the well-formed multi-byte UTF-8 sequence at s, with
// its code point in *cp; 0 when s does not start one (ASCII, a stray or
// truncated byte, an overlong form, a surrogate, a code point above
// U+10FFFF). Reads no further than the first byte that breaks the sequence,
// so never past a terminating NUL.
int utf8_seq(const char *s, uint32_t *cp);

// How a character is set:
// - code: its code in the text layout of our fonts (Latin-1 at 160..255,
//   punctuation at 129..159, ligatures, dotless i and j, accents), set from
//   the current font when the font has it; -1 when there is none;
// - base, accent: otherwise the base letter (a text-layout code) under the
//   accent (a text-layout code), as the accent macros set it; accent 0 when
//   the character is no accented letter;
// - markup: otherwise this markup, expanded and compiled in place (Greek
//   letters, math symbols, plain-letter stand-ins); null when there is none.
// A character with none of the three is in no font of the set.
struct uni_char {
    int code;
    int base, accent;
    const char *markup;
};
uni_char uni_info(uint32_t cp);
