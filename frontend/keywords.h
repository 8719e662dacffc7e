// keywords.h: the vocabulary of the script language. Three constant tables,
// each sorted byte-wise and searched by bisection:
//   mkeywfn  command keywords and their command numbers (cell 0 of a line)
//   keywfn   built-in functions: code, result type, parameter types
//   tkeywfn  typesetter primitives (lower case)
// Words arrive upper-cased from the tokenizer, primitives lower-case.
#pragma once

#include <cstdint>

struct mkeyw {
    const char *word;   // keyword text
    int16_t index;      // command (or primitive) number
};

// Types of results and parameters.
enum : int { T_ANY = 0, T_NUM = 1, T_STR = 2 };

struct keyw {
    const char *word;   // function name
    int16_t index;      // function code (compiled as code + 60)
    int16_t ret;        // result type: T_NUM or T_STR
    int16_t np;         // number of parameters
    int16_t p[5];       // parameter types: T_NUM, T_STR or T_ANY
};

// Command numbers. ORDER CMD: keep in step with mkeywfn (keywords.cpp) and
// the executor's dispatch; CMD_COUNT is one past the highest number.
enum cmd_no : int {
    CMD_NONE = 0,
    CMD_ALINE = 1, CMD_AMOVE = 2, CMD_ARC = 3, CMD_ARCTO = 4, CMD_BEGIN = 5,
    CMD_BEZIER = 6, CMD_BOX = 7, CMD_CIRCLE = 8, CMD_CLOSEPATH = 9,
    CMD_CURVE = 10, CMD_DEFINE = 11, CMD_DFONT = 12, CMD_ELSE = 13,
    CMD_END = 14, CMD_FCLOSE = 15, CMD_FILL = 16, CMD_FOPEN = 17,
    CMD_FOR = 18, CMD_GOTO = 19, CMD_GSAVE = 20, CMD_ICON = 21, CMD_IF = 22,
    CMD_INCLUDE = 23, CMD_INPUT = 24, CMD_JOIN = 25, CMD_MARKER = 26,
    CMD_MOVE = 27, CMD_NARC = 28, CMD_NEWPATH = 29, CMD_NEXT = 30,
    CMD_PIE = 31, CMD_PRINT = 32, CMD_RBEZIER = 33, CMD_REGION = 34,
    CMD_REVERSE = 35, CMD_RLINE = 36, CMD_RMOVE = 37, CMD_ROTATE = 38,
    CMD_SAVE = 39, CMD_SCALE = 40, CMD_SET = 41, CMD_SIZE = 42,
    CMD_STROKE = 43, CMD_SUB = 44, CMD_TEXT = 45, CMD_TRANSLATE = 46,
    CMD_UNTIL = 47, CMD_WHILE = 48, CMD_WRITE = 49, CMD_RETURN = 50,
    CMD_ASSIGN = 51, CMD_CALL = 52, CMD_COMMENT = 53, CMD_GRESTORE = 54,
    CMD_POSTSCRIPT = 55, CMD_DRAW = 56, CMD_PLOTTER = 57, CMD_BIGFILE = 58,
    CMD_TEXTDEF = 59, CMD_DEFMARKER = 60, CMD_FREAD = 61, CMD_FREADLN = 62,
    CMD_FWRITE = 63, CMD_FWRITELN = 64,
    CMD_COUNT = 65
};

// Built-in function codes (the `index` of keywfn rows). ORDER FN: keep in
// step with keywfn and with eval's switch (interp/eval.cpp).
inline constexpr int
    FN_NONE = 0, FN_PLUS = 1, FN_MINUS = 2, FN_ABS = 3, FN_ATN = 4,
    FN_COS = 5, FN_DATE = 6, FN_EXP = 7, FN_FIX = 8, FN_HEIGHT = 9,
    FN_INT = 10, FN_LEFT = 11, FN_LEN = 12, FN_LOG = 13, FN_LOG10 = 14,
    FN_NOT = 15, FN_NUM = 16, FN_NUM1 = 17, FN_PAGEHEIGHT = 18,
    FN_PAGEWIDTH = 19, FN_POS = 20, FN_RIGHT = 21, FN_RND = 22, FN_SEG = 23,
    FN_SGN = 24, FN_SIN = 25, FN_SQR = 26, FN_SQRT = 27, FN_TAN = 28,
    FN_TDEPTH = 29, FN_THEIGHT = 30, FN_TIME = 31, FN_TWIDTH = 32,
    FN_VAL = 33, FN_WIDTH = 34, FN_XEND = 35, FN_XGRAPH = 36, FN_XMAX = 37,
    FN_XMIN = 38, FN_XPOS = 39, FN_YEND = 40, FN_YGRAPH = 41, FN_YMAX = 42,
    FN_YMIN = 43, FN_YPOS = 44, FN_CVTGREY = 45, FN_CVTINT = 46,
    FN_CVTRGB = 47, FN_CVTMARKER = 48, FN_CVTCOLOR = 49, FN_CVTFONT = 50,
    FN_DEVICE = 51, FN_CHR = 52, FN_ACOS = 53, FN_ASIN = 54, FN_EOF = 55,
    FN_LAST = 55;

enum : int { MKEYW_ROWS = 66, KEYW_ROWS = 59, TKEYW_ROWS = 38 };

extern const mkeyw mkeywfn[MKEYW_ROWS];
extern const keyw keywfn[KEYW_ROWS];
extern const mkeyw tkeywfn[TKEYW_ROWS];

// Command number of word (also stored in *number), 0 when not a keyword.
int find_mkey(const char *word, int *number);
// First keyword (table order) with that number, in a reused 80-character
// buffer; "Keyword not found" when none has it.
void cmd_name(int number, char **name);
// Typesetter primitive number of word, or 0.
int find_primcmd(const char *word);
// Code, result type, parameter count and parameter types of a built-in
// function; an unknown word gives row 0 (code 0, result 1, no parameters).
void find_un(const char *word, int *code, int *ret, int *np, const int16_t **p);
// Name of the first keywfn row with function code `code`, "?" when none.
const char *fn_name(int code);

// Bisection over the first n rows: binsearchk answers -1 when word is
// missing, binsearch answers 0 (row 0 is the "not found" row of keywfn).
int binsearchk(const char *word, const mkeyw *table, int n);
int binsearch(const char *word, const keyw *table, int n);
