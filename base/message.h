// Messages of a run and the one fatal exit qov_abort.
#pragma once

extern char **etxt;       // message lines of this run, entries 1..50
extern int netxt;         // number of recorded message lines
extern int gprint_cr;     // 1 while a message line is started but not ended
extern int this_line;     // compiled line being compiled or run
extern int last_line;     // line whose source text was echoed last
extern int ngerror;       // message lines started since compiling began

void gprint(const char *format, ...) __attribute__((format(printf, 1, 2)));
void gprint_send(const char *text);
// Free the message record (tests and program end).
void con_clear_record(void);
// A new run: the message record freed, no message counted, no line echoed.
void msg_reset(void);

[[noreturn]] void qov_abort(const char *message);
// The device's last words (the abort_tidy hook), for a fault handler that
// ends the program.
void qov_abort_tidy(void);

// Fuzzing and in-process tests: while qov_abort_throws is 1, qov_abort
// tidies the device, prints its message and throws qov_abort_exit instead of
// saving abort.qov and ending the program, so the caller can go on. While it
// is 2 (the library), qov_abort does all the program does on a fatal stop
// (the same messages, the picture kept as far as it got) and then throws
// instead of ending the program.
struct qov_abort_exit {
    const char *message;
};
extern int qov_abort_throws;
// Set by the signal handlers before they call qov_abort: the picture being
// written is given up and the older out.dvi left as it was.
extern int qov_abort_discard;
