// The graphics core and the path-code writer, driven through the g_
// functions inside a scratch folder; out.dvi is read back record by record.
#include "graphics/device.h"
#include "graphics/graphics.h"
#include "pathcode/pathcode.h"
#include "tests/support/run.h"
#include "text/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The text is turned into a std::string, so both C strings and std::string work. It is evaluated a
// second time when the check fails, so pass a plain variable or member, not a call with side
// effects.
#define EXPECT_HAS(text, part) \
    EXPECT_NE(std::string(text).find(part), std::string::npos) << "missing: " << (part) << "\nin:\n" << (text)


// Turns a dash word into a double, so that it can stand as the operand of an expected PC_LSTYLE
// record.
double W(uint32_t word) { return test_word(word); }

std::string show(const std::vector<dvi_record> &rs) { return test_show_records(rs); }

// Same codes and operands; floats compared after narrowing to 32 bits, or
// within tol when the expected values are only given to a few decimals.
void expect_records(const std::vector<dvi_record> &got, const std::vector<dvi_record> &want,
                    double tol = 0) {
    // A difference in length settles the answer at once and keeps the loop from indexing past the
    // end of want.
    bool same = got.size() == want.size();
    for (size_t i = 0; same && i < got.size(); i++) {
        if (got[i].code != want[i].code || got[i].ops.size() != want[i].ops.size()) {
            same = false;
            break;
        }
        for (size_t k = 0; k < got[i].ops.size(); k++) {
            float a = static_cast<float>(got[i].ops[k]), b = static_cast<float>(want[i].ops[k]);
            // With tol 0 the narrowed values must be equal, though -0 still matches 0; tests that
            // care about the sign of zero need a stricter comparison.
            if (tol == 0 ? a != b : std::fabs(a - b) > tol) same = false;
        }
    }
    EXPECT_TRUE(same) << "got:\n" << show(got) << "want:\n" << show(want);
}

// What g_open writes for a 10 x 10 page before any drawing: size, dash length, solid style, width
// 0 and black. picture() checks these five and strips them, so the expected lists in the tests
// start after them.
const std::vector<dvi_record> kStart = {
    {PC_SIZE, {10, 10}}, {PC_DASHLEN, {0.04}}, {PC_LSTYLE, {W(PC_SOLID_WORD)}},
    {PC_LWIDTH, {0}},    {PC_SETCOLOR, {0, 0, 0, 1}},
};

// The graphics state is global and outlives g_close, and out.dvi goes to the current folder. Each
// test therefore gets a scratch folder of its own, and TearDown has to undo whatever state the
// test left behind.
class Gfx : public ::testing::Test {
protected:
    test_scratch scratch;
    std::string dir;   // the scratch folder the pictures are written in

    void SetUp() override {
        ASSERT_TRUE(scratch.enter());
        dir = scratch.dir;
        font_set_dir(QOV_BUILD_BIN "/font");   // a picture loads font 1's metrics
    }
    void TearDown() override {
        // Closing may print the hint and other messages; the capture keeps them out of the test
        // log. Only one stdout capture can be active at a time, so a test must have ended its own
        // before it returns.
        testing::internal::CaptureStdout();
        // Some tests open a picture and leave the closing to this call. After a picture that is
        // already closed it does no harm, as closing without an open picture writes nothing.
        g_close();
        while (g_gsave_depth() > 0) g_grestore();
        // Path mode left on by a test would make the next one write PC_LINE where PC_DLINE is
        // expected.
        g_set_path(0);
        testing::internal::GetCapturedStdout();
        font_set_dir(nullptr);
        if (!scratch.leave()) ADD_FAILURE() << "cannot go back to " << scratch.home;
    }

    // Open a 10 x 10 picture, draw, close; the records after the opening five
    // (which are checked). Console output goes into *out when given.
    std::vector<dvi_record> picture(const std::function<void()> &draw, std::string *out = nullptr) {
        // The capture is in force while draw runs, so draw must not start another one.
        testing::internal::CaptureStdout();
        g_open(10, 10);
        draw();
        g_close();
        std::string text = testing::internal::GetCapturedStdout();
        if (out) *out = text;
        // Read only after g_close, because the writer holds records in a buffer until then.
        std::vector<dvi_record> rs = test_read_dvi(dir + "/out.dvi");
        // An ASSERT cannot be used in a function that returns a value, so the check is followed by
        // an explicit return, which also protects the iterator arithmetic below.
        EXPECT_GE(rs.size(), kStart.size());
        if (rs.size() < kStart.size()) return {};
        std::vector<dvi_record> head(rs.begin(), rs.begin() + kStart.size());
        expect_records(head, kStart);
        return std::vector<dvi_record>(rs.begin() + kStart.size(), rs.end());
    }
};

int count(const std::vector<dvi_record> &rs, int code) {
    int n = 0;
    for (const dvi_record &r : rs) n += r.code == code;
    return n;
}

// ---------------------------------------------------------------------------
// Records of whole pictures
// ---------------------------------------------------------------------------
struct PictureCase {
    const char *name;
    // Run between g_open and g_close, with the state that the previous case left unless g_open
    // resets it.
    std::function<void()> draw;
    std::vector<dvi_record> want;
    // 0 asks for equality as floats; the curved cases use 1e-4 because their numbers are written
    // to four or five decimals.
    double tol;
};

