// keywords.cpp: the three keyword tables and their bisection searches.
#include "frontend/keywords.h"

#include <cstring>
#include <iterator>

// Byte-wise comparison usable in constant expressions (the order the
// bisection relies on: "!" < "ALINE" < "Assignment" < "BEGIN" ...).
static constexpr int byte_cmp(const char *a, const char *b) {
    // Stops at the first differing byte or at the end of a. The end of b needs no test of its own:
    // a NUL there differs from any non-NUL byte of a.
    while (*a && *a == *b) { ++a; ++b; }
    // The casts make bytes above 127 sort after ASCII even where char is signed, matching the
    // order index_first_bytes walks. A proper prefix sorts first: "ARC" against "ARCTO" gives 0 -
    // 'T', which is negative.
    return (int)(unsigned char)*a - (int)(unsigned char)*b;
}

// Demands strictly ascending words, so a duplicate fails as well as a misplaced row. N is deduced
// from the array, which lets one check serve both row types.
template <typename Row, int N>
static constexpr bool sorted(const Row (&t)[N]) {
    for (int i = 1; i < N; i++)
        if (byte_cmp(t[i - 1].word, t[i].word) >= 0) return false;
    return true;
}

// ORDER CMD. "Assignment" (51) never matches an upper-cased word; it gives
// the assignment line a printable name. "!" (53) is the comment line and
// CALL (52) also serves "@name" lines.
constexpr mkeyw mkeywfn[MKEYW_ROWS] = {
    {"!", CMD_COMMENT},        {"ALINE", CMD_ALINE},      {"AMOVE", CMD_AMOVE},
    {"ARC", CMD_ARC},          {"ARCTO", CMD_ARCTO},      {"Assignment", CMD_ASSIGN},
    {"BEGIN", CMD_BEGIN},      {"BEZIER", CMD_BEZIER},    {"BIGFILE", CMD_BIGFILE},
    {"BOX", CMD_BOX},          {"CALL", CMD_CALL},        {"CIRCLE", CMD_CIRCLE},
    {"CLOSEPATH", CMD_CLOSEPATH}, {"CURVE", CMD_CURVE},   {"DEFINE", CMD_DEFINE},
    {"DEFMARKER", CMD_DEFMARKER}, {"DFONT", CMD_DFONT},   {"DRAW", CMD_DRAW},
    {"ELSE", CMD_ELSE},        {"END", CMD_END},          {"FCLOSE", CMD_FCLOSE},
    {"FILL", CMD_FILL},        {"FOPEN", CMD_FOPEN},      {"FOR", CMD_FOR},
    {"FREAD", CMD_FREAD},      {"FREADLN", CMD_FREADLN},  {"FWRITE", CMD_FWRITE},
    {"FWRITELN", CMD_FWRITELN}, {"GOTO", CMD_GOTO},       {"GRESTORE", CMD_GRESTORE},
    {"GSAVE", CMD_GSAVE},      {"ICON", CMD_ICON},        {"IF", CMD_IF},
    {"INCLUDE", CMD_INCLUDE},  {"INPUT", CMD_INPUT},      {"JOIN", CMD_JOIN},
    {"MARKER", CMD_MARKER},    {"MOVE", CMD_MOVE},        {"NARC", CMD_NARC},
    {"NEWPATH", CMD_NEWPATH},  {"NEXT", CMD_NEXT},        {"PIE", CMD_PIE},
    {"PLOTTER", CMD_PLOTTER},  {"POSTSCRIPT", CMD_POSTSCRIPT}, {"PRINT", CMD_PRINT},
    {"RBEZIER", CMD_RBEZIER},  {"REGION", CMD_REGION},    {"RETURN", CMD_RETURN},
    {"REVERSE", CMD_REVERSE},  {"RLINE", CMD_RLINE},      {"RMOVE", CMD_RMOVE},
    {"ROT", CMD_ROTATE},       {"ROTATE", CMD_ROTATE},    {"SAVE", CMD_SAVE},
    {"SCALE", CMD_SCALE},      {"SET", CMD_SET},          {"SIZE", CMD_SIZE},
    {"STROKE", CMD_STROKE},    {"SUB", CMD_SUB},          {"TEXT", CMD_TEXT},
    {"TEXTDEF", CMD_TEXTDEF},  {"TRAN", CMD_TRANSLATE},   {"TRANSLATE", CMD_TRANSLATE},
    {"UNTIL", CMD_UNTIL},      {"WHILE", CMD_WHILE},      {"WRITE", CMD_WRITE},
};
static_assert(std::size(mkeywfn) == MKEYW_ROWS, "ORDER CMD: 66 keyword rows");
// Upper case sorts before lower case, so "Assignment" follows "ARCTO" ('s' is 115, 'R' is 82) yet
// still precedes "BEGIN". A row left out would leave a null word at the end, which byte_cmp cannot
// read in a constant expression, so that stops the build here too.
static_assert(sorted(mkeywfn), "command keywords must be sorted byte-wise");

