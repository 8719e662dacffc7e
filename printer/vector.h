// vector.h: pixmill's vector pictures: out.dvi written as Encapsulated
// PostScript (-deps) or as SVG 1.1 (-dsvg), with no raster in between.
//
// Both keep the path-code picture as it is: coordinates in the page's
// centimetres, one path per run of records (a path buffer drawn by a
// stroke, fill or clip; a run of direct lines as one polyline), strokes
// with the width, dash pattern and colour of the records, fills with the
// even-odd rule, and clipping regions that intersect until the restore
// record removes them all.
//
//   EPS  DSC header with %%BoundingBox from the page size, units of 1 cm,
//        clipping inside gsave/grestore (the attributes are set again
//        after each grestore). Hatch and grid colours are PostScript
//        patterns on a Level 2 interpreter and their nearest colour (the
//        share of ink in the pattern) on Level 1.
//   SVG  width and height in cm, a viewBox in cm with y turned downwards,
//        fill-rule="evenodd", stroke-dasharray/stroke-dashoffset from the
//        dash word, clipPath elements with nested groups.
//
// Line weight: a width of 0 (the thinnest line) is VEC_THIN_CM, one dot of
// a 300-dpi printer, in both; any other width is its width in cm. A subpath
// that ends where it began (a box, a circle, a closed outline) is closed,
// so that thick lines join at its start corner too.
//
// Patterns (printer/pattern.h): hatches and grids are tiles of straight
// lines (and, for the figure patterns, rectangles) in page cm, a PostScript
// pattern procedure or an SVG <pattern> in user units, laid on the page as
// the printers lay their dot patterns, with white where they have no ink.
// A pattern colour of no known pattern is painted as the grey of its values
// (as on the printers); the colour CLEAR paints nothing.
// The dash pattern runs on from one line to the next until a new dash word
// or dash unit restarts it, as on the printers.
//
// Memory: the records are written as they are read. Only the path buffer
// grows with the picture, and past a fixed number of elements it goes on in
// an unnamed temporary file; long strokes are written as paths of a bounded
// number of elements that overlap by one, so every join is drawn.
//
// Bad input: unknown codes ("Error in PATH codes in .DVI file %d\n"), a
// record cut short, drawing records before the size record, non-finite
// coordinates (not-a-number taken as 0, infinities held at VEC_COORD_MAX,
// as on the printers) are reported; the picture is still finished as
// a well-formed file, reported as incomplete, and the exit status is 1.
// vec_run writes through pixmill's output channel (printer/output.cpp),
// so an existing file is replaced only by a whole one.
#pragma once

#include <cstdio>

enum { VEC_EPS = 1, VEC_SVG = 2 };

// The thinnest line (width 0), cm: one dot of a 300-dpi printer.
constexpr double VEC_THIN_CM = 2.54 / 300.0;
// Smallest dash unit, cm (a unit of 0 would make the pattern vanish).
constexpr double VEC_MIN_DASH_CM = 0.01;
// Coordinates are held within +-VEC_COORD_MAX cm.
constexpr double VEC_COORD_MAX = 1.0e6;

// Write the records of inf as a picture of the given kind into outf.
// title names the picture in the header. Messages go to standard output.
// Returns 0 when the file was read without fault, 1 when something was
// reported (the output is then complete as a file but may lack drawing),
// 2 when the file has no page (nothing usable was written).
int vec_write(FILE *inf, FILE *outf, int kind, const char *title);

// pixmill's -deps / -dsvg: read the file dvi and write the picture to out
// (empty or null: out.eps / out.svg). Returns the exit status: 0 done,
// 1 failed or written incomplete.
int vec_run(const char *dvi, const char *out, int kind);