TEST_F(Gfx, PicturesGiveTheirRecords) {
    // Colours are packed as 0x01RRGGBB: this one is written as 255 0 0, and 0x01102030 further
    // down as 0x10 0x20 0x30.
    const colortyp red{0x01FF0000};
    const std::vector<PictureCase> cases = {
        {"empty picture", [] {}, {}, 0},
        {"connected lines, a move between",
         [] { g_move(1, 1); g_line(2, 1); g_line(2, 2); g_move(5, 5); g_line(6, 6); },
         {{PC_MOVE, {1, 1}}, {PC_DLINE, {2, 1}}, {PC_DLINE, {2, 2}}, {PC_MOVE, {5, 5}}, {PC_DLINE, {6, 6}}}, 0},
        {"relative line and direct closepath",
         [] { g_move(1, 1); g_rline(1, 0); g_rline(0, 1); g_closepath(); g_line(3, 3); },
         {{PC_MOVE, {1, 1}}, {PC_DLINE, {2, 1}}, {PC_DLINE, {2, 2}}, {PC_DLINE, {1, 1}},
          {PC_MOVE, {1, 1}}, {PC_DLINE, {3, 3}}}, 0},
        {"filled box in direct mode",
         [&] { g_set_fill(red); g_box_fill(1, 1, 3, 2); },
         {{PC_SETCOLOR, {255, 0, 0, 1}}, {PC_NEWPATH, {}}, {PC_MOVE, {1, 1}}, {PC_LINE, {3, 1}},
          {PC_LINE, {3, 2}}, {PC_LINE, {1, 2}}, {PC_CLOSEPATH, {}},
          {PC_FILL, {}}, {PC_SETCOLOR, {0, 0, 0, 1}}}, 0},
        {"stroked box in direct mode keeps the current point",
         [] { g_move(5, 5); g_box_stroke(1, 1, 2, 2); g_line(6, 5); },
         {{PC_NEWPATH, {}}, {PC_MOVE, {1, 1}}, {PC_DLINE, {2, 1}}, {PC_DLINE, {2, 2}},
          {PC_DLINE, {1, 2}}, {PC_DLINE, {1, 1}}, {PC_STROKE, {}}, {PC_MOVE, {5, 5}}, {PC_DLINE, {6, 5}}}, 0},
        {"bezier in direct mode",
         [] { g_move(1, 1); g_bezier(2, 2, 3, 2, 4, 1); },
         {{PC_NEWPATH, {}}, {PC_MOVE, {1, 1}}, {PC_BEZIER, {2, 2, 3, 2, 4, 1}}, {PC_STROKE, {}}}, 0},
        {"path stroked, filled and clipped",
         [] {
             // In path mode g_line gives PC_LINE and g_closepath a PC_CLOSEPATH record, where
             // direct mode gives PC_DLINE and a real line back to the start. The stroke does not
             // use the path up: fill and clip follow without a second newpath.
             g_set_path(1); g_newpath();
             g_move(1, 1); g_line(2, 1); g_line(2, 2); g_closepath();
             g_stroke(); g_fill(); g_beginclip(); g_clip(); g_endclip();
             // Path mode has to be switched off again here, since the later cases expect direct
             // mode records.
             g_set_path(0);
         },
         {{PC_NEWPATH, {}}, {PC_MOVE, {1, 1}}, {PC_LINE, {2, 1}}, {PC_LINE, {2, 2}}, {PC_CLOSEPATH, {}},
          {PC_STROKE, {}}, {PC_FILL, {}},
          {PC_SAVECLIP, {}}, {PC_CLIP, {}}, {PC_RESTORECLIP, {}}}, 0},
        {"a translated line is written in page centimetres",
         [] { g_translate(1, 2); g_move(0, 0); g_line(1, 1); },
         {{PC_MOVE, {1, 2}}, {PC_DLINE, {2, 3}}}, 0},
        {"attributes",
         [] {
             // Of these six calls only three leave a record: the width of -1, the dash length of 0
             // and the colour 0 are passed over, and the earlier values stay in force.
             g_set_line_width(0.1); g_set_line_width(-1); g_set_line_styled(0.2); g_set_line_styled(0);
             g_set_color(colortyp{0x01102030}); g_set_color(colortyp{0});
         },
         {{PC_LWIDTH, {0.1}}, {PC_DASHLEN, {0.2}}, {PC_SETCOLOR, {0x10, 0x20, 0x30, 1}}}, 0},
        {"arc of 45 degrees in direct mode",
         [] { g_arc(1, 0, 45, 0, 0); },
         {{PC_NEWPATH, {}}, {PC_MOVE, {1, 0}}, {PC_BEZIER, {1, 0.2551, 0.8875, 0.5267, 0.7071, 0.7071}}, {PC_STROKE, {}}}, 1e-4},
        {"a line after a direct-mode arc starts at the centre",
         [] { g_move(2, 2); g_arc(1, 0, 45, 2, 2); g_line(4, 4); },
         {{PC_NEWPATH, {}}, {PC_MOVE, {3, 2}}, {PC_BEZIER, {3, 2.2551, 2.8875, 2.5267, 2.7071, 2.7071}}, {PC_STROKE, {}},
          {PC_MOVE, {2, 2}}, {PC_DLINE, {4, 4}}}, 1e-4},
        {"arc in path mode joins the previous point",
         [] { g_set_path(1); g_move(0, 0); g_arc(1, 0, 45, 0, 0); g_set_path(0); },
         {{PC_MOVE, {0, 0}}, {PC_LINE, {1, 0}}, {PC_BEZIER, {1, 0.2551, 0.8875, 0.5267, 0.7071, 0.7071}}}, 1e-4},
        {"rounded right-angle corner",
         [] { g_arcto(2, 0, 2, 2, 0.5); },
         {{PC_MOVE, {0, 0}}, {PC_DLINE, {1.5, 0}},
          {PC_BEZIER, {1.5 + 0.70711 / 2.5, 0, 2, 0.5 - 0.70711 / 2.5, 2, 0.5}}, {PC_STROKE, {}},
          {PC_DLINE, {2, 2}}}, 1e-4},
        {"curve of three offsets is one segment",
         [] { double dx[] = {1, 1, 1}, dy[] = {0, 1, 0}; g_curve(dx, dy, 3); },
         {{PC_NEWPATH, {}}, {PC_MOVE, {0, 0}}, {PC_BEZIER, {0.5, 0.25, 0.5, 0.75, 1, 1}}, {PC_STROKE, {}}}, 0},
        {"curve of four equal offsets is straight",
         [] { double dx[] = {1, 1, 1, 1}, dy[] = {0, 0, 0, 0}; g_curve(dx, dy, 4); g_rline(0, 1); },
         {{PC_NEWPATH, {}}, {PC_MOVE, {0, 0}}, {PC_BEZIER, {0.5, 0, 0.5, 0, 1, 0}}, {PC_STROKE, {}},
          {PC_BEZIER, {1.5, 0, 1.5, 0, 2, 0}}, {PC_STROKE, {}}, {PC_DLINE, {2, 1}}}, 0},
        {"curve of two offsets draws nothing",
         [] { double dx[] = {1, 1}, dy[] = {0, 1}; g_curve(dx, dy, 2); },
         {}, 0},
        {"grestore sends the restored attributes",
         [] {
             // The save itself writes nothing. The restore sends colour, width, style and dash
             // length, including the style and dash length that were not changed in between.
             g_gsave(); g_set_line_width(0.3); g_set_color(colortyp{0x01FF0000});
             g_grestore();
         },
         {{PC_LWIDTH, {0.3}}, {PC_SETCOLOR, {255, 0, 0, 1}},
          {PC_SETCOLOR, {0, 0, 0, 1}}, {PC_LWIDTH, {0}}, {PC_LSTYLE, {W(PC_SOLID_WORD)}},
          {PC_DASHLEN, {0.04}}}, 0},
    };
    for (const PictureCase &c : cases) {
        // Names the case in any failure reported from expect_records, which otherwise shows only
        // the two record lists.
        SCOPED_TRACE(c.name);
        expect_records(picture(c.draw), c.want, c.tol);
    }
}

