// font.h: the font table, metric files and vector characters.
//
// Every font has a number (1 to 99) and an upper-case name. The font table
// comes from the text file font.dat in the installation's font folder; each
// entry names a metric file (.fmt: widths, boxes, ligatures, kerning, space)
// and a vector file (.fve: character outlines). Metrics are loaded on first
// use and may be dropped again under memory pressure (freeafont).
//
// All metric values are in units of the text height: a character set at
// height h advances by wx * h.
//
// Metric file (.fmt), little-endian:
//   0     int16    encoding
//   2     float32  space, space_stretch, space_shrink, scale, slant,
//                  uposition, uthickness, fx1, fy1, fx2, fy2, caphei, xhei,
//                  descender, ascender (fifteen values)
//   62    2 bytes  reserved
//   64    256 * 24 bytes: char_data (wx, wy, x1, y1, x2, y2 as float32)
//   6208  extras: records {code c (1..255); n; n lig partners; n
//         replacements; m; m kern partners; m * (float32 x, float32 y)},
//         ended by a zero byte.
//
// Vector file (.fve): 256 uint16 (entry 0 = length of the character data,
// entry c = offset of character c's program in it), then the data.
// Character program: codes 0 end, 1 move dx dy, 2 line dx dy, 3 bezier (six
// coordinates, each relative to the previous point), 4 close, 5 fill, 6
// stroke, 7 erase (fill white), 8 line width w, 15 end. A coordinate is a
// signed byte (-128..126), or 127 followed by an int16 little-endian; it
// stands for v * text height / 1000.
#pragma once

#include <cstdint>

// Per-character metrics (24 bytes in the file).
struct char_data {
    float wx, wy;           // advance (only wx is used)
    float x1, y1, x2, y2;   // ink box
};

struct xypair {
    float x, y;             // only x is used
};

// Per-character ligature and kerning tables. Strings of partner codes are
// NUL-terminated; a null pointer means no entries.
struct char_datax {
    unsigned char *kern;    // kerning partners
    unsigned char *lig;     // ligature partners
    unsigned char *lrep;    // replacement code, one per lig entry
    xypair *krep;           // kerning amount, one per kern entry
};

struct font_table {
    char *name;             // upper case, at most 30 characters
    char *full_name;        // never filled
    char *file_metric;      // .fmt file name
    char *file_vector;      // .fve file name
    char *file_bitmap;      // fifth field of font.dat, read by nothing
    char_data *chr;         // 256 entries; null while not loaded
    char_datax *chrx;       // 256 entries; null while not loaded
    int16_t encoding;       // below 3: the device draws it with PLSR
    float space, space_stretch, space_shrink;
    float scale, slant, uposition, uthickness;
    float fx1, fy1, fx2, fy2;
    float caphei, xhei, descender, ascender;
    float fillerbug;
};

enum : int { FONT_MAX = 99 };           // highest font number

// Entry f of the font table (0..FONT_MAX; entry 0 is never a valid font),
// null outside; the highest font number read (0: font.dat not loaded).
const font_table *font_entry(int f);
int font_count(void);

// Table and metrics.
void font_load(void);                   // read font.dat
void font_simple(void);                 // simple fonts from now on
void font_load_metric(int f);           // make sure the metrics of f are loaded
void freefont(int f);                   // drop the metrics of f
void freeafont(void);                   // memory-pressure hook
void char_bbox(int f, int c, double *x1, double *y1, double *x2, double *y2);
int char_lig(int f, int *c, int next);  // nonzero: c replaced by the ligature
void char_kern(int f, int c, int next, float *k);
int font_get_encoding(int f);
void font_file_vector(int f, char *buf, int size);  // copy the .fve name
void font_replace_vector(int f);        // use font 1's vector file for f
void plotter_fonts(void);               // fonts 1..8 and 82..85 to plsr.fmt/.fve
int pass_font(const char *name);        // name (any case) to number; 1 if unknown

// Conveniences for the typesetter: they load the metrics as needed. A font
// without metrics (or out of range) gives 0 for every value.
double font_char_wx(int f, int c);      // advance of c, in text heights
void font_get_space(int f, double *space, double *stretch, double *shrink);
int font_has_char(int f, int c);        // c has a width or ink in f
double font_rule_thickness(int f);
double font_slant(int f);               // horizontal shift per unit of height      // the underline thickness, in text heights
int font_find(const char *name);        // as pass_font, but 0 and no message if unknown

// Compile-time form of pass_font for `set font`: a plain name is looked up
// now and compiled as the two cells 8, number; a quoted name or one with a
// `$` is compiled as the expression cvtfont(name). Writes at most `max`
// cells into pcode from *plen on and advances *plen.
void get_font(const char *name, int32_t *pcode, int *plen, int max);

// The path of a font file: the installation's font folder (fontdir) or, when
// set, the folder given to font_set_dir (used by tests and the build tool).
const char *font_path(const char *file);
void font_set_dir(const char *dir);     // null or "" returns to fontdir
void font_reset(void);                  // forget the table and all metrics

// Vector characters (vchar.cpp).
void my_char(int f, int c);             // draw c of font f at the current point
void get_char_pcode(int f, int c, unsigned char **prog);  // cached copy
int draw_char_pcode(const unsigned char *prog);           // bytes consumed
void my_load_font(int f);               // load the vector file of f
void freeavec(void);                    // drop the loaded vector file
int char_plen(const unsigned char *prog);   // length up to the final code 15

// Cache inspection and reset (tests, diagnostics). Slots 1..79.
enum : int { MY_SLOTS = 79 };
void my_cache_slot(int slot, int *font, int *ch, int *ref);
int my_loaded_font(void);               // my_curfont
int my_load_count(void);                // vector files read so far
void my_reset(void);                    // empty the cache, drop the file
