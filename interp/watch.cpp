// watch.cpp: dviqov /WATCH: the script run again each time it, or a file it
// includes or reads, is saved, until Ctrl-C.
//
// The files a run read are noted as it opens them (dr_note_read); between
// runs their states (inode, size, modification time) are looked at every
// DR_WATCH_MS, and a run starts once a changed file has stood still for one
// more look, so a file being saved is not read half-written.
#include "interp/driver.h"
#include "base/msgout.h"

#include "console/console.h"
#include "console/scriptbuf.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <vector>

namespace {

struct dr_watched {
    std::string name;
    long long ino, size, mtime_ns;  // -1 when the file is missing
};

}  // namespace

// The files of the current run, and whether /WATCH is on.
static struct {
    int on;
    std::vector<dr_watched> files;
} dw;

int dr_watching(void) { return dw.on; }

static void stamp(dr_watched &f) {
    struct stat st;
    if (stat(f.name.c_str(), &st) != 0) {
        f.ino = f.size = f.mtime_ns = -1;
        return;
    }
    f.ino = (long long)st.st_ino;
    f.size = (long long)st.st_size;
    f.mtime_ns = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

void dr_note_read(const char *name) {
    if (!dw.on || !name || !*name) return;
    for (const dr_watched &f : dw.files)
        if (f.name == name) return;
    dr_watched f{name, 0, 0, 0};
    stamp(f);
    dw.files.push_back(f);
}

// 1 when some file differs from its noted state.
static int changed_files(void) {
    for (dr_watched &f : dw.files) {
        dr_watched now = f;
        stamp(now);
        if (now.ino != f.ino || now.size != f.size || now.mtime_ns != f.mtime_ns) return 1;
    }
    return 0;
}

static void nap(void) {
    struct timespec t = {0, DR_WATCH_MS * 1000000L};
    nanosleep(&t, nullptr);
}

int dr_watch(const char *script, dr_run_fn run_once) {
    dw.on = 1;
    for (int first = 1;; first = 0) {
        dw.files.clear();
        dr_note_read(script);
        if (run_once) {
            run_once(script, first);
        } else {
            if (!first) {
                text_free();
                text_load(script);
            }
            qov_redraw();
        }
        if (abort_flag()) break;
        msg_printf("Watching {%s} and %d file%s it reads: it runs again when one is saved (Ctrl-C ends) \n",
                    script, (int)dw.files.size() - 1, dw.files.size() == 2 ? "" : "s");
        msg_flush();
        // Wait for a change, then for the files to stand still.
        while (!abort_flag() && !changed_files()) nap();
        for (;;) {
            for (dr_watched &f : dw.files) stamp(f);
            nap();
            if (abort_flag() || !changed_files()) break;
        }
        if (abort_flag()) break;
    }
    dw.on = 0;
    msg_printf("Watching ended \n");
    msg_flush();
    return 0;
}
