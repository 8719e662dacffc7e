// outfile.cpp: writing output files by one rule (see outfile.h).
#include "platform/outfile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

enum { OF_SLOTS = 8,        // outputs open at once (a program writes one or two)
       OF_MAX_LINKS = 40,   // symbolic links followed before giving up (ELOOP)
       OF_TMP_BASE = 200 }; // bytes of the file name kept in the temporary name

// A temporary file that exists now: its name and the target's, both owned
// (malloc), published for the signal handler once complete.
struct of_slot {
    char *volatile tmp;
    char *volatile target;
    volatile int existed;   // the target existed when the output was opened
    volatile int gone;      // removed by the signal clean-up
};

struct of_input {
    dev_t dev;
    ino_t ino;
};

struct {
    of_slot slot[OF_SLOTS];
    std::vector<of_input> input;  // every input noted (not used by the signal clean-up)
    int atexit_done;
} of;

void cleanup_at_exit() { of_signal_cleanup(0); }

char *copy(const std::string &s) {
    char *p = (char *)std::malloc(s.size() + 1);
    if (p) std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

int take_slot(const std::string &tmp, const std::string &target, int existed) {
    for (int i = 0; i < OF_SLOTS; i++) {
        if (of.slot[i].tmp) continue;
        char *t = copy(target);
        char *p = copy(tmp);
        if (!t || !p) {
            std::free(t);
            std::free(p);
            return -1;
        }
        of.slot[i].target = t;
        of.slot[i].existed = existed;
        of.slot[i].gone = 0;
        of.slot[i].tmp = p;   // last: the handler only looks at slots with a name
        return i;
    }
    return -1;
}

void free_slot(int i) {
    if (i < 0 || i >= OF_SLOTS) return;
    char *p = of.slot[i].tmp;
    char *t = of.slot[i].target;
    of.slot[i].tmp = nullptr;   // first: the handler must not see a freed name
    of.slot[i].target = nullptr;
    std::free(p);
    std::free(t);
}

// name with its symbolic links followed to the file they end at (which need
// not exist). Returns 0 or an errno value.
int resolve(const char *name, std::string *out) {
    std::string p = name;
    for (int hops = 0; hops < OF_MAX_LINKS; hops++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = p;
            return 0;
        }
        std::vector<char> buf(256);
        ssize_t n;
        for (;;) {
            n = readlink(p.c_str(), buf.data(), buf.size());
            if (n < 0) return errno;
            if ((size_t)n < buf.size()) break;
            buf.resize(buf.size() * 2);
        }
        std::string link(buf.data(), (size_t)n);
        if (link.empty()) return ENOENT;
        if (link[0] != '/') {
            size_t slash = p.rfind('/');
            if (slash != std::string::npos) link = p.substr(0, slash + 1) + link;
        }
        p = link;
    }
    return ELOOP;
}

int is_input(const struct stat &st) {
    for (const of_input &in : of.input)
        if (in.dev == st.st_dev && in.ino == st.st_ino) return 1;
    return 0;
}

void note(const struct stat &st) {
    if (!is_input(st)) of.input.push_back(of_input{st.st_dev, st.st_ino});
}

mode_t new_file_mode() {
    static mode_t mask = (mode_t)-1;
    if (mask == (mode_t)-1) {
        mask = umask(0);
        umask(mask);
    }
    return 0666 & ~mask;
}

int open_direct(of_file *o, const std::string &target) {
    int fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    o->f = fdopen(fd, "wb");
    if (!o->f) {
        int e = errno;
        close(fd);
        return e;
    }
    o->tmp.clear();
    o->slot = -1;
    return 0;
}

