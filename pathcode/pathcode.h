// pathcode.h: the one definition of the path-code file (out.dvi), shared by
// the writer in dviqov, the reader in pixmill, epftiff and dvidump.
//
// The file is a flat sequence of 4-byte little-endian cells. A record is one
// code cell (a signed 32-bit integer) followed by its operand cells; there is
// no header, trailer or length field, so a reader must know each code's
// operand count and kinds. Coordinates and lengths are device centimetres,
// origin bottom-left, y upwards. The first record is always the page size.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------
// Current revision (written by dviqov, read by pixmill)
// ---------------------------------------------------------------------------
enum pc_code : int32_t {
    PC_NULL = 0,        // no operands; never written
    PC_MOVE = 1,        // x y           start a subpath
    PC_LINE = 2,        // x y           straight segment in the path buffer
    PC_BEZIER = 3,      // x1 y1 x2 y2 x3 y3
    PC_CLOSEPATH = 4,   // -             back to the subpath start
    PC_DLINE = 5,       // x y           draw a line at once, empty the path
    PC_LWIDTH = 6,      // w             line width in cm, 0 = thinnest
    PC_LSTYLE = 7,      // word (int)    dash pattern word
    PC_UNUSED8 = 8,     // not used in this revision: an unknown code
    PC_SIZE = 9,        // w h           page size; first record
    PC_STROKE = 10,     // -
    PC_FILL = 11,       // -
    PC_NEWPATH = 12,    // -             empty the path buffer
    PC_SETCOLOR = 13,   // r g b kind (ints)
    PC_CLIP = 14,       // -
    PC_SAVECLIP = 15,   // -             start of a clipped stretch
    PC_RESTORECLIP = 16,// -             remove all clipping
    PC_DASHLEN = 17,    // d             dash unit in cm
    PC_LAST = 17
};

// Operand kinds: 'f' a float cell, 'i' an integer cell.
struct pc_record_info {
    const char *name;   // short name for dumps and traces
    const char *ops;    // one letter per operand cell; nullptr = unknown code
};

// Indexed by code; codes outside 0..PC_LAST are unknown.
inline constexpr pc_record_info pc_records[PC_LAST + 1] = {
    {"null", ""},        {"move", "ff"},     {"line", "ff"},
    {"bezier", "ffffff"},{"closepath", ""},  {"dline", "ff"},
    {"lwidth", "f"},     {"lstyle", "i"},    {"unused", nullptr},
    {"size", "ff"},      {"stroke", ""},     {"fill", ""},
    {"newpath", ""},     {"setcolor", "iiii"}, {"clip", ""},
    {"saveclip", ""},    {"restoreclip", ""}, {"dashlen", "f"},
};

// The record info of a current-revision code, or nullptr when unknown.
inline const pc_record_info *pc_info(int32_t code) {
    if (code < 0 || code > PC_LAST || pc_records[code].ops == nullptr) return nullptr;
    return &pc_records[code];
}

// A solid line's dash word: one unit, on.
inline constexpr uint32_t PC_SOLID_WORD = 0x8000001Eu;

// ---------------------------------------------------------------------------
// Earlier revision (read by epftiff and dvidump -old)
// ---------------------------------------------------------------------------
enum pc_old_code : int32_t {
    PCO_NULL = 0,
    PCO_MOVE = 1,       // x y
    PCO_LINE = 2,       // x y
    PCO_BEZIER = 3,     // x1 y1 x2 y2 x3 y3
    PCO_CLOSEPATH = 4,  // -
    PCO_DLINE = 5,      // x y
    PCO_LWIDTH = 6,     // w
    PCO_LSTYLE = 7,     // index (int) 0..8, larger counts as 8
    PCO_SETCOLOR = 8,   // grey (float), kept, not drawn
    PCO_SETFILL = 9,    // grey (float) 0 black .. 1 white
    PCO_SIZE = 10,      // w h
    PCO_STROKE = 11,
    PCO_FILL = 12,
    PCO_NEWPATH = 13,
    PCO_SET14 = 14,     // index (int), kept, no effect on drawing
    PCO_SET15 = 15,     // index (int), kept, no effect on drawing
    PCO_LAST = 15
};

inline constexpr pc_record_info pc_old_records[PCO_LAST + 1] = {
    {"null", ""},        {"move", "ff"},     {"line", "ff"},
    {"bezier", "ffffff"},{"closepath", ""},  {"dline", "ff"},
    {"lwidth", "f"},     {"lstyle", "i"},    {"setcolor", "f"},
    {"setfill", "f"},    {"size", "ff"},     {"stroke", ""},
    {"fill", ""},        {"newpath", ""},    {"set14", "i"},
    {"set15", "i"},
};

inline const pc_record_info *pc_old_info(int32_t code) {
    if (code < 0 || code > PCO_LAST) return nullptr;
    return &pc_old_records[code];
}

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------
// A cell as stored: four bytes, least significant first, whatever the host.
inline void pc_put_int(unsigned char out[4], int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &u, 4);   // the stored order already
    } else {
        out[0] = u & 0xff; out[1] = (u >> 8) & 0xff; out[2] = (u >> 16) & 0xff; out[3] = u >> 24;
    }
}
inline void pc_put_float(unsigned char out[4], float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    pc_put_int(out, static_cast<int32_t>(u));
}
inline int32_t pc_get_int(const unsigned char in[4]) {
    uint32_t u = in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<uint32_t>(in[3]) << 24);
    return static_cast<int32_t>(u);
}
inline float pc_get_float(const unsigned char in[4]) {
    uint32_t u = static_cast<uint32_t>(pc_get_int(in));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Read one cell from a stream; false at end of file (or a short cell).
inline bool pc_read_cell(FILE *f, unsigned char cell[4]) {
    return std::fread(cell, 1, 4, f) == 4;
}

// A reader of cells that takes the file in blocks: one fread a block instead
// of one a cell (128 KB: a large page file is read in few calls, and a block
// still lies in the second-level cache). It gives the same cells, in the same
// order, as pc_read_cell; a file that ends inside a cell yields the bytes that
// were there. Nothing else may read the stream while the reader is in use (the
// reader holds bytes ahead of the stream's position).
struct pc_reader {
    FILE *f;
    size_t at, len;             // next byte in buf, bytes held
    unsigned char buf[131072];
};

inline void pc_reader_init(pc_reader *r, FILE *f) {
    r->f = f;
    r->at = r->len = 0;
}

// The next cell into cell; returns the bytes it got: 4 for a whole cell,
// fewer (0..3) at the end of the file, where the missing bytes are 0.
inline int pc_reader_get(pc_reader *r, unsigned char cell[4]) {
    if (r->len - r->at < 4) {
        // Keep the bytes left over, then fill the rest of the block.
        size_t keep = r->len - r->at;
        std::memmove(r->buf, r->buf + r->at, keep);
        r->at = 0;
        r->len = keep;
        while (r->len < 4) {
            size_t got = r->f ? std::fread(r->buf + r->len, 1, sizeof r->buf - r->len, r->f) : 0;
            if (got == 0) break;
            r->len += got;
        }
        if (r->len < 4) {
            int n = (int)r->len;
            std::memset(cell, 0, 4);
            std::memcpy(cell, r->buf, r->len);
            r->at = r->len = 0;
            return n;
        }
    }
    std::memcpy(cell, r->buf + r->at, 4);
    r->at += 4;
    return 4;
}

// The next whole cell; false at the end of the file (or a short cell).
inline bool pc_reader_cell(pc_reader *r, unsigned char cell[4]) { return pc_reader_get(r, cell) == 4; }
