// lpt.cpp: the printer port as a device file.
//
// The file is opened without blocking, so that a busy printer shows as a
// write that cannot go on (the lp driver and pipes report it through poll)
// instead of a program that hangs without a word.
#include "platform/lpt.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

// The port's one open file.
static struct {
    int fd = -1;
    char name[1024] = "";
} lpt;

const char *lpt_name(void) {
    if (!lpt.name[0]) {
        const char *e = std::getenv("QOV_LPT");
        std::snprintf(lpt.name, sizeof lpt.name, "%s", e && *e ? e : "/dev/lp0");
    }
    return lpt.name;
}

int lpt_open(char *err, int errlen) {
    // A reader that goes away must give a write error, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    lpt.fd = ::open(lpt_name(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    if (lpt.fd < 0) {
        std::snprintf(err, errlen, "%s", std::strerror(errno));
        return -1;
    }
    return 0;
}

int lpt_ready(void) {
    if (lpt.fd < 0) return 1;
    struct pollfd p = {lpt.fd, POLLOUT, 0};
    int r = ::poll(&p, 1, 0);
    if (r > 0) return 1;   // ready, or an error that the write will report
    struct timespec ts = {0, 100000};
    nanosleep(&ts, nullptr);
    return 0;
}

int lpt_put(int ch, char *err, int errlen) {
    unsigned char c = (unsigned char)ch;
    for (;;) {
        ssize_t n = ::write(lpt.fd, &c, 1);
        if (n == 1) return 1;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        std::snprintf(err, errlen, "%s", n < 0 ? std::strerror(errno) : "nothing written");
        return -1;
    }
}

void lpt_close(void) {
    if (lpt.fd >= 0) ::close(lpt.fd);
    lpt.fd = -1;
}
