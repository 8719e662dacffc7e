// pcwriter.cpp: the path-code writer, the one output device of dviqov. It
// turns device operations into records of out.dvi (pathcode/pathcode.h),
// converting user coordinates with the current matrix, and keeps them in a
// block of about 1 MB that is handed to the file whole (the stream's own
// buffer stays small). out.dvi is written by the output rule of
// platform/outfile.h, so it is replaced only when the picture is done.
#include "graphics/device.h"
#include "base/msgout.h"
#include "pathcode/pathcode.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "base/hooks.h"
#include "console/console.h"
#include "console/scriptbuf.h"
#include "graphics/marker.h"
#include "base/options.h"
#include "platform/outfile.h"

// Records are put into a block of about 1 MB, handed to the file when it is
// full. Within it they are counted out in runs: more than PW_FLUSH_AT cells
// waiting makes the next record close the run first (a new path does too),
// and the size limit is applied run by run, so a picture stopped by it keeps
// whole runs. The longest record (a Bézier) has 7 cells, so no more than
// PW_FLUSH_AT + 7 cells wait past the last run.
static constexpr int PW_FLUSH_AT = 100;
static constexpr int PW_BLOCK = 1 << 18;          // cells: a block of 1 MB
static constexpr int PW_CAP = PW_BLOCK + 128;
static_assert(PW_FLUSH_AT + 7 <= PW_CAP - PW_BLOCK, "record block too small for the flush rule");

// Coordinates beyond this many centimetres (or not numbers) are reported and
// replaced: no printer page is that large and the reader must be able to
// turn every value into dots.
static constexpr double PW_LIMIT = 1.0e6;
// Coordinate messages shown per picture before the rest are only counted.
static constexpr int PW_MAX_MESSAGES = 10;

// Stream buffer of out.dvi: the records come in blocks of their own, which
// the stream passes on without a copy.
static constexpr size_t PW_STREAM_BUF = 1 << 12;
// Largest out.dvi unless raised (/MAXDVI): an endless drawing loop would
// otherwise fill the disk.
static constexpr long long PW_DEFAULT_LIMIT = 2LL << 30;

static const char *const PW_TYPE = "OUTPUT, BITMAP, BLACKANDWHITE, HARDCOPY, FILLPATH";

// Built-in line styles for a one-digit style string: pairs of on/off counts.
static const char *const defline[10] = {"", "", "12", "41", "14", "92", "1282", "9229", "4114", "54"};

// The writer's state.
static struct {
    of_file of;                      // out.dvi being written; of.f is null while closed
    long long written = 0;           // bytes in closed runs (in the block or the file)
    long long limit = PW_DEFAULT_LIMIT;
    int outcome = DVI_NONE;          // what became of out.dvi in this run
    unsigned char path[PW_CAP * 4];  // record block, cells as stored in the file
    int npath = 0;                   // cells in the block
    int mark = 0;                    // of these, cells in closed runs
    colortyp d_curcolor{G_BLACK};    // current line colour
    colortyp d_curfill{G_BLACK};     // current fill colour
    int safnt = 0;                   // stand-by vector font, 0 until first needed
    int nbad = 0;                    // coordinates replaced in this picture
    int color_set = 0;               // 1 once a colour record is in this picture
    int color_was[4] = {0, 0, 0, 0}; // the values of the last colour record
    int last_code = 0;               // code of the last record written
    char abortmsg[300];              // message for a fatal stop
    std::string name = "out.dvi";    // the file written (the library may name another)
} pw;

// ---------------------------------------------------------------------------
// Write errors
// ---------------------------------------------------------------------------
[[noreturn]] static void pw_write_failed(int err) {
    std::snprintf(pw.abortmsg, sizeof pw.abortmsg, "Unable to write OUT.DVI (%s) \n",
                  err ? of_strerror(err) : "write error");
    pw.outcome = of_direct(&pw.of) ? DVI_PARTIAL : DVI_LOST;
    of_discard(&pw.of);
    pw.npath = pw.mark = 0;
    qov_abort(pw.abortmsg);
}

// Hand the first n cells of the block to the file and empty the block.
static void block_out(int n) {
    size_t k = static_cast<size_t>(n);
    if (k > 0 && std::fwrite(pw.path, 4, k, pw.of.f) != k) pw_write_failed(errno);
    pw.npath = pw.mark = 0;
    of_progress(&pw.of);
}

