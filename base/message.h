// Messages of a run and the one fatal exit qov_abort.
#pragma once

// The message record lives in message.cpp; these read and set its fields.
const char *etxt(int i);  // recorded message line i (1..netxt()), else null
int netxt(void);          // number of recorded message lines (at most 50)
int gprint_cr(void);      // 1 while a message line is started but not ended
int this_line(void);      // compiled line being compiled or run
void set_this_line(int line);
int last_line(void);      // line whose source text was echoed last
void set_last_line(int line);
int ngerror(void);        // message lines started since compiling began
void set_ngerror(int n);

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
int qov_abort_throws(void);
void set_qov_abort_throws(int mode);
// Set by the signal handlers before they call qov_abort: the picture being
// written is given up and the older out.dvi left as it was.
int qov_abort_discard(void);
void set_qov_abort_discard(int on);
