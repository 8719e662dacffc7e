// Messages, text screen, keyboard and fault handlers of dviqov.
#pragma once

extern char **etxt;       // message lines of this run, entries 1..50
extern int netxt;         // number of recorded message lines
extern int gprint_cr;     // 1 while a message line is started but not ended
extern int this_line;     // compiled line being compiled or run
extern int last_line;     // line whose source text was echoed last
extern int ngerror;       // message lines started since compiling began
extern int abort_flag;    // Escape or Ctrl-C seen
extern int iserr;         // bottom line shows a message
extern int dont_clear;    // aborting: leave the message line alone

void gprint(const char *format, ...) __attribute__((format(printf, 1, 2)));
void gprint_send(const char *text);
void fner(const char *text);
void fner_clear(void);

int text_inkey(void);     // wait for a key; end of input counts as Return (13)
int abort_key(void);      // 1 when the run should stop (Escape or Ctrl-C)

void scr_init(void);      // install the Ctrl-C and fault handlers
void scr_open(void);      // take over the text screen (/MENU)
void scr_savexy(void);
void scr_restorexy(void);
void scr_norm(void);
void scr_inv(void);
void scr_grey(void);
void scr_refresh(void);
void scr_end(void);       // give the screen back (restores the terminal)
int scr_getch(void);
void scr_delay(void);     // the one-second wait (skipped in batch mode)

// Show one finished message line: standard output in batch mode, the text
// screen otherwise.
void con_message(const char *s);
// Free the message record (tests and program end).
void con_clear_record(void);
