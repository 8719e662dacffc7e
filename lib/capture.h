// capture.h: the library's messages to a caller's sink.
#pragma once

#include <cstdio>

#include "lib/qov.h"

// While one is alive, what the program prints (standard output and standard
// error, in the order written) goes into a temporary file instead; at the end
// it is handed to the sink a line at a time. Without a sink nothing changes.
class lib_capture {
  public:
    explicit lib_capture(const qov::sink &s);
    ~lib_capture();
    lib_capture(const lib_capture &) = delete;
    lib_capture &operator=(const lib_capture &) = delete;

  private:
    const qov::sink &sink_;
    FILE *tmp_ = nullptr;
    int out_ = -1, err_ = -1;
};
