// Whole scripts run by dviqov in a scratch folder; the records of out.dvi
// after the opening five are compared with what the drawing commands write.
#include "pathcode/pathcode.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A macro rather than a function, so that a failure is reported at the line of the test that uses
// it. Both arguments are evaluated again for the message when the check fails, so they should have
// no side effects.
#define EXPECT_HAS(text, part) \
    EXPECT_NE(std::string(text).find(part), std::string::npos) << "missing: " << (part) << "\nin:\n" << (text)

double W(uint32_t word) { return test_word(word); }

std::string show(const std::vector<dvi_record> &rs) { return test_show_records(rs); }

// Operands are compared as float because the file stores them in 32 bits: 0.1 comes back as about
// 0.1000000015, which differs from the double 0.1 of a want list until both sides are narrowed.
// Beyond that the match is exact, with no tolerance.
bool same_records(const std::vector<dvi_record> &got, const std::vector<dvi_record> &want) {
    // The loop indexes want with the length of got, so unequal lengths must be turned away first;
    // the operand counts are compared for the same reason before the inner loop.
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); i++) {
        if (got[i].code != want[i].code || got[i].ops.size() != want[i].ops.size()) return false;
        for (size_t k = 0; k < got[i].ops.size(); k++)
            if (static_cast<float>(got[i].ops[k]) != static_cast<float>(want[i].ops[k])) return false;
    }
    return true;
}

const size_t kStartRecords = 5;   // size, dashlen, lstyle, lwidth, setcolor

struct ScriptCase {
    const char *name;
    const char *script;
    std::vector<dvi_record> want;   // records after the opening five
};

TEST(GfxScripts, DrawingCommandsWriteTheirRecords) {
    // Some wanted numbers need working out. The box of 2 by 1 centred on 5 5 begins at 5-1, 5-0.5,
    // that is 4 4.5. The rotation turns about the current point 1 0: the point 2 0 lies 1 to its
    // right, a turn of 90 degrees puts it at 1 1, and the translation by 2 3 makes that 3 4. The
    // three pairs of rbezier all count from the starting point 1 1 and not from each other, so 3 0
    // ends at 4 1.
    const std::vector<ScriptCase> cases = {
        {"empty picture", "size 12 8\n", {}},
        {"connected lines and a move",
         "size 10 10\namove 1 1\naline 2 1\nrline 0 1\namove 5 5\naline 6 6\n",
         {{PC_MOVE, {1, 1}}, {PC_DLINE, {2, 1}}, {PC_DLINE, {2, 2}}, {PC_MOVE, {5, 5}}, {PC_DLINE, {6, 6}}}},
        {"box justified at its centre, filled red",
         "size 10 10\namove 5 5\nbox 2 1 justify cc fill red nostroke\n",
         {{PC_SETCOLOR, {255, 0, 0, 1}}, {PC_NEWPATH, {}}, {PC_MOVE, {4, 4.5}}, {PC_LINE, {6, 4.5}},
          {PC_LINE, {6, 5.5}}, {PC_LINE, {4, 5.5}}, {PC_CLOSEPATH, {}},
          {PC_FILL, {}}, {PC_SETCOLOR, {0, 0, 0, 1}}}},
        {"dash styles",
         "size 10 10\nset lstyle 41\nset lstyle 3\nset lstyle 1.9\nset dashlen 0.1\nset lwidth 0.05\n",
         {{PC_LSTYLE, {W(0xF000001A)}}, {PC_LSTYLE, {W(0xF000001A)}}, {PC_LSTYLE, {W(PC_SOLID_WORD)}},
          {PC_DASHLEN, {0.1}}, {PC_LWIDTH, {0.05}}}},
        {"path stroked and filled returns to its start",
         "size 10 10\namove 1 1\nbegin path stroke fill blue\namove 2 2\naline 3 2\naline 3 3\nclosepath\n"
         "end path\naline 1 2\n",
         {{PC_NEWPATH, {}}, {PC_MOVE, {2, 2}}, {PC_LINE, {3, 2}}, {PC_LINE, {3, 3}}, {PC_CLOSEPATH, {}},
          {PC_SETCOLOR, {0, 0, 255, 1}}, {PC_FILL, {}}, {PC_SETCOLOR, {0, 0, 0, 1}}, {PC_STROKE, {}},
          {PC_MOVE, {1, 1}}, {PC_DLINE, {1, 2}}}},
        {"nested translate and rotate blocks",
         "size 10 10\nbegin translate 2 3\namove 0 0\naline 1 0\nbegin rotate 90\naline 2 0\nend rotate\n"
         "end translate\naline 1 1\n",
         // begin ends the run of lines; each end restores the point of its begin
         {{PC_MOVE, {2, 3}}, {PC_DLINE, {3, 3}}, {PC_MOVE, {3, 3}}, {PC_DLINE, {3, 4}},
          // grestore of the rotation sends the attributes again, then of the translation
          // (its colour, in force already, only after the direct line)
          {PC_SETCOLOR, {0, 0, 0, 1}}, {PC_LWIDTH, {0}}, {PC_LSTYLE, {W(PC_SOLID_WORD)}}, {PC_DASHLEN, {0.04}},
          {PC_LWIDTH, {0}}, {PC_LSTYLE, {W(PC_SOLID_WORD)}}, {PC_DASHLEN, {0.04}},
          {PC_MOVE, {0, 0}}, {PC_DLINE, {1, 1}}}},
        {"curve through points",
         "size 10 10\ncurve 1 0 1 1 1 0\n",
         {{PC_NEWPATH, {}}, {PC_MOVE, {0, 0}}, {PC_BEZIER, {0.5, 0.25, 0.5, 0.75, 1, 1}}, {PC_STROKE, {}}}},
        {"relative bezier",
         "size 10 10\namove 1 1\nrbezier 1 1 2 1 3 0\n",
         {{PC_NEWPATH, {}}, {PC_MOVE, {1, 1}}, {PC_BEZIER, {2, 2, 3, 2, 4, 1}}, {PC_STROKE, {}}}},
        {"clip block",
         "size 10 10\nbegin clip\nbegin path clip\namove 1 1\naline 2 2\nend path\nend clip\n",
         {{PC_SAVECLIP, {}}, {PC_NEWPATH, {}}, {PC_MOVE, {1, 1}}, {PC_LINE, {2, 2}}, {PC_CLIP, {}},
          {PC_RESTORECLIP, {}}}},
    };
    for (const ScriptCase &c : cases) {
        SCOPED_TRACE(c.name);
        run_result r = test_dviqov(c.script);
        EXPECT_EQ(r.status, 0) << r.out;
        std::vector<dvi_record> rs = test_read_dvi(r.dir + "/out.dvi");
        // Guards the next line, where moving begin() past the end of a shorter vector would be
        // undefined. ASSERT leaves the whole test, so later cases are not run after it fails.
        ASSERT_GE(rs.size(), kStartRecords) << r.out;
        std::vector<dvi_record> body(rs.begin() + kStartRecords, rs.end());
        EXPECT_TRUE(same_records(body, c.want)) << "got:\n" << show(body) << "want:\n" << show(c.want);
    }
}

