// qov.h: the QOV library: the programs' work as calls, for the programs'
// own mains and for any program that wants pictures without starting one.
//
//   qov::run_file / qov::run_text   a picture script to a path-code file
//                                   (or bytes in memory)
//   qov::render                     a path-code file to any device, with the
//                                   options pixmill takes
//   qov::dviqov, qov::pixmill, ...  each program's whole command line
//
// Each call returns the status the program would exit with (0 done); a run
// that would end the program (a fatal stop of the script, a page that
// cannot be drawn) ends only the call, with the program's messages. Every
// run starts from a fresh state, so two runs in one process give the bytes
// of two separate processes. Messages are the programs' messages, byte for
// byte: when no sink is given, on standard output (standard error for the
// few the programs write there); otherwise handed to the sink a line at a
// time (each line with its '\n'; a last line without one as it is, when the
// call ends), as soon as the line is printed, while the call is still
// running: a watch or window caller can show them as they come. The sink is
// called on the caller's thread, inside the call; the process's standard
// output and standard error are left alone. The calls are not reentrant and
// not for concurrent threads: one run at a time in a process.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qov {

// Where messages go: called once for each line.
using sink = std::function<void(std::string_view line)>;

// Run the script file to the path-code file dvi ("" : out.dvi in the
// current folder, as dviqov writes it). Files the script names are found
// from the current folder, as dviqov finds them.
int run_file(const std::string &script, const std::string &dvi = "", const sink &messages = nullptr);

// Run a script given as text (name: how messages call it) and return the
// path-code bytes in *dvi (empty when the run wrote no picture).
int run_text(const std::string &name, const std::string &text, std::vector<unsigned char> *dvi,
             const sink &messages = nullptr);

// Render the path-code file dvi with pixmill's options (for example
// {"-dlj", "-hires", "-o", "page.prt"}); the file is read as pixmill reads
// out.dvi.
int render(const std::string &dvi, const std::vector<std::string> &options, const sink &messages = nullptr);

// The installation folder, where font/ and exe/ are (by default the running
// program's folder, as the programs find it).
void set_folder(const std::string &folder);

// The programs' command lines (argv[0] the program's name), on the files
// each program reads (out.dvi of the current folder).
int dviqov(int argc, char **argv);
int pixmill(int argc, char **argv);
int epftiff(int argc, char **argv);
int dvidump(int argc, char **argv);

}  // namespace qov
