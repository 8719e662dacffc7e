// Markers and the EPS outline: the tables and the drawing of character
// markers in-process (records of out.dvi against the character drawn by
// hand), subroutine markers, definitions and messages through whole scripts.
#include "graphics/graphics.h"
#include "graphics/marker.h"
#include "pathcode/pathcode.h"
#include "tests/support/run.h"
#include "text/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Checks how markers are drawn, at two levels. The fixture tests call the graphics library
// in-process and compare the records read back from out.dvi with the same picture drawn by hand
// from moves, heights and characters. The script tests write a small script, run dviqov on it and
// search its messages and the text dump of its out.dvi. The in-process tests share the library's
// global marker tables, so the fixture resets these before and after each test, while script runs
// get their tables from a separate process.
bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// The search restarts one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t occurrences(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

class Markers : public ::testing::Test {
protected:
    test_scratch scratch;
    void SetUp() override {
        // A failure here skips the test body, so no test draws into a directory it did not mean to
        // use.
        ASSERT_TRUE(scratch.enter());
        font_set_dir(QOV_BUILD_BIN "/font");
        g_marker_reset();
    }
    void TearDown() override {
        g_marker_reset();
        font_set_dir(nullptr);
        if (!scratch.leave()) ADD_FAILURE() << "cannot go back to " << scratch.home;
    }
    // The records of a 10 x 10 picture drawn by draw.
    std::vector<dvi_record> picture(const std::function<void()> &draw) {
        // Whatever the library prints while drawing is captured and thrown away. The records are
        // returned by value, so a test can hold one picture while the next is written to the same
        // out.dvi.
        testing::internal::CaptureStdout();
        g_open(10, 10);
        draw();
        g_close();
        testing::internal::GetCapturedStdout();
        return test_read_dvi(scratch.dir + "/out.dvi");
    }
};

// The ASSERT lines leave only this helper, not the calling test. They stop the loop before it
// would index past the shorter list; operands get a tolerance because they are computed
// coordinates.
void expect_same(const std::vector<dvi_record> &got, const std::vector<dvi_record> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) {
        ASSERT_EQ(got[i].code, want[i].code) << "record " << i;
        ASSERT_EQ(got[i].ops.size(), want[i].ops.size()) << "record " << i;
        for (size_t k = 0; k < got[i].ops.size(); k++)
            EXPECT_NEAR(got[i].ops[k], want[i].ops[k], 1e-6) << "record " << i << " operand " << k;
    }
}

TEST_F(Markers, StandardMarkersAreDefinedOnceInTableOrder) {
    EXPECT_EQ(g_marker_std_count(), 41);
    EXPECT_EQ(g_marker_count(), 41);
    EXPECT_EQ(g_marker_find("DOT"), 1);
    // Lower-case names find the same entries as upper-case ones.
    EXPECT_EQ(g_marker_find("fcircle"), 3);
    EXPECT_EQ(g_marker_find("FLOWER"), 41);
    // DIAMONDZ is listed twice: the search runs from the last definition back
    EXPECT_EQ(g_marker_find("DIAMONDZ"), 27);
    EXPECT_EQ(g_marker_find("ZZ"), 0);
    const mark_struct *plane = g_marker_info(g_marker_find("PLANE"));
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->ff, -1);   // rx 0: centred by its box at first use
    EXPECT_EQ(g_marker_info(1)->ff, 0);
    // Marker numbers start at 1, so 0 and 42 lie just outside the 41 standard entries and give
    // null.
    EXPECT_EQ(g_marker_info(0), nullptr);
    EXPECT_EQ(g_marker_info(42), nullptr);
}

TEST_F(Markers, DotAtSizeTwoTenthsIsTheRomanPeriodAtHeightSixTenths) {
    // The start values of -1 cannot pass for the expected 5, 5 and 0.35 if the getters write
    // nothing.
    double x = -1, y = -1, h = -1;
    std::vector<dvi_record> got = picture([&] {
        g_set_hei(0.35);
        g_move(5, 5);
        g_marker(g_marker_find("DOT"), 0.2);
        g_get_xy(&x, &y);
        h = g_get_hei();
    });
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
    EXPECT_EQ(h, 0.35);
    std::vector<dvi_record> want = picture([] {
        g_set_hei(0.6);
        // The period is shifted left and down so that its ink, not its origin, sits on 5 5. For
        // size 0.2 the shifts are 0.375 and 0.1305 times the size.
        g_move(5 - 0.075, 5 - 0.0261);
        g_char(pass_font("RM"), 46);
        // Putting back the point and the height is repeated by hand, so that any records these
        // steps leave are matched as well.
        g_move(5, 5);
        g_set_hei(0.35);
    });
    EXPECT_GT(want.size(), 6u);   // the period has ink
    expect_same(got, want);
}

