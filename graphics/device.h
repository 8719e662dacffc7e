// device.h: the output device of the graphics core, the path-code writer
// (pcwriter.cpp), and the drawing fallbacks it draws arcs, corners, circles
// and box outlines with (fallback.cpp). Coordinates passed in are user space;
// the writer converts them with the current matrix before writing out.dvi.
#pragma once

#include "graphics/graphics.h"

// --- life ---
void d_open(double width, double height);   // creates out.dvi in the current folder
void d_close();                              // flushes, closes, prints the hint
void d_tidyup();                             // last words before an abort

// out.dvi is written by the output rule of platform/outfile.h: under a
// temporary name, put in place by d_close (or by d_abort with keep set).
// What became of it in this run:
enum { DVI_NONE = 0,      // not opened by this run (an older file stays as it was)
       DVI_OPEN = 1,      // being written
       DVI_WRITTEN = 2,   // complete and in place
       DVI_PARTIAL = 3,   // in place but cut short: the run stopped before its end
       DVI_LOST = 4 };    // opened, then given up: an older file stays as it was
int d_outcome();
void d_new_run();   // a new run: DVI_NONE unless out.dvi is open
// End an unfinished picture on a fatal stop: keep = 1 puts what was drawn in
// place (it is then DVI_PARTIAL), keep = 0 leaves the older file (DVI_LOST).
// Nothing is printed.
void d_abort(int keep);
// Print one line: prefix, then what the outcome means for the user
// ("the picture in out.dvi is incomplete", "no out.dvi was written by this
// run ..."), for the last line of a run that stopped with an error.
void d_report(const char *prefix);
// Largest out.dvi in bytes (2 GiB unless raised); a picture that would pass
// it stops the run with a message.
void d_set_size_limit(long long bytes);
// The file the picture is written to; nullptr or "" goes back to out.dvi in
// the current folder (the only one dviqov itself writes).
void d_set_output(const char *name);
long long d_size_limit();
void d_clear();
void d_flush();

// --- paths ---
void d_set_path(int mode);
void d_newpath();
void d_move(double x, double y);
void d_line(double x, double y);             // reads the current point, line run and path mode
void d_bezier(double x1, double y1, double x2, double y2, double x3, double y3);
void d_closepath();
void d_reverse();
void d_stroke();
void d_fill();
void d_clip();
void d_beginclip();
void d_endclip();

// --- shapes ---
void d_box_stroke(double x1, double y1, double x2, double y2);
void d_box_fill(double x1, double y1, double x2, double y2);
void d_circle_stroke(double r);
void d_circle_fill(double r);
void d_arc(double r, double t1, double t2, double cx, double cy);
void d_narc(double r, double t1, double t2, double cx, double cy);
void d_arcto(double x1, double y1, double x2, double y2, double r);
// The steps of a character outline (graphics/marker.h) inside the path that
// g_outline opened (was_path: the caller's own path, which is not filled),
// from the origin (ox, oy): the same records and state as moving, drawing
// and closing through the core one step at a time.
void d_outline(const double *steps, double ox, double oy, int was_path);

// --- attributes ---
void d_set_color(colortyp c);
// d_set_color(c) would change nothing: c is in force and its record would
// be left out.
bool d_color_in_force(colortyp c);
void d_set_fill(colortyp c);
void d_set_line_width(double w);
void d_set_line_style(const char *s);
void d_set_line_styled(double d);
void d_set_line_cap(int c);
void d_set_line_join(int j);
void d_set_line_miterlimit(double m);
void d_set_matrix(const double m[3][3]);

// --- text, queries, messages ---
void d_char(int font, int ch);
void d_dfont(const char *s);
void d_get_type(char *buf, int size);        // capability string, cut to size - 1
void d_message(const char *s);
void d_source(const char *s);
void d_devcmd(const char *s);

// The dash pattern word of a line style string (built-in styles for a
// single digit); what d_set_line_style writes.
uint32_t d_style_word(const char *s);

// --- record builders (one record each; make room first) ---
void path_move(float x, float y);
void path_line(float x, float y);
void path_bezier(float x1, float y1, float x2, float y2, float x3, float y3);
void path_closepath();
void path_dline(float x, float y);
void path_lwidth(float w);
void path_lstyle(uint32_t word);
void path_size(float w, float h);
void path_stroke();
void path_fill();
void path_newpath();
void path_setcolor(int r, int gr, int b, int kind);
void path_int(int code);                      // operand-less codes 14, 15, 16
void path_dashlen(float d);
void path_box(double x1, double y1, double x2, double y2);   // user corners
void path_flush();                            // append held cells to the file
void path_alloc();                            // make room for the next record
void path_free();
int path_cells_held();                        // cells waiting in the buffer

// User point to device centimetres, narrowed to 32-bit floats. A value that
// is not a number or too large for the file is reported and replaced.
void dxy(double x, double y, float *dx, float *dy);

// --- drawing fallbacks (moves, lines and Béziers through the core) ---
void df_arc(double r, double t1, double t2, double cx, double cy);
void xdf_barc(double r, double a1, double a2, double cx, double cy);
void df_arcto(double x1, double y1, double x2, double y2, double r);
void df_box_stroke(double x1, double y1, double x2, double y2);
void df_circle_stroke(double r);
void df_circle_fill(double r);
