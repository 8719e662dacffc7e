// graph.h: the graph module. A `begin graph` ... `end graph` block is read
// line by line into the graph state below (graph.cpp); datasets come from
// data files, big files and LET lines (dataset.cpp); axes, the data window
// and the data-to-page coordinates are in axis.cpp. The plotting steps
// (lines, markers, error bars, bars, fills, key, LET, smoothing) are declared
// in graph/plot.h.
//
// All graph state lives in the one record `gr` (one graph at a time), owned
// by graph.cpp and shared only by the files of graph/ (graph_internal.h);
// others read it through graph_view(). It is reset at every block start and
// its heap parts are freed at the end of draw_graph. Sizes are centimetres of
// the user's drawing space.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/graphics.h"

// Limits of the graph language. Tables are used from index 1.
enum {
    GR_MAXDATA = 100,   // datasets 1..100 (dp[0] is the template)
    GR_MAXBAR = 19,     // BAR commands 1..19
    GR_MAXFILL = 19,    // FILL commands 1..19
    GR_MAXLET = 19,     // LET lines 1..19
    GR_MAXGRP = 20,     // datasets in one BAR command (groups 0..19)
    GR_MAXNAMES = 49,   // axis names and axis places, entries 1..49
    GR_KPOS = 30,       // key position word, 29 characters + NUL
    GR_STYLE = 9,       // line style / error-bar word, 8 characters + NUL
    GR_MAXCOLS = 59     // dataset words of one DATA command
};

// One axis: xx[1] x (bottom), xx[2] y (left), xx[3] x2 (top), xx[4] y2 (right).
struct axis_struct {
    int type;               // 1 x, 2 y, 3 x2, 4 y2; x and x2 are horizontal
    double base;            // size unit: tick length and label height derive from it
    double length;          // length on the page (set by draw_graph)
    double shift;           // labels moved this far along the axis
    int32_t color;          // AXIS COLOR (stored only)
    int label_font;
    double label_hei;       // 0: base
    double label_scale;     // not used
    double label_dist;      // 0: worked out
    int log;                // 1: logarithmic
    int lg1, lg25;          // log axes: label every digit / the digits 2 and 5
    int lgset;              // lg1/lg25 fixed, not worked out again
    double min, max;        // range in data units
    int minset, maxset;     // the user gave MIN / MAX
    int nofirst, nolast;
    int nticks, nsubticks, decimal;
    double dticks, dsubticks;
    double ticks_length;    // 0: base/5; negative: out of the box
    double ticks_scale;     // not used
    double ticks_lwidth;    // -1: keep the current width
    char ticks_lstyle[GR_STYLE];
    double subticks_length; // 0: half the tick length
    double subticks_scale;  // not used
    double subticks_lwidth;
    char subticks_lstyle[GR_STYLE];
    char label_lstyle[GR_STYLE];
    int off, label_off, side_off, ticks_off, subticks_off;
    double side_lwidth, label_lwidth;
    char side_lstyle[GR_STYLE];
    int title_font;
    colortyp ticks_color, side_color, subticks_color, label_color;
    double title_dist;
    double title_hei;       // 0: 1.3 x label height (x title_scale if set)
    double title_scale;
    int title_rot, title_off;
    colortyp title_color;
    char *title;                      // owned copy, or null
    char *names[GR_MAXNAMES + 1];     // entries 1..nnam, owned copies
    double places[GR_MAXNAMES + 1];   // entries 1..nplaces, data units
    int nplaces, nnam;
    int label_set;          // LABELS ON or OFF was given
    // MIN / MAX given on this axis's own command (x and y settings also
    // reach x2 and y2; these do not): the window of datasets drawn on x2/y2.
    int own_minset, own_maxset;
    double own_min, own_max;
};

