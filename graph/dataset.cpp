// dataset.cpp: datasets of a graph. The DATA command reads a numeric data
// file once into a flat read store (values in reading order, with a missing
// flag each) and then splits the store into datasets by column; big files
// (the BIGFILE option) are streamed point by point and never held.
//
// Data file lines: values separated by blanks, commas, equals signs, tabs
// and form feeds; a line starting with a double quote is a comment, and a
// value starting with a double quote, "!" or ";" ends its line. The values
// "*", "-" and "." are missing. A file named *.csv is read as a spreadsheet
// export: fields separated by commas, text fields in double quotes, blank
// fields missing. In both kinds a first line of words only (no numbers) is
// a header: it names the datasets in the key. A byte-order mark at the start
// is skipped; a line longer than 1 MB, or of more than 10^6 values, ends the
// run with a message naming file and line.
#include "graph/graph.h"
#include "graph/graph_internal.h"
#include "base/hooks.h"
#include "base/options.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/scriptbuf.h"
#include "frontend/polish.h"
#include "interp/eval.h"
#include "base/memory.h"
#include "interp/vars.h"

// ---------------------------------------------------------------------------
// Read store: values 1..ntmp in chunks of STORE_CHUNK entries (each below the
// allocator's "a lot of memory" size), so that it
// grows without copying and is limited only by memory.
// ---------------------------------------------------------------------------
enum : long { STORE_BITS = 12, STORE_CHUNK = 1L << STORE_BITS, STORE_MASK = STORE_CHUNK - 1 };

static struct {
    std::vector<double *> val;           // chunks of values
    std::vector<unsigned char *> miss;   // chunks of missing flags
    long ntmp;                           // values held
    long ntmp_alloc;                     // entries allocated
} st;

// A data file read in large blocks. Lines are taken from the block in
// pieces of at most DR_PIECE bytes each ending at a line end, and a piece
// is kept up to a zero byte in it: the pieces and the lines they make are
// those of reading the file with fgets into a 16 KB buffer.
enum : size_t { DR_PIECE = (1u << 14) - 1, DR_BLOCK = 1u << 18 };

struct data_reader {
    FILE *f = nullptr;
    std::vector<char> buf;
    size_t at = 0, len = 0;   // next byte, bytes held
    bool eof = false;
};

// One field of a data line: its text, and whether it was quoted (CSV text)
// or blank (CSV: a missing value).
struct data_field {
    const char *s;
    int len;
    int quoted, blank;
};

// Big-file reader: one file at a time.
static struct {
    FILE *fptr;
    int bigcol1, bigcol2;   // x and y columns (x 0: count the points)
    int bigally;            // every value of a line is a y value
    long bigrecord;         // values (points) read
    std::string bigee;      // the current line (all-values form)
    size_t bigalli;         // position inside it
    std::string line;       // the line being read
    std::string name;       // the file's name, for messages
    long lineno;            // lines read
    int seen_values;        // a line with values was read (a header can only come first)
    int polls;              // points since the abort key was last tested
    data_reader rd;         // the file's blocks
    std::vector<data_field> fs;   // the fields of the line
} bg;

void alloc_temp(long n) {
    while (n + 20 >= st.ntmp_alloc) {
        st.val.push_back((double *)myalloc(STORE_CHUNK * (long)sizeof(double)));
        st.miss.push_back((unsigned char *)myalloc(STORE_CHUNK));
        st.ntmp_alloc += STORE_CHUNK;
    }
}

void free_temp(void) {
    for (double *p : st.val) myfrees(p, "data store");
    for (unsigned char *p : st.miss) myfrees(p, "data store");
    st.val.clear();
    st.miss.clear();
    st.val.shrink_to_fit();
    st.miss.shrink_to_fit();
    st.ntmp = st.ntmp_alloc = 0;
}

static inline void store_put(double v, int miss) {
    if (st.ntmp + 21 >= st.ntmp_alloc) alloc_temp(st.ntmp + 1);
    long i = st.ntmp++;
    st.val[i >> STORE_BITS][i & STORE_MASK] = v;
    st.miss[i >> STORE_BITS][i & STORE_MASK] = (unsigned char)miss;
}

