// outfile.h: the one way every program writes an output file.
//
// A regular file, or a name that does not exist yet, is written under a
// temporary name in the same folder (NAME.XXXXXX) and renamed over the old
// file only when it is complete and on the disk, so an interrupted or failed
// run leaves the old file as it was and two runs writing the same name each
// leave a whole file (the last to finish wins). The new file gets the old
// one's mode (and owner, when allowed); a symbolic link is followed and its
// target is replaced, the link stays. A device, a FIFO or any other special
// file is written directly. A name that is one of the program's inputs is
// refused. Temporary files are removed on every way out that can run code:
// of_discard, the end of the program (atexit), and the signals caught by
// of_catch_signals (or by a program's own handlers through of_signal_cleanup).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

// An output file being written.
struct of_file {
    FILE *f = nullptr;     // the stream to write to; null when not open
    std::string target;    // the file that is replaced (symbolic links followed)
    std::string tmp;       // the temporary file, "" when written directly
    int slot = -1;         // its entry in the table of temporary names
    std::unique_ptr<char[]> buf;  // the stream's buffer when a size was asked for
    long long started = 0;        // bytes of a temporary file already sent on to the disk
};

// of_open's refusal of a name that is one of the program's inputs.
enum { OF_IS_INPUT = -1 };

// Open name for writing by the rule above, with a stdio buffer of bufsize
// bytes (0: the library's default). Returns 0, or an errno value or
// OF_IS_INPUT (nothing was created then and o->f is null).
int of_open(of_file *o, const char *name, size_t bufsize = 0);

// Finish the file: flush, write it to the disk, close, and for a temporary
// file rename it over the target. Returns 0, or the errno value of the first
// failure (a temporary file is then removed and the old file left as it was).
int of_commit(of_file *o);

// For a writer of a large file, after each large write: the part of a
// temporary file written so far is sent on to the disk in the background
// (every 8 MB), so that the flush to the disk at of_commit has little left
// to wait for. Does nothing for a file written directly.
void of_progress(of_file *o);

// Give up: close and remove the temporary file (a file written directly is
// only closed). Safe on a file that is not open.
void of_discard(of_file *o);

// 1 when o is written directly (a device, FIFO, ...), so that a failure
// leaves part of the output there.
int of_direct(const of_file *o);

// Text for an of_open / of_commit result.
const char *of_strerror(int code);

// Note a file the program reads (by its open descriptor, or by its name);
// of_open refuses to write over it.
void of_note_input(int fd);
void of_note_input_name(const char *name);

// 1 when name (symbolic links followed) is the file open on fd.
int of_same_file(const char *name, int fd);

// Remove every temporary file still open. Safe in a signal handler: only
// unlink and write are called. With say set, one line for each file left
// as it was goes to standard output.
void of_signal_cleanup(int say);

// On SIGINT, SIGTERM and SIGHUP remove the temporary files, say which
// outputs were left as they were, then end as the signal would have. Only
// signals that have their default action are taken (a program's own
// handlers call of_signal_cleanup themselves); of_open calls this when it
// first makes a temporary file.
void of_catch_signals(void);
