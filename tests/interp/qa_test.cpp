// Whole scripts run by dviqov where modules meet: the driver's line table and
// the console's message echo, and similar seams.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"

namespace {

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A message about a line quotes that line's own text, also after the
// compiled line numbers have run ahead of the script's (lines of an included
// file, a line joined with its continuation), while compiling and running.
TEST(QaMessages, EchoQuotesTheLineTheMessageIsAbout) {
    std::string dir = test_tmpdir();
    test_write_file(dir, "inc.qov", "amove 1 1\nbox 1 1 colour red\n");
    test_write_file(dir, "t.qov",
                    "size 5 5\ninclude inc.qov\nbox 2 3 &\nfill red\nend path\ninclude nosuch.qov\n");
    run_result r = test_run("dviqov", "t.qov", dir, "n\n");
    // compiled lines: 1 size, 2 include, 3-4 inc.qov, 5 box (joined), 6 end path, 7 include
    EXPECT_TRUE(has(r.out, "=== box 1 1 colour red\n4: Found {COLOUR} (4)")) << r.out;
    EXPECT_TRUE(has(r.out, "=== include nosuch.qov\n7: Unable to open input file {nosuch.qov}")) << r.out;
    EXPECT_TRUE(has(r.out, "=== end path\n6: Too many end path's")) << r.out;
    EXPECT_FALSE(has(r.out, "[EOB]")) << r.out;
}

}  // namespace
