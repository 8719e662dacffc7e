// graphics.h: the graphics core. One current graphics state `g` (matrix,
// current point, attributes, bounds, path mode), owned by graphics.cpp and
// read elsewhere (the path-code writer too) through the g_get_* functions,
// and the operations everything that draws goes through. User space is device space (page centimetres,
// origin bottom-left, y up) seen through the matrix `g.image`. The core calls
// the path-code device (graphics/device.h) directly.
#pragma once

#include <cstdint>

// A colour value: byte 3 the paint kind (1 solid, 2..6 patterns, 255 CLEAR,
// 0 no colour), bytes 2/1/0 red/green/blue (or the pattern parameters).
// Brace-initialise from an integer: colortyp c{0x01000000}.
union colortyp {
    int32_t l;
    unsigned char b[4];   // b[0] is the least significant byte of l
};

inline constexpr int32_t G_BLACK = 0x01000000;
inline constexpr int32_t G_CLEAR = static_cast<int32_t>(0xFF000000u);

// The graphics state. The run of fields from `image` to `lstyle` is what
// g_gsave keeps; bounds, subpath start and page size are not saved.
struct gmodel {
    double image[3][3];     // user to device: dx = i00*x + i01*y + i02, dy = i10*x + i11*y + i12
    double fontn;           // current font number (whole)
    double fontsz;          // text height, cm
    colortyp color;         // line and text colour
    colortyp fill;          // fill colour
    double lwidth;          // line width, cm (0 = thinnest)
    double lstyled;         // dash unit, cm
    double curx, cury;      // current point, user space
    double endx, endy;      // reserved
    double miterlimit;
    int lcap;               // 0 butt, 1 round, 2 projecting square
    int ljoin;              // 0 mitre, 1 round, 2 bevel
    int just;               // justification code
    int xinline;            // 1 while a run of connected lines is open
    int inpath;             // 1 in path mode, 0 direct mode
    int npath;              // 0 when a path starts
    char lstyle[9];         // line style digits, at most 8
    double xmin, xmax, ymin, ymax;  // bounds of what was drawn, user space
    double startx, starty;  // reserved
    double closex, closey;  // start of the current subpath
    double userwidth, userheight;   // page size given to g_open
    double devwidth, devheight;     // reserved
};

// A new run: out.dvi not yet written in it, no marker defined.
void graphics_reset(void);
// Line width used for drawing characters; -1 after g_clear (not saved).
double font_lwidth(void);
// 1 when the device's capability string contains "FILLPATH" (decided by the
// executor at the first line executed); selects filled arrowheads.
int can_fillpath(void);
void set_can_fillpath(int on);

// Most states g_gsave keeps at once; the next one is refused with a message.
inline constexpr int G_MAX_GSAVE = 98;

// --- conversions (cm) ---
void g_dev(double x, double y, double *dx, double *dy);      // user point -> device
void g_undev(double dx, double dy, double *x, double *y);    // device point -> user
void g_rdev(double x, double y, double *dx, double *dy);     // user vector -> device
void g_rundev(double dx, double dy, double *x, double *y);   // device vector -> user

// --- matrix ---
void mat_mult(double a[3][3], const double b[3][3]);         // a = b * a
void g_set_matrix(const double m[3][3]);
void g_translate(double x, double y);
void g_rotate(double angle);                                 // degrees, about the current point
void g_scale(double sx, double sy);                          // along the user axes, about the current point
void gg_unrotate();
void gg_rerotate();
void test_unit();
int g_is_unit();                                             // 1 while the matrix is the identity

// --- life of a picture ---
void g_open(double width, double height);
void g_close();
void g_clear();
int g_is_open();                                             // 1 between g_open and g_close

// --- current point, lines, paths ---
void g_move(double x, double y);
void g_line(double x, double y);
void g_rmove(double dx, double dy);
void g_rline(double dx, double dy);
void g_closepath();
void g_flush();
void g_get_xy(double *x, double *y);
void g_set_path(int mode);
int g_get_path();
int g_line_run_open();                                        // 1 while a run of connected lines is open
// The state after a curve to (x3, y3) whose records the caller wrote itself
// (the outline drawer): the run is open, the current point and the bounds
// moved, as g_bezier leaves them.
void g_curve_drawn(double x3, double y3);
void g_newpath();
void g_fill();
void g_stroke();
void g_clip();
void g_beginclip();
void g_endclip();
void g_reverse();

// --- attributes ---
void g_set_line_width(double w);
void g_set_line_styled(double d);
void g_set_line_style(const char *s);
void g_set_line_cap(int c);
void g_set_line_join(int j);
void g_set_line_miterlimit(double m);
void g_set_color(colortyp c);
void g_set_fill(colortyp c);
void g_set_font(int n);
void g_set_hei(double h);
void g_set_just(int j);
void g_set_font_width(double w);

double g_get_line_width();
double g_get_line_styled();
void g_get_line_style(char *s);        // s has room for 9 characters
int g_get_line_cap();
int g_get_line_join();
double g_get_line_miterlimit();
colortyp g_get_color();
colortyp g_get_fill();
int g_get_font();
double g_get_hei();
int g_get_just();
colortyp g_get_grey(double v);         // grey level 0..1 -> solid colour

// --- bounds and sizes ---
void g_init_bounds();
void g_set_bounds(double x, double y);
void g_get_bounds(double *x1, double *y1, double *x2, double *y2);
void g_get_usersize(double *w, double *h);

// --- saved states ---
void g_gsave();
void g_grestore();
int g_gsave_depth();                          // states saved now
void g_get_state(gmodel *block);              // copies the saved part of g
void g_set_state(const gmodel *block);        // installs a saved part

// --- justification ---
void g_dojust(double *x1, double *y1, double *x2, double *y2, int just);
void g_dotjust(double *x, double *y, double left, double right, double top,
               double bottom, int just);

// --- drawing through the device (fallbacks in graphics/device.h) ---
void g_bezier(double x1, double y1, double x2, double y2, double x3, double y3);
void g_arc(double r, double t1, double t2, double cx, double cy);
void g_narc(double r, double t1, double t2, double cx, double cy);
void g_arcto(double x1, double y1, double x2, double y2, double r);
void g_box_stroke(double x1, double y1, double x2, double y2);
void g_box_fill(double x1, double y1, double x2, double y2);
void g_circle_stroke(double r);
void g_circle_fill(double r);

// --- curves through points (graphics/curve.cpp) ---
// The executor reads the offset pairs of a curve command in order:
//   cvec_clear();
//   for each pair { if (!cvec_more()) break; evaluate x, then y; cvec_add(x, y); }
//   g_curve_draw();
// cvec_more says, before a pair is evaluated, whether it can still be taken
// (past 28 pairs it prints the message and answers 0); cvec_add refuses the
// same way. g_curve does all of it for pairs already evaluated.
void cvec_clear();
int cvec_more();
int cvec_add(double dx, double dy);
void g_curve_draw();
void g_curve(const double *dx, const double *dy, int n);
void rbezier(double dx1, double dy1, double dx2, double dy2, double x3, double y3);

// --- text and miscellany ---
void g_text(const char *s);               // typeset s at the current point, current justification
void g_char(int font, int ch);            // one character at the current point
const char *g_get_type();                 // the device's capability string
void g_message(const char *s);            // s and a newline on the console
void g_hint(const char *s);               // s and a newline through gprint
void g_dfont(const char *s);
void g_source(const char *s);
void g_devcmd(const char *s);
