// Driver pieces that can be checked in the test program: the shared string
// and geometry helpers, the growth of the compiled-line table and the line
// reader with its include stack.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/util.h"
#include "console/console.h"
#include "console/scriptbuf.h"
#include "interp/driver.h"
#include "interp/lines.h"
#include "base/memory.h"
#include "tests/support/run.h"

namespace {

TEST(DriverHelpers, BoundedCopiesAlwaysTerminate) {
    char d[8];
    std::memset(d, 'x', sizeof d);
    ncpy(d, "abcdefgh", 5);
    EXPECT_STREQ(d, "abcde");
    ncpy(d, "ab", 5);
    EXPECT_STREQ(d, "ab");
    ncat(d, "cdefgh", 3);
    EXPECT_STREQ(d, "abcde");
    ncat(d, "z", 2);
    EXPECT_STREQ(d, "abcdez");
    char *slot = nullptr;
    mystrcpy(&slot, "one");
    mystrcpy(&slot, "two");
    EXPECT_STREQ(slot, "two");
    myfree(slot);
}

TEST(DriverHelpers, PolarConversions) {
    double x, y, r = -1, a = -1;
    polar_xy(2, 90, &x, &y);
    EXPECT_NEAR(x, 0, 1e-8);
    EXPECT_NEAR(y, 2, 1e-8);
    xy_polar(0, 2, &r, &a);
    EXPECT_EQ(a, 90);
    EXPECT_EQ(r, 2);
    xy_polar(0, -3, &r, &a);
    EXPECT_EQ(a, -90);
    xy_polar(-1, 1, &r, &a);
    EXPECT_DOUBLE_EQ(a, 135);
    EXPECT_DOUBLE_EQ(r, std::sqrt(2.0));
    testing::internal::CaptureStdout();
    xy_polar(0, 0, &r, &a);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Cannot work out angle of zero length vector"), std::string::npos);
    EXPECT_DOUBLE_EQ(a, 135);  // outputs left as they were
    EXPECT_DOUBLE_EQ(myatan2(1, 1), M_PI / 4);
}

TEST(Driver, CompiledLineTableGrowsKeepingEntries) {
    free_pcode();
    lines_reserve(2);
    EXPECT_GE(lines_allocated(), 2);
    std::vector<pcell> cells(PCODE_MAX);
    // Lines of every length up to the largest, across many blocks.
    int n = 5000;
    for (int l = 1; l <= n; l++) {
        int len = l % 97 == 0 ? PCODE_MAX : l % 13;
        for (int i = 0; i < len; i++) cells[(size_t)i] = l * 7 + i;
        lines_store(cells.data(), len);
    }
    ASSERT_EQ(ln_count(), n);
    EXPECT_GE(lines_allocated(), n);
    for (int l = 1; l <= n; l++) {
        int len = l % 97 == 0 ? PCODE_MAX : l % 13;
        ASSERT_EQ(ln_len(l), len) << l;
        ASSERT_NE(ln_pcode(l), nullptr) << l;
        for (int i = 0; i < len; i++) ASSERT_EQ(ln_pcode(l)[i], l * 7 + i) << l;
    }
    EXPECT_EQ(ln_pcode(0), nullptr);
    EXPECT_EQ(ln_pcode(n + 1), nullptr);
    EXPECT_EQ(ln_len(n + 1), 0);
    free_pcode();
    EXPECT_EQ(ln_count(), 0);
}

// What messages quote for each compiled line: lines as the script holds them
// (by number), an included line, a joined line, a line noted again (a refused
// line, a bigfile's lines), a line never noted, and lines beyond those noted.
TEST(Driver, CompiledLinesQuoteTheirSource) {
    std::string dir = test_tmpdir();
    test_write_file(dir, "s.qov", "a 1\nb 2 &\n3\nc 4\nd 5\ne 6\nf 7\ng 8\nh 9\ni 10\nj 11\nk 12\n");
    text_free();
    ASSERT_EQ(text_load((dir + "/s.qov").c_str()), 1);
    std::string s = dir + "/s.qov", inc = dir + "/inc.qov";
    free_pcode();
    lines_note(1, "a 1", s.c_str(), 1);
    lines_note(2, "b 2 3", s.c_str(), 2);   // joined with line 3
    lines_note(3, "c 4", s.c_str(), 4);
    lines_note(4, "in 1", inc.c_str(), 1);  // included lines
    lines_note(5, "in 2", inc.c_str(), 2);
    lines_note(5, "in 2b", inc.c_str(), 2);  // noted again
    lines_note(6, "in 3", inc.c_str(), 3);
    lines_note(7, "d 5", s.c_str(), 5);
    lines_note(8, "e 6", s.c_str(), 6);
    lines_note(8, "", s.c_str(), 6);        // refused: noted again, empty
    lines_note(9, "big 1", "big.lines", 1);
    lines_note(9, "big 2", "big.lines", 2);  // the next bigfile line replaces it
    lines_note(11, "f 7", s.c_str(), 7);    // line 10 never noted
    struct {
        int n;
        const char *text, *file;
        int line;
    } want[] = {{1, "a 1", "s", 1},     {2, "b 2 3", "s", 2}, {3, "c 4", "s", 4},  {4, "in 1", "inc", 1},
                {5, "in 2b", "inc", 2}, {6, "in 3", "inc", 3}, {7, "d 5", "s", 5}, {8, "", "s", 6},
                {9, "big 2", "big", 2}, {10, "", "-", 10},    {11, "f 7", "s", 7}, {12, "k 12", "-", 12},
                {13, "[EOB]", "-", 13}};
    for (const auto &w : want) {
        const char *file;
        int line_no;
        dr_line_where(w.n, &file, &line_no);
        std::string f = w.file[0] == 's' ? s : w.file[0] == 'i' ? inc : w.file[0] == 'b' ? "big.lines" : input_file();
        EXPECT_STREQ(dr_line_text(w.n), w.text) << w.n;
        EXPECT_EQ(file, f) << w.n;
        EXPECT_EQ(line_no, w.line) << w.n;
    }
    // Noted again from line 5 on (only a test does that): the later notes go.
    lines_note(5, "x", inc.c_str(), 9);
    EXPECT_STREQ(dr_line_text(5), "x");
    EXPECT_STREQ(dr_line_text(6), line(6));
    EXPECT_STREQ(dr_line_text(4), "in 1");
    free_pcode();
    EXPECT_STREQ(dr_line_text(1), "a 1");  // not compiled: the script's line
    text_free();
}

// Read every line the reader hands out.
std::vector<std::string> read_all() {
    std::vector<std::string> got;
    int n = 0;
    const char *l;
    while ((l = dr_nextline(&n)) != nullptr) got.push_back(std::string(l) + "@" + dr_source_file() + ":" +
                                                             std::to_string(dr_source_line()));
    return got;
}

TEST(Driver, IncludedLinesComeFirstFromTheInnermostFile) {
    std::string dir = test_tmpdir();
    test_write_file(dir, "main.qov", "m1\nm2\n");
    test_write_file(dir, "a.qov", "a1\r\na2");
    test_write_file(dir, "b.qov", "b1\n");
    text_free();
    text_expand(500);
    ASSERT_EQ(text_load((dir + "/main.qov").c_str()), 1);
    dr_init();
    int n = 0;
    EXPECT_STREQ(dr_nextline(&n), "m1");
    EXPECT_EQ(n, 1);
    include_file((dir + "/a.qov").c_str());
    EXPECT_STREQ(dr_nextline(&n), "a1");
    include_file((dir + "/b.qov").c_str());
    std::vector<std::string> want = {"b1@" + dir + "/b.qov:1", "a2@" + dir + "/a.qov:2",
                                     "m2@" + dir + "/main.qov:2"};
    EXPECT_EQ(read_all(), want);
    EXPECT_EQ(dr_include_depth(), 0);
    text_free();
}

TEST(Driver, IncludeRefusesMissingFilesAndDeepNesting) {
    std::string dir = test_tmpdir();
    test_write_file(dir, "self.qov", "x\n");
    testing::internal::CaptureStdout();
    include_file((dir + "/missing.qov").c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Unable to open input file {" + dir + "/missing.qov} "), std::string::npos);
    EXPECT_EQ(dr_include_depth(), 0);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 10; i++) include_file((dir + "/self.qov").c_str());
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(dr_include_depth(), 9);
    EXPECT_NE(out.find("Include files nested more than 9 deep"), std::string::npos);
    dr_init();
    EXPECT_EQ(dr_include_depth(), 0);
}

}  // namespace
