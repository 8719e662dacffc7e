// The graph block: its commands and options, their messages and limits, and
// whole graphs run through dviqov, checked by the tick lines they draw.
#include "tests/graph/graph1_fixture.h"

#include <cmath>
#include <sstream>

namespace {

using Block = GraphFixture;

// The checks read the axes by index: 1 is x, 2 is y, 3 is x2 and 4 is y2. One XAXIS line must fill
// entries 1 and 3, and one YLABELS line entries 2 and 4, so each option is looked up on both axes
// of its pair.
TEST_F(Block, XOptionsAlsoSetTheOppositeAxis) {
    std::string out = messages([&] { lines({"xaxis color red dist 0.3 hei 0.4", "ylabels dist 0.2"}); });
    colortyp red{0x01FF0000};
    for (int t : {1, 3}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(gr.xx[t].label_color.l, red.l);
        EXPECT_EQ(gr.xx[t].side_color.l, red.l);
        EXPECT_EQ(gr.xx[t].ticks_color.l, red.l);
        EXPECT_EQ(gr.xx[t].subticks_color.l, red.l);
        EXPECT_EQ(gr.xx[t].label_dist, 0.3);
        EXPECT_EQ(gr.xx[t].label_hei, 0.4);
    }
    EXPECT_EQ(gr.xx[2].label_dist, 0.2);
    EXPECT_EQ(gr.xx[4].label_dist, 0.2);
    // DIST is no AXIS option: reported for x and again for x2, with its value
    auto count = [&](const std::string &w) {
        size_t n = 0;
        for (size_t p = out.find(w); p != std::string::npos; p = out.find(w, p + 1)) n++;
        return n;
    };
    // The number after the braces is the token's place in the line, counted from 1: xaxis, color,
    // red, dist, 0.3 makes DIST token 4 and its value token 5.
    EXPECT_EQ(count("Unrecognised GRAPH %AXIS sub command {DIST} 4"), 2u) << out;
    EXPECT_EQ(count("Unrecognised GRAPH %AXIS sub command {0.3} 5"), 2u) << out;
    EXPECT_EQ(count("Expecting LABELS"), 0u);
}

TEST_F(Block, AxisFamilyOptions) {
    lines({"x2axis min 5 log", "yticks length -0.2 lwidth 0.05 lstyle 3", "y2subticks off",
           "xside off", "ylabels off", "xaxis nticks 4 nsubticks 3 dpoints 2 shift 0.1 grid",
           "yaxis off", "x2labels on"});
    EXPECT_EQ(gr.xx[3].min, 5);
    // Spreading works one way only: x options reach x2, but the MIN and LOG given for x2 must not
    // come back to x.
    EXPECT_EQ(gr.xx[1].minset, 0);
    EXPECT_EQ(gr.xx[1].log, 0);
    EXPECT_EQ(gr.xx[3].log, 1);
    EXPECT_EQ(gr.xx[2].ticks_length, -0.2);
    EXPECT_EQ(gr.xx[4].ticks_length, -0.2);
    EXPECT_EQ(gr.xx[2].ticks_lwidth, 0.05);
    EXPECT_STREQ(gr.xx[4].ticks_lstyle, "3");
    EXPECT_EQ(gr.xx[4].subticks_off, 1);
    EXPECT_EQ(gr.xx[1].subticks_off, 0);
    EXPECT_EQ(gr.xx[2].ticks_off, 1);   // AXIS OFF runs through the TICKS parser too
    EXPECT_EQ(gr.xx[1].side_off, 1);
    EXPECT_EQ(gr.xx[3].side_off, 1);
    EXPECT_EQ(gr.xx[2].label_off, 1);
    EXPECT_EQ(gr.xx[1].nticks, 4);
    EXPECT_EQ(gr.xx[3].nsubticks, 3);
    EXPECT_EQ(gr.xx[1].decimal, 2);
    EXPECT_EQ(gr.xx[1].shift, 0.1);
    EXPECT_EQ(gr.xxgrid[1], 1);
    EXPECT_EQ(gr.xxgrid[3], 1);
    EXPECT_EQ(gr.xx[2].off, 1);
    EXPECT_EQ(gr.xx[3].label_off, 0);
    EXPECT_EQ(gr.xx[1].label_off, 0);
}

TEST_F(Block, TitlesNamesAndPlaces) {
    graph_set_base_hei(0.2);
    lines({"title \"Main title\" hei 0.5 dist 0.1", "x2title \"Top\"", "ytitle \"Left side\" rotate dist 0.4",
           "xnames \"a b\" \"c\"", "xnames d", "xplaces 1 2.5 3*2"});
    // TITLE without an axis letter writes to x2. X2TITLE comes second and replaces the text, but
    // gives no height or distance, so the 0.5 and 0.1 of the TITLE line must survive.
    EXPECT_STREQ(gr.xx[3].title, "Top");
    EXPECT_EQ(gr.xx[3].title_hei, 0.5);
    EXPECT_EQ(gr.xx[3].title_dist, 0.1);
    EXPECT_STREQ(gr.xx[2].title, "Left side");
    EXPECT_EQ(gr.xx[2].title_rot, 1);
    EXPECT_EQ(gr.xx[2].title_dist, 0.4);
    // The second XNAMES line adds to the list instead of starting a new one: two names and then
    // one make 3. Entries count from 1.
    ASSERT_EQ(gr.xx[1].nnam, 3);
    EXPECT_STREQ(gr.xx[1].names[1], "a b");
    // An unquoted word arrives in upper case, while the quoted name above keeps its case.
    EXPECT_STREQ(gr.xx[1].names[3], "D");
    ASSERT_EQ(gr.xx[1].nplaces, 3);
    EXPECT_EQ(gr.xx[1].places[3], 6);
    EXPECT_EQ(gr.xx[3].nnam, 0);   // names belong to the named axis only
}

TEST_F(Block, DatasetOptions) {
    lines({"d3 line lstyle 42 lwidth 0.1 color blue msize 0.3 mscale 2 key \"Third set\"",
           "d3 err 10% errwidth 0.2 herrleft d4 herrright 5 herrwidth 0.1 nomiss",
           "d3 xmin 1 xmax 2 ymin 3 ymax 4 autoscale bigfile \"f.dat,1,3\" mdata d2 smoothm"});
    data_struct *d = ds(3);
    ASSERT_NE(d, nullptr);
    // ndata is the highest dataset number in use, not a count of records: d3 alone gives 3, and
    // slot 1 stays null.
    EXPECT_EQ(gr.ndata, 3);
    EXPECT_EQ(ds(1), nullptr);
    EXPECT_EQ(d->line, 1);
    EXPECT_STREQ(d->lstyle, "42");
    EXPECT_EQ(d->lwidth, 0.1);
    EXPECT_EQ(d->color.l, 0x010000FF);
    EXPECT_EQ(d->mscale, 2);
    EXPECT_STREQ(d->key_name, "Third set");
    EXPECT_STREQ(d->errup, "10%");
    EXPECT_STREQ(d->errdown, "10%");
    // HERRLEFT fills herrup and HERRRIGHT herrdown. Error sizes are kept as text, so one field can
    // hold a length such as 5, a percentage such as 10% or a dataset name such as D4.
    EXPECT_STREQ(d->herrup, "D4");
    EXPECT_STREQ(d->herrdown, "5");
    EXPECT_EQ(d->errwidth, 0.2);
    EXPECT_EQ(d->nomiss, 1);
    EXPECT_EQ(d->xmax, 2);
    EXPECT_EQ(d->ymin, 3);
    EXPECT_EQ(d->autoscale, 1);
    EXPECT_STREQ(d->bigfile, "f.dat,1,3");
    EXPECT_EQ(d->mdata, 2);
    EXPECT_EQ(d->smooth, 1);
    EXPECT_EQ(d->smoothm, 1);
    // Slot 0 is the template for new datasets. The width 0.1 given to d3 must not reach it, so it
    // still holds -1.
    EXPECT_EQ(ds(0)->lwidth, -1);
}

// DN acts on the datasets that exist, here d1 and d2, and on the template. d5 is first named
// afterwards and gets its line from the template, so the order of the four lines matters.
TEST_F(Block, DnSetsEveryDatasetAndTheTemplate) {
    lines({"d1 marker circle", "d2 color red", "dn line", "d5 key \"later\""});
    EXPECT_EQ(ds(1)->line, 1);
    EXPECT_EQ(ds(2)->line, 1);
    EXPECT_EQ(ds(5)->line, 1);        // made later, from the template
    EXPECT_EQ(ds(5)->color.l, 0);     // the template had no colour
    EXPECT_NE(ds(1)->marker, 0);
    EXPECT_EQ(ds(5)->marker, 0);
}

// SIZE puts an axes box of 0.7 times the frame in its middle: 20 by 10 gives 14 by 7, with margins
// of (20 - 14) / 2 = 3 and (10 - 7) / 2 = 1.5. HSCALE is only stored until set_sizelength applies
// it, and then 20 * 0.5 = 10 replaces the 14.
TEST_F(Block, SizeMovesTheAxesBoxAtOnceScalesLater) {
    lines({"size 20 10", "hscale 0.5"});
    EXPECT_DOUBLE_EQ(gr.xlength, 14);
    EXPECT_DOUBLE_EQ(gr.ylength, 7);
    EXPECT_DOUBLE_EQ(gr.xbl, 3);
    EXPECT_DOUBLE_EQ(gr.ybl, 1.5);
    EXPECT_DOUBLE_EQ(gr.g_fontsz, 7.0 / 23);
    EXPECT_EQ(gr.g_hscale, 0.5);
    set_sizelength();
    EXPECT_DOUBLE_EQ(gr.xlength, 10);
    lines({"fullsize"});
    EXPECT_EQ(gr.g_nobox, 1);
    EXPECT_EQ(gr.g_vscale, 1);
}

TEST_F(Block, KeyBarAndFillCommands) {
    std::string out = messages([&] {
        lines({"key pos bl hei 0.4 nobox offset 1 2", "key wobble",
               "bar d1,d2,d3 dist 0.5 width 0.4 3d 0.1 0.2 notop fill red,blue color green from d4,d5",
               "fill x1,d2 color red xmin 1 ymax 3", "fill d1,x2", "fill d3", "fill d1,d2", "fill x1,dq",
               "fill q1", "fill d1,d0"});
    });
    EXPECT_STREQ(gr.kpos, "BL");
    EXPECT_EQ(gr.khei, 0.4);
    EXPECT_EQ(gr.knobox, 1);
    EXPECT_EQ(gr.koffsety, 2);
    EXPECT_TRUE(has(out, "Unrecognised GRAPH KEY sub command {WOBBLE} 2"));
    // A failed assertion leaves the test before br[1] is read. Bars are numbered from 1, but the
    // lists inside a bar from 0, so to[2] is the third dataset.
    ASSERT_EQ(gr.g_nbar, 1);
    bar_struct *b = gr.br[1];
    EXPECT_EQ(b->ngrp, 3);
    EXPECT_EQ(b->to[2], 3);
    EXPECT_EQ(b->dist, 0.5);
    EXPECT_EQ(b->y3d, 0.2);
    EXPECT_EQ(b->notop, 1);
    EXPECT_EQ(b->fill[1].l, 0x010000FF);
    EXPECT_EQ(b->color[0].l, 0x0100FF00);
    EXPECT_EQ(b->color[2].l, G_BLACK);    // default outline of a group
    EXPECT_EQ(b->from[1], 5);
    EXPECT_EQ(b->from[2], 0);
    EXPECT_STREQ(b->lstyle[2], "1");
    ASSERT_EQ(gr.nfd, 7);
    // Index 0 of both tables is padding, as fills count from 1. Type 1 is x1,dn, type 2 is dn,x2,
    // type 3 two datasets and type 4 a single one. The three malformed commands take a slot too:
    // x1,dq keeps type 1 with dataset 0, q1 gets type 0, and d1,d0 keeps type 3 with dataset 1.
    int types[] = {0, 1, 2, 4, 3, 1, 0, 3};
    int da[] = {0, 2, 1, 3, 1, 0, 0, 1};
    for (int i = 1; i <= 7; i++) {
        EXPECT_EQ(gr.fd[i]->type, types[i]) << i;
        EXPECT_EQ(gr.fd[i]->da, da[i]) << i;
    }
    EXPECT_EQ(gr.fd[1]->color.l, 0x01FF0000);
    EXPECT_EQ(gr.fd[1]->xmin, 1);
    EXPECT_EQ(gr.fd[1]->xmax, 1e30);
    EXPECT_EQ(gr.fd[2]->color.l, g_get_grey(0.8).l);
    EXPECT_TRUE(has(out, "Not a valid fill option {X1,DQ} wanted FILL X1,D1"));
    EXPECT_TRUE(has(out, "Invalid fill option, wanted d1,d2 or x1,d1 or d1,x2 or d1"));
    EXPECT_TRUE(has(out, "Expecting FILL D1,D2  found {D1,D0}"));
}

// Each table is offered one entry too many: 20 LET, BAR and FILL commands against 19, and 50 names
// and places against 49. The surplus must bring a message and leave the count at its limit.
TEST_F(Block, LanguageLimitsAreRefusedWithAMessage) {
    std::string out = messages([&] {
        for (int i = 0; i < 20; i++) lines({"let d1 = x", "bar d1", "fill d1"});
        std::string many = "xnames";
        std::string placesline = "xplaces";
        // The fixture copies a line into a buffer of 1000 characters and cuts off the rest, so
        // these lists must stay shorter than that.
        for (int i = 1; i <= 50; i++) {
            many += " n" + std::to_string(i);
            placesline += " " + std::to_string(i);
        }
        lines({many.c_str(), placesline.c_str(), "key pos ABCDEFGHIJKLMNOPQRSTUVWXYZABCD"});
    });
    EXPECT_EQ(gr.nlet, GR_MAXLET);
    EXPECT_EQ(gr.g_nbar, GR_MAXBAR);
    EXPECT_EQ(gr.nfd, GR_MAXFILL);
    EXPECT_EQ(gr.xx[1].nnam, GR_MAXNAMES);
    EXPECT_EQ(gr.xx[1].nplaces, GR_MAXNAMES);
    EXPECT_STREQ(gr.letstr[1], "let d1 = x");
    EXPECT_TRUE(has(out, "Too many LET lines in one graph, at most 19"));
    EXPECT_TRUE(has(out, "Too many BAR commands in one graph, at most 19"));
    EXPECT_TRUE(has(out, "Too many FILL commands in one graph, at most 19"));
    EXPECT_TRUE(has(out, "Too many axis names, at most 49, {N50}"));
    EXPECT_TRUE(has(out, "Too many axis places, at most 49, {50}"));
    EXPECT_TRUE(has(out, "Key position {ABCDEFGHIJKLMNOPQRSTUVWXYZABCD} too long"));
    EXPECT_EQ(gr.kpos[0], 0);
}

TEST_F(Block, BarListLimits) {
    std::string out = messages([&] {
        lines({"bar d1,d2,d3,d4,d5,d6,d7,d8,d9,d10,d11,d12,d13,d14,d15,d16,d17,d18,d19,d20,d21",
               "bar d0,d120,d3"});
    });
    EXPECT_EQ(gr.br[1]->ngrp, GR_MAXGRP);
    EXPECT_TRUE(has(out, "Too many datasets in bar command"));
    // Names out of range still use up a place in the list, so d3 stays third, at index 2.
    EXPECT_EQ(gr.br[2]->ngrp, 3);
    EXPECT_EQ(gr.br[2]->to[1], 0);   // no such dataset: nothing to draw
    EXPECT_EQ(gr.br[2]->to[2], 3);
    EXPECT_TRUE(has(out, "Error in bar command {D0,D120,D3}  token number 2"));
}

TEST_F(Block, UnknownAndIgnoredLines) {
    std::string out = messages([&] {
        lines({"! a comment", "", "extract whatever", "wobble 3", "q2axis min 1", "d2 wobble", "d200 line"});
    });
    EXPECT_TRUE(has(out, "Unrecognised graph sub command {WOBBLE} 1"));
    EXPECT_TRUE(has(out, "axis type did not match {Q2AXIS} assuming xaxis"));
    EXPECT_EQ(gr.xx[1].min, 1);
    EXPECT_TRUE(has(out, "Unrecognised GRAPH DN sub command {WOBBLE}"));
    EXPECT_TRUE(has(out, "Dataset number 200 out of range"));
    // d2 was made although its option was unknown; d200 was refused without raising ndata.
    EXPECT_EQ(gr.ndata, 2);
}

// The lines move every setting checked below away from its starting value. graph_start then runs
// again without graph_free, so it has to clear what the earlier block left by itself.
TEST_F(Block, EveryBlockStartsClean) {
    file("d.dat", "1 2\n");
    lines({"data d.dat d1", "nobox", "key pos bl", "xaxis min 3 log", "let d2 = x", "title \"t\""});
    graph_start();
    EXPECT_EQ(gr.ndata, 0);
    EXPECT_EQ(gr.dp[1], nullptr);
    EXPECT_EQ(gr.g_nobox, 0);
    EXPECT_EQ(gr.kpos[0], 0);
    EXPECT_EQ(gr.xx[1].minset, 0);
    EXPECT_EQ(gr.xx[1].log, 0);
    EXPECT_EQ(gr.xx[3].title, nullptr);
    EXPECT_EQ(gr.nlet, 0);
    EXPECT_EQ(gr.range_x1, 1e30);
}

// ---------------------------------------------------------------------------
// Whole graphs through dviqov
// ---------------------------------------------------------------------------

struct seg {
    double x1, y1, x2, y2;
};

// The straight segments of out.dvi: a move then one or more lines.
std::vector<seg> segments(const std::string &dir) {
    // The position is carried from record to record: a move sets it, and a dline draws from it and
    // leaves it at its own end, so one move and three lines give three joined segments. Other
    // records are skipped.
    std::vector<seg> out;
    std::istringstream in(test_dump_dvi(dir + "/out.dvi"));
    std::string name;
    double cx = 0, cy = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        l >> name;
        double x, y;
        if (name == "move" && (l >> x >> y)) { cx = x; cy = y; }
        else if (name == "dline" && (l >> x >> y)) {
            out.push_back({cx, cy, x, y});
            cx = x;
            cy = y;
        }
    }
    return out;
}