size_t fsafe_len(const char *s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

void say(const char *a, const char *b, const char *c) {
    ssize_t r = write(1, a, fsafe_len(a));
    r = write(1, b, fsafe_len(b));
    r = write(1, c, fsafe_len(c));
    (void)r;
}

void on_signal(int sig) {
    of_signal_cleanup(1);
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

// A stream buffer of the size asked for. The buffer is the record's own:
// given a null buffer, the C library would ignore the size and use its
// default of a few KB.
static void set_buffer(of_file *o, size_t bufsize) {
    if (!bufsize) return;
    o->buf.reset(new char[bufsize]);
    setvbuf(o->f, o->buf.get(), _IOFBF, bufsize);
}

int of_open(of_file *o, const char *name, size_t bufsize) {
    o->f = nullptr;
    o->tmp.clear();
    o->slot = -1;
    if (!name || !*name) return ENOENT;
    // A device, pipe or socket, reached by its name or through links (such
    // as /dev/stdout, whose last link names no file), is written directly.
    struct stat st0;
    if (stat(name, &st0) == 0 && !S_ISREG(st0.st_mode) && !S_ISDIR(st0.st_mode)) {
        if (is_input(st0)) return OF_IS_INPUT;
        o->target = name;
        int e = open_direct(o, o->target);
        if (!e) set_buffer(o, bufsize);
        return e;
    }
    int e = resolve(name, &o->target);
    if (e) return e;
    const std::string &target = o->target;
    struct stat st;
    int exists = stat(target.c_str(), &st) == 0;
    if (exists && is_input(st)) return OF_IS_INPUT;
    if (exists && !S_ISREG(st.st_mode)) {
        e = open_direct(o, target);
        if (!e) set_buffer(o, bufsize);
        return e;
    }
    // The temporary file: the target's folder and the start of its name.
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.size() > OF_TMP_BASE) base.resize(OF_TMP_BASE);
    std::string tmp = dir + base + ".XXXXXX";
    std::vector<char> tb(tmp.begin(), tmp.end());
    tb.push_back(0);
    int fd = mkostemp(tb.data(), O_CLOEXEC);
    if (fd < 0) {
        e = errno;
        // A file that may be written in a folder that may not: written in
        // place, as it is the only way to write it at all.
        if (exists && (e == EACCES || e == EPERM) && access(target.c_str(), W_OK) == 0 &&
            open_direct(o, target) == 0) {
            set_buffer(o, bufsize);
            return 0;
        }
        return e;
    }
    tmp = tb.data();
    if (exists) {
        if (st.st_uid != geteuid() || st.st_gid != getegid()) {
            int r = fchown(fd, st.st_uid, st.st_gid);   // allowed for root (and for the group's members)
            (void)r;
        }
        fchmod(fd, st.st_mode & 07777);
    } else {
        fchmod(fd, new_file_mode());
    }
    o->slot = take_slot(tmp, target, exists);
    if (o->slot < 0) {
        close(fd);
        unlink(tmp.c_str());
        return EMFILE;
    }
    if (!of.atexit_done) {
        of.atexit_done = 1;
        std::atexit(cleanup_at_exit);
        of_catch_signals();
    }
    o->f = fdopen(fd, "wb");
    if (!o->f) {
        e = errno;
        close(fd);
        unlink(tmp.c_str());
        free_slot(o->slot);
        o->slot = -1;
        return e;
    }
    o->tmp = tmp;
    set_buffer(o, bufsize);
    return 0;
}

void of_progress(of_file *o) {
#ifdef __linux__
    if (!o->f || o->tmp.empty()) return;
    int fd = fileno(o->f);
    off_t at = lseek(fd, 0, SEEK_CUR);   // what the stream has handed to the system
    const off_t step = 8 << 20;
    if (at < 0 || at - o->started < step) return;
    // Only a start of writing, no wait; an error shows at of_commit's fsync.
    sync_file_range(fd, o->started, at - o->started, SYNC_FILE_RANGE_WRITE);
    o->started = at;
#else
    (void)o;
#endif
}

int of_commit(of_file *o) {
    if (!o->f) return EBADF;
    int err = 0;
    errno = 0;
    if (std::fflush(o->f) != 0 || std::ferror(o->f)) err = errno ? errno : EIO;
    if (!err && !o->tmp.empty() && fsync(fileno(o->f)) != 0) err = errno;
    if (std::fclose(o->f) != 0 && !err) err = errno ? errno : EIO;
    o->f = nullptr;
    o->buf.reset();
    o->started = 0;
    if (!o->tmp.empty()) {
        if (!err && std::rename(o->tmp.c_str(), o->target.c_str()) != 0) err = errno;
        if (err) unlink(o->tmp.c_str());
        free_slot(o->slot);
        o->slot = -1;
        o->tmp.clear();
    }
    return err;
}

void of_discard(of_file *o) {
    if (o->f) std::fclose(o->f);
    o->f = nullptr;
    o->buf.reset();
    o->started = 0;
    if (!o->tmp.empty()) {
        unlink(o->tmp.c_str());
        free_slot(o->slot);
        o->slot = -1;
        o->tmp.clear();
    }
}

int of_direct(const of_file *o) { return o->f && o->tmp.empty(); }

const char *of_strerror(int code) {
    if (code == OF_IS_INPUT) return "it is an input of this run";
    return std::strerror(code);
}

void of_note_input(int fd) {
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0) note(st);
}

void of_note_input_name(const char *name) {
    struct stat st;
    if (name && stat(name, &st) == 0) note(st);
}

int of_same_file(const char *name, int fd) {
    struct stat a, b;
    return name && stat(name, &a) == 0 && fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void of_signal_cleanup(int say_it) {
    for (int i = 0; i < OF_SLOTS; i++) {
        char *p = of.slot[i].tmp;
        if (!p || of.slot[i].gone) continue;
        of.slot[i].gone = 1;
        unlink(p);
        if (say_it && of.slot[i].target)
            say("\n{", of.slot[i].target,
                of.slot[i].existed ? "} is left as it was before this run\n" : "} was not written\n");
    }
}

void of_catch_signals(void) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    const int sigs[] = {SIGINT, SIGTERM, SIGHUP};
    for (int s : sigs) {
        // A signal ignored at start-up stays ignored, and one the program
        // (or a library such as the window system's) handles is left to it.
        struct sigaction old;
        if (sigaction(s, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
            continue;
        sigaction(s, &sa, nullptr);
    }
}
