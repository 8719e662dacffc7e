// Whole graphs run by dviqov and compared by their records: decimal axis
// maxima, header and CSV data files against the same data without header,
// mixed-case file names, datasets on the y2 axis, and data-file bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "pathcode/pathcode.h"
#include "tests/support/run.h"

namespace {

using files = std::vector<std::pair<std::string, std::string>>;

struct drawn {
    run_result run;
    std::string dump;                  // the records as text
    std::vector<dvi_record> recs;
};

drawn draw(const std::string &script, const files &fs = {}) {
    std::string dir = test_tmpdir();
    for (auto &f : fs) test_write_file(dir, f.first, f.second);
    test_write_file(dir, "t.qov", script);
    drawn d;
    d.run = test_run("dviqov", "t.qov", dir);
    d.dump = test_dump_dvi(dir + "/out.dvi");
    d.recs = test_read_dvi(dir + "/out.dvi");
    return d;
}

bool near(double a, double b) { return std::fabs(a - b) < 2e-3; }

// Segments drawn from (x, y0) straight up (ticks of a horizontal axis at y0).
std::vector<double> ticks_at(const drawn &d, double y0, double len) {
    std::vector<double> xs;
    double cx = 0, cy = 0;
    for (const dvi_record &r : d.recs) {
        if (r.code == PC_MOVE && r.ops.size() == 2) {
            cx = r.ops[0];
            cy = r.ops[1];
        } else if ((r.code == PC_LINE || r.code == PC_DLINE) && r.ops.size() == 2) {
            if (near(cy, y0) && near(r.ops[0], cx) && near(r.ops[1], y0 + len)) xs.push_back(cx);
            cx = r.ops[0];
            cy = r.ops[1];
        }
    }
    return xs;
}

// A 10 x 10 graph: the axes box is 1.5 .. 8.5 (length 7) and the tick length
// is a fifth of the base height, 7/23/5.
TEST(Graph3Axis, DecimalMaximaDrawTheirLastTick) {
    const double T = 7.0 / 23 / 5;
    struct tick_case {
        double max, dt;
    };
    const tick_case cases[] = {{0.3, 0.1}, {0.35, 0.05}, {0.6, 0.1}, {0.7, 0.1}, {1.1, 0.1},
                               {2.3, 0.1}, {0.7, 0.05}, {2.3, 0.05}};
    for (const tick_case &c : cases) {
        char axis[120];
        std::snprintf(axis, sizeof axis, "  xaxis min 0 max %g dticks %g\n", c.max, c.dt);
        SCOPED_TRACE(axis);
        drawn d = draw(std::string("size 10 10\nbegin graph\n  size 10 10\n  nobox\n") + axis +
                       "  yaxis off\n  x2axis off\n  xsubticks off\nend graph\n");
        ASSERT_EQ(d.run.status, 0) << d.run.out;
        std::vector<double> xs = ticks_at(d, 1.5, T);
        int want = (int)std::lround(c.max / c.dt) + 1;
        ASSERT_EQ((int)xs.size(), want) << d.dump;
        EXPECT_TRUE(near(xs.front(), 1.5));
        EXPECT_TRUE(near(xs.back(), 8.5)) << xs.back();
    }
}

const char *kGraph =
    "size 10 10\n"
    "begin graph\n"
    "  size 10 10\n"
    "  xaxis min 0 max 4\n"
    "  yaxis min 0 max 10\n";

// A header names the datasets in the key; the picture is the one drawn from
// the same numbers without header and with those key texts.
TEST(Graph3Data, HeaderAndCsvFilesDrawAsTheSameDataWithKeyTexts) {
    const char *numbers = "1 2 3\n2 4 6\n3 5 9\n";
    drawn plain = draw(std::string(kGraph) + "  data d.dat\n  d1 line key \"temp\"\n"
                                             "  d2 marker circle key \"rain\"\nend graph\n",
                       {{"d.dat", numbers}});
    ASSERT_EQ(plain.run.status, 0) << plain.run.out;
    ASSERT_FALSE(plain.dump.empty());
    const char *body = "  d1 line\n  d2 marker circle\nend graph\n";
    struct header_case {
        const char *name, *file, *text;
    };
    const header_case cases[] = {
        {"blank-separated header", "d.dat", "time temp rain\n1 2 3\n2 4 6\n3 5 9\n"},
        {"CSV with quoted header and fields", "d.csv",
         "\xEF\xBB\xBF\"time\",\"temp\",\"rain\"\r\n1,\"2\",3\r\n2,4,6\r\n\"3\",5,9\r\n"},
    };
    for (const header_case &c : cases) {
        SCOPED_TRACE(c.name);
        drawn d = draw(std::string(kGraph) + "  data " + c.file + "\n" + body, {{c.file, c.text}});
        EXPECT_EQ(d.run.status, 0) << d.run.out;
        EXPECT_EQ(d.run.out.find("Not a number"), std::string::npos) << d.run.out;
        EXPECT_EQ(d.dump, plain.dump);
    }
}

TEST(Graph3Data, MixedCaseUnquotedFileName) {
    const char *numbers = "1 2\n2 4\n";
    drawn lower = draw(std::string(kGraph) + "  data run.dat\n  d1 line\nend graph\n",
                       {{"run.dat", numbers}});
    drawn mixed = draw(std::string(kGraph) + "  data Run1.dat\n  d1 line\nend graph\n",
                       {{"Run1.dat", numbers}});
    EXPECT_EQ(mixed.run.out.find("Unable to open"), std::string::npos) << mixed.run.out;
    EXPECT_EQ(mixed.dump, lower.dump);
    drawn big = draw(std::string(kGraph) + "  d1 bigfile Run1.dat line\nend graph\n",
                     {{"Run1.dat", numbers}});
    EXPECT_EQ(big.dump, lower.dump) << big.run.out;
    // A file that cannot be opened: its message and nothing more.
    drawn none = draw(std::string(kGraph) + "  data Nofile.dat\n  d1 line\nend graph\n");
    EXPECT_NE(none.run.out.find("Unable to open data file {Nofile.dat}"), std::string::npos);
    EXPECT_EQ(none.run.out.find("LINES, or MARKERS"), std::string::npos) << none.run.out;
}

// Points of d2 on the y2 axis land where the y2 labels say: its window is
// its own (0..100 here), while d1 keeps the y window (0..10).
TEST(Graph3Y2, DatasetAgainstItsWindow) {
    const char *head =
        "size 10 10\nbegin graph\n  size 10 10\n  nobox\n"
        "  xaxis min 0 max 10 off\n  yaxis min 0 max 10 off\n";
    auto P = [](double v, double lo, double hi) { return 1.5 + 7 * (v - lo) / (hi - lo); };
    struct y2_case {
        const char *name, *axis, *data;
        double lo, hi;           // the y2 window
        const char *message;     // expected, or ""
        int segments;            // segments of d2 drawn
        double x0, v0, x1, v1;   // the last of them, in data units
    };
    const y2_case cases[] = {
        {"autoscaled", "  y2axis off\n", "1 5 20\n2 5 80\n", 10, 90, "", 1, 1, 20, 2, 80},
        {"own min and max", "  y2axis min 0 max 100 off\n", "1 5 20\n2 5 80\n", 0, 100, "", 1,
         1, 20, 2, 80},
        // clipped in data units where it crosses 1, the bottom of the window
        {"log y2, values at and below zero", "  y2axis log min 1 max 100 off\n",
         "1 5 10\n2 5 0\n3 5 -4\n4 5 100\n", 1, 100, "", 2, 3 + 5.0 / 104, 1, 4, 100},
        {"log y2 autoscaled over zero", "  y2axis log off\n", "1 5 0\n2 5 10\n3 5 100\n", 1, 100,
         "FATAL ERROR, LOG AXIS WITH MIN OF ZERO", 2, 2, 10, 3, 100},
    };
    for (const y2_case &c : cases) {
        SCOPED_TRACE(c.name);
        drawn d = draw(std::string(head) + c.axis +
                           "  data a.dat\n  d1 line\n  d2 y2axis line lstyle 2\nend graph\n",
                       {{"a.dat", c.data}});
        ASSERT_EQ(d.run.status, 0) << d.run.out;
        if (c.message[0]) {
            EXPECT_NE(d.run.out.find(c.message), std::string::npos) << d.run.out;
        }
        bool log = std::string(c.axis).find("log") != std::string::npos;
        auto Y2 = [&](double v) {
            return log ? 1.5 + 7 * std::log10(v / c.lo) / std::log10(c.hi / c.lo) : P(v, c.lo, c.hi);
        };
        // d1 at y = 5 of the y window; d2 in its own, nothing outside the box
        double cx = 0, cy = 0;
        int d1 = 0, d2 = 0;
        for (const dvi_record &r : d.recs) {
            if (r.code == PC_MOVE && r.ops.size() == 2) {
                cx = r.ops[0];
                cy = r.ops[1];
                continue;
            }
            if ((r.code != PC_LINE && r.code != PC_DLINE) || r.ops.size() != 2) continue;
            EXPECT_GE(r.ops[1], 1.5 - 1e-3);
            EXPECT_LE(r.ops[1], 8.5 + 1e-3);
            if (near(cy, P(5, 0, 10)) && near(r.ops[1], P(5, 0, 10))) {
                d1++;
            } else if (++d2 == c.segments) {
                EXPECT_TRUE(near(cx, P(c.x0, 0, 10)) && near(cy, Y2(c.v0))) << cx << " " << cy;
                EXPECT_TRUE(near(r.ops[0], P(c.x1, 0, 10)) && near(r.ops[1], Y2(c.v1)))
                    << r.ops[0] << " " << r.ops[1];
            }
            cx = r.ops[0];
            cy = r.ops[1];
        }
        EXPECT_GE(d1, 1) << d.dump;
        EXPECT_EQ(d2, c.segments) << d.dump;
    }
}

// The y2 axis of a y2 dataset is labelled with its own window.
TEST(Graph3Y2, AxisLabelledWithItsWindow) {
    drawn d = draw("size 10 10\nbegin graph\n  size 10 10\n  xaxis min 0 max 3\n"
                   "  yaxis min 0 max 1\n  data a.dat\n  d1 line\n  d2 y2axis line\nend graph\n",
                   {{"a.dat", "1 0.5 20\n2 0.7 80\n"}});
    drawn no = draw("size 10 10\nbegin graph\n  size 10 10\n  xaxis min 0 max 3\n"
                    "  yaxis min 0 max 1\n  data a.dat\n  d1 line\n  d2 line\nend graph\n",
                    {{"a.dat", "1 0.5 20\n2 0.7 80\n"}});
    ASSERT_EQ(d.run.status, 0) << d.run.out;
    // more text on the page: the y2 labels 10 .. 90
    EXPECT_GT(d.dump.size(), no.dump.size() + 200);
}

TEST(Graph3Data, OverlongDataLineIsRefused) {
    std::string line(1100000, '1');
    drawn d = draw(std::string(kGraph) + "  data long.dat\n  d1 line\nend graph\n",
                   {{"long.dat", "1 2\n" + line + " 2\n"}});
    EXPECT_EQ(d.run.status, 1);
    EXPECT_NE(d.run.out.find("Data line longer than 1 MB in {long.dat} line 2"), std::string::npos)
        << d.run.out.substr(0, 2000);
    std::string commas(1000001, ',');
    d = draw(std::string(kGraph) + "  data wide.csv\n  d1 line\nend graph\n",
             {{"wide.csv", "1,2\n1" + commas + "\n"}});
    EXPECT_EQ(d.run.status, 1);
    EXPECT_NE(d.run.out.find("Data line of more than 10^6 values in {wide.csv} line 2"),
              std::string::npos) << d.run.out.substr(0, 2000);
}

}  // namespace
