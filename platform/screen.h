// screen.h: the preview window of pixmill (a window of the desktop in
// place of a graphics screen mode), and the console key wait that goes with
// it when no window can be had.
#pragma once

// Open a window of w x h pixels. 0 when open; -1 when no window can be had
// (no display, no video driver), with the library's error text in err.
// driver_dir is where a screen-driver folder would be ($QOV_BGI); windows
// need none, so it is only accepted.
int vt_open(int w, int h, const char *driver_dir, char *err, int errlen);

// Show the picture: w x h bytes, row 0 at the top; a non-zero byte is the
// brightest colour, 0 the dark background.
void vt_show(const unsigned char *pixels);

// Wait until a key is pressed in the window or the window is closed.
void vt_wait(void);

void vt_close(void);

// The true-colour preview: a resizable window of w x h pixels (0 when
// open; -1 with the library's error text in err, as vt_open).
int vt_open_rgb(int w, int h, char *err, int errlen);
// The window's drawable size now.
void vt_size(int *w, int *h);
// Show a picture of the window's size (vt_size): 32-bit pixels 0x00RRGGBB
// in native byte order, stride bytes a row. It is kept and shown again on
// vt_show_again.
void vt_show_rgb(const unsigned char *pixels, int stride);
void vt_show_again(void);
// Wait up to ms milliseconds (-1: without end) for the window: one of the
// VT_EV_ values. Escape, q and closing the window quit; with any_key_quits
// every key does.
enum { VT_EV_NONE = 0, VT_EV_QUIT = 1, VT_EV_RESIZE = 2, VT_EV_EXPOSE = 3 };
int vt_event(int ms, int any_key_quits);

// Wait for one key on the console: one byte of standard input, read
// without line editing on a terminal. End of input counts as the key.
void vt_console_key(void);
