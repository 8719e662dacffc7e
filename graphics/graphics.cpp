// graphics.cpp: the graphics state, its transformations, the save stack and
// the core's drawing entry points. Everything that draws ends here and is
// passed to the path-code device.
#include "graphics/graphics.h"
#include "base/msgout.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "graphics/device.h"
#include "graphics/marker.h"
#include "base/hooks.h"
#include "base/options.h"

// The graphics state. The path-code writer reads the current point, the line
// run and the path mode through g_get_xy, g_line_run_open and g_get_path:
// a call per point costs under 1% of the instructions of a 10^6-point graph
// line, and no measurable time.
static gmodel g;
// Line width for characters (-1: none set) and whether the device fills paths.
static struct {
    double font_lwidth;
    int can_fillpath;
} gcap = {-1.0, 0};

double font_lwidth(void) { return gcap.font_lwidth; }
int can_fillpath(void) { return gcap.can_fillpath; }
void set_can_fillpath(int on) { gcap.can_fillpath = on; }

// The rest of the core's state.
static struct {
    int gunit = 1;               // 1 while image is exactly the identity
    int isopen = 0;              // 1 between g_open and g_close
    gmodel gsave[G_MAX_GSAVE + 2];  // saved states, slots 1..ngsave
    int ngsave = 0;
    double ggra = 0;             // rotation removed by the last gg_unrotate
    double tmpimg[3][3];         // scratch for building a matrix
    double tmpimg2[3][3];
    char type[80];               // capability string of the device
} gc;

// The saved part of the state: the fields from image through lstyle.
static constexpr size_t G_SAVED_BEGIN = offsetof(gmodel, image);
static constexpr size_t G_SAVED_END = offsetof(gmodel, lstyle) + sizeof(gmodel::lstyle);

// Value of pi the matrix code has always used; keep it so pictures are the same.
static constexpr double G_PI = 3.141592653;

static void set_identity(double m[3][3]) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) m[i][j] = (i == j) ? 1.0 : 0.0;
}

static void copy_matrix(double dst[3][3], const double src[3][3]) {
    std::memcpy(dst, src, sizeof(double) * 9);
}

// A double shown as a whole number in a message, without overflowing int.
static int msg_int(double v) {
    if (!std::isfinite(v)) return 0;
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483647.0) return -2147483647;
    return static_cast<int>(v);
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------
void g_dev(double x, double y, double *dx, double *dy) {
    if (gc.gunit) {
        *dx = x;
        *dy = y;
        return;
    }
    *dx = g.image[0][0] * x + g.image[0][1] * y + g.image[0][2];
    *dy = g.image[1][0] * x + g.image[1][1] * y + g.image[1][2];
}

// Inverse conversion; 0 (and the message) when the matrix is flat.
static int undev(double dx, double dy, double *x, double *y) {
    if (gc.gunit) {
        *x = dx;
        *y = dy;
        return 1;
    }
    double a = g.image[0][0], b = g.image[0][1], c = g.image[0][2];
    double d = g.image[1][0], e = g.image[1][1], f = g.image[1][2];
    double det = b * d - a * e;
    if (det == 0) {
        gprint("Image matrix FLAT, a 1D world, giving up \n");
        return 0;
    }
    double xp = dx - c, yp = dy - f;
    *x = (b * yp - e * xp) / det;
    *y = (d * xp - a * yp) / det;
    return 1;
}

void g_undev(double dx, double dy, double *x, double *y) { undev(dx, dy, x, y); }

void g_rdev(double x, double y, double *dx, double *dy) {
    double ox, oy, vx, vy;
    g_dev(0, 0, &ox, &oy);
    g_dev(x, y, &vx, &vy);
    *dx = vx - ox;
    *dy = vy - oy;
}

void g_rundev(double dx, double dy, double *x, double *y) {
    // With a flat matrix both stay 0: the vector cannot be brought back.
    double ox = 0, oy = 0, vx = 0, vy = 0;
    if (undev(dx, dy, &vx, &vy)) undev(0, 0, &ox, &oy);
    *x = vx - ox;
    *y = vy - oy;
}

// ---------------------------------------------------------------------------
// Matrix
// ---------------------------------------------------------------------------
void mat_mult(double a[3][3], const double b[3][3]) {
    double r[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            double s = 0;
            for (int k = 0; k < 3; k++) s += b[i][k] * a[k][j];
            r[i][j] = s;
        }
    copy_matrix(a, r);
}

