// reader.h: reading out.dvi record by record, fitting the page onto the
// chosen device, and the path buffer that collects paths in dots until a
// stroke, fill or clip sends them to the raster.
//
// Points are converted from device centimetres to dots once, here:
//   (x, y) -> (y, uxcm - x) when the picture is turned, then
//   ix = trunc(x * d_xscale + 1), iy = trunc(y * d_yscale + 1),
// so the page occupies dots 1..nx-1 and 1..ny-1 (one dot of margin).
// Dots are ints; values beyond +-PIX_COORD_MAX (far outside any raster)
// are held at that bound, non-finite ones taken as 0 (reported once).
#pragma once

#include "printer/raster.h"

#include <cstdio>

constexpr double PIX_COORD_MAX = 16777216.0;

// The page fitting decided by the size record.
struct pix_fit {
    double devxcm, devycm;      // page area used on the device, cm
    double uxcm, uycm;          // page size of the size record, cm
    double d_xscale, d_yscale;  // dots per cm, shrinking included
    int flipit;                 // 1 when the picture is turned a quarter turn
};

// Forget everything of an earlier file (the program reads one; tests many).
void pix_reset(void);

// Read the whole file and print the raster on the chosen device
// (pix_close). Ends the program with status 1 when the file holds no page.
void draw_file(FILE *inf);

// Read the whole file into the raster without printing it; the raster
// (nullptr when the file had no size record) stays until pix_close.
bitmap *draw_records(FILE *inf);

// Fit a page of w x h cm onto the chosen device and create the raster.
void pix_open(double w, double h);
// Print the raster on the chosen device and release it.
void pix_close(void);

bitmap *pix_bitmap(void);
const pix_fit *pix_get_fit(void);

// The path buffer (elements in dots: 1 x y move, 2 x y line,
// 3 x1 y1 x2 y2 x3 y3 Bezier, 4 closepath).
void pix_path_move(int x, int y);
void pix_path_line(int x, int y);
void pix_path_bezier(int x1, int y1, int x2, int y2, int x3, int y3);
void pix_path_closepath(void);
void pix_path_free(void);
void pix_path_stroke(void);
void pix_path_fill(void);
void pix_path_clip(void);