// A size in bytes as the user would write it.
static void size_text(long long n, char *buf, size_t size) {
    if (n > 0 && n % (1LL << 30) == 0) std::snprintf(buf, size, "%lld GiB", n >> 30);
    else if (n > 0 && n % (1LL << 20) == 0) std::snprintf(buf, size, "%lld MiB", n >> 20);
    else if (n > 0 && n % (1LL << 10) == 0) std::snprintf(buf, size, "%lld KiB", n >> 10);
    else std::snprintf(buf, size, "%lld bytes", n);
}

// The next block would make out.dvi larger than the limit: the picture so
// far (whole records) is kept and the run stops.
[[noreturn]] static void pw_too_large() {
    char lim[40];
    size_text(pw.limit, lim, sizeof lim);
    block_out(pw.mark);   // the closed runs, within the limit
    std::snprintf(pw.abortmsg, sizeof pw.abortmsg,
                  "Picture larger than %s, stopped (a larger limit: dviqov /MAXDVI=SIZE) \n", lim);
    qov_abort(pw.abortmsg);
}

void d_set_output(const char *name) { pw.name = name && *name ? name : "out.dvi"; }

void d_set_size_limit(long long bytes) { pw.limit = bytes > 0 ? bytes : PW_DEFAULT_LIMIT; }
long long d_size_limit() { return pw.limit; }

int d_outcome() { return pw.outcome; }

void d_new_run() {
    if (!pw.of.f) pw.outcome = DVI_NONE;
}

void d_abort(int keep) {
    if (!pw.of.f) return;
    if (keep) {
        size_t closed = static_cast<size_t>(pw.mark);
        bool ok = closed == 0 || std::fwrite(pw.path, 4, closed, pw.of.f) == closed;
        size_t n = static_cast<size_t>(pw.npath - pw.mark);
        bool room = pw.written + (long long)n * 4 <= pw.limit;
        ok = ok && (!room || n == 0 || std::fwrite(pw.path + 4 * closed, 4, n, pw.of.f) == n);
        pw.npath = pw.mark = 0;
        if (ok && of_commit(&pw.of) == 0) {
            pw.outcome = DVI_PARTIAL;
            return;
        }
    }
    pw.npath = pw.mark = 0;
    pw.outcome = of_direct(&pw.of) ? DVI_PARTIAL : DVI_LOST;
    of_discard(&pw.of);
}

void d_report(const char *prefix) {
    struct stat st;
    int older = stat(pw.name.c_str(), &st) == 0;
    const char *n = pw.name.c_str();
    if (pw.outcome == DVI_PARTIAL || pw.outcome == DVI_OPEN)
        msg_printf("%sthe picture in %s is incomplete \n", prefix ? prefix : "", n);
    else if (pw.outcome == DVI_WRITTEN)
        msg_printf("%s%s was written by this run \n", prefix ? prefix : "", n);
    else if (older)
        msg_printf("%sno %s was written by this run, the %s there is an older file left in place \n",
                    prefix ? prefix : "", n, n);
    else
        msg_printf("%sno %s was written by this run \n", prefix ? prefix : "", n);
    msg_flush();
}

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------
// A value for a float cell: not-a-number becomes 0 and values beyond the
// limit are held at the limit, each with a message.
static float pw_narrow(double v, const char *what) {
    double r = v;
    if (std::isnan(v))
        r = 0;
    else if (v > PW_LIMIT)
        r = PW_LIMIT;
    else if (v < -PW_LIMIT)
        r = -PW_LIMIT;
    if (r != v || std::isnan(v)) {
        pw.nbad++;
        if (pw.nbad <= PW_MAX_MESSAGES)
            gprint("%s {%g} is not a number or too large to draw, using %g \n", what, v, r);
        if (pw.nbad == PW_MAX_MESSAGES)
            gprint("(further values out of range are replaced without a message) \n");
    }
    return static_cast<float>(r);
}

void dxy(double x, double y, float *dx, float *dy) {
    double ux, uy;
    g_dev(x, y, &ux, &uy);
    *dx = pw_narrow(ux, "Coordinate");
    *dy = pw_narrow(uy, "Coordinate");
}