// Entry k of the store, counted from 1.
static inline double store_val(long k) {
    long i = k - 1;
    return st.val[i >> STORE_BITS][i & STORE_MASK];
}
static inline int store_miss(long k) {
    long i = k - 1;
    return st.miss[i >> STORE_BITS][i & STORE_MASK];
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

enum { VAL_OK = 0, VAL_MISSING = 1, VAL_NOTNUM = 2, VAL_NONFINITE = 3 };

static constexpr struct sep_table {
    bool t[256] = {};
    constexpr sep_table() {
        for (unsigned char c : {' ', ',', '=', '\t', '\n', '\f', '\r'}) t[c] = true;
    }
} seps;

static inline int is_sep(char c) { return seps.t[(unsigned char)c]; }

// Next value of a data line from *p: its text in [*s, *s + *len). Answers 0
// at the end of the line (or at a comment).
static inline int next_field(const char **p, const char **s, int *len) {
    const char *q = *p;
    while (*q && is_sep(*q)) q++;
    if (*q == 0 || *q == '"' || *q == '!' || *q == ';') {
        *p = q;
        return 0;
    }
    const char *start = q;
    while (*q && !is_sep(*q)) q++;
    *s = start;
    *len = (int)(q - start);
    *p = q;
    return 1;
}

static inline int is_digit(char c) { return c >= '0' && c <= '9'; }

// [s, e) when it is digits with at most one point among them (at least one
// digit), no more than 2^53 as a whole number and at most 22 digits after
// the point: *x is then that whole number divided by the power of ten, both
// exact, so the one rounding of the division gives the nearest double, as
// from_chars does.
static inline bool plain_decimal(const char *s, const char *e, double *x) {
    static const double p10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    uint64_t m = 0;
    int nd = 0, frac = 0;
    const char *r = s;
    while (r < e && is_digit(*r) && nd < 19) m = m * 10 + (uint64_t)(*r++ - '0'), nd++;
    if (r < e && *r == '.') {
        r++;
        while (r < e && is_digit(*r) && nd < 19) m = m * 10 + (uint64_t)(*r++ - '0'), nd++, frac++;
    }
    if (r != e || nd == 0 || m > (1ull << 53) || frac > 22) return false;
    *x = frac ? (double)m / p10[frac] : (double)m;
    return true;
}

// The value starting at s on a line ending at e when it is plain (an optional
// sign, then what plain_decimal takes) and ends at a separator or at e:
// *x the number conv_value gives for it and *end where it ends. Answers
// false for any other value, which conv_value reads once its end is found.
static inline bool plain_value(const char *s, const char *e, double *x, const char **end) {
    static const double p10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char *r = s;
    bool neg = false;
    if (r < e && (*r == '-' || *r == '+')) neg = *r++ == '-';
    // At most 19 digits in all: each loop stops at its share of them.
    uint64_t m = 0;
    const char *lim = e - r > 19 ? r + 19 : e, *d0 = r;
    while (r < lim && is_digit(*r)) m = m * 10 + (uint64_t)(*r++ - '0');
    int nd = (int)(r - d0), frac = 0;
    if (r < e && *r == '.') {
        r++;
        const char *f0 = r;
        lim = e - r > 19 - nd ? r + (19 - nd) : e;
        while (r < lim && is_digit(*r)) m = m * 10 + (uint64_t)(*r++ - '0');
        frac = (int)(r - f0);
        nd += frac;
    }
    if ((r < e && !is_sep(*r)) || nd == 0 || m > (1ull << 53) || frac > 22) return false;
    double v = frac ? (double)m / p10[frac] : (double)m;
    *x = neg ? -v : v;
    *end = r;
    return true;
}

static int word_is(const char *s, int len, const char *w) {
    int n = (int)std::strlen(w);
    if (len != n) return 0;
    for (int i = 0; i < n; i++)
        if (std::toupper((unsigned char)s[i]) != w[i]) return 0;
    return 1;
}

// The number in num..e (its sign already passed: neg), read as from_chars
// reads it, and by strtod where it is out of from_chars' range; a number
// only when it ends at e.
static int read_number(const char *num, const char *e, bool neg, double *v) {
    double x = 0;
    auto res = std::from_chars(num, e, x);
    if (res.ec == std::errc::result_out_of_range) {
        std::string t(num, res.ptr);
        x = std::strtod(t.c_str(), nullptr);
    }
    if (neg) x = -x;
    if (!std::isfinite(x)) return VAL_NONFINITE;
    if (res.ptr != e) return VAL_NOTNUM;   // more after the number: not a number, 0
    *v = x;
    return VAL_OK;
}

// Convert one value: leading sign, digits, decimal point and exponent; text
// that is not a number gives 0 (VAL_NOTNUM); "*", "-", "." are missing; an
// infinite or undefined number (1e999, NAN, INF) is missing too.
static int conv_value(const char *s, int len, double *v) {
    *v = 0;
    if (len == 1 && (s[0] == '*' || s[0] == '-' || s[0] == '.')) return VAL_MISSING;
    const char *e = s + len, *q = s;
    if (q < e && (*q == '+' || *q == '-')) q++;
    const char *num = q;
    double x = 0;
    // A number starts with a digit, or a point and a digit.
    if (q < e && (is_digit(*q) || (*q == '.' && q + 1 < e && is_digit(q[1])))) {
        if (plain_decimal(num, e, &x)) {
            if (s[0] == '-') x = -x;
            *v = x;
            return VAL_OK;
        }
        return read_number(num, e, s[0] == '-', v);
    }
    // Anything else is a word: not a number, unless it names one that is
    // not finite.
    int wl = (int)(e - num);
    if (word_is(num, wl, "NAN") || word_is(num, wl, "INF") || word_is(num, wl, "INFINITY"))
        return VAL_NONFINITE;
    return VAL_NOTNUM;
}

// Warnings about odd values, once per file each.
struct value_notes {
    const char *file;
    int notnum, nonfinite;
};

static void note_value(value_notes *vn, int r, const char *s, int len, long lineno) {
    if (r == VAL_NOTNUM && !vn->notnum) {
        vn->notnum = 1;
        gprint("Not a number {%.*s} in {%s} line %ld, taken as 0 \n", len, s, vn->file, lineno);
    } else if (r == VAL_NONFINITE && !vn->nonfinite) {
        vn->nonfinite = 1;
        gprint("Not a finite number {%.*s} in {%s} line %ld, taken as missing \n", len, s,
               vn->file, lineno);
    }
}

// ---------------------------------------------------------------------------
// Lines and fields
// ---------------------------------------------------------------------------

enum : size_t { DATA_MAXLINE = 1u << 20, DATA_MAXVALUES = 1000000 };

[[noreturn]] static void refuse_line(const char *what, const std::string &file, long lineno) {
    char msg[600];
    std::snprintf(msg, sizeof msg, "Data line %s in {%.400s} line %ld, refused", what, file.c_str(),
                  lineno);
    gprint("%s \n", msg);
    qov_abort(msg);
}

static void dr_start(data_reader *r, FILE *f) {
    r->f = f;
    r->buf.resize(DR_BLOCK);
    r->at = r->len = 0;
    r->eof = false;
}

// At least a whole piece held, unless the file ends first.
static void dr_fill(data_reader *r) {
    if (r->eof || r->len - r->at >= DR_PIECE) return;
    std::memmove(r->buf.data(), r->buf.data() + r->at, r->len - r->at);
    r->len -= r->at;
    r->at = 0;
    while (r->len < r->buf.size() && !r->eof) {
        size_t got = std::fread(r->buf.data() + r->len, 1, r->buf.size() - r->len, r->f);
        if (got == 0) r->eof = true;
        r->len += got;
    }
}

// Read line number lineno of a data file into *out (its line end kept);
// 0 at the end of the file. A byte-order mark before the first line is
// skipped; a line longer than 1 MB ends the run.
static int read_line(data_reader *r, std::string *out, const std::string &file, long lineno) {
    out->clear();
    int any = 0;
    for (;;) {
        dr_fill(r);
        size_t avail = r->len - r->at;
        if (avail == 0) break;
        any = 1;
        const char *p = r->buf.data() + r->at;
        size_t lim = avail < DR_PIECE ? avail : DR_PIECE;
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', lim));
        size_t piece = nl ? (size_t)(nl - p) + 1 : lim;
        r->at += piece;
        const char *zero = static_cast<const char *>(std::memchr(p, 0, piece));
        size_t n = zero ? (size_t)(zero - p) : piece;
        out->append(p, n);
        int end = n > 0 && p[n - 1] == '\n';
        if (out->size() - (size_t)end > DATA_MAXLINE) refuse_line("longer than 1 MB", file, lineno);
        if (end) break;
    }
    if (lineno == 1 && out->compare(0, 3, "\xEF\xBB\xBF") == 0) out->erase(0, 3);
    return any;
}

// The next line of a plain data file when it lies whole in one piece of
// the block, no zero byte in it: [*s, *e) its text with its line end, taken
// from the block as read_line would take it. Answers false, nothing taken,
// for any other line (the first, one longer than a piece, one with a zero
// byte, the last without a line end, the end of the file): read_line reads
// those.
static inline bool block_line(data_reader *r, long lineno, const char **s, const char **e) {
    if (lineno == 1) return false;
    dr_fill(r);
    size_t avail = r->len - r->at;
    const char *p = r->buf.data() + r->at;
    size_t lim = avail < DR_PIECE ? avail : DR_PIECE;
    const char *nl = lim ? static_cast<const char *>(std::memchr(p, '\n', lim)) : nullptr;
    if (!nl) return false;
    size_t piece = (size_t)(nl - p) + 1;
    if (std::memchr(p, 0, piece)) return false;
    r->at += piece;
    *s = p;
    *e = nl + 1;
    return true;
}

// The values of the plain line [q, e) (no zero byte in it) stored in
// reading order, each split off and converted in one pass; answers their
// count. The same fields as plain_fields gives for the line as a string.
static int store_line_values(const char *q, const char *e, value_notes *vn, long lineno) {
    int n = 0;
    for (;;) {
        while (q < e && is_sep(*q)) q++;
        if (q == e || *q == '"' || *q == '!' || *q == ';') return n;
        const char *start = q;
        double v = 0;
        if (plain_value(start, e, &v, &q)) {
            store_put(v, 0);
            n++;
            continue;
        }
        q = start;
        while (q < e && !is_sep(*q)) q++;
        int len = (int)(q - start);
        int r = conv_value(start, len, &v);
        if (r >= VAL_NOTNUM) note_value(vn, r, start, len, lineno);
        store_put(v, r == VAL_MISSING || r == VAL_NONFINITE);
        n++;
    }
}

// The fields of a plain data line (up to its end or a comment).
static void plain_fields(const char *line, std::vector<data_field> *out) {
    out->clear();
    const char *p = line, *s;
    int len;
    while (next_field(&p, &s, &len)) out->push_back({s, len, 0, 0});
}

// The fields of a CSV line. Quoted texts (with "" for a quote) are copied
// into *text, which is made large enough first so that the fields can
// point into it. Answers 0 when a quote is not closed (the field then runs
// to the end of the line).
static int csv_fields(const std::string &line, std::vector<data_field> *out, std::string *text) {
    out->clear();
    text->assign(line.size() + 1, '\0');
    size_t tn = 0, i = 0, n = line.size();
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) n--;
    int closed = 1;
    if (n == 0) return 1;
    for (;;) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) i++;
        if (i < n && line[i] == '"') {
            size_t start = tn;
            i++;
            int done = 0;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        (*text)[tn++] = '"';
                        i += 2;
                        continue;
                    }
                    i++;
                    done = 1;
                    break;
                }
                (*text)[tn++] = line[i++];
            }
            if (!done) closed = 0;
            out->push_back({text->data() + start, (int)(tn - start), 1, 0});
            while (i < n && line[i] != ',') i++;   // anything after the closing quote
        } else {
            size_t start = i;
            while (i < n && line[i] != ',') i++;
            size_t end = i;
            while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t')) end--;
            out->push_back({line.data() + start, (int)(end - start), 0, end == start});
        }
        if (i >= n) break;
        i++;   // the comma
        if (i >= n) {
            out->push_back({line.data() + n, 0, 0, 1});   // a blank last field
            break;
        }
    }
    return closed;
}

