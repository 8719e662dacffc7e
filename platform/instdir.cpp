// Installation folder: the folder of the running program, from the link
// /proc/self/exe, else from argv[0]. Support files sit in font/ and exe/
// beside the program.
#include "platform/instdir.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

char qovarg0[1024];
char qovroot[1024];

// Result buffers of fontdir/qovdir/bgidir; each call overwrites its own.
static struct {
    char font[2048];
    char exe[2048];
    char bgi[2048];
} inst;

// Keep the text of path up to and including its last '/'; 0 when it has none.
static int cut_after_slash(char *path) {
    char *s = std::strrchr(path, '/');
    if (s == nullptr) return 0;
    s[1] = 0;
    return 1;
}

int inst_init(const char *argv0) {
    std::snprintf(qovarg0, sizeof qovarg0, "%s", argv0 ? argv0 : "");
    char buf[sizeof qovroot];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0 && (size_t)n < sizeof buf - 1) {
        buf[n] = 0;
        if (cut_after_slash(buf)) {
            std::memcpy(qovroot, buf, (size_t)n + 1);
            return 1;
        }
    }
    std::snprintf(qovroot, sizeof qovroot, "%s", qovarg0);
    if (cut_after_slash(qovroot)) return 1;
    qovroot[0] = 0;
    return 0;
}

const char *qov_top(void) { return qovroot; }

const char *fontdir(const char *name) {
    std::snprintf(inst.font, sizeof inst.font, "%sfont/%s", qovroot, name);
    return inst.font;
}

const char *qovdir(const char *name) {
    std::snprintf(inst.exe, sizeof inst.exe, "%sexe/%s", qovroot, name);
    return inst.exe;
}

const char *bgidir(void) {
    const char *e = std::getenv("QOV_BGI");
    if (e != nullptr) {
        std::snprintf(inst.bgi, sizeof inst.bgi, "%s", e);
        return inst.bgi;
    }
    return qovdir("");
}
