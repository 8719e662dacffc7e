// utf8.cpp: the UTF-8 decoder of the typesetter and the table of what each
// character outside ASCII is set as.
#include "text/utf8.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

// Turns UTF-8 bytes into code points and code points into what gets typeset. utf8_seq decodes one
// sequence from the bytes at a pointer and keeps no state. uni_info takes a code point and
// searches a table of rows, each giving a font code, a base letter with an accent, or markup,
// alone or combined. The rows are written grouped by subject, so the first lookup sorts them by
// code point and later ones rely on that order. A code point without a row is answered by the
// Latin-1 rule or by an empty result.
static bool cont(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// The lead byte picks the branch and so the length; each branch checks all its following bytes
// before it writes *cp. On a 0 return *cp is therefore untouched and the caller must not read it.
int utf8_seq(const char *s, uint32_t *cp) {
    // Plain char may be signed, in which case 0xC3 would read as -61 and fail every range test
    // below; the cast gives values of 0 to 255.
    const unsigned char *p = (const unsigned char *)s;
    unsigned char b = p[0];
    // The range starts at C2 because C0 and C1 could only encode values below 0x80, which have a
    // one-byte form: C1 BF would be 0x7F.
    if (b >= 0xC2 && b <= 0xDF) {
        // A terminating NUL is no continuation byte, so a string that ends after its lead byte is
        // turned down here.
        if (!cont(p[1])) return 0;
        *cp = (uint32_t)(b & 0x1F) << 6 | (p[1] & 0x3F);
        // C3 A9, for instance, gives 3 << 6 = 0xC0, joined with 0x29 to make 0xE9.
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        // E0 needs A0.. (no overlong forms), ED stops at 9F (no surrogates)
        unsigned char lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        // The order of the tests matters: p[2] is read only once p[1] has passed, and a NUL in
        // p[1] is below either value of lo, so the read stops there.
        if (p[1] < lo || p[1] > hi || !cont(p[2])) return 0;
        *cp = (uint32_t)(b & 0x0F) << 12 | (uint32_t)(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
        return 3;
    }
    // F5 and above are left out because even the smallest value they could lead, 5 << 18 =
    // 0x140000, is past the last code point.
    if (b >= 0xF0 && b <= 0xF4) {
        // F0 needs 90.. (no overlong forms), F4 stops at 8F (U+10FFFF)
        unsigned char lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        // As in the three-byte case, short-circuiting keeps each byte unread until the one before
        // it is accepted.
        if (p[1] < lo || p[1] > hi || !cont(p[2]) || !cont(p[3])) return 0;
        *cp = (uint32_t)(b & 0x07) << 18 | (uint32_t)(p[1] & 0x3F) << 12 |
              (uint32_t)(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
        // F0 9F 98 80 gives 0 | 0x1F000 | 0x600 | 0 = 0x1F600.
        return 4;
    }
    // Reached by ASCII, by continuation bytes with no lead (80..BF), and by C0, C1 and F5..FF,
    // none of which can begin a sequence.
    return 0;
}

// Accents of the text layout.
enum {
    // These numbers are font codes as well as accent names: the same constant serves as the accent
    // of an acc row and as the code of a sym row, as CARON does for U+010D and U+02C7. None may be
    // 0, since accent 0 means that there is no accent.
    GRAVE = 18, ACUTE = 19, CARON = 20, BREVE = 21, MACRON = 22, RING = 23, CEDILLA = 24,
    DIERESIS = 127, CIRC = 134, TILDE = 135, HUNGAR = 136, DOT = 137, OGONEK = 138,
    // Used as base letters, so that an accent above replaces the dot instead of landing on it:
    // U+00ED is DOTLESSI with ACUTE. U+012F keeps the ordinary 'i' because an ogonek hangs below
    // the letter. They are also the codes of U+0131 and U+0237.
    DOTLESSI = 16, DOTLESSJ = 17
};

namespace {

// One row of the table, built through acc, sym or mk, which fill the fields that a kind of row
// does not use with -1, 0 or null.
struct entry {
    // The search key. Give each code point one row only: std::sort does not keep equal keys in
    // their written order, so with two rows it would be unspecified which one is found.
    uint32_t cp;
    // Absence is marked by -1, not 0. A row may have a code and a fallback too: U+0160 has code
    // 152 and also 'S' with CARON.
    int code;
    // Meaningful only when accent is not 0; sym and mk rows set both to 0.
    int base, accent;
    // Points at a string literal, which lives as long as the program, so uni_info can hand out the
    // pointer without copying the text and nobody frees it.
    const char *markup;
};

// An accented letter: its own code (or -1), base letter and accent.
constexpr entry acc(uint32_t cp, int code, int base, int accent) { return {cp, code, base, accent, nullptr}; }
// A character with its own code and markup for fonts without it.
constexpr entry sym(uint32_t cp, int code, const char *m) { return {cp, code, 0, 0, m}; }
// Markup only.
constexpr entry mk(uint32_t cp, const char *m) { return {cp, -1, 0, 0, m}; }

// Not const, because sorted_once reorders it in place. New rows can go in whichever group suits
// them; the written order is already not ascending, with 0xAD before 0xAC and 0xF7 before 0xA9.
// Latin-1 characters whose code equals their code point and that need no fallback can be left out,
// as 0xD8 and 0xDF are, since uni_info answers them by rule.
entry table[] = {
    mk(0x00A0, "\\ "),   // no-break space: a space that does not break
    mk(0x00AD, ""),      // soft hyphen: nothing
    sym(0x00AC, 172, "\\neg "), sym(0x00B0, 176, "\\sup{\\circ}"), sym(0x00B1, 177, "\\pm "),
    sym(0x00B5, 181, "\\mu "), sym(0x00B7, 183, "\\cdot "), sym(0x00D7, 215, "\\times "),
    sym(0x00F7, 247, "\\div "),
    sym(0x00A9, 169, "(c)"), sym(0x00AB, 171, "<<"), sym(0x00AE, 174, "(R)"),
    sym(0x00B2, 178, "\\sup{2}"), sym(0x00B3, 179, "\\sup{3}"), sym(0x00B9, 185, "\\sup{1}"),
    sym(0x00BB, 187, ">>"), sym(0x00BC, 188, "\\frac14"), sym(0x00BD, 189, "\\frac12"),
    sym(0x00BE, 190, "\\frac34"),
    acc(0xC0, 0xC0, 'A', GRAVE), acc(0xC1, 0xC1, 'A', ACUTE), acc(0xC2, 0xC2, 'A', CIRC),
    acc(0xC3, 0xC3, 'A', TILDE), acc(0xC4, 0xC4, 'A', DIERESIS), acc(0xC5, 0xC5, 'A', RING),
    acc(0xC7, 0xC7, 'C', CEDILLA), acc(0xC8, 0xC8, 'E', GRAVE), acc(0xC9, 0xC9, 'E', ACUTE),
    acc(0xCA, 0xCA, 'E', CIRC), acc(0xCB, 0xCB, 'E', DIERESIS), acc(0xCC, 0xCC, 'I', GRAVE),
    acc(0xCD, 0xCD, 'I', ACUTE), acc(0xCE, 0xCE, 'I', CIRC), acc(0xCF, 0xCF, 'I', DIERESIS),
    acc(0xD1, 0xD1, 'N', TILDE), acc(0xD2, 0xD2, 'O', GRAVE), acc(0xD3, 0xD3, 'O', ACUTE),
    acc(0xD4, 0xD4, 'O', CIRC), acc(0xD5, 0xD5, 'O', TILDE), acc(0xD6, 0xD6, 'O', DIERESIS),
    acc(0xD9, 0xD9, 'U', GRAVE), acc(0xDA, 0xDA, 'U', ACUTE), acc(0xDB, 0xDB, 'U', CIRC),
    acc(0xDC, 0xDC, 'U', DIERESIS), acc(0xDD, 0xDD, 'Y', ACUTE),
    acc(0xE0, 0xE0, 'a', GRAVE), acc(0xE1, 0xE1, 'a', ACUTE), acc(0xE2, 0xE2, 'a', CIRC),
    acc(0xE3, 0xE3, 'a', TILDE), acc(0xE4, 0xE4, 'a', DIERESIS), acc(0xE5, 0xE5, 'a', RING),
    acc(0xE7, 0xE7, 'c', CEDILLA), acc(0xE8, 0xE8, 'e', GRAVE), acc(0xE9, 0xE9, 'e', ACUTE),
    acc(0xEA, 0xEA, 'e', CIRC), acc(0xEB, 0xEB, 'e', DIERESIS), acc(0xEC, 0xEC, DOTLESSI, GRAVE),
    acc(0xED, 0xED, DOTLESSI, ACUTE), acc(0xEE, 0xEE, DOTLESSI, CIRC),
    acc(0xEF, 0xEF, DOTLESSI, DIERESIS), acc(0xF1, 0xF1, 'n', TILDE), acc(0xF2, 0xF2, 'o', GRAVE),
    acc(0xF3, 0xF3, 'o', ACUTE), acc(0xF4, 0xF4, 'o', CIRC), acc(0xF5, 0xF5, 'o', TILDE),
    acc(0xF6, 0xF6, 'o', DIERESIS), acc(0xF9, 0xF9, 'u', GRAVE), acc(0xFA, 0xFA, 'u', ACUTE),
    acc(0xFB, 0xFB, 'u', CIRC), acc(0xFC, 0xFC, 'u', DIERESIS), acc(0xFD, 0xFD, 'y', ACUTE),
    acc(0xFF, 0xFF, 'y', DIERESIS),
    // Latin Extended-A
    acc(0x100, -1, 'A', MACRON), acc(0x101, -1, 'a', MACRON), acc(0x102, -1, 'A', BREVE),
    acc(0x103, -1, 'a', BREVE), acc(0x104, -1, 'A', OGONEK), acc(0x105, -1, 'a', OGONEK),
    acc(0x106, -1, 'C', ACUTE), acc(0x107, -1, 'c', ACUTE), acc(0x108, -1, 'C', CIRC),
    acc(0x109, -1, 'c', CIRC), acc(0x10A, -1, 'C', DOT), acc(0x10B, -1, 'c', DOT),
    acc(0x10C, -1, 'C', CARON), acc(0x10D, -1, 'c', CARON), acc(0x10E, -1, 'D', CARON),
    acc(0x10F, -1, 'd', CARON), acc(0x112, -1, 'E', MACRON), acc(0x113, -1, 'e', MACRON),
    acc(0x114, -1, 'E', BREVE), acc(0x115, -1, 'e', BREVE), acc(0x116, -1, 'E', DOT),
    acc(0x117, -1, 'e', DOT), acc(0x118, -1, 'E', OGONEK), acc(0x119, -1, 'e', OGONEK),
    acc(0x11A, -1, 'E', CARON), acc(0x11B, -1, 'e', CARON), acc(0x11C, -1, 'G', CIRC),
    acc(0x11D, -1, 'g', CIRC), acc(0x11E, -1, 'G', BREVE), acc(0x11F, -1, 'g', BREVE),
    acc(0x120, -1, 'G', DOT), acc(0x121, -1, 'g', DOT), acc(0x122, -1, 'G', CEDILLA),
    acc(0x124, -1, 'H', CIRC), acc(0x125, -1, 'h', CIRC), acc(0x128, -1, 'I', TILDE),
    acc(0x129, -1, DOTLESSI, TILDE), acc(0x12A, -1, 'I', MACRON), acc(0x12B, -1, DOTLESSI, MACRON),
    acc(0x12C, -1, 'I', BREVE), acc(0x12D, -1, DOTLESSI, BREVE), acc(0x12E, -1, 'I', OGONEK),
    acc(0x12F, -1, 'i', OGONEK), acc(0x130, -1, 'I', DOT), sym(0x131, DOTLESSI, "i"),
    mk(0x132, "IJ"), mk(0x133, "ij"), acc(0x134, -1, 'J', CIRC), acc(0x135, -1, DOTLESSJ, CIRC),
    acc(0x136, -1, 'K', CEDILLA), acc(0x137, -1, 'k', CEDILLA), acc(0x139, -1, 'L', ACUTE),
    acc(0x13A, -1, 'l', ACUTE), acc(0x13B, -1, 'L', CEDILLA), acc(0x13C, -1, 'l', CEDILLA),
    acc(0x13D, -1, 'L', CARON), acc(0x13E, -1, 'l', CARON), sym(0x141, 150, "L"),
    sym(0x142, 151, "l"), acc(0x143, -1, 'N', ACUTE), acc(0x144, -1, 'n', ACUTE),
    acc(0x145, -1, 'N', CEDILLA), acc(0x146, -1, 'n', CEDILLA), acc(0x147, -1, 'N', CARON),
    acc(0x148, -1, 'n', CARON), acc(0x14C, -1, 'O', MACRON), acc(0x14D, -1, 'o', MACRON),
    acc(0x14E, -1, 'O', BREVE), acc(0x14F, -1, 'o', BREVE), acc(0x150, -1, 'O', HUNGAR),
    acc(0x151, -1, 'o', HUNGAR), sym(0x152, 30, "OE"), sym(0x153, 27, "oe"),
    acc(0x154, -1, 'R', ACUTE), acc(0x155, -1, 'r', ACUTE), acc(0x156, -1, 'R', CEDILLA),
    acc(0x157, -1, 'r', CEDILLA), acc(0x158, -1, 'R', CARON), acc(0x159, -1, 'r', CARON),
    acc(0x15A, -1, 'S', ACUTE), acc(0x15B, -1, 's', ACUTE), acc(0x15C, -1, 'S', CIRC),
    acc(0x15D, -1, 's', CIRC), acc(0x15E, -1, 'S', CEDILLA), acc(0x15F, -1, 's', CEDILLA),
    acc(0x160, 152, 'S', CARON), acc(0x161, 153, 's', CARON), acc(0x162, -1, 'T', CEDILLA),
    acc(0x163, -1, 't', CEDILLA), acc(0x164, -1, 'T', CARON), acc(0x165, -1, 't', CARON),
    acc(0x168, -1, 'U', TILDE), acc(0x169, -1, 'u', TILDE), acc(0x16A, -1, 'U', MACRON),
    acc(0x16B, -1, 'u', MACRON), acc(0x16C, -1, 'U', BREVE), acc(0x16D, -1, 'u', BREVE),
    acc(0x16E, -1, 'U', RING), acc(0x16F, -1, 'u', RING), acc(0x170, -1, 'U', HUNGAR),
    acc(0x171, -1, 'u', HUNGAR), acc(0x172, -1, 'U', OGONEK), acc(0x173, -1, 'u', OGONEK),
    acc(0x174, -1, 'W', CIRC), acc(0x175, -1, 'w', CIRC), acc(0x176, -1, 'Y', CIRC),
    acc(0x177, -1, 'y', CIRC), acc(0x178, 156, 'Y', DIERESIS), acc(0x179, -1, 'Z', ACUTE),
    acc(0x17A, -1, 'z', ACUTE), acc(0x17B, -1, 'Z', DOT), acc(0x17C, -1, 'z', DOT),
    acc(0x17D, 154, 'Z', CARON), acc(0x17E, 155, 'z', CARON), sym(0x192, 157, "f"),
    sym(0x237, DOTLESSJ, "j"),
    // accents on their own
    sym(0x2C6, CIRC, "\\^{}"), sym(0x2C7, CARON, "\\v{}"), sym(0x2D8, BREVE, "\\u{}"),
    sym(0x2D9, DOT, "\\.{}"), sym(0x2DA, RING, "\\r{}"), sym(0x2DB, OGONEK, nullptr),
    sym(0x2DC, TILDE, "\\~{}"), sym(0x2DD, HUNGAR, "\\H{}"),
    // Greek: lower case from the math italic font, upper case upright; the
    // capitals that look like Latin ones are those Latin letters
    mk(0x391, "A"), mk(0x392, "B"), mk(0x393, "\\Gamma "), mk(0x394, "\\Delta "), mk(0x395, "E"),
    mk(0x396, "Z"), mk(0x397, "H"), mk(0x398, "\\Theta "), mk(0x399, "I"), mk(0x39A, "K"),
    mk(0x39B, "\\Lambda "), mk(0x39C, "M"), mk(0x39D, "N"), mk(0x39E, "\\Xi "), mk(0x39F, "O"),
    mk(0x3A0, "\\Pi "), mk(0x3A1, "P"), mk(0x3A3, "\\Sigma "), mk(0x3A4, "T"),
    mk(0x3A5, "\\Upsilon "), mk(0x3A6, "\\Phi "), mk(0x3A7, "X"), mk(0x3A8, "\\Psi "),
    mk(0x3A9, "\\Omega "), mk(0x3B1, "\\alpha "), mk(0x3B2, "\\beta "), mk(0x3B3, "\\gamma "),
    mk(0x3B4, "\\delta "), mk(0x3B5, "\\varepsilon "), mk(0x3B6, "\\zeta "), mk(0x3B7, "\\eta "),
    mk(0x3B8, "\\theta "), mk(0x3B9, "\\iota "), mk(0x3BA, "\\kappa "), mk(0x3BB, "\\lambda "),
    mk(0x3BC, "\\mu "), mk(0x3BD, "\\nu "), mk(0x3BE, "\\xi "), mk(0x3BF, "o"), mk(0x3C0, "\\pi "),
    mk(0x3C1, "\\rho "), mk(0x3C2, "\\varsigma "), mk(0x3C3, "\\sigma "), mk(0x3C4, "\\tau "),
    mk(0x3C5, "\\upsilon "), mk(0x3C6, "\\varphi "), mk(0x3C7, "\\chi "), mk(0x3C8, "\\psi "),
    mk(0x3C9, "\\omega "), mk(0x3D1, "\\vartheta "), mk(0x3D5, "\\phi "), mk(0x3D6, "\\varpi "),
    mk(0x3F1, "\\varrho "), mk(0x3F5, "\\epsilon "),
    // punctuation of the text layout, with stand-ins for fonts without it
    sym(0x2013, 129, "-"), sym(0x2014, 130, "-"), mk(0x2016, "\\Vert "), sym(0x2018, 96, "`"),
    sym(0x2019, 39, "'"), sym(0x201A, 139, ","), sym(0x201C, 131, "\""), sym(0x201D, 132, "\""),
    sym(0x201E, 140, ",,"), sym(0x2020, 144, "\\dagger "), sym(0x2021, 145, "\\ddagger "),
    sym(0x2022, 146, "\\bullet "), sym(0x2026, 143, "..."), sym(0x2030, 147, nullptr),
    mk(0x2032, "\\prime "), sym(0x2039, 141, "<"), sym(0x203A, 142, ">"), sym(0x2044, 149, "/"),
    sym(0x20AC, 158, nullptr), mk(0x2111, "\\Im "), mk(0x2113, "\\ell "), mk(0x2118, "\\wp "),
    mk(0x211C, "\\Re "), sym(0x2122, 148, nullptr), mk(0x2126, "\\Omega "), mk(0x2135, "\\aleph "),
    // arrows
    mk(0x2190, "\\leftarrow "), mk(0x2191, "\\uparrow "), mk(0x2192, "\\rightarrow "),
    mk(0x2193, "\\downarrow "), mk(0x2194, "\\leftrightarrow "), mk(0x2195, "\\updownarrow "),
    mk(0x2196, "\\nwarrow "), mk(0x2197, "\\nearrow "), mk(0x2198, "\\searrow "),
    mk(0x2199, "\\swarrow "), mk(0x21D0, "\\Leftarrow "), mk(0x21D1, "\\Uparrow "),
    mk(0x21D2, "\\Rightarrow "), mk(0x21D3, "\\Downarrow "), mk(0x21D4, "\\Leftrightarrow "),
    mk(0x21D5, "\\Updownarrow "),
    // mathematical operators
    mk(0x2200, "\\forall "), mk(0x2202, "\\partial "), mk(0x2203, "\\exists "),
    mk(0x2205, "\\emptyset "), mk(0x2207, "\\nabla "), mk(0x2208, "\\in "), mk(0x2209, "\\notin "),
    mk(0x220B, "\\ni "), mk(0x220F, "\\prod "), mk(0x2210, "\\coprod "), mk(0x2211, "\\sum "),
    sym(0x2212, 159, "\\mathchar{$2280}"), mk(0x2213, "\\mp "), mk(0x2216, "\\setminus "),
    mk(0x2217, "\\ast "), mk(0x2218, "\\circ "), mk(0x2219, "\\bullet "), mk(0x221A, "\\surd "),
    mk(0x221D, "\\propto "), mk(0x221E, "\\infty "), mk(0x2223, "\\mid "), mk(0x2225, "\\parallel "),
    mk(0x2227, "\\wedge "), mk(0x2228, "\\vee "), mk(0x2229, "\\cap "), mk(0x222A, "\\cup "),
    mk(0x222B, "\\int "), mk(0x222E, "\\oint "), mk(0x223C, "\\sim "), mk(0x2240, "\\wr "),
    mk(0x2243, "\\simeq "), mk(0x2248, "\\approx "), mk(0x224D, "\\asymp "), mk(0x2260, "\\neq "),
    mk(0x2261, "\\equiv "), mk(0x2264, "\\leq "), mk(0x2265, "\\geq "), mk(0x226A, "\\ll "),
    mk(0x226B, "\\gg "), mk(0x227A, "\\prec "), mk(0x227B, "\\succ "), mk(0x2282, "\\subset "),
    mk(0x2283, "\\supset "), mk(0x2286, "\\subseteq "), mk(0x2287, "\\supseteq "),
    mk(0x228E, "\\uplus "), mk(0x2293, "\\sqcap "), mk(0x2294, "\\sqcup "), mk(0x2295, "\\oplus "),
    mk(0x2296, "\\ominus "), mk(0x2297, "\\otimes "), mk(0x2298, "\\oslash "), mk(0x2299, "\\odot "),
    mk(0x22A2, "\\vdash "), mk(0x22A3, "\\dashv "), mk(0x22A4, "\\top "), mk(0x22A5, "\\perp "),
    mk(0x22C4, "\\diamond "), mk(0x22C5, "\\cdot "), mk(0x22C6, "\\star "), mk(0x2308, "\\lceil "),
    mk(0x2309, "\\rceil "), mk(0x230A, "\\lfloor "), mk(0x230B, "\\rfloor "),
    mk(0x25B3, "\\triangle "), mk(0x2660, "\\spadesuit "), mk(0x2663, "\\clubsuit "),
    mk(0x2665, "\\heartsuit "), mk(0x2666, "\\diamondsuit "), mk(0x27E8, "\\langle "),
    mk(0x27E9, "\\rangle "),
    // ligatures
    sym(0xFB00, 11, "ff"), sym(0xFB01, 12, "fi"), sym(0xFB02, 13, "fl"), sym(0xFB03, 14, "ffi"),
    sym(0xFB04, 15, "ffl"),
};

// Returns a value only so that it can initialize a static variable, which is how uni_info gets it
// to run once.
bool sorted_once() {
    // Ascending by cp, the same key and direction as the comparison in uni_info; if one changes,
    // the other must too, or the binary search misses rows that exist.
    std::sort(std::begin(table), std::end(table),
              [](const entry &a, const entry &b) { return a.cp < b.cp; });
    return true;
}

}  // namespace

// Tries the table first, then the Latin-1 rule, then gives the empty result. The table has to come
// first: 0xE9 would get the same code from the rule, but without its base letter and accent.
uni_char uni_info(uint32_t cp) {
    // A local static is initialized on the first call only, and since C++11 concurrent first
    // callers wait for it, so no search sees a half-sorted table. Nothing may reorder the rows
    // afterwards.
    static bool ready = sorted_once();
    (void)ready;
    // Finds the first row whose cp is not below the wanted one, which need not be a match: 0x110
    // has no row and lands on 0x112.
    const entry *e = std::lower_bound(std::begin(table), std::end(table), cp,
                                      [](const entry &a, uint32_t v) { return a.cp < v; });
    // The end test must precede the read of e->cp: a code point above the last row, 0xFB04, yields
    // the end pointer, which points at no row.
    if (e != std::end(table) && e->cp == cp) return {e->code, e->base, e->accent, e->markup};
    // The rest of Latin-1 has the same codes in the text layout.
    if (cp >= 0xA0 && cp <= 0xFF) return {(int)cp, 0, 0, nullptr};
    // ASCII ends here as well: 'A' has no row and lies below 0xA0, so a code of -1 for it only
    // means that this lookup does not cover it.
    return {-1, 0, 0, nullptr};
}