// A header: a first line whose fields are all words (no number and no
// missing-value mark among them; blank fields do not count).
static int is_header(const std::vector<data_field> &fs) {
    int words = 0;
    for (const data_field &f : fs) {
        if (f.blank) continue;
        double v;
        if (conv_value(f.s, f.len, &v) != VAL_NOTNUM) return 0;
        words++;
    }
    return words > 0;
}

// A header word as key text: characters the text typesetter reads as markup
// are written as themselves.
static std::string key_text(const data_field &f) {
    std::string t;
    for (int i = 0; i < f.len; i++) {
        unsigned char c = (unsigned char)f.s[i];
        if (std::strchr("\\{}_^$~&", c) && c) {
            char b[16];
            std::snprintf(b, sizeof b, "\\char{%d}", c);
            t += b;
        } else if (c >= ' ') {
            t += (char)c;
        }
    }
    return t;
}

static int ends_with_csv(const std::string &name) {
    size_t n = name.size();
    return n >= 4 && name[n - 4] == '.' && std::tolower((unsigned char)name[n - 3]) == 'c' &&
           std::tolower((unsigned char)name[n - 2]) == 's' &&
           std::tolower((unsigned char)name[n - 1]) == 'v';
}

// ---------------------------------------------------------------------------
// Ranges, datasets
// ---------------------------------------------------------------------------

