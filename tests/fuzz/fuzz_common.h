// Shared set-up of the fuzz targets: a scratch folder as the current folder,
// the installation folder of this build, standard input answering "N", and
// qov_abort throwing instead of ending the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Once per process: make and enter the scratch folder (removed at exit),
// point the installation folder at the build's bin/, answer every question
// read from standard input with "N", let qov_abort throw.
void fz_setup(const char *argv0);

// The scratch folder (ends without '/').
const std::string &fz_dir();

// Write bytes into a file of the scratch folder.
void fz_write(const char *name, const uint8_t *data, size_t size);
void fz_write(const char *name, const std::string &text);

// Rewind standard input to its first answer (every run asks afresh).
void fz_rewind_answers();

// Set while one input is being run: only then are files written outside
// the scratch folder kept inside it (libFuzzer's own corpus and crash files
// must go where it writes them). Every target's entry point holds one.
extern int fz_inside_input;
struct fz_input_scope {
    fz_input_scope() { fz_inside_input = 1; }
    ~fz_input_scope() { fz_inside_input = 0; }
};

// Split a fuzz input into parts at a separator line "\n%%%%\n"; missing
// parts are empty.
void fz_split(const uint8_t *data, size_t size, std::string *parts, int nparts);