TEST_F(Gfx, ArcPiecesSpanAtMostSixtyDegrees) {
    // The number of pieces is floor(sweep / 60) + 1. A sweep of exactly 60 therefore makes 2
    // pieces and a full circle 7, while 350 to 10 counts as a sweep of 20 and makes 1. An empty
    // sweep still makes one piece.
    struct { double t1, t2; int pieces; } cases[] = {
        {0, 45, 1}, {0, 90, 2}, {350, 10, 1}, {0, 360, 7}, {0, 0, 1}, {0, 60, 2},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.t1) + " to " + std::to_string(c.t2));
        auto rs = picture([&] { g_arc(1, c.t1, c.t2, 0, 0); });
        EXPECT_EQ(count(rs, PC_BEZIER), c.pieces);
        // In direct mode each piece is stroked by itself, so there are as many strokes as curves.
        EXPECT_EQ(count(rs, PC_STROKE), c.pieces);
        double x, y;
        // The current point is (0, 0) after the arc rather than the arc's end point. The state can
        // still be read although picture() has closed the file.
        g_get_xy(&x, &y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
    // 350 to 10 passes through 0 degrees: starts at 350, ends at 10.
    auto rs = picture([] { g_arc(1, 350, 10, 0, 0); });
    ASSERT_EQ(rs.size(), 4u);   // newpath, move, bezier, stroke
    // Operand 1 of the move is the starting y, and operand 5 of the bezier the final y: about
    // -0.1736 and +0.1736. Had the arc gone the long way round, there would be more than four
    // records.
    EXPECT_NEAR(rs[1].ops[1], std::sin(-10 * M_PI / 180), 1e-6);
    EXPECT_NEAR(rs[2].ops[5], std::sin(10 * M_PI / 180), 1e-6);
}

