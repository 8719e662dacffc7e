// Terminal and keyboard layer: single key reads, a non-blocking key test,
// raw mode while standard input is a terminal, and restoring the terminal
// on every way out.
#pragma once

// 1 when standard input / standard output is a terminal.
int plat_stdin_tty(void);
int plat_stdout_tty(void);

// Wait for one key. On a terminal the key is read in raw mode (no echo, no
// line editing); otherwise one byte of the input is read. Returns the byte
// (0..255) or -1 at end of input.
int plat_getkey(void);

// Read one line of input into buf (at most size-1 bytes, newline removed,
// trailing carriage return removed). Returns 0 at end of input with nothing
// read, 1 otherwise. Over-long lines are cut and the rest is skipped.
int plat_getline(char *buf, int size);

// 1 when a key is waiting on a terminal (never blocks, never consumes).
// The first call leaves the terminal in raw mode until plat_term_restore,
// plat_getline or the end of the program.
// Always 0 when standard input is not a terminal.
int plat_key_waiting(void);

// Put the terminal back into the mode it had at start-up (safe to call from
// a signal handler and more than once).
void plat_term_restore(void);

// Wait about one second.
void plat_delay_second(void);
