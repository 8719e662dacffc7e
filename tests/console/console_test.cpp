// Message printer, script buffer and the fatal exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "console/console.h"
#include "console/scriptbuf.h"
#include "base/options.h"
#include "platform/linein.h"
#include "tests/support/run.h"

namespace {

#define TO_STDERR dup2(2, 1)

// Load a script of `n` lines "line 1" ... "line n".
void load_lines(int n) {
    std::string text;
    for (int i = 1; i <= n; i++) text += "line " + std::to_string(i) + "\n";
    std::string dir = test_tmpdir();
    test_write_file(dir, "s.qov", text);
    text_free();
    text_expand(500);
    ASSERT_EQ(text_load((dir + "/s.qov").c_str()), 1);
}

// Run f in a child with standard output into *out; returns the exit status.
template <class F> int child_output(F f, std::string *out) {
    int p[2];
    if (pipe(p) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        dup2(p[1], 1);
        f();
        std::fflush(stdout);
        _exit(0);
    }
    close(p[1]);
    char buf[4096];
    ssize_t n;
    out->clear();
    while ((n = read(p[0], buf, sizeof buf)) > 0) out->append(buf, (size_t)n);
    close(p[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

void fresh_run() {
    con_clear_record();
    set_ngerror(0);
    set_last_line(0);
    opt_set_trace_on(0);
    opt_set_noscreenio(1);
}

TEST(Messages, SourceEchoedOnceThenEachMessagePrefixed) {
    load_lines(12);
    fresh_run();
    set_this_line(12);
    testing::internal::CaptureStdout();
    gprint("first {%s} \n", "a");
    gprint("second \n");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "=== line 12\n12: first {a} \n12: second \n");
    EXPECT_EQ(ngerror(), 2);
    EXPECT_EQ(netxt(), 3);
    EXPECT_STREQ(etxt(2), "12: first {a} ");
    // No escape sequences in batch mode.
    EXPECT_EQ(out.find('\033'), std::string::npos);
}

TEST(Messages, UnfinishedLineIsContinuedWithoutNewPrefix) {
    load_lines(3);
    fresh_run();
    set_this_line(3);
    testing::internal::CaptureStdout();
    gprint("part one, ");
    gprint("part two\n");
    opt_set_trace_on(1);
    set_this_line(2);
    gprint("traced \n");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "=== line 3\n3: part one, part two\n2: traced \n");
    EXPECT_EQ(ngerror(), 2);
    opt_set_trace_on(0);
}

TEST(Messages, LongTextIsCutAndRecordStopsAt50) {
    load_lines(1);
    fresh_run();
    set_this_line(1);
    set_last_line(1);
    testing::internal::CaptureStdout();
    gprint("%s\n", std::string(200, 'x').c_str());
    for (int i = 0; i < 60; i++) gprint("m%d\n", i);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("1: " + std::string(79, 'x') + "\n1: m0\n"), std::string::npos);
    EXPECT_NE(out.find("1: m59\n"), std::string::npos);  // displayed...
    EXPECT_EQ(netxt(), 50);                                 // ...but not recorded
    EXPECT_STREQ(etxt(50), "1: m48");
    con_clear_record();
}

TEST(ScriptBuffer, GrowsAndAnswersLinesBeyondTheEnd) {
    load_lines(210);
    EXPECT_EQ(ngtxt(), 210);
    EXPECT_EQ(max_ngtxt(), 1402);
    EXPECT_STREQ(line(201), "line 201");
    EXPECT_STREQ(line(211), "[EOB]");
    EXPECT_STREQ(line(212), "");
    EXPECT_STREQ(line(0), "");
    text_free();
}

// Lines of every kept length, across many of the buffer's blocks, read back
// in order, backwards and at random; the lines marked binary stay marked.
TEST(ScriptBuffer, LinesComeBackInAnyOrder) {
    std::vector<std::string> want = {""};
    std::string text;
    unsigned r = 12345;
    for (int i = 1; i <= 6000; i++) {
        r = r * 1103515245u + 12345u;
        std::string l = std::to_string(i) + std::string((r >> 8) % 290, (char)('a' + i % 26));
        if (i % 1000 == 7) l = "";
        // a NUL byte is dropped, the line marked
        text += l + (i % 777 == 0 ? std::string("\0x", 2) : std::string()) + "\n";
        want.push_back(i % 777 == 0 ? l + "x" : l);
    }
    std::string dir = test_tmpdir();
    test_write_file(dir, "many.qov", text);
    text_free();
    ASSERT_EQ(text_load((dir + "/many.qov").c_str()), 1);
    ASSERT_EQ(ngtxt(), 6000);
    for (int i = 1; i <= 6000; i++) ASSERT_EQ(line(i), want[(size_t)i]) << i;
    for (int i = 6000; i >= 1; i--) ASSERT_EQ(line(i), want[(size_t)i]) << i;
    for (int k = 0; k < 3000; k++) {
        r = r * 1103515245u + 12345u;
        int i = 1 + (int)((r >> 8) % 6000);
        ASSERT_EQ(line(i), want[(size_t)i]) << i;
        ASSERT_EQ(text_binary(i), i % 777 == 0) << i;
    }
    EXPECT_STREQ(line(6001), "[EOB]");
    text_free();
}

TEST(ScriptBuffer, MissingAndEmptyScriptsGetTheDefaultPage) {
    std::string dir = test_tmpdir();
    opt_set_noscreenio(1);
    text_free();
    text_expand(500);
    testing::internal::CaptureStdout();
    EXPECT_EQ(text_load((dir + "/nope.qov").c_str()), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Input file does not exist (" + dir + "/nope.qov) "), std::string::npos);
    EXPECT_EQ(ngtxt(), 2);
    EXPECT_STREQ(line(1), "size 24 18");
    EXPECT_STREQ(line(2), "");
    text_free();
    test_write_file(dir, "empty.qov", "");
    EXPECT_EQ(text_load((dir + "/empty.qov").c_str()), 1);
    EXPECT_EQ(ngtxt(), 2);
    text_free();
}

TEST(ScriptBuffer, LineEndsAndNulBytes) {
    std::string dir = test_tmpdir();
    test_write_file(dir, "b.qov", std::string("dos\r\nbin\0ary\nlast", 17));
    text_free();
    EXPECT_EQ(text_load((dir + "/b.qov").c_str()), 1);
    EXPECT_EQ(ngtxt(), 3);
    EXPECT_STREQ(line(1), "dos");
    EXPECT_FALSE(text_binary(1));
    EXPECT_TRUE(text_binary(2));
    EXPECT_STREQ(line(3), "last");
    text_free();
}

// The lines as the line reader gives them one at a time: a line's NUL bytes
// left out and the line marked, a carriage return before the line end
// dropped, the first line without its byte-order mark, a line over 300
// bytes kept as its first 299 and its last byte, a line over 1 MB kept as
// its first 300 bytes, marked, and the end of the script.
struct kept_line {
    std::string text;
    int mark;  // 0, 1 NUL bytes, 2 too long
};
std::vector<kept_line> lines_one_by_one(const std::string &path) {
    std::vector<kept_line> v;
    FILE *f = std::fopen(path.c_str(), "rb");
    std::string l;
    int binary = 0, r, first = 1;
    while ((r = li_getline(f, &l, LI_LINE_MAX, &binary)) != 0) {
        if (first) li_strip_bom(&l);
        first = 0;
        if (r < 0) {
            v.push_back({l.substr(0, 300), 2});
            break;
        }
        if (l.size() > 300) l.erase(299, l.size() - 300);
        v.push_back({l, binary});
    }
    std::fclose(f);
    return v;
}

// The script is read in large blocks and split there: whatever falls on a
// block's edge (a line end, a carriage return, a NUL byte, a line running
// over several blocks or past the 1 MB bound), the lines are those of the
// line reader.
TEST(ScriptBuffer, BlocksSplitAsLinesReadOneByOne) {
    std::vector<std::pair<const char *, std::string>> cases;
    unsigned r = 777;
    auto rnd = [&r](unsigned n) {
        r = r * 1103515245u + 12345u;
        return (r >> 8) % n;
    };
    std::string mix = "\xEF\xBB\xBFsize 10 10\n";
    while (mix.size() < 3u << 20) {
        std::string l(rnd(8) == 0 ? rnd(5000) : rnd(60), 'a');
        for (char &c : l) c = "ab\r\0&x "[rnd(7)];
        mix += l + (rnd(3) == 0 ? "\r\n" : "\n");
    }
    cases.push_back({"random lines", mix});
    // Each byte of "q\r\n\0\n\n" on the edge of blocks of 2^k bytes, after
    // lines of padding.
    std::string edges;
    for (size_t at = 1u << 12; at <= 1u << 21; at <<= 1)
        for (int d = -6; d <= 1; d++) {
            size_t to = (edges.size() / at + 1) * at + (size_t)(long)d;
            if (to <= edges.size()) to += at;
            while (edges.size() < to) edges += edges.size() % 1000 == 999 ? '\n' : 'e';
            edges += std::string("q\r\n\0\n\n", 6);
        }
    cases.push_back({"edges", edges});
    cases.push_back({"one long line", std::string(5u << 20, 'w')});
    cases.push_back({"1 MB then more", "\xEF\xBB\xBF" + std::string(LI_LINE_MAX - 3, 'm') + "\n" +
                                           std::string(LI_LINE_MAX, 'n') + "\r\nafter\n"});
    cases.push_back({"bound with NULs", std::string(LI_LINE_MAX, 'k') + std::string("\0\0\n", 3) +
                                            std::string(LI_LINE_MAX, 'k') + std::string("\0z\n", 3)});
    cases.push_back({"too long first line", "\xEF\xBB\xBF" + std::string(LI_LINE_MAX + 1, 'b') + "\nx\n"});
    cases.push_back({"last line without an end", "a\nb\r"});
    cases.push_back({"last line only NULs", std::string("a\n\0\0", 4)});
    cases.push_back({"only a mark", "\xEF\xBB\xBF"});
    cases.push_back({"blank lines", "\n\r\n\n"});
    std::string dir = test_tmpdir();
    for (const auto &[name, text] : cases) {
        test_write_file(dir, "blk.qov", text);
        std::vector<kept_line> want = lines_one_by_one(dir + "/blk.qov");
        text_free();
        ASSERT_EQ(text_load((dir + "/blk.qov").c_str()), 1) << name;
        if (want.empty()) want = {{"size 24 18", 0}, {"", 0}};
        ASSERT_EQ(ngtxt(), (int)want.size()) << name;
        for (int i = 1; i <= ngtxt(); i++) {
            const kept_line &w = want[(size_t)i - 1];
            ASSERT_EQ(line(i), w.text) << name << " line " << i;
            ASSERT_EQ(text_binary(i), w.mark == 1) << name << " line " << i;
            ASSERT_EQ(text_too_long(i), w.mark == 2) << name << " line " << i;
        }
    }
    text_free();
}

TEST(AbortDeath, NoticeAlwaysAdviceOnlyForMemory) {
    EXPECT_EXIT({ TO_STDERR; qov_abort("Init of table failed"); }, testing::ExitedWithCode(1),
                "\n\n\n\n Init of table failed \nQov is aborting, Attempting to save file in abort.qov\n"
                "File is now saved \\(hopefully\\)\n\nQOV is short of memory!!");
    // Without "alloc" or "Init" in the message: the notice and nothing more.
    std::string out;
    EXPECT_EQ(child_output([] { qov_abort("Loop in text macros\n"); }, &out), 1);
    EXPECT_NE(out.find(" Loop in text macros\n \nQov is aborting"), std::string::npos);
    // The last line says what became of out.dvi (no picture was open here).
    size_t saved = out.find("File is now saved (hopefully)\n");
    ASSERT_NE(saved, std::string::npos) << out;
    std::string last = out.substr(saved + 30);
    EXPECT_EQ(last.rfind("no out.dvi was written by this run", 0), 0u) << out;
    EXPECT_EQ(last.find('\n'), last.size() - 1) << out;
}

// The fuzz targets run many inputs in one process: with qov_abort_throws set
// a fatal stop comes back as an exception, every time.
TEST(Abort, ThrowsInsteadOfEndingWhenAsked) {
    set_qov_abort_throws(1);
    for (int i = 0; i < 2; i++) {
        try {
            qov_abort("Loop in text macros\n");
            ADD_FAILURE() << "qov_abort returned";
        } catch (const qov_abort_exit &e) {
            EXPECT_STREQ(e.message, "Loop in text macros\n");
        }
    }
    set_qov_abort_throws(0);
}

}  // namespace
