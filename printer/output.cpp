// output.cpp: pixmill's output channel: a file named with -o (written by the
// one output rule of platform/outfile.h: replaced only when complete, devices
// and FIFOs written directly, never over an input), or the printer port.
#include "printer/devices.h"
#include "base/msgout.h"
#include "printer/failure.h"
#include "platform/lpt.h"
#include "platform/outfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Where the bytes go: the file, the port, or (tests) memory.
static struct {
    of_file of;             // the file named with -o (written by the output rule)
    int port = 0;           // 1 when writing to the printer port
    int busy_said = 0;      // "Printer Busy" printed once in the run
    std::vector<unsigned char> *mem = nullptr;
    std::string name;       // the name as given
    int stdout_fd = -1;     // the program's first standard output, kept for the picture
} out;

// The file cannot be written: say why, leave the old file as it was, stop.
[[noreturn]] static void out_failed(int e) {
    of_discard(&out.of);
    msg_printf("Error writing output file {%s}: %s \n", out.name.c_str(), of_strerror(e ? e : EIO));
    pix_fail(1);
}

void pix_fail(int status) {
    msg_flush();
    throw pix_failure{status};
}

void pix_abort(const char *message) {
    msg_puts(message);
    pix_fail(1);
}

// When the picture goes to the program's own standard output (-o
// /dev/stdout into a pipe or a terminal), the messages go to standard error
// from the start (the message funnel is told so), so they never mix with the
// picture's bytes; the picture is written through a descriptor of its own on
// standard output. A regular file there is left to the output rule.
void out_divert_messages(const char *name) {
    struct stat a, b;
    if (!name || !*name || stat(name, &a) != 0 || fstat(STDOUT_FILENO, &b) != 0) return;
    if (a.st_dev != b.st_dev || a.st_ino != b.st_ino || S_ISREG(a.st_mode)) return;
    out.stdout_fd = dup(STDOUT_FILENO);
    if (out.stdout_fd >= 0) msg_to_stderr(1);
}

void out_end_run(void) {
    if (out.stdout_fd >= 0) close(out.stdout_fd);
    out.stdout_fd = -1;
    msg_to_stderr(0);
}

void open_outbit(const char *name) {
    if (name && *name && out.stdout_fd >= 0) {
        msg_printf("Writing output to file {%s} \n", name);
        out.name = name;
        out.of.f = fdopen(out.stdout_fd, "wb");
        out.stdout_fd = -1;
        if (!out.of.f) {
            msg_printf("Could not open that FILE for output {%s} \n", name);
            msg_printf("%s\n", of_strerror(errno));
            pix_fail(1);
        }
        return;
    }
    if (name && *name) {
        msg_printf("Writing output to file {%s} \n", name);
        out.name = name;
        int e = of_open(&out.of, name, 1 << 16);
        if (e == OF_IS_INPUT) {
            msg_printf("Will not write the picture over its own input {%s} \n", name);
            pix_fail(1);
        }
        if (e) {
            msg_printf("Could not open that FILE for output {%s} \n", name);
            msg_printf("%s\n", of_strerror(e));
            pix_fail(1);
        }
        return;
    }
    msg_printf("Printing to LPT1 \n");
    char err[256];
    if (lpt_open(err, sizeof err) != 0) {
        msg_printf("Could not open the printer port {%s}: %s \n", lpt_name(), err);
        pix_fail(1);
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
    if (out.of.f) {
        if (std::putc(ch, out.of.f) == EOF) out_failed(errno);
        return;
    }
    if (!out.port) return;
    long polls = 0;
    for (;;) {
        while (!lpt_ready()) {
            if (++polls > 10000) {
                msg_puts(out.busy_said ? "." : "Printer Busy\n");
                msg_flush();
                out.busy_said = 1;
                polls = 0;
            }
        }
        char err[256];
        int r = lpt_put(ch, err, sizeof err);
        if (r == 1) return;
        if (r < 0) {
            msg_printf("\nError writing to the printer port {%s}: %s \n", lpt_name(), err);
            pix_fail(1);
        }
    }
}

void printmem(const unsigned char *buffer, int n) {
    if (out.mem) {
        out.mem->insert(out.mem->end(), buffer, buffer + n);
        return;
    }
    if (out.of.f) {
        if (n > 0 && std::fwrite(buffer, 1, (size_t)n, out.of.f) != (size_t)n) out_failed(errno);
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

FILE *out_file(void) { return out.of.f; }

void abandon_output(void) { of_discard(&out.of); }

void close_output(void) {
    if (out.of.f) {
        int e = of_commit(&out.of);
        if (e) out_failed(e);
    }
    if (out.port) lpt_close();
    out.port = 0;
}