// Every command number 1 .. CMD_COUNT-1 has a keyword (so cmd_name finds it).
static constexpr bool all_numbers_named() {
    // Number 0 is skipped because it is CMD_NONE, the answer for a failed lookup. The 66 rows
    // cover 64 numbers, as ROT/ROTATE and TRAN/TRANSLATE share theirs.
    for (int n = 1; n < CMD_COUNT; n++) {
        bool found = false;
        for (const mkeyw &r : mkeywfn) found = found || r.index == n;
        if (!found) return false;
    }
    return true;
}
static_assert(all_numbers_named(), "ORDER CMD: a command number has no keyword");

// ORDER FN. Row 0 (a blank) is the "not found" row; rows 1, 2 are the unary
// plus and minus. Synonyms share a code (EOF/FEOF, XG/XGRAPH, YG/YGRAPH).
constexpr keyw keywfn[KEYW_ROWS] = {
    {" ", FN_NONE, 1, 0, {0}},
    {"+", FN_PLUS, 1, 0, {0}},
    {"-", FN_MINUS, 1, 0, {0}},
    {"ABS", FN_ABS, 1, 1, {1}},
    {"ACOS", FN_ACOS, 1, 1, {1}},
    {"ASIN", FN_ASIN, 1, 1, {1}},
    {"ATN", FN_ATN, 1, 1, {1}},
    {"CHR$", FN_CHR, 2, 1, {1}},
    {"COS", FN_COS, 1, 1, {1}},
    {"CVTCOLOR", FN_CVTCOLOR, 1, 1, {2}},
    {"CVTFONT", FN_CVTFONT, 1, 1, {2}},
    {"CVTGREY", FN_CVTGREY, 1, 1, {1}},
    {"CVTINT", FN_CVTINT, 1, 1, {1}},
    {"CVTMARKER", FN_CVTMARKER, 1, 1, {2}},
    {"CVTRGB", FN_CVTRGB, 1, 3, {1, 1, 1}},
    {"DATE$", FN_DATE, 2, 0, {0}},
    {"DEVICE$", FN_DEVICE, 2, 0, {0}},
    {"EOF", FN_EOF, 1, 1, {1}},
    {"EXP", FN_EXP, 1, 1, {1}},
    {"FEOF", FN_EOF, 1, 1, {1}},
    {"FIX", FN_FIX, 1, 1, {1}},
    {"HEIGHT", FN_HEIGHT, 1, 1, {0}},
    {"INT", FN_INT, 1, 1, {1}},
    {"LEFT$", FN_LEFT, 2, 2, {2, 1}},
    {"LEN", FN_LEN, 1, 1, {2}},
    {"LOG", FN_LOG, 1, 1, {1}},
    {"LOG10", FN_LOG10, 1, 1, {1}},
    {"NOT", FN_NOT, 1, 1, {1}},
    {"NUM$", FN_NUM, 2, 1, {1}},
    {"NUM1$", FN_NUM1, 2, 1, {1}},
    {"PAGEHEIGHT", FN_PAGEHEIGHT, 1, 1, {0}},
    {"PAGEWIDTH", FN_PAGEWIDTH, 1, 1, {0}},
    {"POS", FN_POS, 1, 3, {2, 2, 1}},
    {"RIGHT$", FN_RIGHT, 2, 2, {2, 1}},
    {"RND", FN_RND, 1, 1, {1}},
    {"SEG$", FN_SEG, 2, 3, {2, 1, 1}},
    {"SGN", FN_SGN, 1, 1, {1}},
    {"SIN", FN_SIN, 1, 1, {1}},
    {"SQR", FN_SQR, 1, 1, {1}},
    {"SQRT", FN_SQRT, 1, 1, {1}},
    {"TAN", FN_TAN, 1, 1, {1}},
    {"TDEPTH", FN_TDEPTH, 1, 1, {2}},
    {"THEIGHT", FN_THEIGHT, 1, 1, {2}},
    {"TIME$", FN_TIME, 2, 0, {0}},
    {"TWIDTH", FN_TWIDTH, 1, 1, {2}},
    {"VAL", FN_VAL, 1, 1, {2}},
    {"WIDTH", FN_WIDTH, 1, 1, {0}},
    {"XEND", FN_XEND, 1, 1, {0}},
    {"XG", FN_XGRAPH, 1, 1, {1}},
    {"XGRAPH", FN_XGRAPH, 1, 1, {1}},
    {"XMAX", FN_XMAX, 1, 1, {0}},
    {"XMIN", FN_XMIN, 1, 1, {0}},
    {"XPOS", FN_XPOS, 1, 1, {0}},
    {"YEND", FN_YEND, 1, 1, {0}},
    {"YG", FN_YGRAPH, 1, 1, {1}},
    {"YGRAPH", FN_YGRAPH, 1, 1, {1}},
    {"YMAX", FN_YMAX, 1, 1, {0}},
    {"YMIN", FN_YMIN, 1, 1, {0}},
    {"YPOS", FN_YPOS, 1, 1, {0}},
};
static_assert(std::size(keywfn) == KEYW_ROWS, "ORDER FN: 59 function rows");
// The order also pins the blank row to index 0, which binsearch and find_un fall back on: blank is
// 32, "+" 43, "-" 45, and letters come later. A new name must not sort before the blank.
static_assert(sorted(keywfn), "function names must be sorted byte-wise");

