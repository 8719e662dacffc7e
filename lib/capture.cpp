// capture.cpp: the library's messages to a caller's sink.
#include "lib/capture.h"

#include <string>
#include <unistd.h>

// The constructor points descriptors 1 and 2 at one temporary file, and the destructor restores
// them before replaying the text to the sink line by line.
lib_capture::lib_capture(const qov::sink &s) : sink_(s) {
    if (!sink_) return;
    tmp_ = std::tmpfile();
    if (!tmp_) return;
    // Text buffered before the capture must go out first, or it would land in the temporary file.
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = dup(1);
    err_ = dup(2);
    dup2(fileno(tmp_), 1);
    dup2(fileno(tmp_), 2);
}

lib_capture::~lib_capture() {
    if (!tmp_) return;
    std::fflush(stdout);
    std::fflush(stderr);
    if (out_ >= 0) dup2(out_, 1), close(out_);
    if (err_ >= 0) dup2(err_, 2), close(err_);
    std::rewind(tmp_);
    std::string line;
    int c;
    while ((c = std::getc(tmp_)) != EOF) {
        line += (char)c;
        if (c == '\n') {
            sink_(line);
            line.clear();
        }
    }
    if (!line.empty()) sink_(line);
    std::fclose(tmp_);
}
