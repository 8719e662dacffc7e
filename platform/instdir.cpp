// Installation folder: the folder of the running program, from the link
// /proc/self/exe, else from argv[0]. Support files sit in font/ and exe/
// beside the program.
#include "platform/instdir.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// argv[0], the program's folder, and the result buffers of
// fontdir/qovdir/bgidir (each call overwrites its own).
static struct {
    char qovarg0[1024];  // argv[0] as given
    char qovroot[1024];  // folder of the running program, ending in '/'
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
    std::snprintf(inst.qovarg0, sizeof inst.qovarg0, "%s", argv0 ? argv0 : "");
    char buf[sizeof inst.qovroot];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0 && (size_t)n < sizeof buf - 1) {
        buf[n] = 0;
        if (cut_after_slash(buf)) {
            std::memcpy(inst.qovroot, buf, (size_t)n + 1);
            return 1;
        }
    }
    std::snprintf(inst.qovroot, sizeof inst.qovroot, "%s", inst.qovarg0);
    if (cut_after_slash(inst.qovroot)) return 1;
    inst.qovroot[0] = 0;
    return 0;
}

const char *qov_top(void) { return inst.qovroot; }

const char *fontdir(const char *name) {
    std::snprintf(inst.font, sizeof inst.font, "%sfont/%s", inst.qovroot, name);
    return inst.font;
}

const char *qovdir(const char *name) {
    std::snprintf(inst.exe, sizeof inst.exe, "%sexe/%s", inst.qovroot, name);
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

const char *qov_arg0(void) { return inst.qovarg0; }
void inst_set_top(const char *folder) {
    std::snprintf(inst.qovroot, sizeof inst.qovroot, "%s%s", folder,
                  folder[0] != 0 && folder[std::strlen(folder) - 1] == '/' ? "" : "/");
}
