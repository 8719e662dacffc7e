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
// Patterns tile at the 16 x 16 dots of a 150-dpi printer, aligned on the
// page as the raster aligns them, and paint white where they have no ink.
// A pattern colour of no known pattern is painted as the grey of its values
// (as on the printers); the colour CLEAR paints nothing; a line
// width of 0 is the thinnest line (0 setlinewidth in EPS; VEC_HAIRLINE_CM,
// about one dot of a 150-dpi printer, in SVG, where 0 would hide it).
// The dash pattern runs on from one line to the next until a new dash word
// or dash unit restarts it, as on the printers.
//
// Bad input: unknown codes ("Error in PATH codes in .DVI file %d\n"), a
// record cut short, drawing records before the size record, non-finite
// coordinates (not-a-number taken as 0, infinities held at VEC_COORD_MAX,
// as on the printers) are reported; the picture is still finished as
// a well-formed file, reported as incomplete, and the exit status is 1.
// The output is written under a temporary name beside the target and
// renamed at the end, so an existing file is replaced only by a whole one.
#pragma once

#include <cstdio>

enum { VEC_EPS = 1, VEC_SVG = 2 };

// Thinnest stroke in SVG, cm.
constexpr double VEC_HAIRLINE_CM = 0.02;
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