void test_unit() {
    int unit = 1;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (g.image[i][j] != ((i == j) ? 1.0 : 0.0)) unit = 0;
    gc.gunit = unit;
}

int g_is_unit() { return gc.gunit; }

void g_set_matrix(const double m[3][3]) {
    double dx[4], dy[4];
    int had = g.xmin < g.xmax;
    if (had) {
        g_dev(g.xmin, g.ymin, &dx[0], &dy[0]);
        g_dev(g.xmax, g.ymin, &dx[1], &dy[1]);
        g_dev(g.xmax, g.ymax, &dx[2], &dy[2]);
        g_dev(g.xmin, g.ymax, &dx[3], &dy[3]);
    }
    int differs = 0;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (m[i][j] != g.image[i][j]) differs = 1;
    if (differs) d_set_matrix(m);
    // Say so when the picture collapses onto a line or a point.
    if (differs && m[0][1] * m[1][0] - m[0][0] * m[1][1] == 0 &&
        g.image[0][1] * g.image[1][0] - g.image[0][0] * g.image[1][1] != 0)
        gprint("Image matrix FLAT, a 1D world, giving up \n");
    double keep[3][3];
    copy_matrix(keep, m);           // m may be a saved block about to be reused
    copy_matrix(g.image, keep);
    test_unit();                    // later conversions use the new matrix
    g_init_bounds();
    if (had) {
        for (int i = 0; i < 4; i++) {
            double ux, uy;
            if (!undev(dx[i], dy[i], &ux, &uy)) break;
            g_set_bounds(ux, uy);
        }
    }
}

void g_translate(double x, double y) {
    double tx, ty;
    g_rdev(x, y, &tx, &ty);
    double t[3][3];
    set_identity(t);
    t[0][2] = tx;
    t[1][2] = ty;
    copy_matrix(gc.tmpimg, g.image);
    mat_mult(gc.tmpimg, t);
    g_set_matrix(gc.tmpimg);
    test_unit();
}

// Shift the page by the device vector (tx, ty). Rotating and scaling move
// the current point to the page origin and back with this: the same as
// translating by the user vector that maps to (tx, ty), without going
// through the inverse matrix, so that a flat matrix (a scale by 0) still
// keeps the current point where it was.
static void translate_dev(double tx, double ty) {
    double t[3][3];
    set_identity(t);
    t[0][2] = tx;
    t[1][2] = ty;
    copy_matrix(gc.tmpimg, g.image);
    mat_mult(gc.tmpimg, t);
    g_set_matrix(gc.tmpimg);
    test_unit();
}

void g_rotate(double angle) {
    double a = angle * G_PI / 180;
    double r[3][3];
    set_identity(r);
    r[0][0] = std::cos(a);
    r[0][1] = -std::sin(a);
    r[1][0] = std::sin(a);
    r[1][1] = std::cos(a);
    double cx, cy;
    g_dev(g.curx, g.cury, &cx, &cy);
    translate_dev(-cx, -cy);
    copy_matrix(gc.tmpimg, g.image);
    mat_mult(gc.tmpimg, r);
    g_set_matrix(gc.tmpimg);
    translate_dev(cx, cy);
    test_unit();
}

void gg_unrotate() {
    double x0, y0, x1, y1;
    g_dev(0, 0, &x0, &y0);
    g_dev(1, 0, &x1, &y1);
    gc.ggra = std::atan2(y1 - y0, x1 - x0) * 180.0 / G_PI;
    g_rotate(-gc.ggra);
}

void gg_rerotate() { g_rotate(gc.ggra); }

void g_scale(double sx, double sy) {
    double s[3][3];
    set_identity(s);
    s[0][0] = sx;
    s[1][1] = sy;
    gg_unrotate();
    double cx, cy;
    g_dev(g.curx, g.cury, &cx, &cy);
    translate_dev(-cx, -cy);
    copy_matrix(gc.tmpimg2, g.image);
    mat_mult(gc.tmpimg2, s);
    g_set_matrix(gc.tmpimg2);
    translate_dev(cx, cy);
    gg_rerotate();
    test_unit();
}