// dxy with the unit matrix known (unit set) and values in range taken at once.
static inline float narrow_fast(double v) {
    return v >= -PW_LIMIT && v <= PW_LIMIT ? static_cast<float>(v) : pw_narrow(v, "Coordinate");
}
// v a number within the limit (the test of narrow_fast, without branches).
static inline bool in_limit(double v) { return std::fabs(v) <= PW_LIMIT; }
static inline void dxy_fast(bool unit, double x, double y, float *dx, float *dy) {
    double ux = x, uy = y;
    if (!unit) g_dev(x, y, &ux, &uy);
    *dx = narrow_fast(ux);
    *dy = narrow_fast(uy);
}

// ---------------------------------------------------------------------------
// Record buffer
// ---------------------------------------------------------------------------
void path_alloc() {
    if (pw.npath - pw.mark > PW_FLUSH_AT) path_flush();
}

// Close the run of waiting cells (the size limit is checked here); a full
// block goes to the file.
void path_flush() {
    if (pw.npath > pw.mark && pw.of.f) {
        long long n = pw.npath - pw.mark;
        if (pw.written + n * 4 > pw.limit) pw_too_large();
        pw.written += n * 4;
        pw.mark = pw.npath;
        if (pw.npath >= PW_BLOCK) block_out(pw.npath);
    }
    if (!pw.of.f) pw.npath = pw.mark = 0;
}

void path_free() { pw.npath = pw.mark; }

int path_cells_held() { return pw.npath - pw.mark; }

// Start a record of n cells, its code the first; nothing is kept while no
// file is open, so no record can come before the size record of a picture.
// Answers where its other cells go, or null.
static inline unsigned char *rec(int32_t code, int n) {
    if (!pw.of.f) return nullptr;
    if (pw.npath - pw.mark > PW_FLUSH_AT) path_flush();
    unsigned char *p = &pw.path[4 * pw.npath];
    pw.npath += n;
    pw.last_code = code;
    pc_put_int(p, code);
    return p + 4;
}

void path_move(float x, float y) {
    if (unsigned char *p = rec(PC_MOVE, 3)) { pc_put_float(p, x); pc_put_float(p + 4, y); }
}
void path_line(float x, float y) {
    if (unsigned char *p = rec(PC_LINE, 3)) { pc_put_float(p, x); pc_put_float(p + 4, y); }
}
void path_bezier(float x1, float y1, float x2, float y2, float x3, float y3) {
    if (unsigned char *p = rec(PC_BEZIER, 7)) {
        pc_put_float(p, x1); pc_put_float(p + 4, y1);
        pc_put_float(p + 8, x2); pc_put_float(p + 12, y2);
        pc_put_float(p + 16, x3); pc_put_float(p + 20, y3);
    }
}
void path_closepath() { rec(PC_CLOSEPATH, 1); }
void path_dline(float x, float y) {
    if (unsigned char *p = rec(PC_DLINE, 3)) { pc_put_float(p, x); pc_put_float(p + 4, y); }
}
void path_lwidth(float w) {
    if (unsigned char *p = rec(PC_LWIDTH, 2)) pc_put_float(p, w);
}
void path_lstyle(uint32_t word) {
    if (unsigned char *p = rec(PC_LSTYLE, 2)) pc_put_int(p, static_cast<int32_t>(word));
}
void path_size(float w, float h) {
    if (unsigned char *p = rec(PC_SIZE, 3)) { pc_put_float(p, w); pc_put_float(p + 4, h); }
}
void path_stroke() { rec(PC_STROKE, 1); }
void path_fill() { rec(PC_FILL, 1); }
void path_newpath() { rec(PC_NEWPATH, 1); }
// A colour record that would set the colour in force is left out, except
// right after a direct line: readers that join direct lines into one line
// take any other record as its end.
static inline void put_color(int r, int gr, int b, int kind) {
    if (pw.color_set && pw.last_code != PC_DLINE && pw.color_was[0] == r && pw.color_was[1] == gr &&
        pw.color_was[2] == b && pw.color_was[3] == kind)
        return;
    if (unsigned char *p = rec(PC_SETCOLOR, 5)) {
        pc_put_int(p, r); pc_put_int(p + 4, gr); pc_put_int(p + 8, b); pc_put_int(p + 12, kind);
        pw.color_set = 1;
        pw.color_was[0] = r; pw.color_was[1] = gr; pw.color_was[2] = b; pw.color_was[3] = kind;
    }
}
void path_setcolor(int r, int gr, int b, int kind) { put_color(r, gr, b, kind); }
void path_int(int code) { rec(code, 1); }
void path_dashlen(float d) {
    if (unsigned char *p = rec(PC_DASHLEN, 2)) pc_put_float(p, d);
}

