// Faults found by using the graph language as a user would, one case each.
#include "tests/graph/graph1_fixture.h"

namespace {

using GraphUse = GraphFixture;

// A colour list of BAR is split at commas, but not inside the brackets of a
// colour expression such as CVTRGB(r,g,b).
TEST_F(GraphUse, BarColourListsKeepColourExpressionsWhole) {
    std::string out = messages([&] {
        lines({"bar d1,d2,d3 color cvtrgb(0.6,0,0),blue fill grey50,cvtrgb(0,1,0) "
               "side cvtrgb(0,0,1) top red,cvtrgb(1,1,0)"});
    });
    EXPECT_EQ(out, "");
    ASSERT_EQ(gr.g_nbar, 1);
    bar_struct *b = gr.br[1];
    EXPECT_EQ(b->ngrp, 3);
    EXPECT_EQ(b->color[0].l, 0x01990000);
    EXPECT_EQ(b->color[1].l, 0x010000FF);
    EXPECT_EQ(b->color[2].l, G_BLACK);   // default outline of the third group
    EXPECT_EQ(b->fill[0].l, 0x01646464);
    EXPECT_EQ(b->fill[1].l, 0x0100FF00);
    EXPECT_EQ(b->side[0].l, 0x010000FF);
    EXPECT_EQ(b->side[1].l, 0);
    EXPECT_EQ(b->top[0].l, 0x01FF0000);
    EXPECT_EQ(b->top[1].l, 0x01FFFF00);
}

}  // namespace

namespace {

// A log top or right axis over a linear window that reaches zero is told,
// as the log x and y axes are; with a log window below it, only once.
TEST_F(GraphUse, LogX2OrY2AxisOverZeroIsReported) {
    struct { const char *line; int told; } cases[] = {
        {"y2axis log", 1}, {"x2axis log", 1}, {"xaxis log", 1}, {"yaxis min 1 max 10", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        graph_free();
        graph_start();
        std::string out = messages([&] {
            lines({c.line});
            setrange(0, 0, 0);
            setrange(10, 10, 0);
            window_set();
        });
        size_t n = 0;
        for (size_t p = out.find("FATAL ERROR, LOG AXIS WITH MIN OF ZERO***");
             p != std::string::npos; p = out.find("FATAL ERROR", p + 1))
            n++;
        EXPECT_EQ(n, (size_t)c.told) << out;
        for (int t = 1; t <= 4; t++) {
            if (gr.xx[t].log) {
                EXPECT_GT(gr.xx[t].min, 0) << t;
            }
        }
    }
}

}  // namespace
