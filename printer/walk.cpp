// walk.cpp: the walk over the records of a path-code file.
#include "printer/walk.h"
#include "base/msgout.h"

#include <bit>
#include <cmath>

#include <cstring>

void pc_walk_start(pc_walk *w, FILE *f) {
    pc_reader_init(&w->in, f);
    w->file_end = 0;
    w->cells = 0;
    w->said_early = 0;
    w->said_nan = 0;
    w->stop = 0;
    w->page = 0;
}

[[gnu::noinline]] static int32_t cell_refill(pc_walk *w) {
    unsigned char c[4];
    if (w->file_end || !pc_reader_cell(&w->in, c)) {
        w->file_end = 1;
        return 0;
    }
    w->cells++;
    return pc_get_int(c);
}

// Cells are taken straight from the block while it holds whole ones; 0 at
// the end of the file.
static inline int32_t cell(pc_walk *w) {
    if (w->in.len - w->in.at >= 4 && !w->file_end) {
        const unsigned char *p = w->in.buf + w->in.at;
        w->in.at += 4;
        w->cells++;
        return pc_get_int(p);
    }
    return cell_refill(w);
}

// Each code's operand cells: how many, and which of them are integers.
namespace {
struct op_shape {
    int n;
    unsigned ints;
    bool known;
    uint32_t keep[6];   // all ones for each operand cell, zero after them
};
struct op_shapes {
    op_shape s[PC_LAST + 1] = {};
    constexpr op_shapes() {
        for (int c = 0; c <= PC_LAST; c++) {
            const char *o = pc_records[c].ops;
            s[c].known = o != nullptr;
            for (int k = 0; o && o[k]; k++) {
                if (o[k] != 'f') s[c].ints |= 1u << k;
                s[c].n = k + 1;
                s[c].keep[k] = ~0u;
            }
        }
    }
    constexpr const op_shape &operator[](int c) const { return s[c]; }
};
constexpr op_shapes shapes;
// Cells of the longest record, its code included.
constexpr size_t MAX_RECORD_CELLS = 7;
constexpr bool floats_as_stored = std::endian::native == std::endian::little;
}  // namespace

// The page check of the walk: records other than null and size need the
// page. Once the client has reported it, it stays (every client keeps its
// page to the end of the walk), so it is asked once.
static inline bool page_ready(pc_walk *w, const pc_walk_table &t, int code) {
    if (w->page || !t.has_page || code == PC_NULL || code == PC_SIZE) return true;
    if (!t.has_page()) return false;
    w->page = 1;
    return true;
}

// A whole record of a known code, the page in place, from the block: its
// code and operand cells in one step. False (nothing read) for anything
// else, which the general way below takes.
static inline bool quick_record(pc_walk *w, const pc_walk_table &t, pc_rec &r) {
    if (w->in.len - w->in.at < 4 * MAX_RECORD_CELLS) return false;
    const unsigned char *p = w->in.buf + w->in.at;
    int code = (int16_t)(pc_get_int(p) & 0xffff);
    if (code < 0 || code > PC_LAST || !shapes[code].known || !page_ready(w, t, code)) return false;
    const op_shape &sh = shapes[code];
    r.code = code;
    r.first_cell = w->cells;
    r.nread = sh.n;
    w->in.at += 4u * (1 + sh.n);
    w->cells += 1 + sh.n;
    p += 4;
    if (sh.ints == 0 && floats_as_stored) {
        // The block holds the longest record's cells: six copied in one
        // piece (an entry reading two operands at once then gets them from
        // that one store), those after the record's own masked to zero.
        uint32_t u[6];
        std::memcpy(u, p, sizeof u);
        for (int k = 0; k < 6; k++) u[k] &= sh.keep[k];
        std::memcpy(r.f, u, sizeof r.f);
        std::memset(r.iv, 0, sizeof r.iv);
        return true;
    }
    std::memset(r.f, 0, sizeof r.f);
    std::memset(r.iv, 0, sizeof r.iv);
    int nf = 0, ni = 0;
    for (int k = 0; k < sh.n; k++, p += 4) {
        uint32_t u = (uint32_t)pc_get_int(p);
        if (sh.ints & (1u << k)) r.iv[ni++] = (int32_t)u;
        else std::memcpy(&r.f[nf++], &u, 4);
    }
    return true;
}