// One dataset: dp[1..100]; dp[0] is the template copied into new ones.
struct data_struct {
    double *xv, *yv;        // points 0..np-1 (one spare entry allocated)
    unsigned char *miss;    // 1 where the point is missing
    int nomiss;             // remove missing points before drawing
    int np;                 // number of points
    int autoscale;          // a big file's points count for the range
    char lstyle[GR_STYLE];
    char *bigfile;          // the big file and its columns as given, owned copy, or null
    char *key_name;         // key entry text, owned copy, or null
    colortyp key_fill;
    char errup[GR_STYLE], errdown[GR_STYLE];
    double errwidth;
    char herrup[GR_STYLE], herrdown[GR_STYLE];
    double herrwidth;
    double msize;
    double lwidth;          // -1: unchanged
    int marker;             // marker number, 0 none
    int smooth, smoothm;
    int mdata;              // dataset of per-point marker values
    colortyp color;
    double scale_ax, scale_bx, scale_ay, scale_by;   // not used
    double xmin, ymin, xmax, ymax;                   // own window
    double mscale;
    int line;               // 1: draw as a line
    double rx1, ry1, rx2, ry2;                       // not used
    int xaxis2, yaxis2;     // drawn against the x2 / y2 axis (own window)
};

// One BAR command; arrays indexed by group 0..ngrp-1.
struct bar_struct {
    int ngrp;
    int from[GR_MAXGRP];    // dataset of each bar's lower end, 0: y = 0
    int to[GR_MAXGRP];      // dataset of each bar's upper end
    double width, dist;     // 0: worked out at draw time
    double lwidth[GR_MAXGRP];
    char lstyle[GR_MAXGRP][GR_STYLE];
    colortyp fill[GR_MAXGRP];
    colortyp color[GR_MAXGRP];   // 0: black at draw time
    colortyp side[GR_MAXGRP];
    colortyp top[GR_MAXGRP];
    int notop;
    double x3d, y3d;
};

// One FILL command.
struct fill_data {
    int da, db;
    int type;               // 1 X1,Dn  2 Dn,X2  3 Da,Db  4 Dn
    colortyp color;
    double xmin, ymin, xmax, ymax;   // clipping window, data units
};

// The state of the graph being read and drawn.
struct graph_state {
    double g_xsize, g_ysize;     // graph frame
    double g_hscale, g_vscale;   // share of the frame taken by the axes box (0: 0.7)
    double xbl, ybl;             // lower-left corner of the axes box
    double xlength, ylength;     // size of the axes box
    double g_fontsz;             // base text height
    int g_nobox;                 // no outline around the frame
    int xxgrid[5];               // 1..4: ticks drawn as a grid
    axis_struct xx[5];           // 1..4
    data_struct *dp[GR_MAXDATA + 1];
    int ndata;                   // highest dataset number in use
    bar_struct *br[GR_MAXBAR + 1];
    int g_nbar;
    fill_data *fd[GR_MAXFILL + 1];
    int nfd;
    char *letstr[GR_MAXLET + 1]; // copies of the LET lines
    int nlet;
    char kpos[GR_KPOS];          // key position word
    double khei;                 // 0: g_fontsz
    int knobox;
    double koffsetx, koffsety;
    double range_x1, range_x2, range_y1, range_y2;   // running range of the data
    int done_line;               // a plotting step drew something
    double wxmin, wxmax, wymin, wymax;               // the data window
    int data_unopened;           // a data file could not be opened (said then)
    // Datasets drawn against the x2 or y2 axis: their running range and the
    // window of those axes; xside / yside are the axes (1 or 3, 2 or 4) of
    // the dataset being drawn, which decide fnx and fny.
    double range2_x1, range2_x2, range2_y1, range2_y2;
    double w2xmin, w2xmax, w2ymin, w2ymax;
    int xside, yside;
};

// The graph being read and drawn, read-only (tests look at what a block's
// lines set). The datasets, bars and fills are the records gr points to.
const graph_state &graph_view(void);
// Place the axes box and the base text height by hand, as draw_graph works
// them out from the graph's size and the current point (tests of the axis
// coordinates and of the defaults that derive from the text height).
void graph_set_axes_box(double xbl, double ybl, double xlength, double ylength);
void graph_set_base_hei(double h);
// Axis t (1..4) of the graph being read, for the axis steps that take one
// (axis_places, axis_labels, draw_axis); null for any other t.
axis_struct *graph_axis(int t);

// Axes box and window of the last graph drawn (kept after the block, for
// XGRAPH and YGRAPH and the XMIN ... YMAX functions); 0 before the first.
void graph_last_box(double *x1, double *y1, double *x2, double *y2);
void graph_last_window(double *xmin, double *xmax, double *ymin, double *ymax);

