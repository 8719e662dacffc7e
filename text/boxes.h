// boxes.h: arrowheads, boxes around drawn contents, named rectangles and
// the lines that join them.
//
// Arrow flags: bit 0 (1) a head at the start point, bit 1 (2) a head at the
// end point. Join types: 1 "->", 2 "<-", 3 "<->", 4 "-" (no heads).
//
// Named rectangles are kept in device coordinates, so a box named inside a
// scaled, rotated or translated part of a picture can be reached from
// anywhere; they are converted back to the current user space when read.
//
// Join point codes are justification codes: bits 4-7 the horizontal place
// (0 left, 1 centre, 2 right), bits 0-3 the vertical place (0 bottom, 1
// centre, 2 top), and the special codes below.
#pragma once

#include <cstdint>

enum : int {
    NM_VERT = 0x2000,    // V, VI: vertical join, the x of the other point
    NM_HORIZ = 0x3000,   // H, HO: horizontal join, the y of the other point
    NM_CIRCLE = 0x1011,  // C, CI: on a circle of half the width around the centre
    NM_EDGE = 0x5011,    // BOX, BO: where the line crosses the rectangle's edge
    NM_MAX_NAMES = 39        // names that can be defined
};

// --- arrows (arrows.cpp) ---
// Line from the current point to (x, y) with heads per flags; the current
// point ends at (x, y). Filled heads when the device can fill paths
// (can_fillpath), open ones otherwise.
void g_arrowline(double x, double y, int flags);
// Open head at the current point, its barbs running along (dx, dy); the
// current point is unchanged.
void g_arrow(double dx, double dy);
// Filled heads at the ends flagged and the line between them, shortened to
// the heads' bases; the current point ends at (x2, y2).
void g_psarrow(double x1, double y1, double x2, double y2, int flags);
// Corners of a head with its tip at (x, y) and its shaft along (dx, dy):
// the two barb ends and the point where the shaft meets the base. Half-angle
// 10, 20 or 30 degrees by line width; never narrower than the line.
void g_arrowpoints(double x, double y, double dx, double dy, double *bx1, double *by1,
                   double *bx2, double *by2, double *basex, double *basey);

// --- boxes (boxes.cpp) ---
// Open a box level: the bounds drawn so far are put aside and counting
// starts afresh, so the box measures only what is drawn inside it.
void box_start(void);
// Fill in the level box_start just opened: margin on every side, fill colour
// (0 none), nonzero for no outline, the name to record it under (null none).
void box_set_level(double add, int32_t fill, int nobox, const char *name);
// Close the innermost level: fill, outline and name the rectangle around
// its contents; "Too many end boxes \n" when no level is open.
void box_end(void);
int box_depth(void);              // levels open now
void box_clear(void);             // close every level without drawing (new run, tests)

// --- names (boxes.cpp) ---
// Record the rectangle (user corners, any order) under name (any case). A
// new name when NM_MAX_NAMES exist: "Too many names in qov file, reuse them\n".
void name_set(const char *name, double x1, double y1, double x2, double y2);
// The rectangle of name in user coordinates, ordered; an unknown name
// prints "Name not defined {%s} \n" and leaves the outputs unchanged.
void name_get(const char *name, double *x1, double *y1, double *x2, double *y2);
void name_show(void);             // "Name %d {%s} \n" for each name
int name_count(void);
void name_clear(void);            // forget every name (tests)

// --- joins (boxes.cpp) ---
// The join command: a line (with heads per type) from the first object to
// the second. Each text is NAME or NAME.CODE (code words of the
// justification table; BO when absent).
void name_join(const char *name1, const char *name2, int type);
// Split text at its first dot into the name and the code word ("BO" when
// there is no dot). name has room for name_size, code for code_size bytes.
void nm_split(const char *text, char *name, int name_size, char *code, int code_size);
// The point of code on the rectangle; V and H codes keep the other
// coordinate of (*x, *y) and clamp this one into the rectangle.
void nm_point(int code, double *x, double *y, double x1, double y1, double x2, double y2);
// Pull (*x, *y) towards (ox, oy) onto the rectangle's edge (edge codes) or
// its circle (circle codes); other codes leave it.
void nm_adjust(int code, double *x, double *y, double ox, double oy, double x1, double y1,
               double x2, double y2);
// Order corners so that x1 <= x2 and y1 <= y2.
void swap_minmax(double *x1, double *y1, double *x2, double *y2);