// Arcs are drawn from pieces kept by radius and angles: whether drawn for
// the first time, again, at another centre, or after thousands of other
// radii have pushed them out, an arc gives the records of its pieces made
// afresh, to the bit (-0 and 0 apart), in path mode and out of it.
TEST_F(Gfx, KeptArcsGiveThePiecesMadeAfresh) {
    struct arc { double r, t1, t2, cx, cy; };
    // The list mixes repeats at other centres with near misses that a lookup could confuse: radii
    // 0.0256 and 0.0257, sweeps that share one end angle, and 0.0 beside -0.0, which compare equal
    // but can give zeros of different sign. The sweep of 700 degrees goes past a full turn and
    // makes 12 pieces.
    const std::vector<arc> arcs = {
        {1, 0, 360, 2, 2},   {1, 0, 360, 5, 3},     {1, 90, 270, 2, 2}, {1, 350, 10, 4, 4},
        {0.5, 0, 360, 2, 2}, {0.0, 0, 360, 1, 1},   {-0.0, 0, 360, 1, 1}, {1, -0.0, 360, 3, 3},
        {2, 0, 700, 5, 5},   {0.0257, 0, 360, 6, 6}, {0.0256, 0, 360, 6, 6},
        {1, 0, 300, 2, 2},   {1, 0, 330, 2, 2},     {1, 10, 360, 2, 2}, {1, 20, 360, 2, 2},
        {0.0, 0, 360, -0.0, -0.0}, {-0.0, 0, 360, -0.0, -0.0},
    };
    // Draws the list either through g_arc or, when fresh is set, piece by piece through xdf_barc,
    // which gives the reference. The results are compared to the bit, so the angle arithmetic here
    // must match that of g_arc, down to the order of the operations.
    auto draw = [&](bool fresh, int path) {
        g_set_path(path);
        for (const arc &a : arcs) {
            if (!fresh) {
                g_arc(a.r, a.t1, a.t2, a.cx, a.cy);
                continue;
            }
            // An end angle below the start is taken one turn further: 350 to 10 becomes 350 to
            // 370, a sweep of 20.
            double t2 = a.t2 < a.t1 ? a.t2 + 360 : a.t2, d = t2 - a.t1;
            // For 0 to 300 this gives 300/60 + 1 = 6 pieces of 50 degrees each; for 0 to 330 it
            // gives 6 pieces of 55.
            int k = (int)std::floor(d / 60) + 1;
            for (int i = 1; i <= k; i++) xdf_barc(a.r, a.t1 + (i - 1) * d / k, a.t1 + i * d / k, a.cx, a.cy);
        }
        g_set_path(0);
    };
    // Stricter than expect_records: the values are compared as doubles without a tolerance. The
    // signbit test is needed because != finds no difference between 0 and -0.
    auto same = [](const std::vector<dvi_record> &got, const std::vector<dvi_record> &want) {
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < got.size(); i++) {
            if (got[i].code != want[i].code || got[i].ops.size() != want[i].ops.size()) return false;
            for (size_t k = 0; k < got[i].ops.size(); k++)
                if (got[i].ops[k] != want[i].ops[k] ||
                    std::signbit(got[i].ops[k]) != std::signbit(want[i].ops[k]))
                    return false;
        }
        return true;
    };
    for (int path = 0; path <= 1; path++) {
        SCOPED_TRACE(path ? "in a path" : "stroked");
        auto want = picture([&] { draw(true, path); });
        // Makes sure there is something to compare, as two empty lists would also count as the
        // same. By the rule for pieces the list comes to 111 of them.
        ASSERT_GT(count(want, PC_BEZIER), 60);
        EXPECT_TRUE(same(picture([&] { draw(false, path); }), want));   // made, or found
        EXPECT_TRUE(same(picture([&] { draw(false, path); }), want));   // found
        // This picture holds only the 5000 other circles. Its length tells how many records to
        // skip in the next picture, which begins with the very same calls.
        auto after = picture([&] {
            for (int i = 1; i <= 5000; i++) g_arc(i * 1e-4, 0, 360, 0, 0);
            g_flush();
            // Both pictures start a new path here, so that the first arc of the list does not join
            // the circles drawn before it.
            g_newpath();
        });
        std::vector<dvi_record> tail;
        auto again = picture([&] {
            // The radii run from 0.0001 to 0.5 and so pass through 0.0256, 0.0257 and 0.5, which
            // are in the list as well, apart from rounding.
            for (int i = 1; i <= 5000; i++) g_arc(i * 1e-4, 0, 360, 0, 0);
            g_flush();
            g_newpath();
            draw(false, path);
        });
        ASSERT_GT(again.size(), after.size());
        // Cutting off the common beginning leaves the records of the list alone, which must equal
        // the reference even though the kept pieces have been displaced.
        EXPECT_TRUE(same(std::vector<dvi_record>(again.begin() + (long)after.size(), again.end()), want))
            << show(want);
    }
}

