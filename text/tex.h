// tex.h: the typesetter. Text in TeX-like markup is expanded (macros and
// active characters), compiled into text pcode, broken into lines, glued and
// drawn through the graphics core. Also text blocks and table blocks.
//
// Modules: texmacro.cpp (character classes, readers, definition tables,
// macro pass, inittex.ini), texpcode.cpp (markup -> text pcode, primitives),
// texlayout.cpp (line breaking, glue, drawing, measuring), textblock.cpp
// (begin text / begin table blocks and the block-line reader).
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Text pcode: 32-bit cells; floats are stored as IEEE float bit patterns.
// ---------------------------------------------------------------------------
enum tex_op : int {
    TP_NOP = 0,      // 1 cell
    TP_CHAR = 1,     // font*256+code, advance
    TP_GLUE = 2,     // natural, stretch, shrink (breakable)
    TP_SETGLUE = 3,  // width, stretch, shrink (not breakable)
    TP_MOVE = 4,     // dx, dy
    TP_NEWLINE = 5,  // 0, 0
    TP_RULE = 6,     // width, height
    TP_COLOR = 7,    // colour (reserved)
    TP_HEIGHT = 8,   // height
    TP_FONT = 9,     // font number (reserved)
    TP_PAR = 10,     // 0, 0
    TP_NOP20 = 20    // 1 cell, left by the line breaker
};

inline int tex_ftoc(float f) { union { float f; int i; } u; u.f = f; return u.i; }
inline float tex_ctof(int c) { union { float f; int i; } u; u.i = c; return u.f; }

// Buffer sizes.
enum {
    TEX_TBUFF = 8000,      // expanded text of a text block
    TEX_SUBBUFF = 1000,    // expanded sub-text (sup/sub argument)
    TEX_REPLACE = 1000,    // one macro replacement (999 bytes + NUL)
    TEX_PBUFF = 5000,      // pcode cells of a text block
    TEX_SUBPCODE = 250,    // pcode cells of a sub-text
    TEX_NAME = 20,         // letters of a control word
    TEX_NGRP = 10,         // group stack (entries 1..9 used)
    TEX_NEST = 30,         // sub-texts (scripts, fractions, roots) inside each other
    TEX_BLOCKLINE = 200    // one stored line of a graph/key/table block
};

// ---------------------------------------------------------------------------
// texmacro.cpp: classes, readers, definitions, macro pass, inittex.ini
// ---------------------------------------------------------------------------
// The character tables, by input byte c (0..255): its class (1 letter, 2
// blank, 5 line end, 6 escape, 7 and 8 braces, 10 other, 11 the end byte),
// the code it sets in the font, its math code; and the math families: the
// font and size factor of family fam (0..15) in style s (0 text, 1 script,
// 2 scriptscript).
int tex_class(int c);
void tex_set_class(int c, int k);
int tex_charval(int c);
int tex_mathcode(int c);
void tex_set_mathcode(int c, int v);
int tex_fam_font(int fam, int s);
double tex_fam_size(int fam, int s);
void tex_set_fam(int fam, int s, int font, double size);

struct def_table_struct {
    def_table_struct *next;
    char *name;   // without the backslash
    char *defn;   // replacement text
    int npm;      // number of parameters
};
struct mdef_table_struct {
    mdef_table_struct *next;
    char *name;
    int defn;     // math character code
};

// A new run of the text layer: no box level or box name, no open group,
// no definition (inittex.ini is read again at the first text), the layout
// values as at start-up. The font caches stay: they hold only what the font
// files say.
void tex_reset();
void tex_init();     // on first use: classes, inittex.ini, control symbols
void tex_clear();    // picture cleared: drop active chars 1..254, define ^ and _
int hash_str(const char *s);  // bucket 0..100

// The macro pass: copies src into dst (dstsize bytes) and expands there.
// Returns 0, or -1 when the expansion did not fit (message printed, dst is
// the text expanded so far).
int text_tomacro(const char *src, char *dst, int dstsize);

// Read a control sequence name after the backslash into buf (TEX_NAME+1).
void cmd_token(const char **s, char *buf);
// Read n arguments: pointer into the text and length of each.
void cmd_param(const char **s, const char **ptrs, int *lens, int n);
// Read 1..3 arguments, each copied into its own buffer of bsize bytes.
void cmd_param1(const char **s, char *a, int bsize);
void cmd_param2(const char **s, char *a, char *b, int bsize);
void cmd_param3(const char **s, char *a, char *b, char *c, int bsize);
// Build a replacement text (at most 999 bytes) into out (TEX_REPLACE bytes).
// Returns 0, or -1 when it was cut.
int tex_replace(const char *defn, const char **args, const int *lens, int npm, char *out);

def_table_struct *tex_def(const char *name, const char *defn, int npm);
def_table_struct *tex_finddef(const char *name);
void tex_mathdef(const char *name, int value);
int *tex_findmathdef(const char *name);
void tex_chardef(int c, const char *text);   // text null or "" drops it
const char *tex_findchardef(int c);

