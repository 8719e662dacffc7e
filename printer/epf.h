// epf.h: the .epf writer (an EPS picture joined with a TIFF preview of it),
// shared by pixmill's word-processor device and by epftiff.
//
// File layout (all integers little-endian):
//   0  magic C5 D0 D3 C6          4  PostScript offset (30)
//   8  PostScript length          12 metafile offset (0)   16 metafile length (0)
//   20 TIFF offset                24 TIFF length           28 checksum 0xFFFF
//   30 the EPS bytes, one space when their count is odd, then CR LF
//   then the TIFF section: "II", 42, directory at 8, nine entries,
//   next directory 0, one strip of rows from the top down (leftmost pixel in
//   the highest bit, 1 = white), then "QOV Tiff output." with its zero,
//   padded to an even length.
//
// The raster is handed over as it lies in the caller's memory; the fields of
// epf_image say how to turn it into TIFF rows.
#pragma once

// The file is written under a temporary name beside the output and renamed
// over it only when everything was written, so a failed run never damages an
// existing file.

struct epf_image {
    const unsigned char *rows;  // first row in memory
    long stride;                // bytes from one row in memory to the next
    int nx, ny;                 // width and height in pixels; (nx + 7) / 8 bytes a row are written
    int bottom_up;              // 1: the row in memory at index 0 is the bottom of the picture
    int lsb_left;               // 1: the leftmost pixel of a byte is its lowest bit
    int ink_is_one;             // 1: a set bit is ink (written as 0); 0: a set bit is paper
};

// Results of epf_write.
enum epf_status {
    EPF_OK = 0,
    EPF_NO_OUTPUT = 1,      // the output (or its temporary) could not be created or written
    EPF_NO_MEMORY = 2,      // "Memory allocation failure for outbuff \n"
    EPF_NO_EPS = 3          // "Unable to open {%s}, you must PSQOV /EPS first\n"
};

// Write out_name as the EPS file eps_name joined with the raster img.
// Messages go to standard output; the caller decides how to end (pixmill and
// epftiff exit with status 3 on EPF_NO_EPS, 1 otherwise).
int epf_write(const char *eps_name, const char *out_name, const epf_image *img);

// name with its first "." and everything after it replaced by ext (".epf",
// ".eps"); a name without "." gets ext appended. The result, cut to fit, goes
// into out (size bytes, always terminated).
void epf_change_ext(const char *name, const char *ext, char *out, int size);

// The Software text written into the TIFF directory.
#define EPF_SOFTWARE "QOV Tiff output."
