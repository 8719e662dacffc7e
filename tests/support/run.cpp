/*
 * Runs built programs through the shell and decodes the path-code files they write, so that tests
 * can compare records as numbers or as text. A script goes into a new scratch folder, the program
 * runs there, and the caller finds the output files through the folder kept in the result.
 * Decoding takes each record's length from the path-code tables, and the text dump is built on
 * those decoded records. Nothing here deletes a scratch folder.
 */
#include "tests/support/run.h"
#include "pathcode/pathcode.h"
#include "console/console.h"
#include "base/options.h"
#include "interp/driver.h"
#include "interp/eval.h"
#include "interp/vars.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

std::string test_tmpdir() {
    const char *base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qovtest.XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, NUL-terminated copy of the
    // template.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return "";
    return buf.data();
}

void test_write_file(const std::string &dir, const std::string &name, const std::string &text) {
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f << text;
}

std::string test_read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

run_result test_run(const std::string &program, const std::string &args,
                    const std::string &dir, const std::string &input) {
    run_result r;
    r.dir = dir;
    std::string in = "/dev/null";
    if (!input.empty()) {
        test_write_file(dir, ".stdin", input);
        in = dir + "/.stdin";
    }
    // The cd happens in the child shell, so the test's own working folder stays put, and a failed
    // cd keeps the program from running. The input file is opened after the cd, so dir must be
    // absolute when input is given.
    std::string cmd = "cd '" + dir + "' && '" QOV_BUILD_BIN "/" + program + "' " + args +
                      " <'" + in + "' 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // The pipe has been read to its end by now, so the program cannot be stuck on a full pipe
    // while pclose waits for it.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

run_result test_dviqov(const std::string &script, const std::string &options) {
    std::string dir = test_tmpdir();
    test_write_file(dir, "t.qov", script);
    return test_run("dviqov", options + " t.qov", dir);
}

std::vector<dvi_record> test_read_dvi(const std::string &path, bool old) {
    std::vector<dvi_record> recs;
    std::string data = test_read_file(path);
    // Only whole 4-byte cells count: 10 bytes give 2 cells and the last 2 bytes are ignored.
    size_t pos = 0, ncell = data.size() / 4;
    auto cell = [&](size_t i) { return reinterpret_cast<const unsigned char *>(data.data()) + 4 * i; };
    while (pos < ncell) {
        dvi_record r;
        r.code = pc_get_int(cell(pos++));
        const pc_record_info *info = old ? pc_old_info(r.code) : pc_info(r.code);
        // An unknown code has no known length, so the very next cell is read as a code. A record
        // cut off by the end of the file keeps the operands it has.
        if (info) {
            for (const char *k = info->ops; *k && pos < ncell; ++k, ++pos)
                r.ops.push_back(*k == 'f' ? pc_get_float(cell(pos)) : pc_get_int(cell(pos)));
        }
        recs.push_back(r);
    }
    return recs;
}

std::string test_dump_dvi(const std::string &path, bool old) {
    std::string s;
    for (const dvi_record &r : test_read_dvi(path, old)) {
        const pc_record_info *info = old ? pc_old_info(r.code) : pc_info(r.code);
        char buf[64];
        if (info) s += info->name;
        else { std::snprintf(buf, sizeof buf, "unknown(%d)", r.code); s += buf; }
        for (double v : r.ops) { std::snprintf(buf, sizeof buf, " %g", v); s += buf; }
        s += "\n";
    }
    return s;
}

std::string test_show_records(const std::vector<dvi_record> &rs) {
    std::string s;
    for (const dvi_record &r : rs) {
        const pc_record_info *info = pc_info(r.code);
        s += info ? info->name : "??";
        for (double v : r.ops) {
            char b[32];
            std::snprintf(b, sizeof b, " %.6g", v);
            s += b;
        }
        s += "\n";
    }
    return s;
}

bool test_scratch::enter() {
    char buf[4096];
    // The starting folder is saved before anything can fail, so leave() has somewhere to go even
    // after a failed enter().
    home = getcwd(buf, sizeof buf) ? buf : "/";
    dir = test_tmpdir();
    return !dir.empty() && chdir(dir.c_str()) == 0;
}

bool test_scratch::leave() { return chdir(home.c_str()) == 0; }

void test_fresh_interp() {
    dr_reset_run();
    opt_set_noscreenio(1);
}
