// Arrowheads, boxes, named rectangles and joins. Whole scripts run by dviqov
// in a scratch folder, their out.dvi records compared as text ("name op op",
// floats narrowed to 32 bits by the file and printed with %g); the open
// arrowheads of a device that cannot fill are drawn in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

#include "graphics/graphics.h"
#include "pathcode/pathcode.h"
#include "interp/exec.h"
#include "tests/support/run.h"
#include "text/boxes.h"
#include "text/font.h"

namespace {

struct drawn {
    std::string out;    // what dviqov printed
    std::string dump;   // records of out.dvi, one per line
    std::vector<dvi_record> recs;
    int status;
};

// Run the script; a compile message makes dviqov ask whether to abort, and
// the answer N lets the run go on.
drawn draw(const std::string &script) {
    std::string dir = test_tmpdir();
    test_write_file(dir, "t.qov", script);
    run_result r = test_run("dviqov", "t.qov", dir, "n\n");
    drawn d;
    d.out = r.out;
    d.status = r.status;
    d.dump = test_dump_dvi(dir + "/out.dvi");
    d.recs = test_read_dvi(dir + "/out.dvi");
    return d;
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

size_t occurrences(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// The corners of every stroked box outline (move + four dlines) in order.
struct rect {
    double x1, y1, x2, y2;
};
std::vector<rect> outlines(const std::vector<dvi_record> &rs) {
    std::vector<rect> out;
    for (size_t i = 0; i + 4 < rs.size(); i++) {
        if (rs[i].code != PC_MOVE) continue;
        bool box = true;
        for (size_t k = 1; k <= 4; k++) box = box && rs[i + k].code == PC_DLINE;
        if (!box) continue;
        rect r{rs[i].ops[0], rs[i].ops[1], rs[i].ops[0], rs[i].ops[1]};
        for (size_t k = 1; k <= 4; k++) {
            r.x1 = std::min(r.x1, rs[i + k].ops[0]);
            r.x2 = std::max(r.x2, rs[i + k].ops[0]);
            r.y1 = std::min(r.y1, rs[i + k].ops[1]);
            r.y2 = std::max(r.y2, rs[i + k].ops[1]);
        }
        out.push_back(r);
        i += 4;
    }
    return out;
}

const char *const kBoxes =
    "size 10 10\nset hei 0.4\n"
    "amove 1 1\nbox 2 1 name a nostroke\namove 5 1\nbox 2 1 name b nostroke\n";

// A filled head with its three corners, then the (shortened) line.
struct join_case {
    const char *name;
    const char *script;
    const char *records;   // consecutive records
};

const join_case joins[] = {
    {"side by side: right edge of a to left edge of b, head at b",
     "join a -> b\n",
     "newpath\nmove 4.80304 1.46527\nline 5 1.5\nline 4.80304 1.53473\nclosepath\n"
     "fill\nnewpath\nmove 3 1.5\ndline 4.80304 1.5\n"},
    {"head at the first object", "join a <- b\n",
     "newpath\nmove 3.19696 1.53473\nline 3 1.5\nline 3.19696 1.46527\nclosepath\n"
     "fill\nnewpath\nmove 3.19696 1.5\ndline 5 1.5\n"},
    {"corners, no heads", "join a.tr - b.bl\n", "move 3 2\ndline 5 1\n"},
    {"horizontal join at the other object's height", "amove 4 0.5\nbox 1 4 name t nostroke\n"
     "join a - t.h\n", "move 3 1.5\ndline 4 1.5\n"},
    {"vertical join: b below a, line at b's centre, head at b",
     "amove 1 5\nbox 4 1 name c nostroke\namove 2 1\nbox 2 1 name d nostroke\njoin c.v -> d\n",
     "newpath\nmove 2.96527 2.19696\nline 3 2\nline 3.03473 2.19696\nclosepath\n"
     "fill\nnewpath\nmove 3 2.19696\ndline 3 5\n"},
    {"circle: radius half the width (not the height) around the centre; edge of b",
     "amove 1 1\nbox 2 1 name e nostroke\namove 6 5\nbox 2 1 name f nostroke\njoin e.c - f\n",
     "move 2.78087 2.12469\ndline 6.375 5\n"},
};

TEST(Joins, LinesStartAndEndWhereTheCodesSay) {
    for (const join_case &c : joins) {
        drawn d = draw(std::string(kBoxes) + c.script);
        EXPECT_EQ(d.status, 0) << c.name << "\n" << d.out;
        EXPECT_TRUE(has(d.dump, c.records)) << c.name << "\nwanted:\n" << c.records << "\ngot:\n" << d.dump;
    }
}

TEST(Joins, TheCurrentPointEndsAtTheSecondObject) {
    drawn d = draw(std::string(kBoxes) + "join a - b\naline 9 9\n");
    EXPECT_TRUE(has(d.dump, "move 3 1.5\ndline 5 1.5\ndline 9 9\n")) << d.dump;
}

TEST(Joins, BadJoinsDrawNothingAndSaySo) {
    struct bad {
        const char *join;
        const char *message;
    };
    const bad cases[] = {
        {"join a -> zz\n", "Name not defined {ZZ} \n"},
        {"join zz.tr - b\n", "Name not defined {ZZ} \n"},
        {"join a.v -> b.h\n", "Only one end of a join can be H or V {B.H} {A.V} \n"},
        {"join a.h - b.v\n", "Only one end of a join can be H or V {B.V} {A.H} \n"},
    };
    drawn base = draw(kBoxes);
    for (const bad &c : cases) {
        drawn d = draw(std::string(kBoxes) + c.join);
        EXPECT_EQ(d.status, 0) << c.join << d.out;
        EXPECT_TRUE(has(d.out, c.message)) << c.join << d.out;
        EXPECT_EQ(d.dump, base.dump) << c.join;
    }
}

// ---------------------------------------------------------------------------
// Arrowheads
// ---------------------------------------------------------------------------
TEST(Arrows, ThickLineGetsThirtyDegreeHeadsWiderThanTheLine) {
    drawn d = draw("size 10 10\nset hei 0.4 lwidth 0.4\namove 1 5\naline 6 5 arrow end\n");
    // L = (0.4 / 1.5) / sin 30 = 0.53333: barbs at 6 + L cos 210, 5 -/+ L sin 30.
    EXPECT_TRUE(has(d.dump, "lwidth 0.4\nnewpath\nmove 5.53812 4.73333\nline 6 5\n"
                            "line 5.53812 5.26667\nclosepath\nfill\n"
                            "newpath\nmove 1 5\ndline 5.53812 5\n"))
        << d.dump;
}

TEST(Arrows, HalfAngleAndLengthFollowTheLineWidth) {
    // 0 and 0.1 keep 10 degrees, 0.2 takes 20 (head length from the text
    // height while it is wide enough), 0.45 takes 30 and a longer head.
    struct width_case {
        double w;
        double half_width;   // barb's distance from the shaft
    };
    const width_case cases[] = {{0, 0.5 * 0.173648}, {0.1, 0.5 * 0.173648},
                                {0.2, 0.5 * 0.342020}, {0.45, 0.45 / 1.5}};
    for (const width_case &c : cases) {
        drawn d = draw("size 10 10\nset hei 1 lwidth " + std::to_string(c.w) +
                       "\namove 1 5\naline 6 5 arrow end\n");
        const dvi_record *barb = nullptr;
        for (const dvi_record &r : d.recs)
            if (r.code == PC_MOVE && r.ops[0] != 1) { barb = &r; break; }
        ASSERT_NE(barb, nullptr) << d.dump;
        EXPECT_NEAR(5 - barb->ops[1], c.half_width, 2e-5) << "width " << c.w << "\n" << d.dump;
    }
}

TEST(Arrows, ArrowStartAndBothPutHeadsAtTheirEnds) {
    drawn s = draw("size 10 10\nset hei 0.4\namove 1 1\naline 3 1 arrow start\n");
    EXPECT_TRUE(has(s.dump, "newpath\nmove 1.19696 1.03473\nline 1 1\nline 1.19696 0.96527\n"
                            "closepath\n")) << s.dump;
    EXPECT_TRUE(has(s.dump, "move 1.19696 1\ndline 3 1\n")) << s.dump;
    drawn b = draw("size 10 10\nset hei 0.4\namove 1 1\nrline 2 0 arrow both\naline 5 5\n");
    EXPECT_EQ(occurrences(b.dump, "closepath\n"), 2u) << b.dump;
    EXPECT_TRUE(has(b.dump, "move 1.19696 1\ndline 2.80304 1\nmove 3 1\ndline 5 5\n")) << b.dump;
}

// The device of a run can always fill paths; the open heads are drawn here
// with can_fillpath cleared.
class OpenArrows : public ::testing::Test {
protected:
    test_scratch scratch;
    void SetUp() override {
        ASSERT_TRUE(scratch.enter());
        font_set_dir(QOV_BUILD_BIN "/font");
    }
    void TearDown() override {
        set_can_fillpath(0);
        font_set_dir(nullptr);
        if (!scratch.leave()) ADD_FAILURE() << "cannot go back to " << scratch.home;
    }
};

TEST_F(OpenArrows, BarbsAtTenDegreesHalfTheTextHeightLong) {
    testing::internal::CaptureStdout();
    g_open(10, 10);
    set_can_fillpath(0);
    g_set_hei(0.4);
    g_set_line_width(0.4);   // open heads do not widen with the line
    g_move(1, 1);
    g_arrowline(3, 1, 3);
    double x, y;
    g_get_xy(&x, &y);
    g_close();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 1);
    std::string dump = test_dump_dvi(scratch.dir + "/out.dvi");
    EXPECT_TRUE(has(dump, "move 1 1\ndline 1.19696 1.03473\nmove 1 1\ndline 1.19696 0.96527\n"
                          "move 1 1\ndline 3 1\n"
                          "dline 2.80304 0.965271\nmove 3 1\ndline 2.80304 1.03473\n"))
        << dump;
    EXPECT_FALSE(has(dump, "fill")) << dump;
}

// ---------------------------------------------------------------------------
// Boxes
// ---------------------------------------------------------------------------
TEST(Boxes, MarginGrowsTheBoxAroundTheTextsInkOnEverySide) {
    drawn tight = draw("size 10 10\nset hei 0.5\namove 2 2\nbegin box\ntext Hello\nend box\n");
    drawn wide = draw("size 10 10\nset hei 0.5\namove 2 2\nbegin box add 0.2\ntext Hello\nend box\n");
    std::vector<rect> t = outlines(tight.recs), w = outlines(wide.recs);
    ASSERT_EQ(t.size(), 1u) << tight.dump;
    ASSERT_EQ(w.size(), 1u) << wide.dump;
    EXPECT_GT(t[0].x2 - t[0].x1, 1.0);   // it does hold the word
    EXPECT_NEAR(w[0].x1, t[0].x1 - 0.2, 1e-5);
    EXPECT_NEAR(w[0].y1, t[0].y1 - 0.2, 1e-5);
    EXPECT_NEAR(w[0].x2, t[0].x2 + 0.2, 1e-5);
    EXPECT_NEAR(w[0].y2, t[0].y2 + 0.2, 1e-5);
}

TEST(Boxes, NestedBoxesMeasureOnlyTheirOwnContents) {
    drawn d = draw("size 10 10\namove 1 1\naline 2 2\n"
                   "begin box add 0.5\namove 4 4\naline 5 5\n"
                   "begin box add 0.25\namove 4.5 4.2\naline 4.6 4.3\nend box\nend box\n"
                   "begin box\namove 7 7\naline 8 8\nend box\n");
    std::vector<rect> r = outlines(d.recs);
    ASSERT_EQ(r.size(), 3u) << d.dump;
    // inner: its line and margin; outer: its own line, the inner box, its margin
    EXPECT_NEAR(r[0].x1, 4.25, 1e-6); EXPECT_NEAR(r[0].y1, 3.95, 1e-6);
    EXPECT_NEAR(r[0].x2, 4.85, 1e-6); EXPECT_NEAR(r[0].y2, 4.55, 1e-6);
    EXPECT_NEAR(r[1].x1, 3.5, 1e-6);  EXPECT_NEAR(r[1].y1, 3.45, 1e-6);
    EXPECT_NEAR(r[1].x2, 5.5, 1e-6);  EXPECT_NEAR(r[1].y2, 5.5, 1e-6);
    // a later box does not see what was drawn before it opened
    EXPECT_NEAR(r[2].x1, 7, 1e-6);    EXPECT_NEAR(r[2].x2, 8, 1e-6);
}

TEST(Boxes, FillOutlineNameAndCurrentPoint) {
    drawn d = draw("size 10 10\nbegin box fill red name pic\namove 1 1\naline 3 2\nend box\n"
                   "aline 4 4\nmove pic\naline 0 0\n");
    // fill, then outline; the point is back where the contents left it; the
    // fill colour stays; the name holds the rectangle
    EXPECT_TRUE(has(d.dump, "setcolor 255 0 0 1\nnewpath\nmove 1 1\nline 3 1\nline 3 2\nline 1 2\n"
                            "closepath\nfill\n")) << d.dump;
    EXPECT_TRUE(has(d.dump, "newpath\nmove 1 1\ndline 3 1\ndline 3 2\ndline 1 2\ndline 1 1\nstroke\n"
                            "move 3 2\ndline 4 4\n")) << d.dump;
    EXPECT_TRUE(has(d.dump, "move 1 1\ndline 0 0\n")) << d.dump;
    drawn n = draw("size 10 10\nbegin box nobox name q\namove 1 1\naline 3 2\nend box\nmove q\naline 0 0\n");
    EXPECT_EQ(outlines(n.recs).size(), 0u) << n.dump;
    EXPECT_TRUE(has(n.dump, "move 1 1\ndline 0 0\n")) << n.dump;
}

TEST(Boxes, NameBlockRecordsWithoutAnOutline) {
    drawn d = draw("size 10 10\nbegin name r\namove 2 2\naline 4 3\nend name\namove 9 9\nmove r\naline 0 0\n");
    EXPECT_EQ(outlines(d.recs).size(), 0u) << d.dump;
    EXPECT_TRUE(has(d.dump, "move 2 2\ndline 0 0\n")) << d.dump;
}

TEST(Boxes, EmptyBoxDrawsNothingAndClosesItsLevel) {
    drawn d = draw("size 10 10\nbegin box name e\nend box\nend box\nmove e\n");
    EXPECT_TRUE(has(d.out, "Too many end boxes \n")) << d.out;
    EXPECT_TRUE(has(d.out, "Name not defined {E} \n")) << d.out;
    EXPECT_EQ(outlines(d.recs).size(), 0u) << d.dump;
}

TEST(Boxes, TenNestedBoxesAllDraw) {
    std::string s = "size 10 10\namove 5 5\n";
    for (int i = 0; i < 10; i++) s += "begin box add 0.1\n";
    s += "aline 5.5 5.5\n";
    for (int i = 0; i < 10; i++) s += "end box\n";
    s += "end box\n";
    drawn d = draw(s);
    std::vector<rect> r = outlines(d.recs);
    ASSERT_EQ(r.size(), 10u) << d.out << d.dump;
    EXPECT_NEAR(r[9].x1, 5 - 1.0, 1e-5);
    EXPECT_NEAR(r[9].y2, 5.5 + 1.0, 1e-5);
    EXPECT_EQ(occurrences(d.out, "Too many end boxes \n"), 1u) << d.out;
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------
TEST(Names, RedefiningReplacesTheRectangle) {
    drawn d = draw("size 10 10\namove 1 1\nbox 1 1 name a\namove 5 6\nbox 1 1 name a\n"
                   "amove 0 0\nmove a\naline 9 9\n");
    EXPECT_TRUE(has(d.dump, "move 5 6\ndline 9 9\n")) << d.dump;
}

TEST(Names, AreKeptInDeviceCoordinates) {
    drawn d = draw("size 10 10\nbegin translate 3 3\namove 0 0\nbox 1 1 name t\nend translate\n"
                   "amove 0 0\nbegin scale 2 2\nmove t\naline 0 0\nend scale\n");
    // inside the scale block the point (3, 3) of the page is (1.5, 1.5)
    EXPECT_TRUE(has(d.dump, "move 3 3\ndline 0 0\n")) << d.dump;
}

TEST(Names, AFortiethNameIsRefusedAndOldNamesCanBeReused) {
    std::string s = "size 10 10\n";
    for (int i = 1; i <= 40; i++)
        s += "amove " + std::to_string(i % 10) + " 1\nsave n" + std::to_string(i) + "\n";
    s += "amove 7 7\nsave n1\nmove n40\naline 8 8\nmove n1\naline 9 9\nmove n39\naline 0 0\n";
    drawn d = draw(s);
    EXPECT_EQ(occurrences(d.out, "Too many names in qov file, reuse them\n"), 1u) << d.out;
    EXPECT_TRUE(has(d.out, "Name not defined {N40} \n")) << d.out;
    EXPECT_TRUE(has(d.dump, "move 7 7\ndline 8 8\nmove 7 7\ndline 9 9\nmove 9 1\ndline 0 0\n")) << d.dump;
}

TEST(Names, PointCodesAndEdges) {
    // Helpers on their own: V and H keep the other coordinate, clamped; the
    // edge pull meets the side or the top depending on the corner angle.
    double x = 10, y = 7;
    nm_point(NM_VERT, &x, &y, 0, 0, 4, 2);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 2);
    x = -3, y = 1;
    nm_point(NM_HORIZ, &x, &y, 0, 0, 4, 2);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1);
    nm_point(0x22, &x, &y, 0, 0, 4, 2);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 2);