TEST_F(Gfx, TwoFilledCirclesEachStartANewPath) {
    auto rs = picture([] {
        g_set_fill(colortyp{0x0100FF00});
        g_move(2, 2); g_circle_fill(1);
        g_move(5, 5); g_circle_fill(1);
    });
    // Each fill is preceded by a newpath after the previous fill.
    size_t last = 0;
    int fills = 0;
    for (size_t i = 0; i < rs.size(); i++) {
        if (rs[i].code != PC_FILL) continue;
        fills++;
        bool fresh = false;
        // The search starts at the previous fill, or at the first record for the first circle, so
        // a newpath that served an earlier fill is not counted again.
        for (size_t k = last; k < i; k++) fresh |= rs[k].code == PC_NEWPATH;
        EXPECT_TRUE(fresh) << "fill " << fills << " reuses the earlier path\n" << show(rs);
        last = i;
    }
    EXPECT_EQ(fills, 2);
    // Two full circles of 7 pieces each.
    EXPECT_EQ(count(rs, PC_BEZIER), 14);
    // Filled in the fill colour, the line colour back afterwards.
    ASSERT_GE(rs.size(), 3u);
    // The colour record comes after the newpath, so the fill colour is set once the path has been
    // started.
    expect_records({rs[0], rs[1]}, {{PC_NEWPATH, {}}, {PC_SETCOLOR, {0, 255, 0, 1}}});
    expect_records({rs.back()}, {{PC_SETCOLOR, {0, 0, 0, 1}}});
    double x, y;
    g_get_xy(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
    // Filling a circle must leave direct mode as it found it, or lines drawn afterwards would be
    // collected in a path.
    EXPECT_EQ(g_get_path(), 0);
}

TEST_F(Gfx, CurveTakesAtMostTwentyEightOffsets) {
    // Two offsets more than the limit. With a single extra one, a message printed for every excess
    // offset could not be told from a message printed once.
    std::vector<double> dx(30, 1), dy(30, 0);
    std::string out;
    auto rs = picture([&] { g_curve(dx.data(), dy.data(), 30); }, &out);
    // n offsets give n - 2 curve segments, as the cases with 3 and 4 offsets show, so the 28 that
    // are accepted give 26.
    EXPECT_EQ(count(rs, PC_BEZIER), 26);
    size_t first = out.find("Too many param in curve");
    ASSERT_NE(first, std::string::npos);
    // A second search, starting just past the first hit, proves that the message is printed once.
    EXPECT_EQ(out.find("Too many param in curve", first + 1), std::string::npos);
}

// ---------------------------------------------------------------------------
// Dash words
// ---------------------------------------------------------------------------
TEST(DashWord, FromStyleStrings) {
    // A single digit picks a ready-made pattern: "2" gives the same word as "12", "3" the same as
    // "41" and "7" the same as "9229". An empty style, "0" and "1" all mean a solid line.
    struct { const char *style; uint32_t word; } cases[] = {
        {"", PC_SOLID_WORD},     {"0", PC_SOLID_WORD},   {"1", PC_SOLID_WORD},
        {"12", 0x8000001C},      {"41", 0xF000001A},     {"3", 0xF000001A},
        {"9229", 0xFF980009},    {"7", 0xFF980009},      {"2", 0x8000001C},
        {"00", PC_SOLID_WORD},   // no units at all would give the reader nothing to repeat
        {"123", 0x9D800013},     // odd length: the first digit is the last gap
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(d_style_word(c.style), c.word);
    }
    // A pattern longer than the word stops when the bits run out.
    EXPECT_EQ(d_style_word("99999999"), 0xFF803FE0u);
}

TEST_F(Gfx, StyleRecordsAndBadStyles) {
    std::string out;
    // A record is written for every call, even when the word is the same as before, as "41" and
    // "3" show. The last two styles both draw solid, and "-3" also gives a message.
    auto rs = picture([] {
        g_set_line_style("41");
        g_set_line_style("3");
        g_set_line_style("-3");
        g_set_line_style("123456789A");
    }, &out);
    expect_records(rs, {{PC_LSTYLE, {W(0xF000001A)}}, {PC_LSTYLE, {W(0xF000001A)}},
                        {PC_LSTYLE, {W(PC_SOLID_WORD)}}, {PC_LSTYLE, {W(PC_SOLID_WORD)}}});
    EXPECT_HAS(out, ("Invalid line style {-3}"));
    // Room for eight characters and the closing zero. The name kept in the state is cut to its
    // first eight characters, although the style was given with ten.
    char s[9];
    g_get_line_style(s);
    EXPECT_STREQ(s, "12345678");
}

// ---------------------------------------------------------------------------
// Transformations and bounds
// ---------------------------------------------------------------------------
TEST_F(Gfx, TransformationExamples) {
    // The hint and the messages are held back by hand because this test does not use picture().
    // The capture must end before the test returns, since TearDown starts its own and closes the
    // picture.
    testing::internal::CaptureStdout();
    g_open(10, 10);
    double x, y;
    g_dev(3, 4, &x, &y);
    EXPECT_EQ(x, 3); EXPECT_EQ(y, 4);
    EXPECT_EQ(g_is_unit(), 1);
    g_translate(1, 2);
    EXPECT_EQ(g_is_unit(), 0);
    // g_dev goes from user to page coordinates and g_undev back: with the origin moved to (1, 2),
    // the point (3, 4) lies at (4, 6) on the page.
    g_dev(3, 4, &x, &y);
    EXPECT_DOUBLE_EQ(x, 4); EXPECT_DOUBLE_EQ(y, 6);
    g_undev(4, 6, &x, &y);
    EXPECT_DOUBLE_EQ(x, 3); EXPECT_DOUBLE_EQ(y, 4);

    // Rotation about the current point.
    g_clear();
    // The pivot is (2, 0). The point (3, 0) lies one unit to its right, and a quarter turn puts it
    // one unit above, at (2, 1).
    g_move(2, 0);
    g_rotate(90);
    g_dev(3, 0, &x, &y);
    EXPECT_NEAR(x, 2, 1e-8); EXPECT_NEAR(y, 1, 1e-8);

    // Scaling about the current point.
    g_clear();
    // With (1, 1) fixed, (2, 1) goes from one unit to the right to two units, which is x = 3; y
    // does not change.
    g_move(1, 1);
    g_scale(2, 2);
    g_dev(2, 1, &x, &y);
    EXPECT_NEAR(x, 3, 1e-9); EXPECT_NEAR(y, 1, 1e-9);

    // A scale stretches along the rotated axes.
    g_clear();
    // The order matters: the scale acts in the axes already turned, so the user's x unit becomes 2
    // long at 30 degrees and the y unit stays 1 long.
    g_rotate(30);
    g_scale(2, 1);
    double x0, y0;
    // Lengths and angles are measured from the image of the origin, because turning and scaling
    // about the current point may also move the origin.
    g_dev(0, 0, &x0, &y0);
    g_dev(1, 0, &x, &y);
    EXPECT_NEAR(std::atan2(y - y0, x - x0) * 180 / M_PI, 30, 1e-6);
    EXPECT_NEAR(std::hypot(x - x0, y - y0), 2, 1e-6);
    g_dev(0, 1, &x, &y);
    EXPECT_NEAR(std::hypot(x - x0, y - y0), 1, 1e-6);

    // Back to the identity: conversions pass values through untouched.
    g_clear();
    EXPECT_EQ(g_is_unit(), 1);
    testing::internal::GetCapturedStdout();
}

TEST_F(Gfx, BoundsFollowTheMatrix) {
    testing::internal::CaptureStdout();
    g_open(10, 10);
    // Empty bounds are stored inside out, with the lower limit at 1e30 and the upper at -1e30, so
    // the first point drawn becomes both limits.
    g_init_bounds();
    g_translate(5, 5);       // empty bounds stay empty
    double x1, y1, x2, y2;
    g_get_bounds(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 1e30); EXPECT_EQ(x2, -1e30);
    g_clear();
    g_init_bounds();
    g_move(0, 0);
    g_line(2, 1);
    g_get_bounds(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 0); EXPECT_EQ(y1, 0); EXPECT_EQ(x2, 2); EXPECT_EQ(y2, 1);
    // The bounds are given in user coordinates, so moving the origin by (1, 1) shifts the box the
    // other way: x from 0..2 to -1..1 and y from 0..1 to -1..0.
    g_translate(1, 1);
    g_get_bounds(&x1, &y1, &x2, &y2);
    EXPECT_DOUBLE_EQ(x1, -1); EXPECT_DOUBLE_EQ(y1, -1);
    EXPECT_DOUBLE_EQ(x2, 1); EXPECT_DOUBLE_EQ(y2, 0);
    // A circle adds its square.
    g_init_bounds();
    g_move(3, 3);
    g_circle_stroke(1);
    g_get_bounds(&x1, &y1, &x2, &y2);
    // Centre 3 and radius 1 give x from 2 to 4.
    EXPECT_DOUBLE_EQ(x1, 2); EXPECT_DOUBLE_EQ(x2, 4);
    testing::internal::GetCapturedStdout();
}

TEST_F(Gfx, JustifyHelpers) {
    double x1 = 5, y1 = 5, x2 = 7, y2 = 6;
    // The box is 2 wide and 1 high, so centring it on its old lower left corner moves it by -1 and
    // -0.5.
    g_dojust(&x1, &y1, &x2, &y2, 0x11);      // CC
    EXPECT_EQ(x1, 4); EXPECT_EQ(y1, 4.5); EXPECT_EQ(x2, 6); EXPECT_EQ(y2, 5.5);
    double x = 0, y = 0;
    // The four numbers are the left, right, top and bottom extents of the text. For top right, the
    // right extent 3 and the top extent 2 are taken off the point.
    g_dotjust(&x, &y, 1, 3, 2, -1, 0x22);    // TR
    EXPECT_EQ(x, -3); EXPECT_EQ(y, -2);
    x = 0; y = 0;
    // The 0x100 bit keeps y on the baseline, so only the right extent is taken off x.
    g_dotjust(&x, &y, 1, 3, 2, -1, 0x120);   // right, on the baseline
    EXPECT_EQ(x, -3); EXPECT_EQ(y, 0);
}

// ---------------------------------------------------------------------------
// Saved states
// ---------------------------------------------------------------------------
TEST_F(Gfx, GsaveGrestore) {
    std::string out;
    // The records are not needed here. The checks below look at the state that the restore left
    // behind, which survives the closing of the picture.
    picture([] {
        g_move(1, 2);
        g_gsave();
        g_translate(3, 3);
        g_set_path(1);
        g_move(7, 7);
        g_line(8, 8);
        g_grestore();
    }, &out);
    double x, y;
    g_get_xy(&x, &y);
    // The point comes back as (1, 2), not as the (8, 8) reached after the save; path mode and the
    // matrix are restored too.
    EXPECT_EQ(x, 1); EXPECT_EQ(y, 2);
    EXPECT_EQ(g_get_path(), 0);
    EXPECT_EQ(g_is_unit(), 1);
    // The bounds are not restored: they follow what was drawn.
    double x1, y1, x2, y2;
    g_get_bounds(&x1, &y1, &x2, &y2);
    // The line ended at x = 8 with the origin moved by 3, which is 11 on the page. With the matrix
    // back to the identity, user and page coordinates agree.
    EXPECT_DOUBLE_EQ(x2, 11);
}

TEST_F(Gfx, SaveStackLimitsAndBottom) {
    testing::internal::CaptureStdout();
    g_open(10, 10);
    for (int i = 1; i <= G_MAX_GSAVE; i++) {
        // Each save is made at a different x, so the point that comes back tells which save was
        // undone.
        g_move(i, 0);
        g_gsave();
    }
    EXPECT_EQ(g_gsave_depth(), G_MAX_GSAVE);
    g_move(500, 0);
    // One save too many: it is refused with a message and the depth stays at the limit.
    g_gsave();
    EXPECT_EQ(g_gsave_depth(), G_MAX_GSAVE);
    g_grestore();
    double x, y;
    g_get_xy(&x, &y);
    // The refused save left nothing on the stack, so the restore goes back to the last accepted
    // one, where x was G_MAX_GSAVE, and not to 500.
    EXPECT_EQ(x, G_MAX_GSAVE);
    while (g_gsave_depth() > 0) g_grestore();
    // One restore more than there are saves, which must only give a message.
    g_grestore();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_HAS(out, ("Over 99 GSAVE's, probably a loop in your code"));
    EXPECT_HAS(out, ("Attempt to GRESTORE at top of stack"));
}

// ---------------------------------------------------------------------------
// Attributes kept in the state
// ---------------------------------------------------------------------------
TEST_F(Gfx, AttributeRules) {
    std::string out;
    picture([] {
        // A line colour of 0 leaves black in place, while a fill of 0 is stored as it is.
        g_set_color(colortyp{0});
        EXPECT_EQ(g_get_color().l, G_BLACK);
        g_set_fill(colortyp{0});
        EXPECT_EQ(g_get_fill().l, 0);
        // The message does not stop the value from being stored: the cap reads back as 5.
        g_set_line_cap(5);
        EXPECT_EQ(g_get_line_cap(), 5);
        g_set_line_join(-1);
        // A height of 0 is replaced by 1, with a message, but a negative height is kept.
        g_set_hei(0);
        EXPECT_EQ(g_get_hei(), 1);
        g_set_hei(-2);
        EXPECT_EQ(g_get_hei(), -2);
        EXPECT_EQ(g_get_just(), 0x100);
        EXPECT_EQ(font_lwidth(), -1.0);
        // 0.5 * 255 = 127.5 is cut to 127, which is 0x7F, and not rounded up. A value that is not
        // a number gives black.
        EXPECT_EQ(g_get_grey(0.5).l, 0x017F7F7F);
        EXPECT_EQ(g_get_grey(1.0).l, 0x01FFFFFF);
        EXPECT_EQ(g_get_grey(NAN).l, 0x01000000);
    }, &out);
    EXPECT_HAS(out, ("Invalid line cap, {5}, valid numbers are"));
    EXPECT_HAS(out, ("0= butt, 1=round, 2=projecting square"));
    EXPECT_HAS(out, ("Invalid line join, {-1}, valid numbers are"));
    EXPECT_HAS(out, ("HEIGHT SET TO ZERO"));
    EXPECT_STREQ(g_get_type(), "OUTPUT, BITMAP, BLACKANDWHITE, HARDCOPY, FILLPATH");
}

// ---------------------------------------------------------------------------
// The writer: buffer, file, bad values
// ---------------------------------------------------------------------------
TEST_F(Gfx, BufferIsWrittenWhenMoreThanHundredCellsAreHeld) {
    testing::internal::CaptureStdout();
    g_open(10, 10);
    testing::internal::GetCapturedStdout();
    g_move(0, 0);
    // From here on each further g_line adds only its own three cells, the code and two
    // coordinates, which makes the count in the loop predictable.
    g_line(0, 0);                              // the move and the first dline
    int flushes = 0;
    for (int i = 0; i < 200; i++) {
        // Taken before the call, because the buffer is emptied at the start of the next record and
        // not when it fills up: 101 cells or more stay held until another line is drawn.
        int held = path_cells_held();
        g_line(i % 10, (i / 10) % 10);
        EXPECT_LE(path_cells_held(), 107);
        if (held > 100) {
            // The old contents went to the file first, and then the new record was put into the
            // empty buffer.
            EXPECT_EQ(path_cells_held(), 3);   // the new dline alone
            flushes++;
        } else {
            EXPECT_EQ(path_cells_held(), held + 3);
        }
    }
    EXPECT_GT(flushes, 3);
    testing::internal::CaptureStdout();
    g_close();
    testing::internal::GetCapturedStdout();
    auto rs = test_read_dvi(dir + "/out.dvi");
    // The move, the first dline and the 200 from the loop: nothing may be lost or written twice
    // where the buffer was emptied.
    ASSERT_EQ(rs.size(), kStart.size() + 202);
    // The last step has i = 199, so x = 9 and y = 19 % 10 = 9.
    expect_records({rs.back()}, {{PC_DLINE, {199 % 10, 9}}});
}

TEST_F(Gfx, CloseWithoutOpenWritesNothing) {
    g_close();
    struct stat st;
    EXPECT_NE(stat((dir + "/out.dvi").c_str(), &st), 0);
}

TEST_F(Gfx, CloseGivesTheHint) {
    std::string out;
    picture([] {}, &out);
    EXPECT_HAS(out, ("Now enter one of:\n"
                               "   pixmill -depson [-hires] (to print to a dot matrix printer)\n"));
    EXPECT_HAS(out, ("   pixmill -dvt             (Preview on screen)\n"
                     "   pixmill -dpng   [-hires] (PNG picture, out.png)\n"
                     "   pixmill -dpdf            (PDF document, out.pdf)\n"
                     "   pixmill -deps | -dsvg    (EPS or SVG picture, out.eps or out.svg)\n"
                     "   pixmill                  (to see other valid qualifiers)\n"));
}

TEST_F(Gfx, ZeroSizedPageBecomesTenByTen) {
    testing::internal::CaptureStdout();
    // One side of zero replaces both sides: the given height of 5 is dropped as well, and the page
    // becomes 10 by 10 rather than 10 by 5.
    g_open(0, 5);
    g_close();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_HAS(out, ("G_OPEN, Width or height was zero w=0, h=5"));
    auto rs = test_read_dvi(dir + "/out.dvi");
    ASSERT_FALSE(rs.empty());
    expect_records({rs[0]}, {{PC_SIZE, {10, 10}}});
}

TEST_F(Gfx, NoNonFiniteValueReachesTheFile) {
    std::string out;
    auto rs = picture([] {
        // The current point is set to an ordinary position again before the later bad calls, so
        // each trouble is met from a drawable point.
        g_move(1, 1);
        // 1e300 is finite as a double but would become infinite in the 32-bit floats of the file,
        // so a test for finiteness before narrowing would not be enough.
        g_line(1e300, 0);
        g_line(std::nan(""), 2);
        g_set_line_width(INFINITY);
        g_move(1, 1);
        g_scale(0, 0);           // a flat matrix
        g_line(3, 3);
        g_move(1, 1);
        g_rotate(NAN);
        g_line(4, 4);
    }, &out);
    EXPECT_HAS(out, ("Coordinate {1e+300} is not a number or too large to draw"));
    EXPECT_HAS(out, ("Coordinate {nan}"));
    EXPECT_HAS(out, ("Image matrix FLAT, a 1D world, giving up"));
    ASSERT_FALSE(rs.empty());
    for (const dvi_record &r : rs)
        for (double v : r.ops) {
            EXPECT_TRUE(std::isfinite(v)) << show(rs);
            // The limit of 1e6 also catches values that are finite but far off the page.
            EXPECT_LE(std::fabs(v), 1e6);
        }
}

TEST_F(Gfx, FolderNamedOutDviIsFatal) {
    // A folder of that name cannot be opened for writing, which makes the opening fail even for a
    // user with full rights.
    ASSERT_EQ(mkdir("out.dvi", 0755), 0);
    // The exit happens in a child process, so the test program goes on. gtest matches the message
    // against stderr only, hence the dup2 that sends stdout there. If g_open returned, the exit
    // code would be 0 and the check would fail.
    EXPECT_EXIT({
        dup2(2, 1);
        g_open(10, 10);
        std::exit(0);
    }, testing::ExitedWithCode(1), "Unable to open OUT.dvi epson output file");
}

// A full disk is tested in tests/cli/faults.sh, on a small tmpfs of its own.

// ---------------------------------------------------------------------------
// dvidump
// ---------------------------------------------------------------------------
TEST_F(Gfx, DvidumpShowsRecords) {
    picture([] { g_move(1, 1); g_line(2, 1.5); });
    run_result r = test_run("dvidump", "out.dvi", dir);
    EXPECT_EQ(r.status, 0);
    // The five opening records come first, then the two that were drawn; each line starts with the
    // numeric code.
    EXPECT_EQ(r.out,
              "9 size 10 10\n17 dashlen 0.04\n7 lstyle 0x8000001E\n6 lwidth 0\n"
              "13 setcolor 0 0 0 1\n1 move 1 1\n5 dline 2 1.5\n");

    // Unknown codes are flagged one cell at a time; a short record is noted.
    std::string bad;
    auto put = [&](int32_t v) { unsigned char c[4]; pc_put_int(c, v); bad.append(reinterpret_cast<char *>(c), 4); };
    // One cell per call. Cells 0 to 2 are a whole size record, cells 3 and 4 hold codes the dump
    // does not know, cell 5 is a stroke without operands, and the move at cell 6 has only one of
    // its two operands before the file ends.
    put(PC_SIZE); put(0); put(0); put(8); put(99); put(PC_STROKE); put(PC_MOVE); put(0);
    test_write_file(dir, "bad.dvi", bad);
    r = test_run("dvidump", "bad.dvi", dir);
    // Damaged contents give status 2 after the dump has run to the end, while a file that cannot
    // be opened and a wrong option give 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_HAS(r.out, ("8 ?? unknown code at cell 3\n99 ?? unknown code at cell 4\n10 stroke\n"));
    EXPECT_HAS(r.out, ("1 move 0 (record cut short"));

    // The earlier revision: code 9 is a fill grey, 10 the size.
    r = test_run("dvidump", "-old bad.dvi", dir);
    EXPECT_HAS(r.out, ("9 setfill 0\n"));
    EXPECT_HAS(r.out, ("8 setcolor "));

    r = test_run("dvidump", "missing.dvi", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_HAS(r.out, ("unable to open {missing.dvi}"));
    r = test_run("dvidump", "-x", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_HAS(r.out, ("Usage: dvidump"));
}

}  // namespace