TEST_F(Markers, BoxCentredMarkerIsCentredOnceAndKeepsItsOffsets) {
    int n = g_marker_find("PLANE");
    int f = pass_font("PSZD");
    double x1, y1, x2, y2;
    char_bbox(f, 40, &x1, &y1, &x2, &y2);
    ASSERT_LT(x1, x2);
    // This first use is what fills in the font and offsets checked below; its records are not
    // needed.
    picture([&] { g_move(3, 3); g_marker(n, 1); });
    const mark_struct *m = g_marker_info(n);
    EXPECT_EQ(m->ff, f);
    // The offset is minus the middle of the box: one running from 0.2 to 0.8 gives -0.5.
    EXPECT_NEAR(m->rx, -(x1 + x2) / 2, 1e-9);
    EXPECT_NEAR(m->ry, -(y1 + y2) / 2, 1e-9);
    // the second use draws the same thing without centring again
    std::vector<dvi_record> once = picture([&] { g_move(3, 3); g_marker(n, 1); });
    EXPECT_NEAR(m->rx, -(x1 + x2) / 2, 1e-9);
    std::vector<dvi_record> by_hand = picture([&] {
        double h = g_get_hei();
        g_set_hei(1);
        // At size 1 the offsets apply unscaled, so they are added straight to the point 3 3.
        g_move(3 + m->rx, 3 + m->ry);
        g_char(f, 40);
        g_move(3, 3);
        g_set_hei(h);
    });
    expect_same(once, by_hand);
}

TEST_F(Markers, ResetKeepsTheStandardMarkersAndDropsTheRest) {
    g_defmarker("fcircle", "RM", 65, 0, 0, 1, 1);
    g_marker_def("tick", "drawtick");
    // 41 standard markers plus this one make 42, and the backward search meets it before number 3.
    EXPECT_EQ(g_marker_find("FCIRCLE"), 42);   // hides the standard one
    // Subroutine markers are numbered downwards from -1, which keeps them apart from character
    // markers; 0 means not found.
    EXPECT_EQ(g_marker_find("TICK"), -1);
    g_marker_def("TICK", "other");             // redefinition reuses the entry
    EXPECT_EQ(g_marker_sub_count(), 1);
    g_marker_reset();
    EXPECT_EQ(g_marker_count(), 41);
    EXPECT_EQ(g_marker_sub_count(), 0);
    EXPECT_EQ(g_marker_find("FCIRCLE"), 3);
    EXPECT_EQ(g_marker_find("TICK"), 0);
}

// ---------------------------------------------------------------------------
// Whole scripts
// ---------------------------------------------------------------------------
struct drawn {
    // What the program printed, and its out.dvi turned into text with one record on a line.
    std::string out, dump;
    int status;
};

// A compile message makes dviqov ask whether to abort; N lets it run.
drawn draw(const std::string &script) {
    std::string d = test_tmpdir();
    test_write_file(d, "t.qov", script);
    run_result r = test_run("dviqov", "t.qov", d, "n\n");
    // The run has to come before the dump, since it writes the out.dvi that is dumped.
    return {r.out, test_dump_dvi(d + "/out.dvi"), r.status};
}

// Both subroutines take the same arguments and differ only in the rise of their line, so the end
// point tells which one ran.
const char *const kTick =
    "size 10 10\n"
    "sub tick size value\n  rline size value\nend sub\n"
    "sub flat size value\n  rline size 0\nend sub\n";

TEST(MarkerScripts, SubroutineMarkerGetsSizeAndValueAndThePointComesBack) {
    drawn d = draw(std::string(kTick) +
                   "define marker tk tick\nset hei 0.5\namove 2 3\nmarker tk 2\naline 5 5\n");
    EXPECT_EQ(d.status, 0) << d.out;
    // size = height 0.5 times 2; value 1
    EXPECT_TRUE(has(d.dump, "move 2 3\ndline 3 4\nmove 2 3\ndline 5 5\n")) << d.dump;
}

TEST(MarkerScripts, RedefinedSubroutineMarkerDrawsWithTheNewSubroutine) {
    drawn d = draw(std::string(kTick) + "define marker tk tick\ndefine marker tk flat\n"
                                        "amove 2 3\nset hei 1\nmarker tk\n");
    // With no size given the height 1 is used, so flat ends at 3 3 where tick would have ended at
    // 3 4.
    EXPECT_TRUE(has(d.dump, "move 2 3\ndline 3 3\n")) << d.dump;
    EXPECT_FALSE(has(d.dump, "dline 3 4")) << d.dump;
}