TEST(GfxScripts, BadInputIsReportedAndNothingNonFiniteIsWritten) {
    struct { const char *name, *script, *message; } cases[] = {
        {"zero-size page", "size 0 5\naline 1 1\n", "G_OPEN, Width or height was zero w=0, h=5"},
        {"flat matrix", "size 10 10\namove 1 1\nscale 0 0\naline 3 3\n", "Image matrix FLAT, a 1D world"},
        {"too many gsaves", "size 10 10\nfor i = 1 to 100\ngsave\nnext i\n",
         "Over 99 GSAVE's, probably a loop in your code"},
        {"grestore at the bottom", "size 10 10\ngrestore\n", "Attempt to GRESTORE at top of stack"},
        {"end path without a path", "size 10 10\nend path\n", "Too many end path's"},
        {"huge coordinate", "size 10 10\namove 1 1\naline 1e300 0\n", "Coordinate {1e+300} is not a number"},
        {"not a number", "size 10 10\namove 1 1\naline sqrt(-1) 2\n", "is not a number or too large"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        run_result r = test_dviqov(c.script);
        // A mistake in a script is reported but does not fail the run: the exit status stays 0 and
        // a file with the opening records is still there.
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_HAS(r.out, c.message);
        std::vector<dvi_record> rs = test_read_dvi(r.dir + "/out.dvi");
        ASSERT_GE(rs.size(), kStartRecords) << r.out;
        EXPECT_EQ(rs[0].code, PC_SIZE);
        // Covers the opening records too. A value such as 1e300 is finite as a double but beyond
        // the 32-bit float range of about 3.4e38, so writing it would put an infinity in the file.
        for (const dvi_record &rec : rs)
            for (double v : rec.ops) EXPECT_TRUE(std::isfinite(v)) << show(rs);
    }
}

TEST(GfxScripts, OutputThatCannotBeWrittenFailsTheRun) {
    // A folder where the file should be.
    std::string dir = test_tmpdir();
    test_write_file(dir, "t.qov", "size 10 10\naline 1 1\n");
    // A directory of that name stops the open even for root, which a file without write permission
    // would not. Without the ASSERT a failed mkdir would look like a run that wrongly succeeded.
    ASSERT_EQ(mkdir((dir + "/out.dvi").c_str(), 0755), 0);
    run_result r = test_run("dviqov", "t.qov", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_HAS(r.out, "Unable to open OUT.dvi epson output file");

    // A full disk: tests/cli/faults.sh, on a small tmpfs of its own.
}

}  // namespace

// A curve drawn after a clipped stretch must not stroke the clipped shape's
// outline again: a direct-mode curve starts from an empty path.
TEST(GfxScripts, CurveAfterClipStartsAFreshPath) {
    run_result r = test_dviqov("size 10 10\nbegin clip\nbegin path clip\namove 6 1\nrline 3 0\nrline 0 3\n"
                               "closepath\nend path\namove 6 1\ncircle 2 fill blue\nend clip\n"
                               "amove 3 8\nrbezier 1 1 2 -1 3 0\n");
    ASSERT_EQ(r.status, 0) << r.out;
    auto recs = test_read_dvi(r.dir + "/out.dvi");
    // Ends as the index of the last restoreclip. 0 can stand for none found, because record 0 is
    // the size record.
    size_t restore = 0;
    for (size_t i = 0; i < recs.size(); i++)
        if (recs[i].code == PC_RESTORECLIP) restore = i;
    ASSERT_GT(restore, 0u);
    ASSERT_GE(recs.size(), restore + 3);
    EXPECT_EQ(recs[restore + 1].code, PC_NEWPATH);
    EXPECT_EQ(recs[restore + 2].code, PC_MOVE);
}
