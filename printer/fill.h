// fill.h: polygon fill and clipping on the raster (printer/raster.h).
//
// A path arrives as polygon edges (bmp_pmove, bmp_pline, bmp_pbezier).
// Every edge is turned at once into per-row edge crossings ('paint') and,
// for its horizontal pixel runs, per-row spans ('horiz'). A fill paints
// between pairs of sorted crossings on every row (even-odd rule) and then
// the spans; a clip keeps the crossing pairs of every row as the region
// outside which bmp_pixel and the fill paint nothing.
//
// Vertices are squeezed into the raster like line ends (bmp_clipline), so
// every crossing lies on the raster. Row lists grow as needed: a row may
// hold any number of crossings, spans or clip entries.
#pragma once

#include "printer/raster.h"

void bmp_newpath(bitmap *b);
void bmp_pmove(bitmap *b, int x, int y);
void bmp_pline(bitmap *b, int x, int y);
void bmp_pbezier(bitmap *b, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3);
void bmp_fill(bitmap *b);
// A path as a list of elements: BMP_EL_MOVE x y, BMP_EL_LINE x y,
// BMP_EL_BEZIER x1 y1 x2 y2 x3 y3 (from the last point), BMP_EL_CLOSE.
enum bmp_element { BMP_EL_MOVE = 1, BMP_EL_LINE = 2, BMP_EL_BEZIER = 3, BMP_EL_CLOSE = 4 };
// Fill such a path when it is a small shape: the same dots as bmp_newpath,
// the path's edges (bmp_pmove, bmp_pline, bmp_pbezier) and bmp_fill, made in
// a table of its own rows on the stack. The spans of a shape are kept in the
// raster's table of shapes (bitmap::shapes); a later shape with the same
// path moved by whole dots is painted from them when the move gives the
// same dots (its curve points round alike; see same_binade in fill.cpp).
// Returns 0, with nothing drawn and nothing counted, when the shape is not
// for this table (it starts with no move, reaches the raster's edge, spans
// too many rows, holds too many crossings on a row, has an unknown element,
// or the raster traces its drawing): the caller then fills it the general
// way.
int bmp_fill_small(bitmap *b, const int *el, size_t n);
// Open subpaths are closed before they are filled or clipped; this prints
// one line with how many were (if any) and starts the count again.
void bmp_close_note(void);
// Make the current polygon the clipping region; while a region is already
// in force the new region is the part of the polygon inside the old one.
void bmp_clip(bitmap *b);
void bmp_saveclip(bitmap *b);
void bmp_restoreclip(bitmap *b);
// 1 when (x, y) is outside the clipping region in force.
int bmp_invis(bitmap *b, int x, int y);

// Row helpers.
void bmp_paintx(bitmap *b, int y, int x);
void bmp_painth(bitmap *b, int x1, int x2, int y);
void bmp_minmax(bitmap *b, int y);
void bmp_paintsort(std::vector<int> &list);
