// msgout.cpp: the message funnel: the streams by default, a caller's sink a
// line at a time while one is set.
#include "base/msgout.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

static struct {
    msg_sink sink;     // the caller's sink, or empty: the streams
    std::string line;  // the sink's line until its '\n' arrives
    int to_stderr;     // standard output's messages go to standard error
} mo;

// Bytes for the sink: each complete line is handed over at once.
static void to_sink(const char *bytes, size_t n) {
    while (n > 0) {
        const char *nl = static_cast<const char *>(std::memchr(bytes, '\n', n));
        size_t k = nl ? (size_t)(nl - bytes) + 1 : n;
        mo.line.append(bytes, k);
        bytes += k;
        n -= k;
        if (nl) {
            // Cleared before the call: a sink that prints a message of its
            // own starts a line of its own.
            std::string one;
            one.swap(mo.line);
            mo.sink(one);
        }
    }
}

static void put(FILE *stream, const char *bytes, size_t n) {
    if (n == 0) return;
    if (mo.sink) to_sink(bytes, n);
    else std::fwrite(bytes, 1, n, stream);
}

void msg_write(const char *bytes, size_t n) { put(mo.to_stderr ? stderr : stdout, bytes, n); }

void msg_puts(const char *text) { msg_write(text, std::strlen(text)); }

void msg_printf(const char *format, ...) {
    char small[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) return;
    if ((size_t)n < sizeof small) {
        msg_write(small, (size_t)n);
        return;
    }
    std::string big((size_t)n + 1, '\0');
    va_start(ap, format);
    std::vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    msg_write(big.data(), (size_t)n);
}

void msg_perror(const char *text) {
    int e = errno;
    std::string s = text && *text ? std::string(text) + ": " : std::string();
    s += std::strerror(e);
    s += '\n';
    put(stderr, s.data(), s.size());
    errno = e;
}

void msg_flush(void) {
    if (!mo.sink) std::fflush(mo.to_stderr ? stderr : stdout);
}

void msg_set_sink(msg_sink sink) {
    if (mo.sink && !mo.line.empty()) {
        std::string rest;
        rest.swap(mo.line);
        mo.sink(rest);
    }
    mo.line.clear();
    if (!mo.sink) std::fflush(stdout);
    mo.sink = std::move(sink);
}

void msg_to_stderr(int on) {
    std::fflush(stdout);
    mo.to_stderr = on;
}