// x positions of the vertical segments of height h standing on y = y0.
std::vector<double> ticks_on(const std::vector<seg> &s, double y0, double h) {
    // The height is signed, so a negative h finds ticks drawn downwards. Ticks and subticks are
    // told apart by length alone. Positions come back in drawing order.
    std::vector<double> xs;
    for (const seg &g : s)
        if (std::fabs(g.x1 - g.x2) < 1e-4 && std::fabs(g.y1 - y0) < 1e-4 && std::fabs(g.y2 - g.y1 - h) < 1e-4)
            xs.push_back(g.x1);
    return xs;
}

// y positions of the horizontal segments of length w starting at x = x0.
std::vector<double> yticks_on(const std::vector<seg> &s, double x0, double w) {
    std::vector<double> ys;
    for (const seg &g : s)
        if (std::fabs(g.y1 - g.y2) < 1e-4 && std::fabs(g.x1 - x0) < 1e-4 && std::fabs(g.x2 - g.x1 - w) < 1e-4)
            ys.push_back(g.y1);
    return ys;
}

// Positions are compared in drawing order. The size check comes first because a failed assertion
// returns from this helper before got is read beyond its end; the calling test carries on.
void expect_places(const std::vector<double> &got, const std::vector<double> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) EXPECT_NEAR(got[i], want[i], 1e-3) << i;
}

