// The text screen, keyboard and fault handlers of dviqov (the messages
// themselves are assembled in base/message.h).
#pragma once

#include "base/message.h"

extern int abort_flag;    // Escape or Ctrl-C seen
extern int iserr;         // bottom line shows a message
extern int dont_clear;    // aborting: leave the message line alone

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
