// picture.h: pixmill's pictures drawn by the vector renderer (render.h):
// the PNG picture (-dpng), the PDF document (-dpdf) and the preview window
// (-dvt), with the page always at its own size, upright.
//
//   PNG  8-bit true colour, anti-aliased: RGB on white, or RGBA on a
//        transparent page (-transparent); width and height the page at the
//        resolution, rounded to the nearest dot; the resolution in the pHYs
//        chunk. A page whose pixels would take more than PIC_MAX_BYTES (or
//        more than PIC_MAX_DOTS a side) is refused before anything is made.
//   PDF  one page of exactly the page size in points, vector drawing,
//        compressed content streams, Title (the file name) and Creator
//        (pixmill) in the document information.
//   window  the page fitted into the window, on grey, drawn again when the
//        window changes size; with watch, also each time out.dvi is replaced
//        or grows (it is watched every PIC_WATCH_MS and drawn once it has
//        stopped changing). Escape or closing the window ends it (without
//        watch, any key does).
//
// Files are written under a temporary name and renamed when complete (the
// output channel of devices.h), so a run that fails leaves no partial file.
// The return value is the exit status: 0 done, 1 refused, failed, or written
// from a file with errors (the picture is then still written, and said to
// be incomplete).
#pragma once

constexpr double PIC_DPI = 150, PIC_DPI_HIRES = 300;
constexpr double PIC_MIN_DPI = 10, PIC_MAX_DPI = 2400;
constexpr long long PIC_MAX_BYTES = 1LL << 30;
constexpr int PIC_MAX_DOTS = 32767;
constexpr int PIC_WATCH_MS = 200;

// Width and height in dots of a w x h cm page at dpi; 0 when it is refused
// (the message has been printed).
int pic_dots(double w, double h, double dpi, int *nx, int *ny);

int pic_png(const char *dvi, const char *out, double dpi, int transparent);
int pic_pdf(const char *dvi, const char *out);
int pic_window(const char *dvi, int watch);