TEST(GraphRun, TicksLandWhereTheDataSay) {
    // 10 x 10 frame at the origin: axes box 7 x 7 from (1.5, 1.5); text
    // height 7/23, tick length a fifth of it, subticks half that.
    std::string dir = test_tmpdir();
    test_write_file(dir, "d.dat", "0 0.3\n10 9.7\n");
    test_write_file(dir, "t.qov",
                    "size 10 10\nbegin graph\n  data d.dat d1\n  d1 line\nend graph\n");
    run_result r = test_run("dviqov", "t.qov", dir);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<seg> s = segments(dir);
    const double T = 7.0 / 23 / 5, S = T / 2;
    // x: window -1..11, ticks every 2 from 0 to 10, subticks every 1
    std::vector<double> xt, xs;
    // A value v lies v + 1 units into a window 12 units wide and 7 cm long: v = 0 gives 1.5 + 7 /
    // 12 = 2.083. Subticks also stand where the ticks are and at both ends, which makes 13.
    for (int v = 0; v <= 10; v += 2) xt.push_back(1.5 + (v + 1) / 12.0 * 7);
    for (int v = -1; v <= 11; v++) xs.push_back(1.5 + (v + 1) / 12.0 * 7);
    expect_places(ticks_on(s, 1.5, T), xt);
    expect_places(ticks_on(s, 1.5, S), xs);
    expect_places(ticks_on(s, 8.5, -T), xt);   // the top axis points down
    // y: window 0..10 from 0.3..9.7, ticks every 1
    std::vector<double> yt;
    for (int v = 0; v <= 10; v++) yt.push_back(1.5 + v / 10.0 * 7);
    expect_places(yticks_on(s, 1.5, T), yt);
    expect_places(yticks_on(s, 8.5, -T), yt);
    // the data line from (0, 0.3) to (10, 9.7)
    bool found = false;
    // In y, 10 units take 7 cm, so 0.3 lies 0.21 and 9.7 lies 6.79 above the box bottom. In x, 0
    // and 10 lie 1 and 11 twelfths of 7 cm from the left.
    for (const seg &g : s)
        if (std::fabs(g.x1 - (1.5 + 7.0 / 12)) < 1e-3 && std::fabs(g.y1 - (1.5 + 0.21)) < 1e-3 &&
            std::fabs(g.x2 - (1.5 + 77.0 / 12)) < 1e-3 && std::fabs(g.y2 - (1.5 + 6.79)) < 1e-3)
            found = true;
    EXPECT_TRUE(found);
}