// ---------------------------------------------------------------------------
// Life of a picture
// ---------------------------------------------------------------------------
void graphics_reset(void) {
    d_new_run();
    g_marker_reset();
}

void g_open(double width, double height) {
    if (gc.isopen) return;
    if (width * height == 0) {
        gprint("G_OPEN, Width or height was zero w=%d, h=%d\n", msg_int(width), msg_int(height));
        width = 10;
        height = 10;
    } else if (!std::isfinite(width) || !std::isfinite(height) || width < 0 || height < 0 ||
               width > 1e5 || height > 1e5) {
        // A page the printer program could not make a raster for.
        gprint("G_OPEN, Width or height is not a usable page size w=%g, h=%g, using 10cm by 10cm\n",
               width, height);
        width = 10;
        height = 10;
    }
    gc.isopen = 1;
    g.userwidth = width;
    g.userheight = height;
    hook_release_memory();   // a new page starts with the font caches given back
    d_open(width, height);
    g_clear();
}

void g_close() {
    if (!gc.isopen) return;   // nothing was opened: nothing to write
    gc.isopen = 0;
    g_flush();
    d_close();
}

int g_is_open() { return gc.isopen; }

void g_clear() {
    set_identity(g.image);
    test_unit();
    d_clear();
    hook_text_clear();
    g_set_just(0x100);
    g_set_line_styled(0.04);
    g_set_line_style("1");
    g_set_line_width(0);
    g_set_color(colortyp{G_BLACK});
    g_set_fill(colortyp{G_BLACK});
    g_set_font(1);
    gcap.font_lwidth = -1.0;
    g_set_hei(1);
    g_move(0, 0);
    test_unit();
}

// ---------------------------------------------------------------------------
// Current point, lines and paths
// ---------------------------------------------------------------------------
void g_move(double x, double y) {
    if (g.xinline) g_flush();
    d_move(x, y);
    g.curx = x;
    g.cury = y;
    g.closex = x;
    g.closey = y;
}

void g_line(double x, double y) {
    d_line(x, y);
    if (!g.xinline) {
        g.xinline = 1;
        g_set_bounds(g.curx, g.cury);
    }
    g.curx = x;
    g.cury = y;
    g_set_bounds(x, y);
}

void g_rmove(double dx, double dy) { g_move(g.curx + dx, g.cury + dy); }
void g_rline(double dx, double dy) { g_line(g.curx + dx, g.cury + dy); }

void g_closepath() {
    if (g.inpath) {
        d_closepath();
    } else {
        g_line(g.closex, g.closey);
    }
    g.curx = g.closex;
    g.cury = g.closey;
    if (!g.inpath) g_flush();
}

void g_flush() {
    d_flush();
    g.xinline = 0;
}

void g_get_xy(double *x, double *y) {
    *x = g.curx;
    *y = g.cury;
}

void g_set_path(int mode) {
    int m = (mode == 1) ? 1 : 0;
    if (m == g.inpath) return;
    g_flush();
    g.inpath = m;
    if (m) g.npath = 0;
    g.xinline = 0;
    d_set_path(m);
}

int g_get_path() { return g.inpath; }

int g_line_run_open() { return g.xinline; }

void g_newpath() {
    g.npath = 0;
    d_newpath();
}

void g_fill() { d_fill(); }
void g_stroke() { d_stroke(); }
void g_clip() { d_clip(); }
void g_beginclip() { d_beginclip(); }
void g_endclip() { d_endclip(); }
void g_reverse() { d_reverse(); }

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------
void g_set_line_width(double w) {
    if (w < 0) return;
    g.lwidth = w;
    d_set_line_width(w);
}

void g_set_line_styled(double d) {
    if (d == 0) return;
    g.lstyled = d;
    d_set_line_styled(d);
}

void g_set_line_style(const char *s) {
    if (!s) s = "";
    d_set_line_style(s);
    size_t n = strnlen(s, 8);
    std::memcpy(g.lstyle, s, n);
    g.lstyle[n] = 0;
}

void g_set_line_cap(int c) {
    if (c < 0 || c > 2) {
        gprint("Invalid line cap, {%d}, valid numbers are \n", c);
        gprint("\t0= butt, 1=round, 2=projecting square \n");
    }
    g.lcap = c;
    d_set_line_cap(c);
}