// The user box (x1, y1)-(x2, y2) as one closed subpath through its four
// converted corners (a parallelogram on the page when rotated).
void path_box(double x1, double y1, double x2, double y2) {
    float ax, ay, bx, by, cx, cy, dx, dy;
    dxy(x1, y1, &ax, &ay);
    dxy(x2, y1, &bx, &by);
    dxy(x2, y2, &cx, &cy);
    dxy(x1, y2, &dx, &dy);
    path_move(ax, ay);
    path_line(bx, by);
    path_line(cx, cy);
    path_line(dx, dy);
    path_closepath();
}

static void setcolor(colortyp c) { put_color(c.b[2], c.b[1], c.b[0], c.b[3]); }

// ---------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------
void d_open(double width, double height) {
    if (pw.of.f) return;
    int e = of_open(&pw.of, pw.name.c_str(), PW_STREAM_BUF);
    if (e) {
        if (pw.name == "out.dvi") gprint("Cannot create {out.dvi} in the current folder: %s \n", of_strerror(e));
        else gprint("Cannot create {%s}: %s \n", pw.name.c_str(), of_strerror(e));
        qov_abort("Unable to open OUT.dvi epson output file \n");
    }
    pw.outcome = DVI_OPEN;
    pw.written = 0;
    pw.npath = pw.mark = 0;
    pw.nbad = 0;
    pw.color_set = 0;
    pw.last_code = 0;
    pw.d_curcolor.l = G_BLACK;
    pw.d_curfill.l = G_BLACK;
    path_size(pw_narrow(width, "Page size"), pw_narrow(height, "Page size"));
    if (!dev_font) hook_plotter_fonts();
}

void d_close() {
    if (!pw.of.f) return;
    g_flush();
    path_flush();
    path_free();
    block_out(pw.npath);
    int err = of_commit(&pw.of);
    if (err) pw_write_failed(err);
    pw.outcome = DVI_WRITTEN;
    msg_printf("Now enter one of:\n");
    msg_printf("   pixmill -depson [-hires] (to print to a dot matrix printer)\n");
    msg_printf("   pixmill -dlj    [-hires] (to print to HP LaserJet/Deskjet)\n");
    msg_printf("   pixmill -dpj    [-hires] (to print to HP Paintjet)\n");
    msg_printf("   pixmill -dvt             (Preview on screen)\n");
    msg_printf("   pixmill -dpng   [-hires] (PNG picture, out.png)\n");
    msg_printf("   pixmill -dpdf            (PDF document, out.pdf)\n");
    msg_printf("   pixmill -deps | -dsvg    (EPS or SVG picture, out.eps or out.svg)\n");
    msg_printf("   pixmill                  (to see other valid qualifiers)\n");
    msg_flush();
}

void d_tidyup() {
    msg_printf("AARRRrrrrgg,  watch out I'm dying!!!\n");
    msg_flush();
}

// The device has the last words of a fatal stop.
static const bool d_hooked = (base_hooks.abort_tidy = d_tidyup, true);

void d_clear() {}
void d_flush() {}

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------
void d_set_path(int) {}
void d_move(double, double) {}
void d_reverse() {}

void d_newpath() {
    path_flush();
    path_newpath();
}

// Starts with a move to the current point unless a run of lines is open.
static void start_run() {
    if (!g_line_run_open()) {
        double cx, cy;
        g_get_xy(&cx, &cy);
        float x, y;
        dxy(cx, cy, &x, &y);
        path_move(x, y);
    }
}

void d_line(double x, double y) {
    start_run();
    float dx, dy;
    dxy(x, y, &dx, &dy);
    if (g_get_path())
        path_line(dx, dy);
    else
        path_dline(dx, dy);
}

void d_bezier(double x1, double y1, double x2, double y2, double x3, double y3) {
    // A direct-mode curve that starts a run is stroked on its own: the reader
    // strokes all of its path buffer, which may still hold an earlier fill or
    // clip path (a line run's dline records empty it, a curve's do not).
    if (!g_get_path() && !g_line_run_open()) d_newpath();
    start_run();
    float a, b, c, d, e, f;
    dxy(x1, y1, &a, &b);
    dxy(x2, y2, &c, &d);
    dxy(x3, y3, &e, &f);
    path_bezier(a, b, c, d, e, f);
    if (!g_get_path()) path_stroke();
}

