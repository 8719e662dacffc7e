// The data window, tick places and label texts of graph axes.
#include "tests/graph/graph1_fixture.h"

#include <cmath>

#include "base/memory.h"

namespace {

using Axis = GraphFixture;

struct axis_case {
    const char *name;
    const char *option;        // an XAXIS line, or ""
    double x1, x2;             // data range of x (x1 > x2: nothing read)
    double length;             // axis length on the page
    double wmin, wmax;         // expected window
    const char *places;        // expected places, blank separated (%g)
    const char *labels;        // expected label texts, "|" separated
    const char *message;       // expected message, or ""
};

const axis_case kAxisCases[] = {
    {"0..1 from data", "", 0, 1, 10, -0.1, 1.1, "0 0.2 0.4 0.6 0.8 1", "0.0|0.2|0.4|0.6|0.8|1.0", ""},
    {"MIN 0 MAX 1", "xaxis min 0 max 1", 0.2, 0.3, 10, 0, 1, "0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1",
     "0.0|0.1|0.2|0.3|0.4|0.5|0.6|0.7|0.8|0.9|1.0", ""},
    {"DTICKS 0.25", "xaxis min 0 max 1 dticks 0.25", 0, 1, 10, 0, 1, "0 0.25 0.5 0.75 1",
     "0.0|0.25|0.5|0.75|1.0", ""},
    {"-3.7..12.2", "", -3.7, 12.2, 10, -4, 14, "-4 -2 0 2 4 6 8 10 12 14", "-4|-2|0|2|4|6|8|10|12|14", ""},
    {"0..10 moves out a step", "", 0, 10, 10, -1, 11, "0 2 4 6 8 10", "0|2|4|6|8|10", ""},
    {"0.3..9.7", "", 0.3, 9.7, 10, 0, 10, "0 1 2 3 4 5 6 7 8 9 10", "0|1|2|3|4|5|6|7|8|9|10", ""},
    {"NOFIRST NOLAST", "xaxis nofirst nolast", 0.3, 9.7, 10, 0, 10, "1 2 3 4 5 6 7 8 9",
     "1|2|3|4|5|6|7|8|9", ""},
    {"DPOINTS 2", "xaxis min 0 max 1 dticks 0.5 dpoints 2", 0, 1, 10, 0, 1, "0 0.5 1", "0.00|0.50|1.00", ""},
    {"big numbers", "xaxis min 0 max 2e7 dticks 5e6", 0, 1, 10, 0, 2e7, "0 5e+06 1e+07 1.5e+07 2e+07",
     "0|5.e+06|1.e+07|1.5e+07|2.e+07", ""},
    {"small numbers", "xaxis min 0 max 4e-6 dticks 1e-6", 0, 1, 10, 0, 4e-6, "0 1e-06 2e-06 3e-06 4e-06",
     "0.0|1.e-06|2.e-06|3.e-06|4.e-06", ""},
    {"single value", "", 5, 5, 10, 0, 10, "0 1 2 3 4 5 6 7 8 9 10", "0|1|2|3|4|5|6|7|8|9|10",
     "Warning no data (or no spread) and no min,max so making up range"},
    {"all missing", "", 1, -1, 10, 10, 100, "10 20 30 40 50 60 70 80 90 100",
     "10|20|30|40|50|60|70|80|90|100", ""},
    {"zero width range", "xaxis min 5 max 5", 0, 1, 10, 0, 10, "0 1 2 3 4 5 6 7 8 9 10",
     "0|1|2|3|4|5|6|7|8|9|10", "making up range"},
    {"MIN above MAX", "xaxis min 10 max 0", 0, 1, 10, 0, 10, "0 1 2 3 4 5 6 7 8 9 10",
     "0|1|2|3|4|5|6|7|8|9|10", "making up range"},
    {"too many ticks", "xaxis min 0 max 100 dticks 1", 0, 1, 10, 0, 100,
     "0 10 20 30 40 50 60 70 80 90 100", "0|10|20|30|40|50|60|70|80|90|100", "too many ticks"},
    {"log 1e-5..1e5", "xaxis log", 1e-5, 1e5, 10, 1e-5, 1e5,
     "1e-05 0.0001 0.001 0.01 0.1 1 10 100 1000 10000 100000",
     "10\\sup {\\mathchar{$2280}5}|10\\sup {\\mathchar{$2280}4}|10\\sup {\\mathchar{$2280}3}|"
     "10\\sup {\\mathchar{$2280}2}|10\\sup {\\mathchar{$2280}1}|10\\sup {0}|10\\sup {1}|"
     "10\\sup {2}|10\\sup {3}|10\\sup {4}|10\\sup {5}",
     ""},
    {"log 1..1000 with room for 2 and 5", "xaxis log", 1, 1000, 15, 1, 1000,
     "1 2 5 10 20 50 100 200 500 1000",
     "10\\sup {0}|{\\sethei{0.21}2}|{\\sethei{0.21}5}|10\\sup {1}|{\\sethei{0.21}2}|"
     "{\\sethei{0.21}5}|10\\sup {2}|{\\sethei{0.21}2}|{\\sethei{0.21}5}|10\\sup {3}",
     ""},
    {"log over zero and negatives", "xaxis log", -5, 100, 2, 1, 100, "1 10 100",
     "10\\sup {0}|10\\sup {1}|10\\sup {2}", "FATAL ERROR, LOG AXIS WITH MIN OF ZERO***"},
    {"log 3..400 starts at the next digit", "xaxis log", 3, 400, 2, 3, 400, "10 100", "10\\sup {1}|10\\sup {2}", ""},
};

std::string join_places(const axis_struct &a) {
    std::string s;
    char b[40];
    for (int i = 1; i <= a.nplaces; i++) {
        std::snprintf(b, sizeof b, "%s%g", i > 1 ? " " : "", a.places[i]);
        s += b;
    }
    return s;
}

std::string join_names(const axis_struct &a) {
    std::string s;
    for (int i = 1; i <= a.nnam; i++) {
        if (i > 1) s += "|";
        s += a.names[i] ? a.names[i] : "<null>";
    }
    return s;
}

TEST_F(Axis, WindowTickPlacesAndLabels) {
    for (const axis_case &c : kAxisCases) {
        SCOPED_TRACE(c.name);
        graph_free();
        graph_start();
        std::string out = messages([&] {
            if (c.option[0]) lines({c.option});
            if (c.x1 <= c.x2) {
                setrange(c.x1, 1, 0);
                setrange(c.x2, 2, 0);
            }
            window_set();
            axis_struct &a = *graph_axis(1);
            a.length = c.length;
            a.base = 0.3;
            double dt = 0;
            ASSERT_EQ(axis_places(&a, &dt), 0);
            axis_labels(&a, dt);
        });
        EXPECT_NEAR(gr.wxmin, c.wmin, 1e-12 * std::fabs(c.wmax));
        EXPECT_NEAR(gr.wxmax, c.wmax, 1e-12 * std::fabs(c.wmax));
        EXPECT_EQ(join_places(gr.xx[1]), c.places);
        EXPECT_EQ(join_names(gr.xx[1]), c.labels);
        if (c.message[0]) EXPECT_TRUE(has(out, c.message)) << out;
        else EXPECT_EQ(out, "");
    }
}

// A maximum that is a whole number of steps only within rounding (0.7 / 0.1
// is 6.9999... in binary) still gets its last tick and label.
TEST_F(Axis, DecimalMaximaKeepTheirLastTick) {
    struct tick_case {
        double max, dt;
        const char *last;   // label of the last place
    };
    const tick_case cases[] = {
        {0.3, 0.1, "0.3"},   {0.35, 0.05, "0.35"}, {0.6, 0.1, "0.6"},  {0.7, 0.1, "0.7"},
        {1.1, 0.1, "1.1"},   {2.3, 0.1, "2.3"},    {0.3, 0.05, "0.3"}, {0.6, 0.05, "0.6"},
        {0.7, 0.05, "0.7"},  {1.1, 0.05, "1.1"},   {2.3, 0.05, "2.3"},
        {-0.1, 0.05, "-0.1"},   // a negative range: from -0.7
    };
    for (const tick_case &c : cases) {
        char line[80];
        double min = c.max < 0 ? -0.7 : 0;
        std::snprintf(line, sizeof line, "xaxis min %g max %g dticks %g", min, c.max, c.dt);
        SCOPED_TRACE(line);
        graph_free();
        graph_start();
        std::string out = messages([&] {
            lines({line});
            window_set();
            axis_struct &a = *graph_axis(1);
            a.length = 10;
            a.base = 0.3;
            double dt = 0;
            ASSERT_EQ(axis_places(&a, &dt), 0);
            axis_labels(&a, dt);
        });
        const axis_struct &a = *graph_axis(1);
        EXPECT_EQ(out, "");
        EXPECT_EQ(a.nplaces, (int)std::lround((c.max - min) / c.dt) + 1) << join_places(a);
        ASSERT_GE(a.nnam, 1);
        EXPECT_NEAR(a.places[a.nplaces], c.max, 1e-9);
        EXPECT_STREQ(a.names[a.nnam], c.last) << join_names(a);
        EXPECT_STREQ(a.names[1], min == 0 ? "0.0" : "-0.7") << join_names(a);
    }
}

TEST_F(Axis, XSettingsReachTheTopAxisButX2SettingsStayThere) {
    lines({"xaxis min 0 max 10", "x2axis min 5", "yaxis log", "y2axis max 7"});
    setrange(1, 1, 0);
    setrange(2, 100, 0);
    window_set();
    EXPECT_EQ(gr.xx[1].min, 0);
    EXPECT_EQ(gr.xx[3].min, 5);
    EXPECT_EQ(gr.xx[3].max, 10);
    EXPECT_EQ(gr.wxmin, 0);
    EXPECT_EQ(gr.xx[4].log, 1);
    EXPECT_EQ(gr.xx[4].max, 7);
    EXPECT_EQ(gr.xx[2].maxset, 0);
}

TEST_F(Axis, OnlyTheDirectionWithoutSpreadIsMadeUp) {
    setrange(0, 500, 0);
    setrange(100, 500, 0);
    std::string out = messages([] { window_set(); });
    EXPECT_TRUE(has(out, "making up range"));
    EXPECT_EQ(gr.wxmin, -10);
    EXPECT_EQ(gr.wxmax, 110);
    EXPECT_EQ(gr.wymin, 0);
    EXPECT_EQ(gr.wymax, 10);
    EXPECT_EQ(gr.xx[2].min, 0);   // the y axis labels follow the made-up window
    EXPECT_EQ(gr.xx[2].max, 10);
}

TEST_F(Axis, TooManyPlacesIsRefused) {
    std::string out = messages([&] {
        lines({"xaxis min 0 max 1 dticks 0.02"});
        window_set();
        axis_struct &a = *graph_axis(1);
        // computed places: 51 of them
        a.length = 10;
        a.base = 0.3;
        double dt;
        EXPECT_EQ(axis_places(&a, &dt), -1);
        EXPECT_LE(a.nplaces, GR_MAXNAMES);
    });
}

struct trim_case {
    const char *text;
    double dt;
    const char *out;
};

TEST(AxisNumbers, Trim) {
    const trim_case cases[] = {
        {"3.000000", 1, "3"},          {"3.000000", 0.5, "3.0"},   {"2.500000", 0.5, "2.5"},
        {"-0.750000", 0.25, "-0.75"},  {"  12.000000", 2, "12"},   {"1.500000e+07", 5e6, "1.5e+07"},
        {"1.000000e+07", 5e6, "1.e+07"}, {"100", 10, "100"},
    };
    for (const trim_case &c : cases) {
        char *name = nullptr;
        numtrim(&name, c.text, c.dt);
        EXPECT_STREQ(name, c.out) << c.text;
        myfrees(name, "test");
    }
}

TEST(AxisNumbers, TickRules) {
    double t1, tn, mn = 2.5, mx = 870;
    nice_log_ticks(&t1, &tn, &mn, &mx);
    EXPECT_EQ(t1, 3);
    EXPECT_EQ(tn, 800);
    double s;
    start_subtick(&s, -1, 0.5);
    EXPECT_EQ(s, -1);
    start_subtick(&s, 0.3, 0.5);
    EXPECT_EQ(s, 0.5);
    start_subtick(&s, -0.3, 0.5);
    EXPECT_EQ(s, 0);     // the first multiple at or above the minimum
    start_subtick(&s, -1.3, 0.5);
    EXPECT_EQ(s, -1);
    double a = 0, b = 10;
    roundrange(&a, &b);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 11);
    EXPECT_TRUE(fnbig(1000));
    EXPECT_FALSE(fnbig(2000));
}

TEST_F(Axis, CoordinatesOfTheWindowAndOfTheLastGraph) {
    graph_set_axes_box(2, 1, 10, 5);
    lines({"xaxis min 0 max 100", "yaxis log min 1 max 1000"});
    window_set();
    EXPECT_DOUBLE_EQ(fnx(25), 4.5);
    EXPECT_DOUBLE_EQ(fny(10), 1 + 5.0 / 3);
    EXPECT_TRUE(std::isfinite(fny(0)));   // log of zero stays a finite page place
    graph_publish();
    graph_start();   // a new block keeps the published graph
    EXPECT_DOUBLE_EQ(graph_xgraph(50), 7);
    EXPECT_DOUBLE_EQ(graph_ygraph(100), 1 + 10.0 / 3);
}

}  // namespace
