// Helpers for whole-program tests: run a built program in a scratch folder
// and look at what it printed and wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct run_result {
    int status = -1;        // exit status, or -1 when the program did not exit normally
    std::string out;        // standard output and standard error, interleaved
    std::string dir;        // the scratch folder the program ran in
};

// A fresh, empty scratch folder under the system's temporary folder.
std::string test_tmpdir();

// Write text into dir/name.
void test_write_file(const std::string &dir, const std::string &name, const std::string &text);
std::string test_read_file(const std::string &path);

// Run build/bin/<program> with args (already quoted for the shell) in dir,
// standard input from the text in `input` (empty: from /dev/null).
run_result test_run(const std::string &program, const std::string &args,
                    const std::string &dir, const std::string &input = "");

// Write the script as dir/t.qov into a fresh folder and run dviqov on it.
run_result test_dviqov(const std::string &script, const std::string &options = "");

// One path-code record read back: its code and operand cells, floats widened.
struct dvi_record {
    int code;
    std::vector<double> ops;
};
// Records of a current-revision (old = false) or earlier-revision file.
// Unknown codes come back as records with no operands.
std::vector<dvi_record> test_read_dvi(const std::string &path, bool old = false);
// The records as text, one per line: "name op op ..." with %g operands.
std::string test_dump_dvi(const std::string &path, bool old = false);
// Current-revision records as text, one per line, operands with %.6g.
std::string test_show_records(const std::vector<dvi_record> &rs);
// An integer cell (such as a dash word) as test_read_dvi gives it back.
inline double test_word(uint32_t word) { return static_cast<double>(static_cast<int32_t>(word)); }

// A scratch folder to work in: enter() makes a fresh one and goes there
// (false when it cannot), leave() goes back where the test started.
struct test_scratch {
    std::string dir, home;
    bool enter();
    bool leave();
};

// Start an in-process test of the interpreter afresh: messages recorded and
// printed in batch form, line 1, no variables, subroutines or evaluator state.
void test_fresh_interp();
