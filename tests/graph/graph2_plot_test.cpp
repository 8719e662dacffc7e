// Whole graphs run by dviqov: lines, error bars, bars, fills, keys, LET
// and smoothing, checked by the segments they draw (page centimetres) and
// by their messages.
//
// Every graph here is 10 x 10 cm at the page origin with the window 0..10
// in x and y and no axes, so the axes box is 1.5..8.5 and a data value v
// lands at 1.5 + 0.7 v on the page.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "pathcode/pathcode.h"
#include "tests/support/run.h"

namespace {

double P(double v) { return 1.5 + 0.7 * v; }

struct seg {
    double x1, y1, x2, y2;
};

struct picture {
    run_result run;
    std::vector<dvi_record> recs;
    std::vector<seg> segs;   // every line and dline record, from the point before it
};

const char *kHead =
    "size 10 10\n"
    "begin graph\n"
    "  size 10 10\n"
    "  nobox\n"
    "  xaxis min 0 max 10 off\n"
    "  yaxis min 0 max 10 off\n";

// Run a graph whose body lines are `body`; data files are written first.
picture graph(const std::string &body, const std::vector<std::pair<std::string, std::string>> &files = {},
              const std::string &after = "") {
    std::string dir = test_tmpdir();
    for (auto &f : files) test_write_file(dir, f.first, f.second);
    std::string script = std::string(kHead) + body + "end graph\n" + after;
    test_write_file(dir, "t.qov", script);
    picture p;
    p.run = test_run("dviqov", "t.qov", dir);
    p.recs = test_read_dvi(dir + "/out.dvi");
    double cx = 0, cy = 0;
    for (const dvi_record &r : p.recs) {
        if (r.code == PC_MOVE && r.ops.size() == 2) {
            cx = r.ops[0];
            cy = r.ops[1];
        } else if ((r.code == PC_LINE || r.code == PC_DLINE) && r.ops.size() == 2) {
            p.segs.push_back({cx, cy, r.ops[0], r.ops[1]});
            cx = r.ops[0];
            cy = r.ops[1];
        }
    }
    return p;
}

bool near(double a, double b) { return std::fabs(a - b) < 2e-3; }

int count_seg(const picture &p, double x1, double y1, double x2, double y2) {
    int n = 0;
    for (const seg &s : p.segs)
        if ((near(s.x1, x1) && near(s.y1, y1) && near(s.x2, x2) && near(s.y2, y2)) ||
            (near(s.x1, x2) && near(s.y1, y2) && near(s.x2, x1) && near(s.y2, y1)))
            n++;
    return n;
}

#define EXPECT_SEG(p, x1, y1, x2, y2) \
    EXPECT_GE(count_seg(p, x1, y1, x2, y2), 1) << "no segment " << (x1) << "," << (y1) << " - " << (x2) << "," << (y2) << "\n" << (p).run.out
#define EXPECT_NO_SEG(p, x1, y1, x2, y2) \
    EXPECT_EQ(count_seg(p, x1, y1, x2, y2), 0) << "segment " << (x1) << "," << (y1) << " - " << (x2) << "," << (y2)
#define EXPECT_OUT(p, text) \
    EXPECT_NE((p).run.out.find(text), std::string::npos) << "missing: " << (text) << "\nin:\n" << (p).run.out

TEST(Graph2Lines, ClippedAtTheWindowAndBrokenAtMissingPoints) {
    // Leaves at the top and comes back: two pieces, nothing along the edge.
    picture p = graph("  data a.dat\n  d1 line\n", {{"a.dat", "1 5\n2 15\n3 5\n"}});
    EXPECT_EQ(p.run.status, 0) << p.run.out;
    EXPECT_SEG(p, P(1), P(5), P(1.5), P(10));
    EXPECT_SEG(p, P(2.5), P(10), P(3), P(5));
    EXPECT_NO_SEG(p, P(1.5), P(10), P(2.5), P(10));

    const char *gap = "1 1\n2 *\n3 3\n4 4\n";
    p = graph("  data a.dat\n  d1 line\n", {{"a.dat", gap}});
    EXPECT_SEG(p, P(3), P(3), P(4), P(4));
    EXPECT_NO_SEG(p, P(1), P(1), P(3), P(3));
    p = graph("  data a.dat\n  d1 line nomiss\n", {{"a.dat", gap}});
    EXPECT_SEG(p, P(1), P(1), P(3), P(3));

    // LSTYLE alone draws a line; a dataset's own window rescales it.
    p = graph("  data a.dat\n  d1 lstyle 2 xmin 0 xmax 20\n", {{"a.dat", "2 2\n4 4\n"}});
    EXPECT_SEG(p, P(1), P(2), P(2), P(4));
}

TEST(Graph2Markers, WindowEdgesSizesAndValues) {
    // A subroutine marker draws a stroke of (size, value) from its point, so
    // the drawn segments show where markers went, their size and value.
    const char *sub = "sub tick s v\n  rline s v\nend sub\ndefine marker tick tick\n";
    std::string dir = test_tmpdir();
    test_write_file(dir, "a.dat", "0 5 1\n5 5 1.5\n10 5 2\n10.5 5 3\n5 -0.1 3\n");
    test_write_file(dir, "t.qov", std::string("size 10 10\n") + sub + (kHead + 11) +
                                      "  data a.dat d1=c1,c2 d2=c1,c3\n"
                                      "  d1 marker tick mscale 2 mdata d2\nend graph\n");
    picture p;
    p.run = test_run("dviqov", "t.qov", dir);
    ASSERT_EQ(p.run.status, 0) << p.run.out;
    double cx = 0, cy = 0;
    for (const dvi_record &r : test_read_dvi(dir + "/out.dvi")) {
        if (r.code == PC_MOVE) {
            cx = r.ops[0];
            cy = r.ops[1];
        } else if (r.code == PC_DLINE) {
            p.segs.push_back({cx, cy, r.ops[0], r.ops[1]});
            cx = r.ops[0];
            cy = r.ops[1];
        }
    }
    // MSIZE 0 and MSCALE 2: 1.2 times the graph's text height (7/23 cm).
    double size = 1.2 * 7.0 / 23.0;
    EXPECT_SEG(p, P(0), P(5), P(0) + size, P(5) + 1);      // on the left edge
    EXPECT_SEG(p, P(5), P(5), P(5) + size, P(5) + 1.5);
    EXPECT_SEG(p, P(10), P(5), P(10) + size, P(5) + 2);    // on the right edge
    EXPECT_EQ(p.segs.size(), 3u) << "markers outside the window are left out";
}

TEST(Graph2ErrorBars, BarsAndCapsInEveryForm) {
    struct c {
        const char *what, *body;
        std::vector<seg> want;
    };
    const double w = 0.4;
    const c cases[] = {
        {"fixed up and down", "  let d1 = 5 from 2 to 2 step 1\n  d1 err 1 errwidth 0.4\n",
         {{P(2), P(5), P(2), P(6)}, {P(2) - w / 2, P(6), P(2) + w / 2, P(6)},
          {P(2), P(5), P(2), P(4)}, {P(2) - w / 2, P(4), P(2) + w / 2, P(4)}}},
        {"percent of y", "  let d1 = 5 from 3 to 3 step 1\n  d1 errup 20% errwidth 0.4\n",
         {{P(3), P(5), P(3), P(6)}, {P(3) - w / 2, P(6), P(3) + w / 2, P(6)}}},
        {"lengths from a dataset",
         "  let d1 = 5 from 1 to 2 step 1\n  let d2 = x from 1 to 2 step 1\n  d1 errdown d2 errwidth 0.4\n",
         {{P(1), P(5), P(1), P(4)}, {P(2), P(5), P(2), P(3)}}},
        {"horizontal", "  let d1 = 5 from 5 to 5 step 1\n  d1 herr 1 herrwidth 0.4\n",
         {{P(5), P(5), P(4), P(5)}, {P(4), P(5) - w / 2, P(4), P(5) + w / 2},
          {P(5), P(5), P(6), P(5)}, {P(6), P(5) - w / 2, P(6), P(5) + w / 2}}},
    };
    for (const c &t : cases) {
        SCOPED_TRACE(t.what);
        picture p = graph(t.body);
        EXPECT_EQ(p.run.status, 0) << p.run.out;
        for (const seg &s : t.want) EXPECT_SEG(p, s.x1, s.y1, s.x2, s.y2);
    }
}

TEST(Graph2ErrorBars, ShortOrMissingErrorDatasets) {
    // Two error values for three points: two bars and a message.
    picture p = graph("  let d1 = 5 from 1 to 3 step 1\n  let d2 = 1 from 1 to 2 step 1\n"
                      "  d1 err d2 errwidth 0.4\n");
    EXPECT_OUT(p, "Error bar dataset 2 has 2 points, dataset 1 has 3");
    EXPECT_SEG(p, P(2), P(5), P(2), P(6));
    EXPECT_EQ(count_seg(p, P(3), P(5), P(3), P(6)), 0);
    EXPECT_EQ(p.run.status, 0);
    // A dataset that does not exist ends the error bars (horizontal too).
    p = graph("  let d1 = 5 from 1 to 3 step 1\n  d1 err d7 herr 1 marker circle\n");
    EXPECT_OUT(p, "Dataset 7 doesn't exist at all");
    EXPECT_EQ(count_seg(p, P(1), P(5), P(0), P(5)), 0);
    // MDATA shorter than its dataset: the markers are still drawn.
    p = graph("  let d1 = 5 from 1 to 3 step 1\n  let d2 = 1 from 1 to 1 step 1\n"
              "  d1 marker circle mdata d2\n  d3 marker circle mdata d9\n  let d3 = 2 from 1 to 2 step 1\n");
    EXPECT_OUT(p, "MDATA dataset 2 has 1 points, dataset 1 has 3");
    EXPECT_OUT(p, "MDATA dataset 9 doesn't exist");
    EXPECT_EQ(p.run.status, 0);
}

TEST(Graph2Bars, PositionsFromWidthAndDist) {
    // x = 1, 2, 3: width = 1/4, dist = 0.35, each pair spans 0.6 around x.
    picture p = graph("  let d1 = 4 from 1 to 3 step 1\n  let d2 = 6 from 1 to 3 step 1\n"
                      "  bar d1,d2\n");
    EXPECT_EQ(p.run.status, 0) << p.run.out;
    for (int x = 1; x <= 3; x++) {
        EXPECT_SEG(p, P(x - 0.3), P(0), P(x - 0.05), P(0));
        EXPECT_SEG(p, P(x - 0.05), P(0), P(x - 0.05), P(4));
        EXPECT_SEG(p, P(x + 0.05), P(0), P(x + 0.3), P(0));
        EXPECT_SEG(p, P(x + 0.3), P(0), P(x + 0.3), P(6));
    }
    // Given width and distance; stacked with FROM; cut at the top edge.
    p = graph("  let d1 = 4 from 2 to 2 step 1\n  let d2 = 15 from 2 to 2 step 1\n"
              "  bar d2 from d1 width 1 dist 2\n");
    EXPECT_SEG(p, P(1.5), P(4), P(2.5), P(4));
    EXPECT_SEG(p, P(2.5), P(4), P(2.5), P(10));
    // 3-D faces: the side to the right at 30 % of the bar width, or to the
    // left for a negative depth; NOTOP leaves the top out.
    p = graph("  let d1 = 4 from 2 to 2 step 1\n  bar d1 width 1 3d 0.3 0.3\n");
    double bw = 0.7, a = 0.3 * bw;
    EXPECT_SEG(p, P(2.5), P(0), P(2.5) + a, P(0) + a);
    EXPECT_SEG(p, P(2.5) + a, P(4) + a, P(1.5) + a, P(4) + a);
    p = graph("  let d1 = 4 from 2 to 2 step 1\n  bar d1 width 1 3d -0.3 0.3 notop\n");
    EXPECT_SEG(p, P(1.5), P(0), P(1.5) - a, P(0) + a);
    EXPECT_EQ(count_seg(p, P(2.5) - a, P(4) + a, P(1.5) - a, P(4) + a), 0);
}

TEST(Graph2Bars, DatasetsOfDifferentLengths) {
    picture p = graph("  let d1 = 4 from 1 to 3 step 1\n  let d2 = 6 from 1 to 2 step 1\n"
                      "  bar d1,d2 width 0.2 dist 0.3\n");
    EXPECT_OUT(p, "Bar dataset 2 has 2 points, dataset 1 has 3");
    EXPECT_SEG(p, P(2.05), P(0), P(2.05), P(6));
    EXPECT_EQ(count_seg(p, P(3.05), P(0), P(3.05), P(6)), 0);
    EXPECT_SEG(p, P(2.75), P(0), P(2.75), P(4));
    EXPECT_EQ(p.run.status, 0);
}

TEST(Graph2Fills, OutlinesOfTheFourForms) {
    const char *data = "  let d1 = x from 2 to 4 step 2\n  let d2 = 8 from 2 to 4 step 2\n";
    // Under the curve down to the window bottom.
    picture p = graph(std::string(data) + "  fill x1,d1\n");
    EXPECT_SEG(p, P(2), P(0), P(2), P(2));
    EXPECT_SEG(p, P(2), P(2), P(4), P(4));
    EXPECT_SEG(p, P(4), P(4), P(4), P(0));
    EXPECT_SEG(p, P(4), P(0), P(2), P(0));
    // From the curve up to the top, with the fill window's own YMAX.
    p = graph(std::string(data) + "  fill d1,x2 ymax 6\n");
    EXPECT_SEG(p, P(2), P(6), P(2), P(2));
    EXPECT_SEG(p, P(4), P(6), P(2), P(6));
    // Between two curves: A forwards, across, B backwards, back.
    p = graph(std::string(data) + "  fill d1,d2\n");
    EXPECT_SEG(p, P(2), P(2), P(4), P(4));
    EXPECT_SEG(p, P(4), P(4), P(4), P(8));
    EXPECT_SEG(p, P(4), P(8), P(2), P(8));
    EXPECT_SEG(p, P(2), P(8), P(2), P(2));
    // A second dataset without points: a message, the graph goes on.
    p = graph(std::string(data) + "  fill d1,d5\n  d5 line\n  d1 line\n");
    EXPECT_OUT(p, "No data in second fill dataset 5");
    EXPECT_EQ(p.run.status, 0);
    // A missing first dataset ends the fills.
    p = graph(std::string(data) + "  fill d6\n");
    EXPECT_OUT(p, "No data in fill dataset at all");
}

TEST(Graph2Key, RowsFromTheBottomLeftCorner) {
    // Two line entries at BL with height 0.5: row height r = 0.6, entry 1 on
    // top; line samples 1.5 r long at 0.3 r above each row start.
    picture p = graph("  let d1 = 1 from 1 to 2 step 1\n  let d2 = 2 from 1 to 2 step 1\n"
                      "  d1 line key \"one\"\n  d2 line key \"two\"\n  key pos bl hei 0.5\n");
    EXPECT_EQ(p.run.status, 0) << p.run.out;
    double r = 0.6, x = 1.5 + 0.6 * r, y = 1.5 + 0.6 * r;
    EXPECT_SEG(p, x, y + r + 0.3 * r, x + 1.5 * r, y + r + 0.3 * r);
    EXPECT_SEG(p, x, y + 0.3 * r, x + 1.5 * r, y + 0.3 * r);
    double h = 2 * r + 1.2 * r - 0.3 * 0.5;
    EXPECT_SEG(p, 1.5, 1.5 + h, 1.5, 1.5);   // left side of the box
    // OFFSET places the corner from the graph frame's corner.
    p = graph("  let d1 = 1 from 1 to 2 step 1\n  d1 line key \"one\"\n  key offset 2 3 hei 0.5\n");
    EXPECT_SEG(p, 2 + 0.6 * r, 3 + 0.6 * r + 0.3 * r, 2 + 2.1 * r, 3 + 0.9 * r);
}

TEST(Graph2Key, BeginKeyBlocks) {
    // Two entries from two lines; an entry-less option and an unknown word
    // are reported; 200 entries are cut to the table's 99.
    std::string block = "size 10 10\namove 2 2\nbegin key\n  offset 1 1 hei 0.5\n"
                        "  text \"a\" marker circle\n  text \"b\" line\n  bogus 1\nend key\n";
    run_result r = test_dviqov(block);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Unrecognised KEY sub command {BOGUS} 1"), std::string::npos) << r.out;
    std::vector<dvi_record> recs = test_read_dvi(r.dir + "/out.dvi");
    bool sample = false;
    double rr = 0.6;
    // marker column first, then the line of entry 2 (bottom row: 3 entries)
    double lx = 3 + 0.6 * rr + 1.5 * rr, ly = 3 + 0.6 * rr + 0.3 * rr;
    for (size_t i = 1; i < recs.size(); i++)
        if (recs[i].code == PC_DLINE && recs[i - 1].code == PC_MOVE &&
            near(recs[i - 1].ops[0], lx) && near(recs[i - 1].ops[1], ly + rr) &&
            near(recs[i].ops[0], lx + 1.5 * rr))
            sample = true;
    EXPECT_TRUE(sample) << test_dump_dvi(r.dir + "/out.dvi");

    std::string many = "size 10 10\nbegin key\n";
    for (int i = 0; i < 200; i++) many += "  text \"e" + std::to_string(i) + "\" line\n";
    many += "end key\n";
    r = test_dviqov(many);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Too many KEY entries, at most 99"), std::string::npos) << r.out;
}

TEST(Graph2Let, RangesAndDatasetExpressions) {
    // X FROM 0 TO 1 STEP 0.25: five points, joined by four segments.
    picture p = graph("  let d1 = x*4 from 0 to 1 step 0.25\n  d1 line\n");
    EXPECT_EQ(p.run.status, 0) << p.run.out;
    EXPECT_SEG(p, P(0), P(0), P(0.25), P(1));
    EXPECT_SEG(p, P(0.75), P(3), P(1), P(4));
    EXPECT_EQ(p.segs.size(), 4u);
    // Point by point over other datasets; a missing base point is left out;
    // a global X is neither used nor changed.
    p = graph("  data a.dat\n  let d2 = d1*2+x\n  d2 line\n",
              {{"a.dat", "1 1\n2 *\n3 2\n"}}, "");
    EXPECT_SEG(p, P(1), P(3), P(3), P(7));
    // Twelve datasets in one expression.
    std::string body, sum;
    for (int i = 1; i <= 12; i++) {
        body += "  let d" + std::to_string(i) + " = 0.5 from 1 to 2 step 1\n";
        sum += (i > 1 ? "+d" : "d") + std::to_string(i);
    }
    p = graph(body + "  let d20 = " + sum + "\n  d20 line\n");
    EXPECT_SEG(p, P(1), P(6), P(2), P(6));
}

TEST(Graph2Let, Messages) {
    struct c { const char *body, *want; };
    const c cases[] = {
        {"  let d2 d1*2\n", "Found {D1*2} When expecting {=} at token 3"},
        {"  let d5 = 3\n", "or expression containing Dataset d1,d2 etc"},
        {"  let d1 = x from 0 to 1 step 0.5\n  let d2 = d1+d9\n", "Dataset not defined {9}"},
        {"  let d1 = x from 0 by 1\n", "Found token {BY} Wanted {TO}"},
        {"  let d1 = x from 0 to 1 step 0.5\n  let d1 = x from 0 to 2 step 0.5\n", "Over writing dataset 1"},
        {"  let d1 = x from 0 to 1 step 0\n", "LET STEP must lead from FROM to TO"},
    };
    for (const c &t : cases) {
        picture p = graph(t.body);
        EXPECT_OUT(p, t.want);
        EXPECT_EQ(p.run.status, 0) << p.run.out;
    }
}

TEST(Graph2Smooth, DrawnCurveAndRefusal) {
    // Three collinear points are not smoothed by the drawing step (more than
    // three are needed); four collinear points give 3*93+1 points on the line.
    picture p = graph("  let d1 = x from 1 to 4 step 1\n  d1 smooth\n");
    EXPECT_EQ(p.segs.size(), 279u);
    for (const seg &s : p.segs) EXPECT_NEAR(s.y2 - 1.5, s.x2 - 1.5, 1e-3);
    // x going up and down: the message, and the points drawn as they are.
    p = graph("  data a.dat\n  d1 smooth\n", {{"a.dat", "1 1\n3 2\n2 3\n4 4\n"}});
    EXPECT_OUT(p, "Cannot SMOOTH: X values out of sequence  24");
    EXPECT_EQ(p.segs.size(), 3u);
    EXPECT_SEG(p, P(3), P(2), P(2), P(3));
}

}  // namespace