// Every code 1 .. FN_LAST has a row.
static constexpr bool all_codes_named() {
    // FN_LAST is itself a valid code, so the bound is inclusive, unlike CMD_COUNT.
    for (int c = 1; c <= FN_LAST; c++) {
        bool found = false;
        for (const keyw &r : keywfn) found = found || r.index == c;
        if (!found) return false;
    }
    return true;
}
static_assert(all_codes_named(), "ORDER FN: a function code has no row");

// Typesetter primitives ("^"/"sup" share 23, "_"/"sub" share 22).
constexpr mkeyw tkeywfn[TKEYW_ROWS] = {
    {"^", 23},          {"_", 22},          {"accent", 34},    {"char", 2},
    {"chardef", 28},    {"def", 3},         {"defbegin", 4},   {"delcode", 5},
    {"delimiter", 6},   {"frac", 7},        {"hfill", 30},     {"left", 8},
    {"linegap", 32},    {"lineskip", 9},    {"mathchar", 10},  {"mathchardef", 11},
    {"mathcode", 12},   {"movexy", 13},     {"newline", 29},   {"nolimits", 14},
    {"over", 35},       {"overbrace", 15},  {"overline", 16},  {"parskip", 1},
    {"presave", 27},    {"right", 17},      {"rule", 33},      {"setfont", 18},
    {"sethei", 19},     {"setstretch", 31}, {"sfont", 20},     {"sqrt", 36},
    {"ssfont", 21},     {"sub", 22},        {"sup", 23},       {"tfont", 24},
    {"underbrace", 25}, {"underline", 26},
};
static_assert(std::size(tkeywfn) == TKEYW_ROWS, "38 typesetter primitives");
static_assert(sorted(tkeywfn), "primitives must be sorted byte-wise");

// ---------------------------------------------------------------------------

// Rows of a sorted table by first byte: the rows starting with byte c are
// rows start[c] .. start[c + 1] - 1, so a search bisects only those.
struct first_byte_index {
    // One entry more than there are byte values, so that start[c + 1] exists for c = 255.
    int16_t start[257];
};