// One GO_BEZIER step of an outline at st from the point (*px, *py): g_bezier
// inside a path, its records written here at once. open: a run of lines is
// open (g_line_run_open).
static inline void outline_bezier(const double *st, bool unit, bool open, double *px, double *py) {
    double x1 = *px + st[1];
    double y1 = *py + st[2];
    double x2 = x1 + st[3];
    double y2 = y1 + st[4];
    double x3 = x2 + st[5];
    double y3 = y2 + st[6];
    if (!open) {
        double cx, cy;
        float mx, my;
        g_get_xy(&cx, &cy);
        dxy_fast(unit, cx, cy, &mx, &my);
        path_move(mx, my);
    }
    // With the unit matrix and all six values in range (the usual
    // case) the cells are written at once, tested together;
    // otherwise value by value, with their messages.
    unsigned char *p;
    if (unit && in_limit(x1) & in_limit(y1) & in_limit(x2) & in_limit(y2) &
                    in_limit(x3) & in_limit(y3) &&
        (p = rec(PC_BEZIER, 7)) != nullptr) {
        pc_put_float(p, static_cast<float>(x1));
        pc_put_float(p + 4, static_cast<float>(y1));
        pc_put_float(p + 8, static_cast<float>(x2));
        pc_put_float(p + 12, static_cast<float>(y2));
        pc_put_float(p + 16, static_cast<float>(x3));
        pc_put_float(p + 20, static_cast<float>(y3));
    } else {
        float a, b, c, d, e, f;
        dxy_fast(unit, x1, y1, &a, &b);
        dxy_fast(unit, x2, y2, &c, &d);
        dxy_fast(unit, x3, y3, &e, &f);
        path_bezier(a, b, c, d, e, f);
    }
    g_curve_drawn(x3, y3);
    *px = x3;
    *py = y3;
}

void d_outline(const double *st, double ox, double oy, int was_path) {
    bool unit = g_is_unit() != 0;
    double px = ox, py = oy;
    for (;;) {
        // Curves come in runs (a circle is four): tested for first, with a
        // branch of their own. Each curve leaves the run of lines open for
        // the next. Every curve is drawn here, so that the one call of
        // outline_bezier is made in place.
        if (static_cast<int>(st[0]) == GO_BEZIER) {
            bool open = g_line_run_open() != 0;
            do {
                outline_bezier(st, unit, open, &px, &py);
                open = true;
                st += 7;
            } while (static_cast<int>(st[0]) == GO_BEZIER);
            continue;
        }
        switch (static_cast<int>(st[0])) {
        case GO_MOVE:
            px = ox + st[1];
            py = oy + st[2];
            st += 3;
            g_move(px, py);
            break;
        case GO_LINE:
            px += st[1];
            py += st[2];
            st += 3;
            g_line(px, py);
            break;
        case GO_CLOSE:
            g_closepath();
            st += 1;
            break;
        case GO_FILL:
            if (!was_path) g_fill();
            st += 1;
            break;
        case GO_STROKE:
            g_stroke();
            st += 1;
            break;
        case GO_WHITE:
            g_gsave();
            g_set_fill(colortyp{0x01FFFFFF});
            g_fill();
            g_grestore();
            unit = g_is_unit() != 0;
            st += 1;
            break;
        case GO_LWIDTH:
            g_set_line_width(st[1]);
            st += 2;
            break;
        case GO_BAD:
            gprint("Error in mychar pcode %d \n", static_cast<int>(st[1]));
            return;
        default:
            return;
        }
    }
}

void d_closepath() { path_closepath(); }
void d_stroke() { path_stroke(); }

void d_fill() {
    setcolor(pw.d_curfill);
    path_fill();
    setcolor(pw.d_curcolor);
}

void d_clip() { path_int(PC_CLIP); }
void d_beginclip() { path_int(PC_SAVECLIP); }
void d_endclip() { path_int(PC_RESTORECLIP); }

// ---------------------------------------------------------------------------
// Shapes
// ---------------------------------------------------------------------------
void d_box_fill(double x1, double y1, double x2, double y2) {
    setcolor(pw.d_curfill);
    if (g_get_path()) {
        path_box(x1, y1, x2, y2);
    } else {
        g_flush();
        d_newpath();
        path_box(x1, y1, x2, y2);
        d_fill();
    }
    setcolor(pw.d_curcolor);
}