void pc_walk_run(pc_walk *w, const pc_walk_table &t) {
    w->stop = 0;
    while (!w->file_end && !w->stop) {
        pc_rec r;
        if (quick_record(w, t, r)) {
            if (t.before) t.before(r);
            if (t.on[r.code]) t.on[r.code](r);
            continue;
        }
        long first = w->cells;
        int32_t v = cell(w);
        if (w->file_end) break;
        int code = (int16_t)(v & 0xffff);
        const pc_record_info *info = pc_info(code);
        if (!info) {
            msg_printf("Error in PATH codes in .DVI file %d\n", code);
            if (t.fault) t.fault();
            continue;
        }
        // Nothing can be drawn before the page exists.
        if (!page_ready(w, t, code)) {
            if (!w->said_early) {
                msg_printf("Error in .DVI file: record %d before the size record, ignored \n", code);
                if (t.fault) t.fault();
            }
            w->said_early = 1;
            for (const char *o = info->ops; *o; o++) cell(w);
            continue;
        }
        // Operands first: a record cut short by the end of the file is not
        // drawn.
        r.code = code;
        r.first_cell = first;
        r.nread = 0;
        std::memset(r.f, 0, sizeof r.f);
        std::memset(r.iv, 0, sizeof r.iv);
        int nf = 0, ni = 0;
        const op_shape &sh = shapes[code];
        if (w->in.len - w->in.at >= 4u * sh.n) {
            // The whole record is in the block: its cells straight from there.
            const unsigned char *p = w->in.buf + w->in.at;
            w->in.at += 4u * sh.n;
            w->cells += sh.n;
            r.nread = sh.n;
            if (sh.ints == 0 && floats_as_stored) {
                for (int k = 0; k < sh.n; k++) std::memcpy(&r.f[k], p + 4 * k, 4);
            } else {
                for (int k = 0; k < sh.n; k++, p += 4) {
                    uint32_t u = (uint32_t)pc_get_int(p);
                    if (sh.ints & (1u << k)) r.iv[ni++] = (int32_t)u;
                    else std::memcpy(&r.f[nf++], &u, 4);
                }
            }
        } else {
            for (const char *o = info->ops; *o; o++) {
                uint32_t u = (uint32_t)cell(w);
                if (!w->file_end) r.nread++;
                if (*o == 'f') std::memcpy(&r.f[nf++], &u, 4);
                else r.iv[ni++] = (int32_t)u;
            }
        }
        if (w->file_end) {
            if (t.cut) t.cut(r);
            msg_printf("The .DVI file ends inside a record (code %d), it is not drawn \n", code);
            if (t.fault) t.fault();
            break;
        }
        if (t.before) t.before(r);
        if (t.on[code]) t.on[code](r);
    }
}

double pc_walk_coord(pc_walk *w, float v, double max, int *faults) {
    if (!std::isfinite(v)) {
        if (!w->said_nan) {
            msg_printf("Non-finite coordinate in .DVI file (cell %ld), taken as 0 \n", w->cells);
            (*faults)++;
        }
        w->said_nan = 1;
        if (std::isnan(v)) return 0;
    }
    return std::fmax(-max, std::fmin(max, (double)v));
}

void pc_walk_point(pc_walk *w, const pc_rec &r, int k, double max, double *x, double *y, int *faults) {
    *x = pc_walk_coord(w, r.f[2 * k], max, faults);
    *y = pc_walk_coord(w, r.f[2 * k + 1], max, faults);
}

double pc_walk_length(float v, double max) {
    if (!std::isfinite(v) || !(v > 0)) return 0;
    return std::fmin((double)v, max);
}
