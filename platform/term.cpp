// Terminal and keyboard layer. Raw mode (no echo, no line editing) is
// switched on only while a key is awaited on a terminal, and the mode found
// at start-up is put back on every way out.
#include "platform/term.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

// Terminal state: the mode saved before raw mode was first entered.
static struct {
    struct termios saved;
    volatile int have_saved;  // saved holds a mode to restore
    volatile int raw;         // the terminal is in raw mode now
} term;

int plat_stdin_tty(void) { return isatty(0); }
int plat_stdout_tty(void) { return isatty(1); }

static void term_raw(void) {
    if (term.raw) return;
    if (!term.have_saved) {
        if (tcgetattr(0, &term.saved) != 0) return;
        term.have_saved = 1;
        std::atexit(plat_term_restore);
    }
    struct termios t = term.saved;
    t.c_lflag &= ~(ICANON | ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(0, TCSANOW, &t) == 0) term.raw = 1;
}

void plat_term_restore(void) {
    if (term.raw && term.have_saved) tcsetattr(0, TCSANOW, &term.saved);
    term.raw = 0;
}

// One byte of standard input, unbuffered so that the key test and the line
// reader see the same input. -1 at end of input, on an error, or when a
// caught signal (Ctrl-C) arrives while waiting: the wait goes through poll,
// which a signal always interrupts, so a question answered with Ctrl-C
// takes its default instead of waiting on.
static int read_byte(void) {
    unsigned char c;
    for (;;) {
        struct pollfd p = {0, POLLIN, 0};
        if (poll(&p, 1, -1) < 0) {
            if (errno == EINTR) return -1;
        }
        ssize_t n = read(0, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

int plat_getkey(void) {
    std::fflush(stdout);
    if (!plat_stdin_tty()) return read_byte();
    int was_raw = term.raw;
    term_raw();
    int c = read_byte();
    if (!was_raw) plat_term_restore();
    return c;
}

int plat_getline(char *buf, int size) {
    std::fflush(stdout);
    plat_term_restore();
    int n = 0, c = 0, got = 0;
    while ((c = read_byte()) >= 0) {
        got = 1;
        if (c == '\n') break;
        if (n < size - 1) buf[n++] = (char)c;
    }
    if (n > 0 && buf[n - 1] == '\r') n--;
    if (size > 0) buf[n] = 0;
    return got;
}

int plat_key_waiting(void) {
    // Only the foreground job owns the keyboard; a job in the background
    // would be stopped by the terminal for touching its mode.
    if (!plat_stdin_tty() || tcgetpgrp(0) != getpgrp()) return 0;
    // Stay in raw mode from the first poll on: a key typed in line mode would
    // not be seen before Return. The mode goes back on exit or before a line
    // is read.
    term_raw();
    struct pollfd p = {0, POLLIN, 0};
    int r = poll(&p, 1, 0);
    return r > 0 && (p.revents & POLLIN);
}

void plat_delay_second(void) {
    struct timespec ts = {1, 0};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}