    struct edge_case {
        double ox, oy, wx, wy;
    };
    const edge_case cases[] = {
        {10, 1, 4, 1},    // straight right: the right side
        {2, 10, 2, 2},    // straight up: the top
        {10, 10, 2 + 8.0 / 9, 2},   // up-right, steeper than the corner: the top
        {10, 4, 4, 1.75}, // shallower than the corner: the right side
        {-6, -1, 0, 0.5}, // down-left, shallow: the left side
    };
    for (const edge_case &c : cases) {
        double px = 2, py = 1;   // centre of (0,0)-(4,2)
        nm_adjust(NM_EDGE, &px, &py, c.ox, c.oy, 0, 0, 4, 2);
        EXPECT_NEAR(px, c.wx, 1e-5) << c.ox << "," << c.oy;
        EXPECT_NEAR(py, c.wy, 1e-5) << c.ox << "," << c.oy;
    }
    char name[8], code[4];
    nm_split("averylongname.tr", name, sizeof name, code, sizeof code);
    EXPECT_STREQ(name, "averylo");
    EXPECT_STREQ(code, "tr");
    nm_split("b", name, sizeof name, code, sizeof code);
    EXPECT_STREQ(name, "b");
    EXPECT_STREQ(code, "BO");
}

}  // namespace
