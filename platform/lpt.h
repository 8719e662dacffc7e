// lpt.h: the first printer port ("LPT1"). On this platform it is the
// printer device file named by the environment variable QOV_LPT, by
// default /dev/lp0, written one byte at a time.
#pragma once

// The device file in use ($QOV_LPT or /dev/lp0).
const char *lpt_name(void);

// Open the port for writing. 0 when open; -1 when it cannot be opened, with
// the system's error text in err (errlen bytes, always terminated).
int lpt_open(char *err, int errlen);

// 1 when the port can take a byte now; 0 when the printer is busy (the
// call then waits a short moment, about 0.1 ms, before it answers).
int lpt_ready(void);

// Send one byte. 1 when sent, 0 when the printer was busy and took nothing
// (ask lpt_ready again), -1 on an error, with its text in err.
int lpt_put(int ch, char *err, int errlen);

void lpt_close(void);