void g_set_line_join(int j) {
    if (j < 0 || j > 2) {
        gprint("Invalid line join, {%d}, valid numbers are \n", j);
        gprint("\t0= mitre, 1=round, 2=bevel \n");
    }
    g.ljoin = j;
    d_set_line_join(j);
}

void g_set_line_miterlimit(double m) {
    d_set_line_miterlimit(m);
    g.miterlimit = m;
}

void g_set_color(colortyp c) {
    if (c.l == 0) return;
    g.color = c;
    d_set_color(c);
}

void g_set_fill(colortyp c) {
    g.fill = c;
    d_set_fill(c);
}

void g_set_font(int n) {
    if (n == 0) return;
    hook_font_load(n);
    g.fontn = n;
}

void g_set_hei(double h) {
    if (h == 0) {
        gprint("========================************ HEIGHT SET TO ZERO\n");
        return;
    }
    g.fontsz = h;
}

void g_set_just(int j) { g.just = j; }
void g_set_font_width(double w) { gcap.font_lwidth = w; }

double g_get_line_width() { return g.lwidth; }
double g_get_line_styled() { return g.lstyled; }

void g_get_line_style(char *s) {
    size_t n = strnlen(g.lstyle, 8);
    std::memcpy(s, g.lstyle, n);
    s[n] = 0;
}

int g_get_line_cap() { return g.lcap; }
int g_get_line_join() { return g.ljoin; }
double g_get_line_miterlimit() { return g.miterlimit; }
colortyp g_get_color() { return g.color; }
colortyp g_get_fill() { return g.fill; }
int g_get_font() { return static_cast<int16_t>(msg_int(g.fontn)); }
double g_get_hei() { return g.fontsz; }
int g_get_just() { return g.just; }

colortyp g_get_grey(double v) {
    // v*255 cut to a whole number, then to its low 8 bits.
    double t = v * 255;
    long long whole = 0;
    if (std::isfinite(t) && std::fabs(t) < 1e15) whole = static_cast<long long>(t);
    unsigned char level = static_cast<unsigned char>(whole & 0xff);
    colortyp c;
    c.b[0] = level;
    c.b[1] = level;
    c.b[2] = level;
    c.b[3] = 1;
    return c;
}

// ---------------------------------------------------------------------------
// Bounds and sizes
// ---------------------------------------------------------------------------
void g_init_bounds() {
    g.xmin = g.ymin = 1e30;
    g.xmax = g.ymax = -1e30;
}

void g_set_bounds(double x, double y) {
    if (x < g.xmin) g.xmin = x;
    if (x > g.xmax) g.xmax = x;
    if (y < g.ymin) g.ymin = y;
    if (y > g.ymax) g.ymax = y;
}

void g_get_bounds(double *x1, double *y1, double *x2, double *y2) {
    *x1 = g.xmin;
    *y1 = g.ymin;
    *x2 = g.xmax;
    *y2 = g.ymax;
}

void g_get_usersize(double *w, double *h) {
    *w = g.userwidth;
    *h = g.userheight;
}

// ---------------------------------------------------------------------------
// Saved states
// ---------------------------------------------------------------------------
void g_get_state(gmodel *block) {
    std::memcpy(reinterpret_cast<char *>(block) + G_SAVED_BEGIN,
                reinterpret_cast<const char *>(&g) + G_SAVED_BEGIN, G_SAVED_END - G_SAVED_BEGIN);
}

void g_set_state(const gmodel *block) {
    double kept[3][3], wanted[3][3];
    copy_matrix(kept, g.image);
    copy_matrix(wanted, block->image);
    std::memcpy(reinterpret_cast<char *>(&g) + G_SAVED_BEGIN,
                reinterpret_cast<const char *>(block) + G_SAVED_BEGIN, G_SAVED_END - G_SAVED_BEGIN);
    copy_matrix(g.image, kept);
    g_set_matrix(wanted);
    d_set_color(g.color);
    d_set_fill(g.fill);
    d_set_line_width(g.lwidth);
    d_set_line_style(g.lstyle);
    d_set_line_styled(g.lstyled);
    test_unit();
}

void g_gsave() {
    if (gc.ngsave >= G_MAX_GSAVE) {
        gprint("Over 99 GSAVE's, probably a loop in your code\n");
        return;
    }
    gc.ngsave++;
    gmodel *slot = &gc.gsave[gc.ngsave];
    std::memset(static_cast<void *>(slot), 0, sizeof *slot);
    g_get_state(slot);
}

