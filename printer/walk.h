// walk.h: the one walk over the records of a path-code file, shared by the
// raster reader (reader.cpp), the vector writers (vector.cpp) and the cairo
// renderer (render.cpp). The walk reads each record whole, operands first,
// and hands it to the client's entry for its code; what a record means is
// the client's. The walk itself reports what is wrong with the file, with
// the same words for every client:
//   an unknown code          "Error in PATH codes in .DVI file N" (the next
//                            cell is read as a code)
//   drawing before the page  "Error in .DVI file: record N before the size
//                            record, ignored" (once; operands skipped)
//   a record cut short       "The .DVI file ends inside a record (code N),
//                            it is not drawn" (the walk ends)
#pragma once

#include "pathcode/pathcode.h"

#include <cstdint>
#include <cstdio>

// One record as read: float and integer operands in file order.
struct pc_rec {
    int code;
    float f[6];
    int32_t iv[4];
    int nread;          // operand cells read (all of them unless cut short)
    long first_cell;    // cells read before the record's code cell
};

// A client's entries; any may be null.
struct pc_walk_table {
    // 1 once the page exists (its size record was read): until then,
    // records other than null and size are reported and skipped. Null: the
    // client takes every record itself. Once it has said 1 it is not asked
    // again until the walk is started anew: the page stays to the end.
    int (*has_page)(void);
    // The walk printed a message about the file (the vector writers count
    // them as faults).
    void (*fault)(void);
    // A record cut short by the end of the file, just before it is reported.
    void (*cut)(const pc_rec &r);
    // Every whole record, before its code's entry.
    void (*before)(const pc_rec &r);
    // One entry per code.
    void (*on[PC_LAST + 1])(const pc_rec &r);
};

// The walk's state: the file in blocks and where it is.
struct pc_walk {
    pc_reader in;
    int file_end;       // a read ran into the end of the file
    long cells;         // cells read so far
    int said_early;     // the record before the page was reported
    int said_nan;       // a non-finite coordinate was reported
    int stop;           // set by an entry: the walk ends after this record
    int page;           // the client reported its page (has_page said 1)
};

// Start a walk over f (nullptr: an empty walk).
void pc_walk_start(pc_walk *w, FILE *f);
// Walk on until the end of the file, a record cut short, or an entry that
// sets w->stop; a later call goes on from there.
void pc_walk_run(pc_walk *w, const pc_walk_table &t);

// Operands as page centimetres, for the clients that draw in the page's own
// units (the vector writers and the renderer). A coordinate is held within
// +-max; not-a-number is taken as 0, as on the printers, and the first
// non-finite value of a walk is reported ("Non-finite coordinate in .DVI
// file (cell N), taken as 0") and counted in *faults.
double pc_walk_coord(pc_walk *w, float v, double max, int *faults);
// Point k of record r (operands 2k and 2k+1), as pc_walk_coord takes them.
void pc_walk_point(pc_walk *w, const pc_rec &r, int k, double max, double *x, double *y, int *faults);
// A length: 0 when it is not a positive number, else held within max.
double pc_walk_length(float v, double max);
