// Line breaking, glue setting, measuring, and table lines.
#include "tests/text/tex_fixture.h"

#include "pathcode/pathcode.h"

#include <cmath>
#include <fstream>

using namespace texfix;

namespace {

// "code@x,y" for each character, in order.
std::string layout(const std::vector<placed> &v) {
    // num rounds to four significant digits and turns tiny values into 0, so float noise from the
    // pcode cells does not upset the string comparison.
    std::string s;
    for (const placed &p : v) {
        if (!s.empty()) s += ' ';
        s += (char)p.code;
        s += "@" + num(p.x) + "," + num(p.y);
    }
    return s;
}

// A width of 0 stands for text set without a width. The expected string has the form built by
// layout, with y going down from 0 at the first line.
struct wrap_case {
    const char *what;
    const char *text;
    double width;
    const char *placed;
};

TEST(TexLayout, LinesAreBrokenAndPlaced) {
    const wrap_case cases[] = {
        {"two source lines without a width", "ab\ncd", 0, "a@0,0 b@0.5,0 c@0,-1 d@0.5,-1"},
        {"three lines without blanks", "ab\ncd\nef", 0, "a@0,0 b@0.5,0 c@0,-1 d@0.5,-1 e@0,-2 f@0.5,-2"},
        // g reaches 0.3 down: with the top 0.7 and the gap 0.1 the next line
        // has to go 1.1 down
        {"minimum gap", "g\na", 0, "g@0,0 a@0,-1.1"},
        {"blank line with a width: a paragraph", "ab\n\ncd", 10, "a@0,0 b@0.5,0 c@0,-2.5 d@0.5,-2.5"},
        {"blank line without a width", "ab\n\ncd", 0, "a@0,0 b@0.5,0 c@0,-3.5 d@0.5,-3.5"},
        {"line ends are spaces with a width", "ab\ncd", 10, "a@0,0 b@0.5,0 c@1.3,0 d@1.8,0"},
        // 2 + 0.3 + 2 fits in 4.4; the third word goes down; the first line
        // is stretched to the full width (its glue takes half its stretch)
        {"justified line", "aaaa bbbb cccc", 4.4,
         "a@0,0 a@0.5,0 a@1,0 a@1.5,0 b@2.4,0 b@2.9,0 b@3.4,0 b@3.9,0 c@0,-1 c@0.5,-1 c@1,-1 c@1.5,-1"},
        // the last line would need more than its stretch: natural spacing
        {"last line of a paragraph", "aaaa bbbb cccc d\n", 4.4,
         "a@0,0 a@0.5,0 a@1,0 a@1.5,0 b@2.4,0 b@2.9,0 b@3.4,0 b@3.9,0 c@0,-1 c@0.5,-1 c@1,-1 c@1.5,-1 d@2.3,-1"},
        {"a word wider than the line overflows", "abcdefghij", 2,
         "a@0,0 b@0.5,0 c@1,0 d@1.5,0 e@2,0 f@2.5,0 g@3,0 h@3.5,0 i@4,0 j@4.5,0"},
        {"an overflowing word after a glue moves down", "ab abcdefgh", 2,
         "a@0,0 b@0.5,0 a@0,-1 b@0.5,-1 c@1,-1 d@1.5,-1 e@2,-1 f@2.5,-1 g@3,-1 h@3.5,-1"},
        {"blanks at the start of a wrapped line take no width", "ab\\newline{} cd", 10,
         "a@0,0 b@0.5,0 c@0,-1 d@0.5,-1"},
        {"hfill pushes to the margin", "a\\hfill b\n", 10, "a@0,0 b@9.5,0"},
        {"hfill as the last glue keeps width 0", "a\\hfill b", 10, "a@0,0 b@0.5,0"},
        {"line skip factor", "\\lineskip{2}a\nb", 0, "a@0,0 b@0,-2"},
        {"paragraph skip factor", "\\parskip{1.5}a\n\nb", 10, "a@0,0 b@0,-1.5"},
    };
    // Each case starts from fresh() because some texts change lasting settings such as \lineskip
    // and \parskip, which would shift the lines of the cases after them.
    for (const wrap_case &c : cases) {
        fresh();
        // For the hfill case, b is 0.5 wide and has to end at 10, so it starts at 9.5. When no
        // glue follows the fill and no line end closes the text, b stays right after a at 0.5.
        EXPECT_EQ(layout(set_text(c.text, c.width)), c.placed) << c.what;
    }
}

TEST(TexLayout, HeightChangesBeforeABreakStayInForce) {
    fresh();
    // the group's end (height back to 1) lies between the dropped glue and
    // the line break: b must be set at height 1 again
    std::vector<placed> v = set_text("{\\sethei{2}a }\nb", 0);
    // The blank after a is glue and not a character, so only a and b are expected. The check also
    // guards the two index accesses below.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_DOUBLE_EQ(v[0].h, 2);
    EXPECT_DOUBLE_EQ(v[1].h, 1);
}

// The glue changes by the share of its stretch or shrink that the line needs. For 3 to 3.25 with
// stretch 0.5 the share is 0.25 / 0.5 = 0.5, so a glue of 1 becomes 1 + 0.5 * 0.5 = 1.25. A share
// above 1 is not used, and the line keeps its natural width.
TEST(TexLayout, GlueSetting) {
    struct {
        double actual, width, stretch, shrink;
        double set, glue;   // set width; width of a glue 1, 0.5, 0.5
    } cases[] = {
        {3, 3.25, 0.5, 0.5, 3.25, 1.25},   // half the stretch
        {3, 4, 0.5, 0.5, 3, 1},            // more than the stretch: natural
        {3, 2.75, 0.5, 0.5, 2.75, 0.75},   // half the shrink
        {3, 2, 0.5, 0.5, 3, 1},            // more than the shrink: natural
        {3, 4, 0, 0, 3, 1},                // no stretch at all
    };
    for (auto &c : cases) {
        // Nine cells: three for the character, four for the glue and two for the height. The cell
        // 256 + 'a' holds font 1 in its upper part and the code in the low byte.
        int cells[] = {TP_CHAR, 256 + 'a', tex_ftoc(0.5f), TP_GLUE, tex_ftoc(1), tex_ftoc(0.5f), tex_ftoc(0.5f),
                       TP_HEIGHT, tex_ftoc(1)};
        double set;
        set_glue(cells, 9, c.actual, c.width, c.stretch, c.shrink, &set);
        EXPECT_DOUBLE_EQ(set, c.set);
        // set_glue works in place, so index 3 is still the glue's opcode and index 4 its width.
        // The opcode changes even when the glue keeps its natural width.
        EXPECT_EQ(cells[3], TP_SETGLUE);
        EXPECT_FLOAT_EQ(tex_ctof(cells[4]), (float)c.glue);
    }
}

TEST(TexLayout, UnknownOpcodesAreReportedAndSkipped) {
    fresh();
    int cells[] = {TP_HEIGHT, tex_ftoc(1), 77, TP_CHAR, 256 + 'a', tex_ftoc(0.5f)};
    testing::internal::CaptureStdout();
    // Opcode 77 sits at index 2, and both messages name that index. Wrapping leaves the bad cell
    // where it is, and text_draw then meets it again.
    text_wrapcode(cells, 6, 10);
    short save = dont_print;
    // dont_print is a global, set here so that text_draw only measures, and put back afterwards
    // for the tests that follow.
    dont_print = 1;
    text_draw(cells, 6);
    dont_print = save;
    std::string msg = testing::internal::GetCapturedStdout();
    EXPECT_HAS(msg, "dud pcode in wrap pcode 77   i=2 \n");
    EXPECT_HAS(msg, "dud3 pcode in text pcode 77 2 \n");
    // The end at 0.5 is the width of the one character, so just the single bad cell was skipped
    // and reading picked up again at TP_CHAR.
    EXPECT_DOUBLE_EQ(text_endx, 0.5);
}

TEST(TexLayout, MeasuredBoxes) {
    struct {
        const char *text;
        double hei, l, r, u, d;
    } cases[] = {
        {"ab", 1, 0, 1, 0.7, 0},
        {"ab", 2, 0, 2, 1.4, 0},
        {"agp", 1, 0, 1.5, 0.7, -0.3},
        {"", 1, 0, 0, 0, 0},
        {"\\rule{2}{3}", 1, 0, 2, 3, 0},   // a rule counts in the box
        {"a\nb", 1, 0, 0.5, 0.7, -1},     // two lines
    };
    for (auto &c : cases) {
        fresh();
        g_set_hei(c.hei);
        // The caller's bounds are put at (-5, -5) to (-4, -4), away from any of the texts. If
        // measuring mixed them into its box, or failed to restore them, the checks below would
        // show it.
        g_init_bounds();
        g_set_bounds(-5, -5);
        g_set_bounds(-4, -4);
        double l, r, u, d;
        testing::internal::CaptureStdout();
        g_measure(c.text, &l, &r, &u, &d);
        testing::internal::GetCapturedStdout();
        // For "agp" three characters of 0.5 give a right edge of 1.5, and g and p bring the bottom
        // to -0.3. For two lines the second baseline at -1 sets the bottom.
        EXPECT_DOUBLE_EQ(l, c.l) << c.text;
        EXPECT_NEAR(r, c.r, 1e-6) << c.text;
        EXPECT_NEAR(u, c.u, 1e-6) << c.text;
        EXPECT_NEAR(d, c.d, 1e-6) << c.text;
        // The global gt_r must hold the same right edge that g_measure handed back.
        EXPECT_DOUBLE_EQ(gt_r, r);
        // the caller's bounds are kept
        double x1, y1, x2, y2;
        g_get_bounds(&x1, &y1, &x2, &y2);
        EXPECT_EQ(x1, -5);
        EXPECT_EQ(y2, -4);
    }
    fresh();
    double x, y;
    g_textfindend("abc", &x, &y);
    EXPECT_DOUBLE_EQ(x, 1.5);
    EXPECT_DOUBLE_EQ(y, 0);
}

TEST(TexLayout, SetfontOutsideAGroupCarriesOver) {
    fresh();
    double l, r, u, d;
    g_measure("a\\setfont{s}\\sethei{2}b", &l, &r, &u, &d);
    // Settings made outside braces outlive the measuring, so font s, number 2, and height 2 are
    // now current. Inside a group, as in the second text, the closing brace brings font 1 back.
    EXPECT_EQ(g_get_font(), 2);
    EXPECT_DOUBLE_EQ(g_get_hei(), 2);
    fresh();
    g_measure("{\\setfont{s}b}", &l, &r, &u, &d);
    EXPECT_EQ(g_get_font(), 1);
}

// ---------------------------------------------------------------------------
// Table lines
// ---------------------------------------------------------------------------
TEST(TexTable, LinesBecomeCellsAtColumns) {
    // Every cell is placed from the left edge and then undone by a move back over its end. In
    // "a\tb" the tab leads to column 8, so b starts at 8 * 0.5 = 4 and the move back is 4 + 0.5 =
    // 4.5. Two blanks start a new cell, while a single blank stays inside one and counts 0.3.
    struct {
        const char *line;
        const char *out;
    } cases[] = {
        {"a\tb", "\\movexy{0}{0}a\\movexy{-0.5}{0}\\movexy{4}{0}b\\movexy{-4.5}{0}\n"},
        {"word  12", "\\movexy{0}{0}word\\movexy{-2}{0}\\movexy{3}{0}12\\movexy{-4}{0}\n"},
        {"word 12", "\\movexy{0}{0}word 12\\movexy{-3.3}{0}\n"},
        {" x_1", "\\movexy{0.5}{0}x\\_1\\movexy{-2}{0}\n"},
        {"{a}^", "\\movexy{0}{0}\\{a\\}\\char{94}\\movexy{-2}{0}\n"},
        {"", "\\movexy{0}{0}\n"},
    };
    for (auto &c : cases) {
        fresh();
        // Sets the width of one column. fresh() does not touch it, so it is given here to make the
        // expected moves fixed numbers.
        base_owidth = 0.5;
        char out[500] = "";
        testing::internal::CaptureStdout();
        tab_line(c.line, out, sizeof out);
        testing::internal::GetCapturedStdout();
        EXPECT_STREQ(out, c.out) << c.line;
    }
}

TEST(TexTable, TooMuchTextIsRefused) {
    fresh();
    base_owidth = 0.5;
    std::vector<char> out(5000, 0);
    std::string line;
    // Makes 300 cells. Each needs at least 29 characters once the moves around it are written, at
    // least 8700 in all, so the text cannot fit the 5000 given.
    for (int i = 0; i < 300; i++) line += "ab  ";
    testing::internal::CaptureStdout();
    tab_line(line.c_str(), out.data(), (int)out.size());
    tab_line("next", out.data(), (int)out.size());
    std::string msg = testing::internal::GetCapturedStdout();
    EXPECT_HAS(msg, "Too much tabbing text in one section.\n");
    EXPECT_LE(strlen(out.data()), 3100u);
    // and a small buffer is never overrun
    char small[40] = "";
    testing::internal::CaptureStdout();
    // The opening move takes 13 characters and the letters 26, so 39 are used before the move back
    // is added, and the buffer of 40 also has to hold the closing zero.
    tab_line("abcdefghijklmnopqrstuvwxyz", small, sizeof small);
    msg = testing::internal::GetCapturedStdout();
    EXPECT_HAS(msg, "Too much tabbing text");
    EXPECT_LT(strlen(small), sizeof small);
}

// ---------------------------------------------------------------------------
// Whole scripts with the installed fonts
// ---------------------------------------------------------------------------
TEST(TexScript, MeasuredBoxesMatchTheFontMetrics) {
    std::string fonts = std::string(QOV_BUILD_BIN) + "/font";
    // Skips the test where the installed fonts are not there, since it compares the script's
    // output with their real metrics.
    if (!std::ifstream(fonts + "/font.dat")) GTEST_SKIP() << "fonts not built";
    // twidth, theight and tdepth of "Hxg" at height 2 drawn as a line from (1, 5)
    run_result r = test_dviqov(
        "size 10 10\nset hei 2\namove 1 5\nrline twidth(\"Hxg\") theight(\"Hxg\")\n"
        "amove 1 5\nrline 1 tdepth(\"Hxg\")\n", "/FONT");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<dvi_record> recs = test_read_dvi(r.dir + "/out.dvi");
    std::vector<std::vector<double>> ends;
    for (const dvi_record &d : recs)
        if (d.code == PC_LINE || d.code == PC_DLINE) ends.push_back(d.ops);
    ASSERT_GE(ends.size(), 2u);

    // Points this process at the same fonts the script used, then resets the table so that nothing
    // read from the small test fonts remains. The ASSERTs come earlier, so an early return cannot
    // leave this folder set.
    font_set_dir(fonts.c_str());
    font_reset();
    double w = 0, top = 0, bot = 0;
    const char *s = "Hxg";
    for (int i = 0; s[i]; i++) {
        float k = 0;
        font_load_metric(1);
        // Kerning belongs to a pair, so the last character has none and k keeps its 0.
        if (s[i + 1]) char_kern(1, s[i], s[i + 1], &k);
        w += font_char_wx(1, s[i]) + k;
        double x1, y1, x2, y2;
        char_bbox(1, s[i], &x1, &y1, &x2, &y2);
        // Both extremes start from the baseline at 0, so the depth is never above 0 and the height
        // never below it.
        top = std::max(top, y2);
        bot = std::min(bot, y1);
    }
    // H starts at its own left edge (x1 of H), which the width leaves out
    double hx1, hy1, hx2, hy2;
    char_bbox(1, 'H', &hx1, &hy1, &hx2, &hy2);
    double gx1, gy1, gx2, gy2;
    char_bbox(1, 'g', &gx1, &gy1, &gx2, &gy2);
    // The box ends at the right edge of the g and not where the next character would start, so the
    // last advance is taken off and the g's x2 put in its place.
    double right = w - font_char_wx(1, 'g') + gx2;
    // The line started at (1, 5) and the height is 2, so the start is subtracted and the font
    // units are doubled. The second line gives the depth, which is below the baseline and
    // therefore negative.
    EXPECT_NEAR(ends[0][0] - 1, 2 * (right - hx1), 2e-3);
    EXPECT_NEAR(ends[0][1] - 5, 2 * top, 2e-3);
    EXPECT_NEAR(ends[1][1] - 5, 2 * bot, 2e-3);
    font_set_dir(nullptr);
    font_reset();
}

TEST(TexScript, TextAndTableBlocksDraw) {
    std::string fonts = std::string(QOV_BUILD_BIN) + "/font";
    if (!std::ifstream(fonts + "/font.dat")) GTEST_SKIP() << "fonts not built";
    run_result r = test_dviqov(
        "size 10 10\namove 1 8\nbegin text width 5\nA few words to fill a line or two of text\n\n"
        "New paragraph \\alpha^2\nend text\namove 1 3\nbegin table\na\tb\nx_1  y\nend table\n"
        "amove 1 1\nwrite \"x=\" 2\n", "/FONT");
    ASSERT_EQ(r.status, 0) << r.out;
    // Text commands that are not known and bad pcode are reported by message and need not stop the
    // run, so a status of 0 is not enough and the output is searched too.
    EXPECT_EQ(r.out.find("Unrecognised"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("dud"), std::string::npos) << r.out;
    std::vector<dvi_record> recs = test_read_dvi(r.dir + "/out.dvi");
    int fills = 0;
    for (const dvi_record &d : recs) fills += d.code == PC_FILL || d.code == PC_STROKE;
    // The first sentence alone has 31 letters, so the limit is passed if each one gives a single
    // fill or stroke.
    EXPECT_GT(fills, 30);
}

}  // namespace
