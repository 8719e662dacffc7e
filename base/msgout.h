// msgout.h: the one way out for every message the programs print.
//
// gprint's finished lines (through the console), the driver's and the
// writers' notices, pixmill's and epftiff's messages all write their bytes
// here, never to standard output themselves. By default the bytes go where
// the programs have always printed them: messages to standard output,
// msg_perror's to standard error. With a sink set (the library's caller),
// both go to the sink instead, in the order written, a line at a time as soon
// as each line is complete, while the run goes on. Picture bytes (pixmill -o
// /dev/stdout) never come here.
//
// Not for signal handlers: the few words a handler says are written to the
// descriptor directly.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

// Called once for each line, with its '\n' (a last line without one, when
// the sink is taken away, as it is).
using msg_sink = std::function<void(std::string_view line)>;

// Message bytes, as fwrite / fputs / printf to standard output would write them.
void msg_write(const char *bytes, size_t n);
void msg_puts(const char *text);
void msg_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// As perror(text) writes to standard error: "text: reason of errno\n".
void msg_perror(const char *text);
// The written bytes pushed on to the terminal (a prompt, a notice before a
// long step); with a sink there is nothing to push: lines go as they end.
void msg_flush(void);

// Messages to the sink from now on (an empty sink: back to the streams). The
// line started so far is handed to the sink being replaced first, so each
// sink gets whole lines of its own run.
void msg_set_sink(msg_sink sink);
// 1: the messages meant for standard output go to standard error, because
// the picture is being written to standard output (pixmill -o /dev/stdout);
// 0: back to standard output. What was printed before is pushed out first,
// so the order stays.
void msg_to_stderr(int on);
