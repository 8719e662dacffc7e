// output.cpp: pixmill's output channel: a file named with -o, or the
// printer port, written one byte at a time.
#include "printer/devices.h"
#include "platform/lpt.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Where the bytes go: the file, the port, or (tests) memory.
static struct {
    FILE *f = nullptr;
    int port = 0;           // 1 when writing to the printer port
    int busy_said = 0;      // "Printer Busy" printed once in the run
    std::vector<unsigned char> *mem = nullptr;
    char name[1024] = "";
    char tmp[1100] = "";    // the file written until it is complete, or ""
} out;

// A regular output file is written under a temporary name beside it and
// renamed when it is complete, so a run that stops half-way leaves whatever
// was there before (and no short file). Devices and pipes are written
// directly.
static void out_discard(void) {
    if (out.tmp[0]) {
        if (out.f) std::fclose(out.f);
        out.f = nullptr;
        std::remove(out.tmp);
        out.tmp[0] = 0;
    }
}

static FILE *open_regular(const char *name) {
    struct stat st;
    if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) return std::fopen(name, "wb");
    std::snprintf(out.tmp, sizeof out.tmp, "%s.XXXXXX", name);
    int fd = mkstemp(out.tmp);
    if (fd < 0) {
        out.tmp[0] = 0;
        return nullptr;
    }
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    static int registered = 0;
    if (!registered) std::atexit(out_discard);
    registered = 1;
    return fdopen(fd, "wb");
}

void pix_abort(const char *message) {
    std::fputs(message, stdout);
    std::fflush(stdout);
    std::exit(1);
}

void open_outbit(const char *name) {
    if (name && *name) {
        std::printf("Writing output to file {%s} \n", name);
        std::snprintf(out.name, sizeof out.name, "%s", name);
        out.f = open_regular(name);
        if (!out.f) {
            std::printf("Could not open that FILE for output {%s} \n", name);
            std::printf("%s\n", std::strerror(errno));
            std::fflush(stdout);
            std::exit(1);
        }
        return;
    }
    std::printf("Printing to LPT1 \n");
    char err[256];
    if (lpt_open(err, sizeof err) != 0) {
        std::printf("Could not open the printer port {%s}: %s \n", lpt_name(), err);
        std::fflush(stdout);
        std::exit(1);
    }
    out.port = 1;
}

void out_to_memory(std::vector<unsigned char> *mem) {
    out.mem = mem;
}

void put_out(int ch) {
    if (out.mem) {
        out.mem->push_back((unsigned char)ch);
        return;
    }
    if (out.f) {
        std::putc(ch, out.f);
        return;
    }
    if (!out.port) return;
    long polls = 0;
    for (;;) {
        while (!lpt_ready()) {
            if (++polls > 10000) {
                std::fputs(out.busy_said ? "." : "Printer Busy\n", stdout);
                std::fflush(stdout);
                out.busy_said = 1;
                polls = 0;
            }
        }
        char err[256];
        int r = lpt_put(ch, err, sizeof err);
        if (r == 1) return;
        if (r < 0) {
            std::printf("\nError writing to the printer port {%s}: %s \n", lpt_name(), err);
            std::fflush(stdout);
            std::exit(1);
        }
    }
}

void printmem(const unsigned char *buffer, int n) {
    if (out.mem) {
        out.mem->insert(out.mem->end(), buffer, buffer + n);
        return;
    }
    if (out.f) {
        std::fwrite(buffer, 1, n, out.f);
        return;
    }
    for (int i = 0; i < n; i++) put_out(buffer[i]);
}

void printstr(const char *s) {
    while (*s) put_out((unsigned char)*s++);
}

void printstrd(const char *format, int value) {
    char buf[130];
    int n = std::snprintf(buf, sizeof buf, format, value);
    if (n < 0) return;
    if (n > 128) n = 128;
    printmem((const unsigned char *)buf, n);
}

FILE *out_file(void) { return out.f; }

void abandon_output(void) {
    if (out.tmp[0]) out_discard();
    if (out.f) std::fclose(out.f);
    out.f = nullptr;
}

void close_output(void) {
    if (out.f) {
        int bad = std::ferror(out.f);
        int e = errno;
        if (std::fclose(out.f) != 0 && !bad) {
            bad = 1;
            e = errno;
        }
        out.f = nullptr;
        if (!bad && out.tmp[0] && std::rename(out.tmp, out.name) != 0) {
            bad = 1;
            e = errno;
        }
        if (bad) {
            std::printf("Error writing output file {%s}: %s \n", out.name, std::strerror(e));
            std::fflush(stdout);
            out_discard();
            std::exit(1);
        }
        out.tmp[0] = 0;
    }
    if (out.port) lpt_close();
    out.port = 0;
}