void setrange(double x, double y, int miss) {
    if (miss || !std::isfinite(x) || !std::isfinite(y)) return;
    if (x > gr.range_x2) gr.range_x2 = x;
    if (x < gr.range_x1) gr.range_x1 = x;
    if (y > gr.range_y2) gr.range_y2 = y;
    if (y < gr.range_y1) gr.range_y1 = y;
}

static int uses_side2(void) {
    for (int d = 1; d <= gr.ndata; d++)
        if (gr.dp[d] && (gr.dp[d]->xaxis2 || gr.dp[d]->yaxis2)) return 1;
    return 0;
}

void setrange_of(const data_struct *p, double x, double y, int miss) {
    if (miss || !std::isfinite(x) || !std::isfinite(y)) return;
    double *x1 = &gr.range_x1, *x2 = &gr.range_x2, *y1 = &gr.range_y1, *y2 = &gr.range_y2;
    if (p && p->xaxis2) x1 = &gr.range2_x1, x2 = &gr.range2_x2;
    if (p && p->yaxis2) y1 = &gr.range2_y1, y2 = &gr.range2_y2;
    if (x > *x2) *x2 = x;
    if (x < *x1) *x1 = x;
    if (y > *y2) *y2 = y;
    if (y < *y1) *y1 = y;
}

void split_ranges(void) {
    if (!uses_side2()) return;
    gr.range_x1 = gr.range_y1 = gr.range2_x1 = gr.range2_y1 = 1e30;
    gr.range_x2 = gr.range_y2 = gr.range2_x2 = gr.range2_y2 = -1e30;
    for (int d = 1; d <= gr.ndata; d++) {
        const data_struct *p = gr.dp[d];
        if (!p || !p->xv || !p->yv) continue;
        for (int k = 0; k < p->np; k++) setrange_of(p, p->xv[k], p->yv[k], p->miss && p->miss[k]);
    }
}