void g_grestore() {
    g_flush();
    if (gc.ngsave == 0) {
        gprint("Attempt to GRESTORE at top of stack\n");
        return;
    }
    g_set_state(&gc.gsave[gc.ngsave]);
    gc.ngsave--;
}

int g_gsave_depth() { return gc.ngsave; }

// ---------------------------------------------------------------------------
// Justification
// ---------------------------------------------------------------------------
void g_dojust(double *x1, double *y1, double *x2, double *y2, int just) {
    int h = (just >> 4) & 15, v = just & 15;
    double sx = (*x2 - *x1) * h / 2.0;
    double sy = (*y2 - *y1) * v / 2.0;
    *x1 -= sx;
    *x2 -= sx;
    *y1 -= sy;
    *y2 -= sy;
}

void g_dotjust(double *x, double *y, double left, double right, double top, double bottom,
               int just) {
    int h = (just >> 4) & 15, v = just & 15;
    *x -= left + h * (right - left) / 2.0;
    if (((just >> 8) & 15) == 0) *y -= bottom + v * (top - bottom) / 2.0;
}

// ---------------------------------------------------------------------------
// Drawing through the device
// ---------------------------------------------------------------------------
void g_bezier(double x1, double y1, double x2, double y2, double x3, double y3) {
    d_bezier(x1, y1, x2, y2, x3, y3);
    g_curve_drawn(x3, y3);
}

void g_curve_drawn(double x3, double y3) {
    if (!g.xinline) {
        g.xinline = 1;
        g_set_bounds(g.curx, g.cury);
    }
    g.curx = x3;
    g.cury = y3;
    g_set_bounds(x3, y3);
}

// In path mode an arc leaves the run open at its end. In direct mode every
// piece was stroked on its own and the current point is back at the centre,
// so the run stays closed: a following line then starts with a move from the
// centre instead of continuing from the arc's end on the page.
void g_arc(double r, double t1, double t2, double cx, double cy) {
    d_arc(r, t1, t2, cx, cy);
    if (g.inpath) g.xinline = 1;
}

void g_narc(double r, double t1, double t2, double cx, double cy) {
    d_narc(r, t1, t2, cx, cy);
    if (g.inpath) g.xinline = 1;
}

void g_arcto(double x1, double y1, double x2, double y2, double r) {
    d_arcto(x1, y1, x2, y2, r);
    g.curx = x2;
    g.cury = y2;
    g.xinline = 1;
}

void g_box_stroke(double x1, double y1, double x2, double y2) {
    double x = g.curx, y = g.cury;
    d_box_stroke(x1, y1, x2, y2);
    g_move(x, y);
}

void g_box_fill(double x1, double y1, double x2, double y2) {
    double x = g.curx, y = g.cury;
    d_box_fill(x1, y1, x2, y2);
    g_move(x, y);
}

void g_circle_stroke(double r) {
    d_circle_stroke(r);
    g_set_bounds(g.curx - r, g.cury - r);
    g_set_bounds(g.curx + r, g.cury + r);
}

void g_circle_fill(double r) {
    d_circle_fill(r);
    g_set_bounds(g.curx - r, g.cury - r);
    g_set_bounds(g.curx + r, g.cury + r);
}

// ---------------------------------------------------------------------------
// Text and miscellany
// ---------------------------------------------------------------------------
void g_text(const char *s) { hook_draw_text(s ? s : "", 0, g.just); }

void g_char(int font, int ch) { d_char(font, ch); }

const char *g_get_type() {
    d_get_type(gc.type, sizeof gc.type);
    return gc.type;
}

// The evaluator's DEVICE$ asks for the string from below.
static const bool g_hooked = (base_hooks.device_type = g_get_type, true);

void g_message(const char *s) {
    if (noscreenio) {
        msg_printf("%s\n", s);
        msg_flush();
    } else {
        d_message(s);
    }
}

void g_hint(const char *s) { gprint("%s\n", s); }

void g_dfont(const char *s) { d_dfont(s); }
void g_source(const char *s) { d_source(s); }
void g_devcmd(const char *s) { d_devcmd(s); }
