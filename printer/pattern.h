// pattern.h: the paint of a path-code colour record as vector geometry, for
// every vector backend (EPS, SVG, a cairo renderer, ...). No drawing library
// is needed to use it.
//
// A colour record (r, g, b, kind) paints one of three things (pat_paint_of):
//   PAT_NONE     nothing: the colour CLEAR (kind 255) leaves what is below;
//   PAT_SOLID    one colour, pat_paint.colour: kind 1 is r/255, g/255, b/255;
//                a pattern colour of no known shape (kinds 2 to 6) is the grey
//                of its values, L = (3r + 2g + b) / 1530, as on the printers;
//   PAT_PATTERN  one of the ten hatch and grid patterns (kinds 2 to 6 with the
//                values the printers recognise), pat_paint.pattern 0..9:
//                shade1..shade5, grid1..grid5.
//
// A pattern is described by pat_look_of(pattern, kind) in page centimetres,
// y upwards from the page's lower left corner (flip y for a y-down output):
//   paper, ink   it paints ink on paper: the paper is white (the pattern
//                hides what is below), the ink black for kind 2, red, green,
//                blue, yellow for kinds 3, 4, 5, 6;
//   tile         side of the square tile, cm (16 dots of a 150-dpi printer);
//                origin_x, origin_y: the page point of a tile's lower left
//                corner, so that the tiles lie on the page as the printers'
//                dot patterns lie on their raster;
//   lines        families of parallel straight lines of ink, infinite in
//                both directions: angle a (degrees, anticlockwise from the x
//                axis), and with n = (-sin a, cos a) the centre of line k
//                (any whole k) is the set of points p with
//                n . (p - origin) = offset + k * spacing;
//                width is the ink measured across the line (butt ends);
//   rects        filled rectangles (x, y, w, h) in tile coordinates, 0..tile
//                measured from the tile's lower left corner, for the patterns
//                that are figures rather than lines;
//   cover        share of the tile that is ink (0..1), for a device that can
//                only paint a plain colour: 1 - cover * (1 - ink) per channel.
// The look at 150 dpi is the printers' dot pattern; the lines are exact
// straight lines, so they stay sharp at any resolution or zoom.
//
// Drawing it: fill the region with paper, then, clipped to the region, draw
// the lines and rects in ink. Either across the region's bounding box (the
// lines from their families, the rects repeated at every tile), or as one
// repeating tile: pat_tile_segments gives the line pieces that cover the tile
// [0, tile] x [0, tile] (each to be stroked with its width and butt caps and
// clipped to the tile; pieces reaching over the tile's edge are included, so
// the tiles join without seams), to be drawn with the rects into a tile of
// step `tile` placed at the origin (a PostScript PatternType 1, an SVG
// <pattern> in user units, a cairo repeating surface pattern).
//
// pat_ink_at(look, x, y) tells whether the page point (x, y) is ink: the
// same geometry as a point test, for checks and for simple rasterisers.
#pragma once

#include <vector>

enum { PAT_NONE = 0, PAT_SOLID = 1, PAT_PATTERN = 2 };
enum { PAT_COUNT = 10 };

struct pat_rgb {
    double r, g, b;  // 0..1
};

struct pat_paint {
    int what;        // PAT_NONE, PAT_SOLID or PAT_PATTERN
    pat_rgb colour;  // PAT_SOLID: the colour; PAT_PATTERN: the ink
    int pattern;     // PAT_PATTERN: 0..PAT_COUNT-1; otherwise -1
    int kind;        // the record's kind byte
};

struct pat_lines {
    double angle;    // degrees
    double spacing;  // cm between neighbouring centre lines
    double offset;   // cm, 0 <= offset < spacing
    double width;    // cm across the line
};

struct pat_rect {
    double x, y, w, h;  // cm in the tile, y upwards
};

struct pat_segment {
    double x0, y0, x1, y1;  // cm in the tile, y upwards
    double width;           // cm, butt ends
};

struct pat_look {
    int pattern;             // 0..PAT_COUNT-1
    const char *name;        // "shade1" .. "grid5"
    pat_rgb paper, ink;
    double tile;             // cm
    double origin_x, origin_y;
    double cover;
    std::vector<pat_lines> lines;
    std::vector<pat_rect> rects;
};

// Side of a tile, cm.
constexpr double PAT_TILE_CM = 16 * 2.54 / 150.0;

// What a colour record paints.
pat_paint pat_paint_of(int r, int g, int b, int kind);
// The look of pattern 0..PAT_COUNT-1 in the ink of kind (2..6; others give
// black). An index out of range gives pattern 0.
pat_look pat_look_of(int pattern, int kind);
// Line pieces covering one tile, for drawing the look as a repeating tile.
std::vector<pat_segment> pat_tile_segments(const pat_look &look);
// 1 when the page point (x, y), cm, is ink in the look.
int pat_ink_at(const pat_look &look, double x, double y);