// ---------------------------------------------------------------------------
// graph.cpp: the block
// ---------------------------------------------------------------------------
// Entry from the executor for `begin graph`: *line is the begin line; reads
// the block, draws the graph and leaves *line on the block's end line.
void begin_graph(int *line, int32_t *pcode, int *cell);
// Parse one line of a graph block (tokens tk[1..ntk], as begin_token gives
// them; src is the whole source line, used by LET). Tests use it directly.
void graph_line(char **tk, int ntk, const char *src);
void graph_start(void);      // the clean state of a block start (steps 1-7)
void draw_graph(void);       // draw from the state and free it
void graph_init(void);       // range and counts
void set_sizelength(void);
void copy_default(int d);
int freedataset(int k);
int axis_type(const char *word);
// Token index helpers of the command parsers: the token at *ct+1 evaluated
// as one expression (*ct advanced); step past a lone blank token.
double get_next_exp(char **tk, int ntk, int *ct);
void doskip(char **tk, int ntk, int *ct);
// Make dataset d's record if it has none (ndata raised); 0 when d is out of
// 1..100 (message printed).
int graph_need_dataset(int d);
void graph_freedata(void);
void graph_free(void);
// A new run: no graph data held, no graph drawn yet (XGRAPH and the XMIN ...
// YMAX functions read 0 again).
void graph_reset(void);
void zzzz(const char *step);  // graph debug trace

// ---------------------------------------------------------------------------
// dataset.cpp: datasets, data files, big files
// ---------------------------------------------------------------------------
// The DATA command: tk[1] is DATA, tk[2] the file name.
// src is the whole source line: an unquoted file name is tried as written
// there first, then in lower case.
void graph_data(char **tk, int ntk, const char *src = nullptr);
// The word of the source line src that the tokenizer upper-cased into tok,
// as written there (the first match, but for case, right after the word
// `after`); tok itself when src holds none.
std::string as_written(const char *src, const char *tok, const char *after);
void setrange(double x, double y, int miss);
void alloc_temp(long n);
void free_temp(void);
void gr_nomiss(int d);
void gr_thrownomiss(void);
// Give dataset d arrays for n points (old ones freed), np = n.
void gr_dataset_alloc(int d, int n);
// Big files: one open at a time. big_open answers 1 when the file opened.
int big_open(const char *arg);
// Next point; answers 0 at the end of the file (nothing returned).
int big_line(double *x, double *y, int *miss);
void big_close(void);
void preview_big(void);

// ---------------------------------------------------------------------------
// axis.cpp: window, coordinates, axis drawing, tick placement
// ---------------------------------------------------------------------------
void vinit_axis(int t);
void window_set(void);
// With datasets on the x2 or y2 axis: the running ranges made again from the
// datasets' points, each direction on the side its datasets use (before the
// big files add theirs with setrange_of).
void split_ranges(void);
void setrange_of(const data_struct *p, double x, double y, int miss);
void roundrange(double *min, double *max);
// fnx, fny ("function of x/y"): a data value to its place on the page, in cm
// (the axis range, a log axis and the axes box applied).
double fnx(double x);
double fny(double y);
double graph_xgraph(double x);
double graph_ygraph(double y);
// Publish the axes box and window of the graph being drawn (graph_last_box,
// graph_last_window); graph_unpublish forgets them (a new run).
void graph_publish(void);
void graph_unpublish(void);
void draw_axis(axis_struct *ax);
void nice_ticks(double *dt, double *min, double *max, double *t1, double *tn, int minset,
                int maxset);
void nice_log_ticks(double *t1, double *tn, double *min, double *max);
void start_subtick(double *s, double min, double ds);
// Trim a formatted number into *name (a 20-character buffer is made when
// *name is null).
void numtrim(char **name, const char *text, double dt);
void numtrime(char *dst, const char *text);
double fnlogx(double x, const axis_struct *ax);
int fnbig(double x);
// Work out the tick places and label texts of an axis without drawing
// (what draw_axis does before it draws; tests).
int axis_places(axis_struct *ax, double *dt);
void axis_labels(axis_struct *ax, double dt);