int tex_presave();   // write inittex.ini; 0 ok, -1 failed (message printed)
int tex_preload();   // read inittex.ini; 0 ok, -1 missing or bad
// The same on an explicit path (tests, and the two above).
int tex_presave_file(const char *path);
int tex_preload_file(const char *path);
void tex_reset_tables();  // forget every definition (tests)
void tex_reset_macros();  // forget them and read inittex.ini again at the next text

// ---------------------------------------------------------------------------
// texpcode.cpp: markup -> text pcode
// ---------------------------------------------------------------------------
// The compile state: current text height and font, open groups, the glue
// stretch factor, the graphics height when the block began.
double tex_hei();
void tex_set_hei(double h);
int tex_fnt();
void tex_set_fnt(int f);
int tex_ngrp();
double tex_stretch();
double tex_base_size();
void tex_set_base_size(double h);

// Compile text (already expanded) into pcode[*len..cap-1]. Returns 0, or -1
// when the buffer was full (message printed, the rest dropped).
int text_topcode(const char *text, int *pcode, int *len, int cap);
void text_def(const char *text);   // the textdef command
// Compile the first n bytes of text as a sub-text into a new buffer of
// TEX_SUBPCODE cells, broken at width (400 when 0). Free with text_freebox.
void topcode(const char *text, int n, double width, int **pcode, int *len);
void text_box(const char *text, double width, int **pcode, int *len);
void text_freebox(int *pcode);
void do_prim(const char **text, int *pcode, int *len, int cap);

void pp_fntchar(int f, int c, int *pcode, int *len, int cap);
void pp_move(double dx, double dy, int *pcode, int *len, int cap);
void pp_sethei(double h, int *pcode, int *len, int cap);
void pp_hfill(double s, int *pcode, int *len, int cap);
void pp_pcode(const int *cells, int n, int *pcode, int *len, int cap);
void pp_mathchar(int code, int *pcode, int *len, int cap);
void char_bbox_user(int f, int c, double *x1, double *y1, double *x2, double *y2);
double emtof(const char *s);
int texint(const char *s);
void set_stretch(double f);
void set_base_size();
void tex_reset_groups();   // drop open groups (tests)
void tex_reset_reports();  // characters in no font may be reported again
void tex_reset_pcode();    // groups dropped, height, font, stretch and base size as at start-up

// ---------------------------------------------------------------------------
// texlayout.cpp: line breaking, glue, drawing, measuring
// ---------------------------------------------------------------------------
// The text pcode buffer of the block being set (TEX_PBUFF cells) and its
// length; whether text is only measured (nothing drawn); the bounds of the
// last text measured (tex_xend and tex_yend below give where it ended).
int *tex_pbuff();
int *tex_plen();
int tex_dont_print();
void tex_set_dont_print(int on);
void tex_bounds(double *l, double *r, double *u, double *d);

void text_block(const char *text, double width, int just);
void fftext_block(const char *text, double width, int just);
void g_measure(const char *text, double *l, double *r, double *u, double *d);
void g_textfindend(const char *text, double *x, double *y);
void g_jtext(int just);
double tex_xend();
double tex_yend();
void text_wrapcode(int *pcode, int n, double width);
void set_glue(int *pcode, int n, double actual, double width, double stretch, double shrink,
              double *set);
void text_draw(int *pcode, int n);
void text_gprint(const int *pcode, int n);
void set_parskip(double v);
void set_lineskip(double v);
void set_linegap(double v);
void font_reset_parskip();
void font_get_lineskip(double *skip, double *gap);
void font_get_parskip(double *skip, double *gap);

// ---------------------------------------------------------------------------
// textblock.cpp: text and table blocks, block-line reader
// ---------------------------------------------------------------------------
// The width of an 'o' in the block's font (the unit of table columns).
double tex_owidth();
void tex_set_owidth(double w);

// line: the compiled line number of the begin line; on return the block's
// end line. pcode/cell: the begin line's cells and position (not used).
void begin_text(int *line, int *pcode, int *cell, double width);
void begin_tab(int *line, int *pcode, int *cell);
// Append the typesetter form of one table line to out (outsize bytes).
void tab_line(const char *line, char *out, int outsize);

// Point every slot of a token array (TOKEN_MAXTK pointers) at an empty
// string, the first time (while its last slot is still unset).
void begin_init(char **tokens);
// Stored block lines are [5, type, text...]; the end line is [5, 0].
// *line is the line read last (the begin line at first). Copy the next
// stored line of the block into buf (TEX_BLOCKLINE bytes; a longer line is
// cut), step to it and tokenise it into tokens[1..*ntok] (TOKEN_MAXTK pointers; tokbuf,
// TOKEN_BUFSIZE bytes, receives the words); *pcode and *cell then address
// that line and its text. Returns 1, or 0 at the block's end, leaving *line
// on the end line (as begin_text does), so the executor steps past it.
int begin_token(int **pcode, int *cell, int *line, char *buf, char **tokens, int *ntok,
                char *tokbuf);
// If pcode[*cell] is 5 (a stored text), step past the 5 and the block type
// to the text; else print a message and leave *cell.
void begin_next_line(int *pcode, int *cell);