void d_box_stroke(double x1, double y1, double x2, double y2) {
    if (g_get_path()) {
        df_box_stroke(x1, y1, x2, y2);
    } else {
        g_flush();
        d_newpath();
        df_box_stroke(x1, y1, x2, y2);
        path_stroke();
    }
}

void d_circle_stroke(double r) {
    double x, y;
    g_get_xy(&x, &y);
    // In direct mode start from an empty path, as a box outline does: the
    // reader strokes everything in its path buffer, and a filled circle just
    // before would leave its outline there, joined to the centre.
    if (!g_get_path()) {
        g_flush();
        d_newpath();
    }
    df_circle_stroke(r);
    g_move(x, y);
}

void d_circle_fill(double r) {
    if (!g_get_path()) {
        g_flush();
        d_newpath();
    }
    double x, y;
    g_get_xy(&x, &y);
    int mode = g_get_path();
    g_set_path(1);
    setcolor(pw.d_curfill);
    df_circle_fill(r);
    d_fill();
    setcolor(pw.d_curcolor);
    g_set_path(mode);
    g_move(x, y);
}

void d_arc(double r, double t1, double t2, double cx, double cy) { df_arc(r, t1, t2, cx, cy); }
void d_narc(double r, double t1, double t2, double cx, double cy) { df_arc(r, t1, t2, cx, cy); }
void d_arcto(double x1, double y1, double x2, double y2, double r) { df_arcto(x1, y1, x2, y2, r); }

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------
void d_set_color(colortyp c) {
    pw.d_curcolor = c;
    setcolor(c);
}

bool d_color_in_force(colortyp c) {
    if (pw.d_curcolor.l != c.l) return false;
    if (!pw.of.f) return true;   // no record is kept
    return pw.color_set && pw.last_code != PC_DLINE && pw.color_was[0] == c.b[2] &&
           pw.color_was[1] == c.b[1] && pw.color_was[2] == c.b[0] && pw.color_was[3] == c.b[3];
}

void d_set_fill(colortyp c) { pw.d_curfill = c; }

void d_set_line_width(double w) { path_lwidth(pw_narrow(w, "Line width")); }

void d_set_line_styled(double d) { path_dashlen(pw_narrow(d, "Dash length")); }

uint32_t d_style_word(const char *s) {
    if (!s) s = "";
    if (std::strlen(s) == 1) {
        if (s[0] < '0' || s[0] > '9') {
            gprint("Invalid line style {%s}, using a solid line \n", s);
            return PC_SOLID_WORD;
        }
        s = defline[s[0] - '0'];
    }
    size_t len = std::strlen(s);
    if (len == 0) return PC_SOLID_WORD;
    for (size_t k = 0; k < len; k++) {
        if (s[k] < '0' || s[k] > '9') {
            gprint("Invalid line style {%s}, using a solid line \n", s);
            return PC_SOLID_WORD;
        }
    }
    uint32_t word = 0;
    int n = 31;
    size_t i = 0;
    while (n > 4) {
        int on = s[i++] - '0';
        for (int k = 0; k < on; k++, n--)
            if (n >= 0) word |= 1u << n;
        if (i == len) i = 0;   // odd length: the first digit is the last gap
        int off = s[i++] - '0';
        n -= off;
        if (i == len) {
            if (n < 4) n = 4;
            if (n == 31) return PC_SOLID_WORD;   // all counts zero: no pattern at all
            word = (word & ~31u) | static_cast<uint32_t>(n);
            return word;
        }
    }
    return word;
}

void d_set_line_style(const char *s) {
    if (!g_get_path()) g_flush();
    path_lstyle(d_style_word(s));
}

void d_set_line_cap(int) {}
void d_set_line_join(int) {}
void d_set_line_miterlimit(double) {}
void d_set_matrix(const double[3][3]) {}

// ---------------------------------------------------------------------------
// Text, queries, messages
// ---------------------------------------------------------------------------
void d_char(int font, int ch) {
    if (pw.safnt == 0) pw.safnt = hook_font_number("PLSR");
    if (hook_font_encoding(font) < 3) font = pw.safnt;
    hook_draw_char(font, ch);
}

void d_dfont(const char *) {}

void d_get_type(char *buf, int size) {
    if (size <= 0) return;
    std::snprintf(buf, static_cast<size_t>(size), "%s", PW_TYPE);
}

void d_message(const char *s) {
    msg_printf("%s\n", s);
    msg_flush();
}

void d_source(const char *) {}
void d_devcmd(const char *) {}
