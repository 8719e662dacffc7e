// render.h: out.dvi drawn as vectors on a cairo context. One renderer
// serves the PNG picture, the PDF document and the preview window, so the
// three cannot drift apart.
//
// The records are read once, in order, through the shared cell reader:
//   moves, lines, Bezier curves and closepaths collect in a path buffer in
//     page cm, drawn by stroke, fill (even-odd rule) and clip records; only
//     newpath, a direct line and the size record empty it;
//   direct lines (code 5) are stroked as one polyline per run of them;
//   strokes take the width, dash pattern and colour last read;
//   clipping regions intersect until the restore record removes them all;
//   colours are the records' RGB; hatch and grid colours are vector
//   patterns, opaque (white where they have no ink); CLEAR paints nothing.
// A subpath (or run of direct lines) that ends where it began is closed,
// so its corners join. Width 0 is RND_HAIRLINE_CM, one dot of 300 dpi; any
// other width is its width in cm. Caps are butt, joins mitred (limit 10;
// bevelled on long lines, below).
// The dash pattern runs on from one line to the next until a new dash word
// or unit restarts it.
//
// Long polylines are stroked in pieces of RND_PIECE segments (a solid
// line's pieces overlap by one segment so the joins stay whole): the cost
// of one stroke grows faster than its length, that of the pieces does not,
// and a run of direct lines holds no more than one piece in memory. Past
// RND_LONG_LINE segments a line is drawn with faster anti-aliasing and
// bevelled joins, and a solid run of direct lines keeps, of the points
// falling into one narrow device column, only the first, lowest, highest
// and last: the stroke covers the same ground to within the column's width.
//
// Bad input gives pixmill's messages: unknown codes ("Error in PATH codes
// in .DVI file %d"), records before the size record, a record cut short,
// non-finite coordinates (not-a-number taken as 0, infinities held at
// RND_COORD_MAX), a second size record. Each counts as a fault.
#pragma once

#include <cairo.h>
#include <cstdio>

// The thinnest line, cm: 1/300 inch.
constexpr double RND_HAIRLINE_CM = 2.54 / 300.0;
// Smallest dash unit, cm (a unit of 0 would make the pattern vanish).
constexpr double RND_MIN_DASH_CM = 0.01;
// Coordinates and lengths are held within +-RND_COORD_MAX cm.
constexpr double RND_COORD_MAX = 1.0e6;
// Segments stroked at once on a raster (image) surface, and on a document
// (PDF) surface, where a stroke costs no rasterising and fewer pieces make
// a smaller file.
constexpr int RND_PIECE = 16;
constexpr int RND_DOC_PIECE = 4096;
// Beyond this many segments a line (a graph of many points, say) is
// anti-aliased with cairo's fast coverage (fewer levels, several times
// quicker); shorter lines get the full quality.
constexpr int RND_LONG_LINE = 4096;
// Past RND_LONG_LINE segments a solid line keeps only the extremes of the
// points in each column this wide: RND_THIN_DOT of a dot on a raster,
// 1/RND_THIN_DPI inch on a document.
constexpr double RND_THIN_DOT = 0.125;
constexpr double RND_THIN_DPI = 9600;

// Begin reading inf: read up to and including the size record and give the
// page size in cm. 0 when a page was found; 1 when the file has none or its
// size is unusable (the message has been printed).
int rnd_open(FILE *inf, double *w, double *h);

// Draw the rest of the file on cr, whose user space rnd_page_space has set.
// Returns the number of faults reported about the file (0: read cleanly).
int rnd_draw(cairo_t *cr);

// Make cr's user space the page: cm, origin at the bottom-left corner,
// y upwards, scale device units a cm, the page's top-left corner at device
// (x0, y0).
void rnd_page_space(cairo_t *cr, double h_cm, double scale, double x0, double y0);
