// Shared set-up of the fuzz targets.
#include "tests/fuzz/fuzz_common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/scriptbuf.h"
#include "base/memory.h"
#include "platform/instdir.h"

static std::string scratch;
int fz_inside_input = 0;

// 1 when path names a file below dir (and does not climb out of it).
static bool within(const char *path, const std::string &dir) {
    return std::strncmp(path, dir.c_str(), dir.size()) == 0 && path[dir.size()] == '/' &&
           !std::strstr(path, "..");
}

// Linked with --wrap=fopen: a file opened for writing outside the scratch
// folder (a script may name any path) is written inside it instead, so that
// fuzzing never writes anywhere else. libFuzzer's corpus and crash files go
// below the build's fuzz folder and are let through.
extern "C" FILE *__real_fopen(const char *name, const char *mode);
extern "C" FILE *__wrap_fopen(const char *name, const char *mode) {
    bool writes = mode && (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+'));
    if (writes && fz_inside_input && name && !scratch.empty() && std::strchr(name, '/') &&
        !within(name, scratch) && !within(name, QOV_FUZZ_OUT))
        name = "elsewhere.out";
    return __real_fopen(name, mode);
}

const std::string &fz_dir() { return scratch; }

static void remove_scratch() {
    if (scratch.empty()) return;
    std::string cmd = "rm -rf '" + scratch + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", scratch.c_str());
}

void fz_setup(const char *argv0) {
    if (!scratch.empty()) return;
    const char *tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qovfuzz.XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    scratch = buf.data();
    std::atexit(remove_scratch);
    if (chdir(scratch.c_str()) != 0) std::abort();

    // Support files come from this build's bin/: the fonts as they are, the
    // text definitions as a copy (a script's \presave rewrites them).
    inst_init(argv0);
    std::string inst = scratch + "/inst";
    std::string cmd = "mkdir -p '" + inst + "/exe' && ln -s '" QOV_BUILD_BIN "/font' '" + inst +
                      "/font' && cp '" QOV_BUILD_BIN "/exe/inittex.ini' '" + inst + "/exe/'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "fuzz set-up: %s failed\n", cmd.c_str());
    inst_set_top(inst.c_str());

    // Questions ("Abort (Y/N)") read lines from standard input: a file of
    // answers "N" lets every run go on to its run phase.
    std::string answers;
    for (int i = 0; i < 64; i++) answers += "N\n";
    fz_write("answers.txt", answers);
    int fd = open("answers.txt", O_RDONLY);
    if (fd >= 0) {
        dup2(fd, 0);
        close(fd);
    }
    init_memory();
    set_qov_abort_throws(1);
}

void fz_rewind_answers() { lseek(0, 0, SEEK_SET); }

void fz_write(const char *name, const uint8_t *data, size_t size) {
    FILE *f = std::fopen(name, "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

void fz_write(const char *name, const std::string &text) {
    fz_write(name, (const uint8_t *)text.data(), text.size());
}

void fz_split(const uint8_t *data, size_t size, std::string *parts, int nparts) {
    static const char sep[] = "\n%%%%\n";
    const size_t sl = sizeof sep - 1;
    std::string all((const char *)data, size);
    size_t at = 0;
    for (int i = 0; i < nparts; i++) {
        if (at > all.size()) {
            parts[i].clear();
            continue;
        }
        size_t e = i + 1 < nparts ? all.find(sep, at) : std::string::npos;
        if (e == std::string::npos) e = all.size();
        parts[i] = all.substr(at, e - at);
        at = e + sl;
    }
}