TEST(MarkerScripts, MarkerWhoseSubroutineIsMissingDrawsNothing) {
    drawn d = draw("size 10 10\ndefine marker zz nosuch\namove 2 2\nmarker zz\nmarker zz\naline 3 3\n");
    EXPECT_EQ(d.status, 0) << d.out;
    // tried again at each use
    EXPECT_EQ(occurrences(d.out, "You MUST define the sub before defining the marker\n"), 2u) << d.out;
    EXPECT_TRUE(has(d.dump, "move 2 2\ndline 3 3\n")) << d.dump;
}

TEST(MarkerScripts, UnknownNamesAndNumbersAreReported) {
    struct bad {
        const char *line;
        const char *message;
    };
    const bad cases[] = {
        {"marker zz\n", "Invalid marker name {ZZ} \n"},
        {"marker 99\n", "Invalid marker number 99 \n"},
        {"marker (-5)\n", "Invalid marker number -5 \n"},
        {"m$ = \"nosuch\"\nmarker m$\n", "Invalid marker name {NOSUCH} \n"},
    };
    for (const bad &c : cases) {
        drawn d = draw(std::string("size 10 10\namove 2 2\n") + c.line + "aline 3 3\n");
        EXPECT_EQ(d.status, 0) << c.line << d.out;
        EXPECT_TRUE(has(d.out, c.message)) << c.line << d.out;
        // The closing line still starts at 2 2: a refused marker neither draws, moves the point
        // nor ends the script.
        EXPECT_TRUE(has(d.dump, "move 2 2\ndline 3 3\n")) << c.line << d.dump;
    }
}

TEST(MarkerScripts, MarkerByNumberAndByStringDrawTheSame) {
    drawn byname = draw("size 10 10\namove 2 2\nmarker fsquare\n");
    drawn bynum = draw("size 10 10\namove 2 2\nmarker 4\n");
    drawn bystr = draw("size 10 10\nm$ = \"fsquare\"\namove 2 2\nmarker m$\n");
    // Without this check three empty pictures would also compare equal.
    EXPECT_TRUE(has(byname.dump, "fill")) << byname.dump;
    EXPECT_EQ(byname.dump, bynum.dump);
    EXPECT_EQ(byname.dump, bystr.dump);
}

TEST(MarkerScripts, TablesAreFullAtSixtyOneAndThirtyMarkers) {
    std::string s = "size 10 10\n";
    // 41 standard markers and 20 of these fill the table at 61, so m21 is refused; likewise s31
    // after 30 subroutine markers. That makes one message for each table.
    for (int i = 1; i <= 21; i++) s += "defmarker m" + std::to_string(i) + " rm 65 1 0 0\n";
    for (int i = 1; i <= 31; i++) s += "define marker s" + std::to_string(i) + " tick\n";
    s += "amove 2 2\nmarker m20\nmarker m21\nmarker s30\nmarker s31\n";
    drawn d = draw(s);
    EXPECT_EQ(occurrences(d.out, "Too many markers defined \n"), 2u) << d.out;
    EXPECT_TRUE(has(d.out, "Invalid marker name {M21} \n")) << d.out;
    EXPECT_TRUE(has(d.out, "Invalid marker name {S31} \n")) << d.out;
    // s30 did get its entry: its use complains of the undefined subroutine tick, not of an invalid
    // name.
    EXPECT_TRUE(has(d.out, "You MUST define the sub before defining the marker\n")) << d.out;
}

TEST(MarkerScripts, PostscriptDrawsTheOutlineOfThePicturesPlace) {
    drawn d = draw("size 10 10\namove 2 2\npostscript missing.eps 5 3\naline 0 0\n");
    EXPECT_EQ(d.status, 0) << d.out;
    // the file is not opened, so its absence is no error
    EXPECT_FALSE(has(d.out, "missing")) << d.out;
    // A box 5 wide and 3 high with its lower left corner at 2 2 has its far corner at 7 5. The
    // move after the stroke puts the point back for the next line.
    EXPECT_TRUE(has(d.dump, "newpath\nmove 2 2\ndline 7 2\ndline 7 5\ndline 2 5\ndline 2 2\nstroke\n"
                            "move 2 2\ndline 0 0\n")) << d.dump;
}

}  // namespace
