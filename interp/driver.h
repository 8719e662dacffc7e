// dviqov's entry: command line, the script reader with its include stack,
// the compile loop and the run loop, and small shared helpers.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/options.h"
#include "frontend/pcode.h"
#include "interp/lines.h"

// Include files nested at most DR_MAXINC deep; the longest source line.
enum { DR_MAXINC = 9, DR_MAXLINE = 199 };

// The whole program (main() calls this); returns the exit status. Each run
// of /WATCH is one call of run_once (nullptr: the script reloaded and
// redrawn in place), first = 1 for the run of the script already loaded.
typedef void (*dr_run_fn)(const char *script, int first);
int qov_main(int argc, char **argv, dr_run_fn run_once = nullptr);

// A whole run reset: every layer's reset, from the interpreter's own state
// (include stack, evaluator, loops, the page not yet opened) down to the
// message record. Options, the script's lines and the font caches stay.
// qov_redraw starts with it; tests and fuzz targets call it between runs.
void qov_reset_run(void);
// The interpreter's own part of qov_reset_run.
void interp_reset(void);

void qov_redraw(void);
// Everything a run leaves behind, forgotten, so that the next run starts as
// the first run of a new process: qov_reset_run, then the current line and
// the script buffer. The options (trace, debug, /FONT, noscreenio) stay. The
// library, the watch mode, the tests and the fuzz targets start each run
// with it.
void dr_reset_run(void);
// Input was refused or output lost (a line too long, a file channel that
// could not be written): the program ends with status 1 and its last line
// says what became of out.dvi. dr_stop also stops the run at the next poll,
// as the abort key does.
void dr_fail(void);
void dr_stop(void);
// 1 when the last run was not run (abandoned at the question), stopped or
// failed: the program's status.
int dr_status(void);
// A size such as "4G", "500M", "64K" or "1048576" in bytes; 0 when unusable.
long long dr_parse_size(const char *s);

// /WATCH: run the script, then again each time it or a file it reads is
// saved, until Ctrl-C; returns the exit status. While it watches, every file
// a run opens for reading is noted with dr_note_read, and a run whose
// compiling printed messages is not run (no question is asked).
constexpr int DR_WATCH_MS = 200;
int dr_watch(const char *script, dr_run_fn run_once = nullptr);
int dr_watching(void);
void dr_note_read(const char *name);
void dr_init(void);
// Next source line, or nullptr at the end. For a line of the main script
// *line_number receives its number.
const char *dr_nextline(int *line_number);
void include_file(const char *name);
int dr_include_depth(void);   // include files open (0: the main script is read)
// Where the line last handed out by dr_nextline came from.
const char *dr_source_file(void);
int dr_source_line(void);
// Record text as the source of compiled line n (the big-file runner's lines).
void dr_note_text(int n, const char *text);

void showpcode(const pcell *cells);
