// etiff.h: epftiff's reader of earlier-revision path-code files and its
// own small raster.
//
// The raster is 200 x 200 dots, ny + 1 rows of 27 bytes, row 0 the bottom
// of the page; a set bit is ink; pixel x is bit (x mod 8) of byte x / 8.
// The picture is always stretched to fill it in both directions.
#pragma once

#include <cstdio>

#include "printer/epf.h"

#define ET_NX 200
#define ET_NY 200
#define ET_ROWBYTES 27

// Results of et_draw_file.
enum et_status {
    ET_OK = 0,          // drawn (possibly with warnings printed)
    ET_BAD_FILE = 1     // not a drawable file of the earlier revision: message printed
};

// Read the whole file and draw it into the raster. debug: trace records,
// fill rows and allocations.
int et_draw_file(FILE *in, int debug);

// The raster: first row (the bottom one), its size and the bytes per row.
// A picture without a size record has a blank raster.
const unsigned char *et_raster(int *nx, int *ny, long *stride);
// The raster as the .epf writer takes it (bottom-up rows, lowest bit leftmost,
// a set bit is ink).
epf_image et_epf_image(void);

// Forget the raster and every drawing setting (as at program start).
void et_reset(void);
