// devices.h: pixmill's settings, its output channel and its output devices.
//
// Every device has a sizing routine, called when the page-size record
// arrives (it may clamp the page to the paper, rounds it to the device's dot
// grid and gives the raster size), and a print routine, called at the end
// of the file with the finished raster.
//
// Printer streams (all sent byte by byte through put_out):
//   Epson 9-pin   120 x 72 dpi. Bands of 8 rows from the top of the page
//                 down; a column byte holds the band's rows, top row in bit 7.
//                 ESC "L" n(lo,hi) n bytes, then CR ESC "J" 24. Trailing
//                 zero columns are not sent. Form feed at the end.
//   Epson 24-pin  180 x 180 dpi. Bands of 24 rows; 3 bytes a column, the
//                 first holding the top 8 dots (top dot in bit 7).
//                 ESC "*" 39 n(lo,hi) 3n bytes, then CR ESC "J" 24.
//   LaserJet      ESC "E", ESC "*t150R" (300 with -hires), ESC "*b1M" when
//                 compressing, ESC "*r1A"; rows from the top down, each as
//                 ESC "*b%dW" and its bytes (bit 7 the leftmost dot, 1 = ink,
//                 trailing white bytes dropped); compressed rows are
//                 (repeats, byte) pairs, repeats 0..250. ESC "*rB", form feed.
//   PaintJet      as the LaserJet with three planes a row (red, green, blue;
//                 a set bit is the colour's component), ESC "*r3U",
//                 ESC "*r%dS", planes sent as ESC "*b%dV", ESC "*b%dV",
//                 ESC "*b%dW". -over adds ESC "&k3W".
// -noff leaves out the reset (ESC "E") and the form feed.
#pragma once

#include "printer/raster.h"

#include <cstdio>
#include <vector>

// Device numbers (dev_type).
enum {
    DEV_NONE = 0,
    DEV_EPSON = 1,
    DEV_LASERJET = 2,
    DEV_SCREEN = 3,
    DEV_PAINTJET = 4,
    DEV_WP = 5,     // TIFF preview added to an EPS file (.epf)
    DEV_PNG = 6     // PNG picture file
};

// The settings of a run, 0 unless set by an option. One record, owned by
// devices.cpp; set by pixmill's options (or a caller), read by the reader,
// the writers and the devices.
struct dev_settings {
    int dev_type = DEV_NONE;
    int dev_hires = 0;      // -h
    int dev_hpplus = 1;     // HP raster compression; 1 at start, 0 with -old
    int dev_over = 0;       // -over: PaintJet transparency
    int dev_wide = 0;       // -wide
    int dev_nosquash = 0;   // -nosquash
    int dev_noflip = 0;     // -noflip
    int dev_flip = 0;       // -flip
    int dev_noff = 0;       // -noff
    int dev_noclip = 0;     // -noclip
    int dev_lowmem = 0, dev_low = 0;  // accepted, no effect
    int bmp_compress = 0;   // -compress
    int gdebug = 0;         // -debug
    int dev_iscolor = 0;    // the chosen device draws in colour (PaintJet, PNG)
    int fittobit = 0;       // stretch the picture onto the raster (TIFF preview)
    // -o name; empty means the printer port. Room for the longest path the
    // system opens (4096 bytes); pixmill refuses a longer name.
    char outbitname[4097] = "";
};
// The run's settings.
dev_settings &dev_set(void);
// All settings back to their values at start (tests run many pages).
void dev_reset(void);

// Output channel: a file (outbitname) or the printer port.
void open_outbit(const char *name);
// Messages to standard error when name is the program's standard output (a
// pipe or terminal), before anything is printed.
void out_divert_messages(const char *name);
// The end of a pixmill run: the messages back on standard output, a
// descriptor kept for a picture that was never opened closed.
void out_end_run(void);
void put_out(int ch);
void printmem(const unsigned char *buffer, int n);
void printstr(const char *s);
void printstrd(const char *format, int value);
void close_output(void);
// Close the output without keeping it: a file being replaced keeps its old
// contents (for a run that produced nothing usable).
void abandon_output(void);
// The open output file, or nullptr (for writers that need a FILE: PNG).
FILE *out_file(void);
// Send every output byte into mem from now on instead of the file or port
// (tests); nullptr goes back to the file or port.
void out_to_memory(std::vector<unsigned char> *mem);
// Print the message and end the run with status 1 (printer/failure.h).
[[noreturn]] void pix_abort(const char *message);

// Length to dots on the device grid: dots = trunc(trunc(dpi) * cm / 2.54),
// raised to one less than the next multiple of 8; cm becomes dots / dpi * 2.54.
void cmtobits(double *cm, int *dots, double dpi);

// Sizing routines: raster size into nx, ny; page width and height (cm) in place.
void dev_size_ep(int *nx, int *ny, double *w, double *h);
void dev_size_lj(int *nx, int *ny, double *w, double *h);
void dev_size_vt(int *nx, int *ny, double *w, double *h);
void dev_size_pj(int *nx, int *ny, double *w, double *h);
void dev_size_wp(int *nx, int *ny, double *w, double *h);
void dev_size_png(int *nx, int *ny, double *w, double *h);
// The chosen device's sizing routine.
void dev_size(int *nx, int *ny, double *w, double *h);

// Print routines.
void dev_print_ep(bitmap *b);
void dev_print_ep24(bitmap *b);
void dev_print_lj(bitmap *b);
void dev_print_pj(bitmap *b);
void dev_print_vt(bitmap *b);
void dev_print_wp(bitmap *b);
void dev_print_png(bitmap *b);
// The chosen device's print routine.
void dev_print(bitmap *b);

// Row senders and helpers.
extern const unsigned char *const rev;  // byte with its bits in reverse order (256 entries)
void epsendline(const unsigned char *buffer, int n);
void ep24sendline(const unsigned char *buffer, int n);
void ljsendline(const unsigned char *buffer, int n);
void pjsendline(const unsigned char *buffer, int n, int plane);
// One colour plane of the 8 colour pixels 8i..8i+7: bit k is bit 'plane'
// of the colour index of pixel 8i+k.
int bitplane(const unsigned char *row, int byte_index, int plane);
// Encode n raster bytes through table as (repeats, byte) pairs into out;
// returns the number of bytes written (at most 2n).
int dev_runpairs(const unsigned char *in, int n, const unsigned char *table, unsigned char *out);
