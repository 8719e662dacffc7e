// plot.h: the plotting steps of a graph (lines, markers, error bars, bars,
// fills), its key, dataset expressions (LET) and smoothing. draw_graph
// (graph/graph.h) calls them in its fixed order; they read the graph state
// and the dataset records owned by graph.cpp and dataset.cpp.
#pragma once

#include <cstdint>

// --- steps draw_graph runs, each one pass over its commands or datasets ---
void draw_fills(void);     // FILL commands 1..nfd
void draw_bars(void);      // BAR commands 1..g_nbar
void draw_lines(void);     // datasets drawn as lines
void draw_err(void);       // vertical error bars, then draw_herr
void draw_herr(void);      // horizontal error bars
void draw_markers(void);   // datasets drawn with markers

// Run one stored LET line (the whole source line, "LET D3 = ...").
void do_let(const char *line);

// Key of the graph: one entry per dataset with a KEY text, drawn at the
// current point's graph (pos: position word, "" for top right; hei 0: the
// current text height).
void gdraw_key(double offx, double offy, const char *pos, double hei, int nobox);
// begin key ... end key: read the stored lines of the block and leave *line
// on its end line.
void begin_key(int *line, int32_t *pcode, int *cell);

// --- pieces, for the steps above and for tests ---
// Put dataset d's own window in force / restore the graph window.
void windowdn(int d);
void windownorm(void);
// One segment in data units, clipped to the window; joins on to the last one.
void draw_vec(double x1, double y1, double x2, double y2);
// Clip a segment to a box; *outside = 1 when nothing is left.
void gclip(double *x1, double *y1, double *x2, double *y2, double xmin, double ymin,
           double xmax, double ymax, int *outside);
// One marker at data point (x, y), left out outside the window.
void draw_mark(double x, double y, int marker, double size, double value);
// One vertical / horizontal error bar of length e with a cap of page size w.
void draw_errbar(double x, double y, double e, double w);
void draw_herrbar(double x, double y, double e, double w);
// Decode an error-bar word: *on 0 for none; *dn a dataset number (D word),
// else *percent 1 when "%" and *value the number.
void setupdown(const char *word, int *on, int *dn, int *percent, double *value);
// 0 when dataset d has y data; otherwise prints a message and answers 1.
int dataset_null(int d);

// One bar from data x to x + width between y1 and y2, and its 3-D faces.
void draw_bar(double x, double y1, double y2, double width, double x3d, double y3d,
              int32_t side, int32_t top, int notop);
void box3d(double px1, double py1, double px2, double py2, double x3d, double y3d,
           int32_t side, int32_t top, int notop);
void box_clip(double *x, double *y, double xmin, double ymin, double xmax, double ymax);
// Append one fill outline segment (data units).
void fill_vec(double x1, double y1, double x2, double y2);

// --- key drawing ---
// One key entry.
struct key_struct {
    char lstyle[9];     // sample line style; "" no line
    int32_t color;      // colour of line, marker and square; 0 keeps the current
    int32_t fill;       // fill of the square; 0 no square
    int marker;         // marker number; 0 none
    double msize;       // marker size; 0: the key's text height
    double lwidth;      // sample line width; negative leaves the width
    char *descrip;      // text (owned)
};
enum : int { KEY_MAX = 99 };   // entries of one key (1..KEY_MAX)
// Draw entries kd[1..count] (count <= KEY_MAX).
void draw_key(int count, key_struct **kd, double offx, double offy, const char *pos,
              double hei, int nobox);

// --- smoothing ---
// Replace *x, *y, *miss, *n by a smoothed copy (arrays from myalloc that the
// caller frees with myfree); nothing changes when the fit is not made.
// Answers 1 when the arrays were replaced.
int fitbez(double **x, double **y, unsigned char **miss, int *n, int mode2);
// The curve fit proper: l input points, m subdivisions, n output points
// (n must be (l-1)*m+1). Answers 0, or the message number of the refusal.
int qovfitcf_(int mode, const float *x, const float *y, int l, int m, float *u, float *v,
              int n);
float gutre2_(float a, float b);
void gd_message__(const char *text, long n);
// Output points of a fit: about this many (M = SMOOTH_OUT/(n-1), at least 2).
enum : int { SMOOTH_OUT = 280 };

// LET helper: 1 if token is word, else a message and 0.
int checktok(const char *token, const char *word);
