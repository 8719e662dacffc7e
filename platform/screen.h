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

// Wait for one key on the console: one byte of standard input, read
// without line editing on a terminal. End of input counts as the key.
void vt_console_key(void);
