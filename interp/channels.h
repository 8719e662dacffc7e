// channels.h: the script's text-file channels.
//
// Five channels, 0 to 4. A read channel keeps the rest of its current input
// line and one token of look-ahead, so `eof` is already true when the last
// value has been handed out (or, for a last line without a line end, when the
// last value is waiting in the look-ahead). Tokens are separated by blank,
// comma, '=', tab, line end, form feed and carriage return; a token starting
// with '"', '!' or ';' makes the rest of its line a comment. Tokens are cut at
// F_TOKMAX characters; input lines are read in parts of F_LINEMAX - 1 bytes,
// and a line longer than 1 MB ends the channel (with a message; the run
// stops). A byte-order mark at the start of a file is skipped. Every write
// and close of a write channel is checked: a failure is reported once,
// naming the file and the reason, and stops the run.
#pragma once

#define F_NCHAN 5       // channels 0..4
#define F_TOKMAX 80     // token buffers, terminator included
#define F_LINEMAX 1000  // input lines are read up to 999 characters

// Lowest free channel; when all are in use prints
// "Fatal error, ran out of file handles, don't open so many\n" and returns 0.
int f_getchan(void);
// n when 0 <= n < F_NCHAN, else prints "Error in channel number %d\n" and returns 0.
int f_testchan(int n);
// Read the next input line of channel c (also the rest-of-line skip of freadln).
void f_getline(int c);
// The next token of channel c, skipping comments ("" at the end of the file).
const char *f_getnext(int c);
// Replace the look-ahead token of channel c by the next token.
void f_readahead(int c);
// Hand out the look-ahead token and read the next one; past the end prints
// "Reading past end of file %d\n" and gives "". The text stays valid until the
// next call on any channel.
const char *f_gettok(int c);
// 1 once channel c has no more values: its file is used up and the
// look-ahead is empty, or no file is open on it (the script's EOF/FEOF).
int f_eof(int c);
// Close every channel and free every line and look-ahead. Called at the start
// of each run.
void f_init(void);

// --- The commands, for the executor ----------------------------------------
// fopen: takes a channel (f_getchan), closes whatever it held, opens name for
// writing (access != 0) or reading (access 0) as text, prints
// "Can't open {%s}  \n" on failure, clears the end flag and, for reading,
// primes the look-ahead. Returns the channel number, which the executor
// stores in the script variable `vari` (vari is only quoted by the debug line
// "Opened {%s} chan %d, access %d  vari %d \n", qov_debug bit 16).
int f_open(const char *name, int access, int vari);
// fclose: chan is the evaluated channel number (integer part taken here);
// checked, file closed, line and look-ahead freed.
void f_close(double chan);
// fread/freadln: one value for a variable. For a string variable the token
// as it is, for a numeric one its decimal value (0 when it is no number).
const char *f_read_string(int c);
double f_read_number(int c);
// freadln, after its values: drop the rest of the line the last value came
// from (also a value already taken into the look-ahead from it).
void f_read_end(int c);

// fwrite/fwriteln: f_write_begin checks the evaluated channel number and
// prints "You cannot WRITE from a file open for READ {#%d %d} \n" for a read
// channel and "File channel %d is not open for WRITE \n" for a free one
// (the command goes on, but nothing reaches the file); then each value
// is appended with f_write_number ("%g " with its blank) or f_write_string (as
// it is), and f_write_end(c, newline) writes the whole text, with "\n" for
// fwriteln. Returns the checked channel.
int f_write_begin(double chan);
void f_write_number(int c, double v);
void f_write_string(int c, const char *s);
void f_write_end(int c, int newline);

// Free p when it is set and set it to null.
void siffree(char **p);
