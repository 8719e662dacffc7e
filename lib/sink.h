// sink.h: a library call's messages to its caller's sink.
#pragma once

#include "base/msgout.h"
#include "lib/qov.h"

// While one is alive, every message goes through the message funnel to the
// sink, a line at a time as it is printed; at the end the last line without
// its '\n' (if any) follows, and messages go to the streams again. Without a
// sink nothing changes.
class lib_sink {
  public:
    explicit lib_sink(const qov::sink &s) : on_((bool)s) {
        if (on_) msg_set_sink(s);
    }
    ~lib_sink() {
        if (on_) msg_set_sink(nullptr);
    }
    lib_sink(const lib_sink &) = delete;
    lib_sink &operator=(const lib_sink &) = delete;

  private:
    bool on_;
};