void gr_dataset_alloc(int d, int n) {
    if (d < 0 || d > GR_MAXDATA || !gr.dp[d]) return;
    data_struct *p = gr.dp[d];
    if (p->xv) myfrees(p->xv, "dataset x");
    if (p->yv) myfrees(p->yv, "dataset y");
    if (p->miss) myfrees(p->miss, "dataset miss");
    if (n < 0) n = 0;
    p->xv = (double *)myalloc(((long)n + 1) * (long)sizeof(double));
    p->yv = (double *)myalloc(((long)n + 1) * (long)sizeof(double));
    p->miss = (unsigned char *)myallocz((long)n + 1);
    p->np = n;
}

void gr_nomiss(int d) {
    if (d < 0 || d > GR_MAXDATA || !gr.dp[d]) return;
    data_struct *p = gr.dp[d];
    if (!p->xv || !p->yv || !p->miss) return;
    int k = 0;
    for (int i = 0; i < p->np; i++) {
        if (p->miss[i]) continue;
        p->xv[k] = p->xv[i];
        p->yv[k] = p->yv[i];
        p->miss[k] = 0;
        k++;
    }
    p->np = k;
}

void gr_thrownomiss(void) {
    for (int d = 1; d <= gr.ndata; d++)
        if (gr.dp[d] && gr.dp[d]->nomiss && gr.dp[d]->np > 0) gr_nomiss(d);
}

// ---------------------------------------------------------------------------
// File names
// ---------------------------------------------------------------------------

// The value of a string variable named name (upper case), or name itself
// with a message when there is no such variable.
static std::string string_var(const std::string &name) {
    int idx = -1, type = 0;
    var_find(name.c_str(), &idx, &type);
    if (idx < 0) {
        gprint("String variable {%s} not defined \n", name.c_str());
        return "";
    }
    char buf[EVAL_STRMAX];
    buf[0] = 0;
    var_getstr_n(idx, buf, sizeof buf);
    return buf;
}