TEST(GraphRun, LogAxisGridAndXgraph) {
    std::string dir = test_tmpdir();
    test_write_file(dir, "t.qov",
                    "size 10 10\nbegin graph\n  xaxis min 0 max 10 grid\n  yaxis log min 1 max 1000\n"
                    "  nobox\nend graph\namove xgraph(5) ygraph(100)\naline 0 0\n");
    run_result r = test_run("dviqov", "t.qov", dir);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "You must specify in a DN command wether to draw LINES, or MARKERS")) << r.out;
    EXPECT_TRUE(has(r.out, "e.g.   D3 LINE    or    D2 MARKER TRIANGLE"));
    std::vector<seg> s = segments(dir);
    // grid: x ticks run across the box, every 1 from 0 to 10
    std::vector<double> xt;
    for (int v = 0; v <= 10; v++) xt.push_back(1.5 + v * 0.7);
    xt.push_back(1.5);   // then the lines of the y and y2 axes, as long as the box
    xt.push_back(8.5);
    expect_places(ticks_on(s, 1.5, 7), xt);
    // y decades at 0, 1/3, 2/3 and the top of the box
    const double T = 7.0 / 23 / 5;
    std::vector<double> yt = {1.5, 1.5 + 7.0 / 3, 1.5 + 14.0 / 3, 8.5};
    expect_places(yticks_on(s, 1.5, T), yt);
    // XGRAPH/YGRAPH after the block: the line drawn from (5, 100) in graph units
    ASSERT_FALSE(s.empty());
    // xgraph(5) is 1.5 + 5 * 0.7 = 5.0, and ygraph(100), two of three decades up, is 1.5 + 14 / 3.
    // ALINE is the script's last drawing command, so its segment is the last in the list.
    EXPECT_NEAR(s.back().x1, 5.0, 1e-3);
    EXPECT_NEAR(s.back().y1, 1.5 + 14.0 / 3, 1e-3);
}

TEST(GraphRun, BadInputStillDrawsTheAxes) {
    std::string dir = test_tmpdir();
    test_write_file(dir, "text.dat", "no numbers here\n");
    test_write_file(dir, "t.qov",
                    "size 10 10\nbegin graph\n  data missing.dat d1\n  data text.dat d2\n  d101 line\n"
                    "  xaxis log\n  yaxis min 5 max 5\n  d2 line\nend graph\n");
    run_result r = test_run("dviqov", "t.qov", dir, "n\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Unable to open data file {missing.dat}")) << r.out;
    EXPECT_TRUE(has(r.out, "Dataset number 101 out of range"));
    EXPECT_TRUE(has(r.out, "making up range"));
    std::vector<seg> s = segments(dir);
    const double T = 7.0 / 23 / 5;
    // A y range from 5 to 5 has no width to scale by, so it is replaced; steps of 1 then give 11
    // ticks.
    EXPECT_EQ(yticks_on(s, 1.5, T).size(), 11u);   // y made up as 0..10
}

}  // namespace
