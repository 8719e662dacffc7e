// marker.h: markers and EPS outlines of the graphics core.
//
// A marker is a small symbol drawn centred on the current point. A
// character marker is one character of a font, scaled by the marker size and
// offset so that it sits on the point; a subroutine marker is a user
// subroutine called with the size and a data value. Marker numbers: n >= 1 is
// character marker n, n < 0 is subroutine marker -n - 1.
//
// The 41 standard character markers are defined by the first reset
// (g_marker_reset, called through mark_clear at the start of every run);
// later resets drop only what a script defined after them.
#pragma once

// Drawing data of one character marker.
struct mark_struct {
    int ff;       // font number; 0 = not looked up yet; -1 = look up and centre by the box
    int cc;       // character code
    double rx;    // offset of the character origin from the point, in marker sizes
    double ry;
    double scl;   // size factor
};

enum : int {
    MRK_MAX = 61,      // character markers
    MARK_SUB_MAX = 30  // subroutine markers
};

// Add character marker nmrk + 1; centre set: centre it by its character's
// box at its first use. When MRK_MAX exist: "Too many markers defined \n".
void g_defmarker(const char *name, const char *font_name, int ch, double rx, double ry,
                 double scl, int centre);
// Define (or redefine, when the name exists) subroutine marker name, drawn
// by the subroutine sub_name. Past MARK_SUB_MAX: "Too many markers defined \n".
void g_marker_def(const char *name, const char *sub_name);
// Draw marker n of size `size` (cm) at the current point with the value 1.0.
void g_marker(int n, double size);
// Draw marker n with a data value (handed to subroutine markers).
void g_marker2(int n, double size, double value);
// The outline of a character, made once for a height and drawn at any
// point: steps of doubles, each a code and its operands, the offsets already
// in drawing units (font units times height / 1000):
//   GO_MOVE dx dy     move to the origin + (dx, dy)
//   GO_LINE dx dy     line on by (dx, dy)
//   GO_BEZIER 6 x d   curve: each control point offset from the one before
//   GO_CLOSE, GO_FILL (inside a path: nothing), GO_STROKE, GO_WHITE (fill
//   white), GO_LWIDTH w, GO_BAD code (reported, the outline ends), GO_END.
enum : int {
    GO_END = 0, GO_MOVE = 1, GO_LINE = 2, GO_BEZIER = 3, GO_CLOSE = 4, GO_FILL = 5,
    GO_STROKE = 6, GO_WHITE = 7, GO_LWIDTH = 8, GO_BAD = 9
};
// Draw an outline at the current point as a character: filled in the line
// colour, round joins, the font line width if one is set; the attributes
// and (outside a path) the path mode are restored afterwards.
void g_outline(const double *steps);
// EPS inclusion: the path-code device shows the outline of the picture's
// place, a box from the current point to (x + width, y + height).
void g_postscript(const char *file_name, double width, double height);

// Marker number of a name: subroutine markers in definition order give
// -(i + 1), then character markers from the last defined to the first give
// i + 1; 0 when there is none (no message; pass_marker prints it).
int g_marker_find(const char *name);
// Define the standard markers on the first call; on every call drop the
// subroutine markers and the character markers defined after the standard
// ones.
void g_marker_reset(void);

// Inspection (tests, diagnostics).
int g_marker_count(void);        // nmrk
int g_marker_std_count(void);    // std_nmrk
int g_marker_sub_count(void);    // nmark
// The drawing data of character marker n (1..nmrk), or nullptr.
const mark_struct *g_marker_info(int n);
