// The text screen, keyboard and fault handlers of dviqov (the messages
// themselves are assembled in base/message.h).
#pragma once

#include "base/message.h"

int abort_flag(void);     // 1: Escape or Ctrl-C seen
void set_abort_flag(int on);  // also safe in a signal handler
void set_dont_clear(int on);  // 1 while aborting: leave the message line alone

// A new run: the abort key not seen.
void con_reset(void);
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