// Needs sorted rows: the row counter only moves forward, so a row whose first byte is lower than
// the current c would block all rows after it.
template <typename Row, int N>
static constexpr first_byte_index index_first_bytes(const Row (&t)[N]) {
    first_byte_index x{};
    int row = 0;
    for (int c = 0; c < 256; c++) {
        // Recorded before the rows of c are passed. In mkeywfn "!" is row 0 and the A words are
        // rows 1 to 5, so start['A'] is 1 and start['B'] is 6. A byte that begins no word gets the
        // same start as its successor, an empty range.
        x.start[c] = (int16_t)row;
        while (row < N && (unsigned char)t[row].word[0] == c) row++;
    }
    x.start[256] = (int16_t)N;
    return x;
}

// All three indexes are computed at compile time, so lookups need no set-up call and there is no
// initialisation order to respect.
static constexpr first_byte_index mkey_index = index_first_bytes(mkeywfn);
static constexpr first_byte_index fn_index = index_first_bytes(keywfn);
static constexpr first_byte_index prim_index = index_first_bytes(tkeywfn);

// Row of word among rows low..high of a sorted table, or -1.
template <typename Row>
static int bisect(const char *word, const Row *table, int low, int high) {
    // An empty range arrives as high = low - 1 and falls straight through to -1.
    while (low <= high) {
        int mid = (low + high) / 2;
        // Looking up "ARCTO" in rows 1 to 5 tries row 3, "ARC", gets a positive difference, moves
        // low to 4 and matches there.
        int d = byte_cmp(word, table[mid].word);
        if (d < 0) high = mid - 1;
        else if (d > 0) low = mid + 1;
        else return mid;
    }
    return -1;
}

// Row of word in table (sorted, indexed by first byte), or -1.
template <typename Row>
static int find_row(const char *word, const Row *table, const first_byte_index &x) {
    // word must not be null, but may be empty: byte 0 starts no row, so the range is 0 to -1 and
    // the result is -1. Without the unsigned type a byte above 127 could give a negative index.
    unsigned char c = (unsigned char)word[0];
    return bisect(word, table, x.start[c], x.start[c + 1] - 1);
}

int binsearchk(const char *word, const mkeyw *table, int n) { return bisect(word, table, 0, n - 1); }

int binsearch(const char *word, const keyw *table, int n) {
    // A miss becomes row 0, so the caller can read the row without a check but must treat row 0 as
    // "not found".
    int i = bisect(word, table, 0, n - 1);
    return i < 0 ? 0 : i;
}

// Matching is case-sensitive, so the word must already be upper-cased. passt takes 0 as the cue to
// try the line as an @call or an assignment.
int find_mkey(const char *word, int *number) {
    int i = find_row(word, mkeywfn, mkey_index);
    int n = i < 0 ? 0 : mkeywfn[i].index;
    if (number) *number = n;
    return n;
}

// Scans linearly because the table is ordered by word, not number. For shared numbers the earlier
// row wins: 38 gives "ROT" and 46 gives "TRAN". The caller must copy the text if it has to outlive
// the next call.
void cmd_name(int number, char **name) {
    static char buf[80];   // reused by every call
    const char *s = "Keyword not found";
    for (const mkeyw &r : mkeywfn)
        if (r.index == number) { s = r.word; break; }
    std::strncpy(buf, s, sizeof buf - 1);
    // strncpy adds no terminator when the source fills the count, so the last byte is set by hand.
    buf[sizeof buf - 1] = 0;
    *name = buf;
}

int find_primcmd(const char *word) {
    int i = find_row(word, tkeywfn, prim_index);
    // No primitive has number 0, so 0 can only mean a miss.
    return i < 0 ? 0 : tkeywfn[i].index;
}

void find_un(const char *word, int *code, int *ret, int *np, const int16_t **p) {
    int i = find_row(word, keywfn, fn_index);
    // Unknown words share the blank row, so each output is still filled in; code 0 is what tells
    // them apart, and pass_sub relies on that to accept a parameter name.
    const keyw &r = keywfn[i < 0 ? 0 : i];
    if (code) *code = r.index;
    if (ret) *ret = r.ret;
    if (np) *np = r.np;
    // Points into the constant table itself, so it stays valid for the whole run and must not be
    // freed.
    if (p) *p = r.p;
}

// Synonyms resolve to the earlier row: FN_EOF gives "EOF" and FN_XGRAPH gives "XG". Code 0 matches
// the blank row and returns " ", not "?".
const char *fn_name(int code) {
    for (const keyw &r : keywfn)
        if (r.index == code) return r.word;
    return "?";
}