static std::string lower(std::string s) {
    for (char &c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

// Open a data file: the name as written, or, when no such file exists, in
// lower case. On failure the message names the file and the reason, and the
// graph says nothing more about the missing data.
static FILE *open_data(const std::string &name, std::string *shown) {
    *shown = name;
    FILE *f = std::fopen(name.c_str(), "r");
    hook_note_read(name.c_str());
    if (!f) {
        int err = errno;
        std::string lo = lower(name);
        if (lo != name) {
            f = std::fopen(lo.c_str(), "r");
            hook_note_read(lo.c_str());
        }
        if (f) {
            *shown = lo;
        } else {
            gprint("Unable to open data file {%s} \n", name.c_str());
            gprint("Reason %s \n", std::strerror(err));
            gr.data_unopened = 1;
        }
    }
    return f;
}

// The word of the source line src that the tokenizer upper-cased into tok,
// as it was written: the first word after the word `after` that matches tok
// but for case. tok itself when there is none.
std::string as_written(const char *src, const char *tok, const char *after) {
    if (!src) return tok;
    std::vector<std::string> words;
    const char *p = src;
    for (;;) {
        while (*p == ' ' || *p == '\t') p++;
        if (*p == 0 || *p == '!') break;
        std::string w;
        int inq = 0;
        while (*p && (inq || (*p != ' ' && *p != '\t' && *p != '!'))) {
            if (*p == '"') inq = !inq;
            w += *p++;
        }
        words.push_back(w);
    }
    auto same = [](const std::string &a, const char *b) {
        if (a.size() != std::strlen(b)) return false;
        for (size_t i = 0; i < a.size(); i++)
            if (std::toupper((unsigned char)a[i]) != std::toupper((unsigned char)b[i])) return false;
        return true;
    };
    for (size_t i = 1; i < words.size(); i++)
        if (same(words[i - 1], after) && same(words[i], tok)) return words[i];
    return tok;
}

// ---------------------------------------------------------------------------
// The DATA command
// ---------------------------------------------------------------------------

struct col_map {
    int d, xc, yc;
};

// The number after the letters at the start of s (C3 -> 3, 3 -> 3), 0 if none.
static int col_number(const std::string &s) {
    size_t i = 0;
    while (i < s.size() && std::isalpha((unsigned char)s[i])) i++;
    return std::atoi(s.c_str() + i);
}

void graph_data(char **tk, int ntk, const char *src) {
    if (ntk < 2) {
        gprint("Expecting a file name after DATA \n");
        return;
    }
    std::string fname = as_written(src, tk[2], "DATA");
    {
        std::string t(fname.size() + 1, '\0');
        un_quote(fname.c_str(), t.data());
        fname = t.c_str();
    }
    if (fname.find('$') != std::string::npos) fname = string_var(tk[2]);

    // Which datasets get which columns.
    std::vector<col_map> maps;
    int form = 1, allv = 0, allv_d = 0;
    for (int i = 3; i <= ntk; i++)
        if (std::strchr(tk[i], '=')) form = 3;
    if (form != 3)
        for (int i = 3; i <= ntk; i++)
            if (tk[i][0] != ' ') form = 2;
    auto add_map = [&](int d, int xc, int yc, const char *w) {
        if (d < 0 || d > GR_MAXDATA) {
            gprint("Dataset number out of range {%s}, datasets are D1 to D%d \n", w, GR_MAXDATA);
            return;
        }
        if ((int)maps.size() >= GR_MAXCOLS) {
            gprint("Too many datasets in one DATA command, at most %d {%s} \n", GR_MAXCOLS, w);
            return;
        }
        maps.push_back({d, xc, yc});
    };
    if (form == 2) {
        int k = 0;
        for (int i = 3; i <= ntk; i++) {
            const char *w = tk[i];
            if (std::strcmp(w, " ") == 0) continue;
            if (w[0] != 'D') {
                gprint("Warning, found {%s}, expecting   data a.dat d1 d2 d3 \n", w);
                continue;
            }
            k++;
            add_map(std::atoi(w + 1), 1, k + 1, w);
        }
    } else if (form == 3) {
        for (int i = 3; i <= ntk; i++) {
            const char *w = tk[i];
            if (w[0] == 0 || std::strcmp(w, " ") == 0) continue;
            const char *eqs = std::strchr(w, '=');
            if (!eqs) {
                gprint("Expecting Dn=Ca,Cb   (no spaces) {%s}\n", w);
                continue;
            }
            std::string left(w, eqs), right(eqs + 1);
            int d = left.empty() ? 0 : std::atoi(left.c_str() + 1);
            if (d == 0) gprint("Expecting Dn=Ca,Cb (no spaces) {%s}\n", w);
            size_t comma = right.find(',');
            std::string xs = right.substr(0, comma);
            std::string ys = comma == std::string::npos ? "" : right.substr(comma + 1);
            if (!ys.empty() && ys.back() == '*') {
                if (d < 0 || d > GR_MAXDATA) {
                    gprint("Dataset number out of range {%s}, datasets are D1 to D%d \n", w,
                           GR_MAXDATA);
                    return;
                }
                allv = 1;
                allv_d = d;
                break;
            }
            int xc = col_number(xs), yc = col_number(ys);
            if (xc <= 0 || yc <= 0) {
                gprint("Expecting Dn=Ca,Cb   (no spaces) {%s}\n", w);
                return;
            }
            add_map(d, xc, yc, w);
        }
    }

    std::string shown;
    FILE *f = open_data(fname, &shown);
    if (!f) return;
    static data_reader rd;
    dr_start(&rd, f);

    st.ntmp = 0;
    value_notes vn{shown.c_str(), 0, 0};
    const int csv = ends_with_csv(shown);
    int w = 0;          // columns of the first line with values
    int first2 = 0;     // columns of the first line with two or more values
    long lineno = 0;
    int seen_values = 0;
    std::vector<std::string> names;   // header words, column by column
    std::string line, text;
    std::vector<data_field> fs;
    for (;;) {
        const char *ls, *le;
        if (!csv && seen_values && block_line(&rd, ++lineno, &ls, &le)) {
            // The common line, read from the block in place.
            if (*ls == '"') continue;
            int n = store_line_values(ls, le, &vn, lineno);
            if (n == 0) continue;
            if (w == 0) w = n;
            if (first2 == 0 && n >= 2) first2 = n;
            if (n != w && !allv)
                gprint("MUST FIX *** Inconsistent columns in {%s} %d %d \n", shown.c_str(), n, w);
            if ((lineno & 0x3fff) == 0 && abort_key()) break;
            continue;
        }
        if (csv || !seen_values) ++lineno;
        if (!read_line(&rd, &line, shown, lineno)) break;
        if (csv) {
            if (!csv_fields(line, &fs, &text))
                gprint("Unterminated quote in {%s} line %ld, read to the end of the line \n",
                       shown.c_str(), lineno);
            if (fs.size() == 1 && fs[0].blank) fs.clear();
        } else {
            if (line[0] == '"') continue;
            plain_fields(line.c_str(), &fs);
        }
        if (fs.size() > DATA_MAXVALUES) refuse_line("of more than 10^6 values", shown, lineno);
        int n = (int)fs.size();
        if (n == 0) continue;
        if (!seen_values) {
            seen_values = 1;
            if (is_header(fs)) {
                for (const data_field &h : fs) names.push_back(key_text(h));
                continue;
            }
        }
        for (const data_field &fd : fs) {
            double v = 0;
            int r = VAL_MISSING;
            if (!fd.blank) {
                r = conv_value(fd.s, fd.len, &v);
                if (fd.quoted && r == VAL_NOTNUM) r = VAL_MISSING;   // a text field
                if (r >= VAL_NOTNUM) note_value(&vn, r, fd.s, fd.len, lineno);
            }
            store_put(v, r == VAL_MISSING || r == VAL_NONFINITE);
        }
        if (w == 0) w = n;
        if (first2 == 0 && n >= 2) first2 = n;
        if (n != w && !allv)
            gprint("MUST FIX *** Inconsistent columns in {%s} %d %d \n", shown.c_str(), n, w);
        if ((lineno & 0x3fff) == 0 && abort_key()) break;
    }
    std::fclose(f);
    rd.f = nullptr;

    if (allv) {
        if (!graph_need_dataset(allv_d) && allv_d != 0) return;
        if (st.ntmp > 0x7ffffffeL) {
            gprint("Too many points in {%s}, reduce points, split file or use VAX CQOV \n",
                   shown.c_str());
            return;
        }
        int n = (int)st.ntmp;
        gr_dataset_alloc(allv_d, n);
        data_struct *d = gr.dp[allv_d];
        for (int k = 0; k < n; k++) {
            d->xv[k] = k + 1;
            d->yv[k] = store_val(k + 1);
            d->miss[k] = (unsigned char)store_miss(k + 1);
            setrange(d->xv[k], d->yv[k], d->miss[k]);
        }
        return;
    }

    if (form == 1) {
        if (first2 == 0) {
            gprint("Warning, no x and y columns in data file {%s} \n", shown.c_str());
            return;
        }
        int ny = first2 - 1;
        if (ny > GR_MAXCOLS - 1) ny = GR_MAXCOLS - 1;
        int want[GR_MAXCOLS];
        for (int k = 1; k <= ny; k++) want[k] = freedataset(k);
        for (int k = 1; k <= ny; k++) {
            if (want[k] > GR_MAXDATA) {
                gprint("No free dataset left for column %d of {%s}, at most %d datasets \n", k + 1,
                       shown.c_str(), GR_MAXDATA);
                break;
            }
            maps.push_back({want[k], 1, k + 1});
        }
    } else {
        int need = 0;
        if (form == 2) need = (int)maps.size() + 1;
        for (const col_map &m : maps) {
            if (form == 3 && m.xc > need) need = m.xc;
            if (form == 3 && m.yc > need) need = m.yc;
        }
        if (need > w)
            gprint("Warning, expecting %d columns in data file {%s} found %d \n", need,
                   shown.c_str(), w);
    }

    long rows = w > 0 ? st.ntmp / w : 0;
    if (rows > 0x7ffffffeL) {
        gprint("Too many points in {%s}, reduce points, split file or use VAX CQOV \n",
               shown.c_str());
        return;
    }
    for (const col_map &m : maps) {
        if (m.d != 0 && !graph_need_dataset(m.d)) continue;
        // a column beyond the file's width leaves the dataset empty
        int n = (m.xc <= w && m.yc <= w) ? (int)rows : 0;
        gr_dataset_alloc(m.d, n);
        data_struct *d = gr.dp[m.d];
        // The range is kept in locals (the flag stores could otherwise alias
        // it) and put back at the end; the trace reads none of it.
        const bool trace = (qov_debug & 0x40) != 0;
        double *xv = d->xv, *yv = d->yv;
        unsigned char *miss = d->miss;
        double x1 = gr.range_x1, x2 = gr.range_x2, y1 = gr.range_y1, y2 = gr.range_y2;
        for (int k = 0; k < n; k++) {
            long ix = (long)k * w + m.xc, iy = (long)k * w + m.yc;
            double x = store_val(ix), y = store_val(iy);
            unsigned char ms = (unsigned char)(store_miss(ix) || store_miss(iy));
            xv[k] = x;
            yv[k] = y;
            miss[k] = ms;
            if (!ms && std::isfinite(x) && std::isfinite(y)) {   // as setrange
                if (x > x2) x2 = x;
                if (x < x1) x1 = x;
                if (y > y2) y2 = y;
                if (y < y1) y1 = y;
            }
            if (trace) gprint("(xym    %f %f %d \n", x, y, ms);
        }
        gr.range_x1 = x1;
        gr.range_x2 = x2;
        gr.range_y1 = y1;
        gr.range_y2 = y2;
        // The header word of the y column names the dataset in the key,
        // unless the script gave it a key text.
        if (m.d != 0 && m.yc >= 1 && m.yc <= (int)names.size() && !d->key_name && !names[m.yc - 1].empty())
            d->key_name = sdup(names[m.yc - 1].c_str());
    }
}

// ---------------------------------------------------------------------------
// Big files
// ---------------------------------------------------------------------------

void big_close(void) {
    if (bg.fptr) std::fclose(bg.fptr);
    bg.fptr = nullptr;
    bg.rd = data_reader{};
    bg.line.clear();
    bg.line.shrink_to_fit();
    bg.bigee.clear();
    bg.bigalli = 0;
}

int big_open(const char *arg) {
    big_close();
    bg.bigrecord = 0;
    bg.bigalli = 0;
    bg.bigally = 0;
    bg.bigcol1 = 1;
    bg.bigcol2 = 2;
    bg.polls = 0;
    std::string s = arg ? arg : "";
    if (!s.empty() && s.back() == '$') {
        std::string up = s;
        for (char &c : up) c = (char)std::toupper((unsigned char)c);
        s = string_var(up);
    }
    size_t c1 = s.find(',');
    if (c1 != std::string::npos) {
        bg.bigcol1 = std::atoi(s.c_str() + c1 + 1);
        size_t c2 = s.find(',', c1 + 1);
        if (c2 != std::string::npos) {
            std::string y = s.substr(c2 + 1);
            if (!y.empty() && y[0] == '*') {
                bg.bigally = 1;
            } else {
                bg.bigcol2 = std::atoi(y.c_str());
                if (bg.bigcol2 <= 0) {
                    gprint("Expecting \"file.name,xcoloumn,ycolumn\" found [%s] \n", s.c_str());
                    return 0;
                }
            }
        }
        if (bg.bigcol1 < 0) {
            gprint("Expecting \"file.name,xcoloumn,ycolumn\" found [%s] \n", s.c_str());
            return 0;
        }
    }
    std::string name = s.substr(0, c1);
    if (!name.empty() && name.back() == '$') {
        std::string up = name;
        for (char &c : up) c = (char)std::toupper((unsigned char)c);
        name = string_var(up);
    }
    bg.fptr = open_data(name, &bg.name);
    bg.lineno = 0;
    bg.seen_values = 0;
    if (!bg.fptr) return 0;
    dr_start(&bg.rd, bg.fptr);
    return 1;
}

// The next line of the big file that holds values and is no header (a
// first line of words only); comment lines and empty lines are passed over.
static int big_readline(void) {
    if (!bg.fptr) return 0;
    std::vector<data_field> &fs = bg.fs;
    while (read_line(&bg.rd, &bg.line, bg.name, ++bg.lineno)) {
        if (bg.line[0] == '"') continue;
        plain_fields(bg.line.c_str(), &fs);
        if (fs.size() > DATA_MAXVALUES) refuse_line("of more than 10^6 values", bg.name, bg.lineno);
        if (fs.empty()) continue;
        if (!bg.seen_values) {
            bg.seen_values = 1;
            if (is_header(fs)) continue;
        }
        return 1;
    }
    return 0;
}

int big_line(double *x, double *y, int *miss) {
    *x = *y = 0;
    *miss = 0;
    if (!bg.fptr) return 0;
    if (++bg.polls >= 4096) {
        bg.polls = 0;
        if (abort_key()) return 0;
    }
    const char *s;
    int len;
    if (bg.bigally) {
        for (;;) {
            const char *p = bg.bigee.c_str() + bg.bigalli;
            if (next_field(&p, &s, &len)) {
                bg.bigalli = (size_t)(p - bg.bigee.c_str());
                double v;
                int r = conv_value(s, len, &v);
                bg.bigrecord++;
                *x = (double)bg.bigrecord;
                *y = v;
                *miss = (r == VAL_MISSING || r == VAL_NONFINITE || s[0] == '*');
                return 1;
            }
            if (!big_readline()) return 0;
            bg.bigee = bg.line;
            bg.bigalli = 0;
        }
    }
    int need = bg.bigcol1 > bg.bigcol2 ? bg.bigcol1 : bg.bigcol2;
    while (big_readline()) {
        const char *p = bg.line.c_str();
        double xv = 0, yv = 0;
        int xm = 0, ym = 0, n = 0;
        while (n < need && next_field(&p, &s, &len)) {
            n++;
            if (n != bg.bigcol1 && n != bg.bigcol2) continue;
            double v;
            int r = conv_value(s, len, &v);
            int m = (r == VAL_MISSING || r == VAL_NONFINITE || s[0] == '*');
            if (n == bg.bigcol1) xv = v, xm = m;
            if (n == bg.bigcol2) yv = v, ym = m;
        }
        if (n < need) continue;
        bg.bigrecord++;
        *x = bg.bigcol1 == 0 ? (double)bg.bigrecord : xv;
        *y = yv;
        *miss = xm || ym;
        return 1;
    }
    return 0;
}

void preview_big(void) {
    for (int d = 1; d <= gr.ndata; d++) {
        data_struct *p = gr.dp[d];
        if (!p || !p->bigfile || !p->autoscale) continue;
        if (!big_open(p->bigfile)) continue;
        double x, y;
        int m;
        while (big_line(&x, &y, &m)) setrange_of(p, x, y, m);
        big_close();
    }
}
