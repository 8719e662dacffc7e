// The font table, metric loader and vector character drawer on small
// hand-made font files in a scratch folder.
#include "graphics/graphics.h"
#include "pathcode/pathcode.h"
#include "base/options.h"
#include "tests/support/run.h"
#include "text/font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Takes a finished string rather than a stream, so callers capture stdout first. On failure it
// prints the whole text, and the test goes on because EXPECT_NE does not return.
#define EXPECT_HAS(text, part) \
    EXPECT_NE(std::string(text).find(part), std::string::npos) << "missing: " << (part) << "\nin:\n" << (text)

typedef std::vector<uint8_t> bytes;

// Low byte first, which fixes the byte order of the hand-made files whatever machine runs the
// test. Values outside 16 bits lose their upper part: 10000 becomes 0x10, 0x27.
void put16(bytes &b, int v) {
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
// The float's bit pattern is copied with memcpy, since reading it through a cast pointer would
// break the aliasing rules, and is then written low byte first.
void putf(bytes &b, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; i++) b.push_back((uint8_t)(u >> (8 * i)));
}

// A metric file: encoding, space values, per-character width and box,
// ligatures and kerning pairs.
struct fmt_spec {
    int encoding = 3;
    float space = 0.33f, stretch = 0.0167f, shrink = 0.0111f;
    // Each vector needs all five values, because make_fmt indexes 0 to 4 without checking the
    // size.
    std::map<int, std::vector<float>> chars;                   // code -> wx, x1, y1, x2, y2
    std::map<int, std::vector<std::pair<int, int>>> ligs;       // code -> (partner, result)
    std::map<int, std::vector<std::pair<int, float>>> kerns;    // code -> (partner, amount)
};

// The fixed part is 2 + 15 * 4 + 2 = 64 bytes, followed by 24 bytes for each of 256 codes, so the
// ligature and kerning records begin at byte 6208. The truncation test computes its cut points
// from these sizes.
bytes make_fmt(const fmt_spec &s) {
    bytes b;
    put16(b, s.encoding);
    float head[15] = {s.space, s.stretch, s.shrink, 1, 0, -0.1f, 0.04f, 0, -0.2f, 1, 1, 0.7f, 0.43f, -0.2f, 0.7f};
    for (float v : head) putf(b, v);
    put16(b, 0);
    for (int c = 0; c < 256; c++) {
        auto it = s.chars.find(c);
        // Codes without an entry still get a full record of zeros, because a character's position
        // in the file is given by its code alone.
        std::vector<float> v = it == s.chars.end() ? std::vector<float>(5, 0) : it->second;
        putf(b, v[0]);
        putf(b, 0);
        for (int i = 1; i < 5; i++) putf(b, v[i]);
    }
    // Starts at 1 because a zero in the code position ends the list, so ligatures or kerns given
    // for code 0 are not written.
    for (int c = 1; c < 256; c++) {
        auto l = s.ligs.find(c);
        auto k = s.kerns.find(c);
        if (l == s.ligs.end() && k == s.kerns.end()) continue;
        b.push_back((uint8_t)c);
        std::vector<std::pair<int, int>> lv = l == s.ligs.end() ? std::vector<std::pair<int, int>>{} : l->second;
        std::vector<std::pair<int, float>> kv = k == s.kerns.end() ? std::vector<std::pair<int, float>>{} : k->second;
        // The count takes one byte, so a code can have at most 255 ligatures, and the same holds
        // for its kerns. All partners come first, then all results in the same order.
        b.push_back((uint8_t)lv.size());
        for (auto &e : lv) b.push_back((uint8_t)e.first);
        for (auto &e : lv) b.push_back((uint8_t)e.second);
        b.push_back((uint8_t)kv.size());
        for (auto &e : kv) b.push_back((uint8_t)e.first);
        // Each amount is followed by a second float of zero, so a kerning pair costs one partner
        // byte and eight bytes here.
        for (auto &e : kv) {
            putf(b, e.second);
            putf(b, 0);
        }
    }
    b.push_back(0);
    return b;
}

// A vector file from programs per code (each stored as given).
bytes make_fve(const std::map<int, bytes> &progs) {
    // The single zero at offset 0 serves as an empty program: codes without a program keep offset
    // 0 and so point at an end byte.
    bytes data{0};
    uint16_t pnt[256] = {0};
    for (auto &p : progs) {
        pnt[p.first] = (uint16_t)data.size();
        data.insert(data.end(), p.second.begin(), p.second.end());
    }
    // Entry 0 holds the length of the data instead of an offset, so a program given for code 0
    // could not be found. With only box_prog the length is 1 + 15 = 16.
    pnt[0] = (uint16_t)data.size();
    bytes b;
    for (uint16_t v : pnt) put16(b, v);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Must return void because ASSERT_NE leaves the function with a bare return. That ends only this
// helper, not the test that called it.
void write_bytes(const std::string &path, const bytes &b) {
    FILE *fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    std::fwrite(b.data(), 1, b.size(), fp);
    std::fclose(fp);
}

// A box glyph: move, three lines, close, fill.
const bytes box_prog = {1, 0, 0, 2, 100, 0, 2, 0, 100, 2, (uint8_t)-100, 0, 4, 5, 0};

// The font table and the drawer's cache are global, so both are reset before and after each test.
// Without that, fonts read from one scratch folder would still be there in the next test.
class FontTest : public ::testing::Test {
protected:
    std::string dir;
    // The first byte stays zero until open_picture stores the folder, and TearDown uses that to
    // tell whether there is a folder to return to.
    char old_cwd[4096] = {0};

    void SetUp() override {
        dir = test_tmpdir();
        font_reset();
        my_reset();
        font_set_dir(dir.c_str());
        opt_set_dev_font(1);
    }
    void TearDown() override {
        // Covers tests that return early from an ASSERT with a picture still open. The picture is
        // closed before the working folder changes back.
        if (g_is_open()) g_close();
        if (old_cwd[0]) (void)chdir(old_cwd);
        font_reset();
        my_reset();
        font_set_dir(nullptr);
    }
    void file(const std::string &name, const std::string &text) { test_write_file(dir, name, text); }
    void file(const std::string &name, const bytes &b) { write_bytes(dir + "/" + name, b); }

    // A standard set: font 1 RM with a box at 'A', f+i -> 12, A V kerning.
    void standard_set() {
        // The two entries use different separators on purpose, blanks for the first and commas for
        // the second, so both forms are read whenever this set is loaded.
        file("font.dat", "! test fonts\nrm 1 rm.fmt rm.fve\nTwo, 2, two.fmt, two.fve\n");
        fmt_spec s;
        s.chars[65] = {0.75f, 0.01f, 0, 0.74f, 0.68f};
        s.chars[102] = {0.3f, 0.03f, 0, 0.36f, 0.7f};
        s.chars[12] = {0.55f, 0.03f, 0, 0.53f, 0.7f};
        s.ligs[102] = {{105, 12}, {102, 11}};
        s.kerns[65] = {{86, -0.111f}, {87, -0.083f}};
        file("rm.fmt", make_fmt(s));
        // Only 'A' has a program in font 1 and only 'B' in font 2, so a test can tell from the
        // drawn character which vector file was used.
        file("rm.fve", make_fve({{65, box_prog}}));
        fmt_spec t;
        t.encoding = 7;
        t.chars[66] = {0.5f, 0, 0, 0.5f, 0.5f};
        file("two.fmt", make_fmt(t));
        file("two.fve", make_fve({{66, box_prog}}));
    }
    // Opens the picture in the scratch folder (out.dvi lands there).
    void open_picture() {
        // The old folder is stored before the change so that TearDown can go back. A failed ASSERT
        // returns from this helper only, and the calling test carries on.
        ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        g_open(10, 10);
        // At height 1 one glyph unit is 0.001, which keeps expected coordinates easy to work out.
        // Tests that need another height set it after this call.
        g_set_hei(1.0);
    }
    std::vector<dvi_record> close_picture() {
        // The picture must be closed before its records are read back from out.dvi.
        g_close();
        return test_read_dvi(dir + "/out.dvi");
    }
};

int count_code(const std::vector<dvi_record> &rs, int code) {
    int n = 0;
    for (auto &r : rs) n += r.code == code;
    return n;
}

TEST_F(FontTest, FontDatFieldsNamesAndNumbers) {
    file("font.dat",
         "! comment line\n"
         "rm 1 rm.fmt rm.fve  ! trailing comment\n"
         "\n"
         "Sans,3,ss.fmt,ss.fve,bitmap one two\n"
         "bare 4\n"
         "old 5 a.fmt a.fve\n"
         "new 5 b.fmt\n"
         "low 0 x.fmt x.fve\n"
         "high 100 x.fmt x.fve\n"
         "word abc x.fmt x.fve\n"
         "lonely\n"
         "AVeryLongFontNameThatGoesOnAndOnForever 6 l.fmt l.fve\n");
    testing::internal::CaptureStdout();
    font_load();
    std::string out = testing::internal::GetCapturedStdout();
    // Only the numbers 1, 3, 4, 5 and 6 are given validly, so 6 agrees with the highest number and
    // not with how many fonts there are. Number 2 is a gap.
    EXPECT_EQ(font_count(), 6);
    EXPECT_STREQ(font_entry(1)->name, "RM");
    EXPECT_STREQ(font_entry(1)->file_vector, "rm.fve");
    EXPECT_STREQ(font_entry(3)->name, "SANS");
    EXPECT_STREQ(font_entry(3)->file_bitmap, "bitmap one two");
    EXPECT_EQ(font_entry(4)->file_metric, nullptr);
    EXPECT_EQ(font_entry(4)->file_vector, nullptr);
    // The later line replaces the name and the files it gives.
    EXPECT_STREQ(font_entry(5)->name, "NEW");
    EXPECT_STREQ(font_entry(5)->file_metric, "b.fmt");
    EXPECT_STREQ(font_entry(5)->file_vector, "a.fve");
    // The name in the file has 39 characters and is cut to 30.
    EXPECT_EQ(std::strlen(font_entry(6)->name), 30u);
    EXPECT_EQ(font_entry(0)->name, nullptr);
    EXPECT_HAS(out, "font number {0} of {low} is not between 1 and 99");
    EXPECT_HAS(out, "font number {100} of {high} is not between 1 and 99");
    EXPECT_HAS(out, "font number {abc} of {word}");
    EXPECT_HAS(out, "font {lonely} has no number");
    // Lower-case lookups find the upper-cased names.
    EXPECT_EQ(pass_font("sans"), 3);
    EXPECT_EQ(pass_font("Rm"), 1);
}

TEST_F(FontTest, SimpleFontsGetStandInFiles) {
    file("font.dat", "bare 4\nfull 5 f.fmt f.fve\n");
    font_simple();
    font_load();
    EXPECT_STREQ(font_entry(4)->file_metric, "pstr.fmt");
    EXPECT_STREQ(font_entry(4)->file_vector, "plsr.fve");
    EXPECT_STREQ(font_entry(5)->file_metric, "f.fmt");
    EXPECT_STREQ(font_entry(5)->file_vector, "plsr.fve");
}

TEST_F(FontTest, UnknownNameListsFontsAndGivesOne) {
    standard_set();
    testing::internal::CaptureStdout();
    // No test code loads the table first: the fixture has reset it, so the lookup itself has to
    // read font.dat.
    int f = pass_font("nosuch");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(f, 1);
    EXPECT_HAS(out, "Invalid font name {NOSUCH}, NFNT 2 expecting one of:");
    EXPECT_HAS(out, "{RM}");
    EXPECT_HAS(out, "{TWO}");
    EXPECT_EQ(pass_font("\"two\""), 2);  // a string expression naming the font
    int32_t pc[8];
    int len = 0;
    // The compiled form takes two cells, 8 and then the font number. The last argument is the size
    // of pc.
    get_font("two", pc, &len, 8);
    ASSERT_EQ(len, 2);
    EXPECT_EQ(pc[0], 8);
    EXPECT_EQ(pc[1], 2);
}

TEST_F(FontTest, MetricsLigaturesAndKerning) {
    standard_set();
    double x1, y1, x2, y2;
    char_bbox(1, 65, &x1, &y1, &x2, &y2);
    EXPECT_FLOAT_EQ(x2, 0.74f);
    EXPECT_FLOAT_EQ(y2, 0.68f);
    EXPECT_FLOAT_EQ(font_char_wx(1, 65), 0.75f);
    EXPECT_EQ(font_get_encoding(2), 7);
    double sp, st, sh;
    font_get_space(1, &sp, &st, &sh);
    EXPECT_FLOAT_EQ(sp, 0.33f);
    EXPECT_FLOAT_EQ(st, 0.0167f);

    int c = 102;
    EXPECT_TRUE(char_lig(1, &c, 105));
    EXPECT_EQ(c, 12);
    // A successful char_lig overwrites the code, so c has to be set again before the next pair is
    // tried. The failed lookup below must leave it alone.
    c = 102;
    EXPECT_FALSE(char_lig(1, &c, 108));
    EXPECT_EQ(c, 102);
    float k;
    // 87 is the second partner listed for code 65, so the search has to go past 86 and pick the
    // amount that belongs to it.
    char_kern(1, 65, 87, &k);
    EXPECT_FLOAT_EQ(k, -0.083f);
    // k still holds -0.083 from the call above, so the 0 expected here shows that a failed search
    // writes its result.
    char_kern(1, 65, 88, &k);  // no such pair
    EXPECT_EQ(k, 0);
    char_kern(1, 66, 86, &k);  // no table at all
    EXPECT_EQ(k, 0);
}

TEST_F(FontTest, ZeroFontHasNoMetrics) {
    standard_set();
    testing::internal::CaptureStdout();
    // The nines make an untouched output visible: if char_bbox wrote nothing, the sum below would
    // be 36 instead of 0.
    double x1 = 9, y1 = 9, x2 = 9, y2 = 9;
    char_bbox(0, 65, &x1, &y1, &x2, &y2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_HAS(out, "There is no zero font, errorloading font");
    EXPECT_EQ(x1 + y1 + x2 + y2, 0);
    EXPECT_EQ(font_entry(0)->chr, nullptr);
}

TEST_F(FontTest, MissingMetricFallsBackToFontOne) {
    standard_set();
    file("font.dat", "rm 1 rm.fmt rm.fve\nGone 2 gone.fmt gone.fve\n");
    testing::internal::CaptureStdout();
    // 'A' has width 0.75 in rm.fmt and 0 in two.fmt, so this value can only have come from font
    // 1's metrics. The entry then names rm.fmt as its own file.
    EXPECT_FLOAT_EQ(font_char_wx(2, 65), 0.75f);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_HAS(out, "(Warning) Font Metric not found [2] (gone.fmt), Spacing wrong");
    EXPECT_STREQ(font_entry(2)->file_metric, "rm.fmt");
}

TEST_F(FontTest, NoMetricAtAllStopsTheProgram) {
    file("font.dat", "rm 1 none.fmt none.fve\n");
    // EXPECT_EXIT runs the call in a child process, so the exit with status 1 does not end the
    // test run.
    EXPECT_EXIT(font_load_metric(1), testing::ExitedWithCode(1), "");
}

TEST_F(FontTest, TruncatedMetricFilesStayInBounds) {
    standard_set();
    bytes full = make_fmt([] {
        fmt_spec s;
        s.chars[65] = {0.75f, 0, 0, 0.7f, 0.7f};
        s.ligs[102] = {{105, 12}};
        s.kerns[65] = {{86, -0.1f}, {87, -0.2f}};
        return s;
    }());
    // Cut inside the header, inside the characters, inside the extras, and
    // just before the closing zero byte.
    for (size_t cut : {size_t(10), size_t(64 + 24 * 66 + 5), full.size() - 7, full.size() - 1}) {
        // Drops the metrics kept from the previous cut, so that font_load_metric reads the file
        // again.
        font_reset();
        file("rm.fmt", bytes(full.begin(), full.begin() + (long)cut));
        testing::internal::CaptureStdout();
        font_load_metric(1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_HAS(out, "Metric file");
        ASSERT_NE(font_entry(1)->chr, nullptr) << cut;
        float k = 1;
        char_kern(1, 65, 87, &k);  // the cut kerning record is dropped
        // The extras are 21 bytes for code 65, 5 for code 102 and the closing zero. Taking 7 off
        // the end removes the last two parts and the final byte of 65's record, so the whole
        // record is dropped and k goes from 1 to 0.
        if (cut == full.size() - 7) {
            EXPECT_EQ(k, 0);
        }
    }
}

TEST_F(FontTest, PlotterFontsSwitchMetrics) {
    standard_set();
    file("font.dat", "rm 1 rm.fmt rm.fve\nPLSR 61 plsr.fmt plsr.fve\nfar 83 two.fmt two.fve\n");
    fmt_spec p;
    p.chars[65] = {0.6f, 0, 0, 0.6f, 0.7f};
    file("plsr.fmt", make_fmt(p));
    // Loads font 1's own metrics before the switch. Otherwise the null chr below would not show
    // that plotter_fonts throws loaded metrics away.
    EXPECT_FLOAT_EQ(font_char_wx(1, 65), 0.75f);
    plotter_fonts();
    EXPECT_EQ(font_entry(1)->chr, nullptr);
    EXPECT_FLOAT_EQ(font_char_wx(1, 65), 0.6f);
    EXPECT_STREQ(font_entry(83)->file_vector, "plsr.fve");
    EXPECT_EQ(font_entry(9)->file_metric, nullptr);  // entries outside the two ranges stay
}

// ---------------------------------------------------------------- drawer

TEST_F(FontTest, CacheReusesSlotWithoutRereading) {
    standard_set();
    open_picture();
    my_char(1, 65);
    my_char(1, 65);
    int f, c, ref;
    // Slots are numbered from 1, and the first character drawn takes the first slot. Its count is
    // 2 because both calls found the same entry.
    my_cache_slot(1, &f, &c, &ref);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(c, 65);
    EXPECT_EQ(ref, 2);
    EXPECT_EQ(my_load_count(), 1);
    my_char(2, 66);  // another font: its file replaces the resident one
    EXPECT_EQ(my_loaded_font(), 2);
    my_char(1, 65);  // still cached: no reading
    // The two reads are one for font 1 and one for font 2. Going back to font 1 adds none,
    // although font 2's file is the one now loaded.
    EXPECT_EQ(my_load_count(), 2);
    std::vector<dvi_record> rs = close_picture();
    // One fill for each of the four my_char calls, so characters taken from the cache are drawn in
    // full.
    EXPECT_EQ(count_code(rs, PC_FILL), 4);
}

TEST_F(FontTest, LeastUsedSlotIsReplacedTiesToLowest) {
    file("font.dat", "rm 1 rm.fmt rm.fve\n");
    file("rm.fmt", make_fmt(fmt_spec{}));
    std::map<int, bytes> progs;
    // Each program is one move with its own code as the x operand, so a copied program can be
    // recognised by its second byte. Codes stop at 100, below 127, which would start a two-byte
    // coordinate.
    for (int c = 1; c <= 100; c++) progs[c] = {1, (uint8_t)c, 0, 0};
    file("rm.fve", make_fve(progs));
    open_picture();
    unsigned char *p;
    // Fills the 79 slots in order, so slot n holds code n with a count of 1.
    for (int c = 1; c <= 79; c++) get_char_pcode(1, c, &p);
    // Every slot used twice except slots 30 and 40 (codes 30 and 40).
    for (int c = 1; c <= 79; c++)
        if (c != 30 && c != 40) get_char_pcode(1, c, &p);
    // Slots 30 and 40 both have count 1 while the others have 2, so the lower one is given to code
    // 90, and its count starts again at 1.
    get_char_pcode(1, 90, &p);
    int f, c, ref;
    my_cache_slot(30, &f, &c, &ref);
    EXPECT_EQ(c, 90);
    EXPECT_EQ(ref, 1);
    my_cache_slot(40, &f, &c, &ref);
    EXPECT_EQ(c, 40);
    // Now slot 30 (new, count 1) and 40 (count 1) tie: the lower one goes.
    get_char_pcode(1, 91, &p);
    my_cache_slot(30, &f, &c, &ref);
    EXPECT_EQ(c, 91);
    EXPECT_EQ(p[1], 91);
}

TEST_F(FontTest, EscapedCoordinateAndLineWidthCode) {
    file("font.dat", "rm 1 rm.fmt rm.fve\n");
    file("rm.fmt", make_fmt(fmt_spec{}));
    // 127 0x10 0x27 = 10000 units = ten text heights; code 8 sets the width
    // to 127 0xe8 0x03 = 1000 units, then a line and a stroke.
    bytes prog = {8, 127, 0xe8, 0x03, 1, 127, 0x10, 0x27, 0, 2, 0, 50, 6, 0};
    file("rm.fve", make_fve({{70, prog}}));
    open_picture();
    g_set_hei(0.5);
    g_move(1, 1);
    my_char(1, 70);
    double x, y;
    g_get_xy(&x, &y);
    // At height 0.5 a unit is 0.0005: x moves 10000 * 0.0005 = 5 from the start at 1, and the line
    // adds 50 * 0.0005 = 0.025 to y.
    EXPECT_DOUBLE_EQ(x, 1 + 5.0);
    EXPECT_DOUBLE_EQ(y, 1 + 0.025);
    unsigned char *p;
    get_char_pcode(1, 70, &p);
    EXPECT_EQ(0, std::memcmp(p, prog.data(), prog.size()));  // code 8 with its operand
    // The length of 14 includes the final zero. The first zero byte is the move's y operand, so
    // char_plen has to step from instruction to instruction instead of stopping at the first zero.
    EXPECT_EQ(char_plen(p), (int)prog.size());
    std::vector<dvi_record> rs = close_picture();
    bool width = false;
    for (auto &r : rs)
        if (r.code == PC_LWIDTH && !r.ops.empty() && std::abs(r.ops[0] - 0.5) < 1e-6) width = true;
    EXPECT_TRUE(width);
}

// A character drawn again is drawn from the outline made the first time
// only while it is the same character at the same height and its program
// was not read again: a new height, another character, or the cache emptied
// and the program read from a changed file makes it again.
TEST_F(FontTest, RepeatedCharacterFollowsHeightAndProgram) {
    file("font.dat", "rm 1 rm.fmt rm.fve\n");
    file("rm.fmt", make_fmt(fmt_spec{}));
    bytes p70 = {1, 10, 20, 2, 30, 0, 6, 0};   // move (10, 20), line on by (30, 0)
    bytes p71 = {1, 40, 5, 2, 0, 30, 6, 0};    // move (40, 5), line on by (0, 30)
    file("rm.fve", make_fve({{70, p70}, {71, p71}}));
    open_picture();
    // Each step changes one thing that matters: the same character again, a new height, another
    // character, the first one back, and last a reread. The final step keeps character 70 and
    // height 2, so only the reset can bring in the new program.
    struct step { int c; double hei, x, y; bool reread; } steps[] = {
        {70, 1.0, 0, 0, false}, {70, 1.0, 1, 0, false}, {70, 2.0, 0, 1, false},
        {71, 2.0, 2, 2, false}, {70, 2.0, 4, 4, false}, {70, 2.0, 3, 3, true}};
    for (const step &st : steps) {
        if (st.reread) {   // 70 now has 71's program
            // The reset has to come before the next my_char, or the cached program would be used
            // and the new file never looked at.
            my_reset();
            file("rm.fve", make_fve({{70, p71}}));
        }
        g_set_hei(st.hei);
        g_move(st.x, st.y);
        my_char(1, st.c);
    }
    std::vector<dvi_record> rs = close_picture();
    std::vector<std::vector<double>> lines;
    for (auto &r : rs)
        if (r.code == PC_MOVE || r.code == PC_LINE) lines.push_back(r.ops);
    std::vector<std::vector<double>> want = {
        {0.01, 0.02}, {0.04, 0.02}, {1.01, 0.02}, {1.04, 0.02}, {0.02, 1.04},
        {0.08, 1.04}, {2.08, 2.01}, {2.08, 2.07}, {4.02, 4.04}, {4.08, 4.04},
        {3.08, 3.01}, {3.08, 3.07}};
    // Six steps give a move and a line each, twelve entries in all. The sizes are checked first
    // because the loop indexes both lists.
    ASSERT_EQ(lines.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(lines[i][0], want[i][0], 1e-6);
        EXPECT_NEAR(lines[i][1], want[i][1], 1e-6);
    }
}

TEST_F(FontTest, GlyphInsideUserPathIsNotFilled) {
    standard_set();
    open_picture();
    // With a user path open the glyph only adds its outline. The box still gives its three lines,
    // but its fill instruction must not paint, and the path must still be open afterwards.
    g_set_path(1);
    g_newpath();
    my_char(1, 65);
    EXPECT_EQ(g_get_path(), 1);
    g_set_path(0);
    std::vector<dvi_record> rs = close_picture();
    EXPECT_EQ(count_code(rs, PC_FILL), 0);
    EXPECT_EQ(count_code(rs, PC_LINE), 3);
}

TEST_F(FontTest, MissingVectorFileUsesFontOnes) {
    standard_set();
    file("font.dat", "rm 1 rm.fmt rm.fve\nTwo 2 two.fmt gone.fve\n");
    open_picture();
    testing::internal::CaptureStdout();
    // Font 2 has no program for 'A', but rm.fve does, so the single fill counted below shows that
    // font 1's file was used.
    my_char(2, 65);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_HAS(out, "(Warning) can't find vector file {");
    EXPECT_HAS(out, "gone.fve} replacing it.");
    EXPECT_STREQ(font_entry(2)->file_vector, "rm.fve");
    std::vector<dvi_record> rs = close_picture();
    EXPECT_EQ(count_code(rs, PC_FILL), 1);
}

TEST_F(FontTest, NoVectorFileAtAllStopsTheProgram) {
    standard_set();
    file("font.dat", "rm 1 rm.fmt none.fve\n");
    EXPECT_EXIT(my_load_font(1), testing::ExitedWithCode(1), "");
}

TEST_F(FontTest, BrokenVectorFilesStayInsideTheData) {
    standard_set();
    // In code 66 the 127 announces a two-byte coordinate but only one byte is left. It is the last
    // program, so reading on would leave the data, which is 1 + 15 + 3 = 19 bytes long.
    bytes good = make_fve({{65, box_prog}, {66, {2, 127, 1}}});  // 66 ends inside a coordinate
    struct bad_case {
        const char *what;
        bytes data;
        const char *message;
    } cases[] = {
        {"short header", bytes(good.begin(), good.begin() + 100), "Vector file too short"},
        {"length says more", bytes(good.begin(), good.end() - 4), "its length entry says"},
        {"length says less", [&] { bytes b = good; b.push_back(9); return b; }(), "longer than its length entry"},
        {"offset outside", [&] { bytes b = good; b[2 * 65] = 0xff; b[2 * 65 + 1] = 0x7f; return b; }(),
         "lies outside its vector data"},
    };
    open_picture();
    for (auto &bc : cases) {
        // Forgets the file and the cached characters, so that each damaged version is really read.
        my_reset();
        file("rm.fve", bc.data);
        testing::internal::CaptureStdout();
        my_char(1, 65);
        my_char(1, 66);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_HAS(out, bc.message) << bc.what;
    }
    // Uses the undamaged file again, so the end of the data is the only thing that can cut the
    // program of code 66 short.
    unsigned char *p;
    my_reset();
    file("rm.fve", good);
    get_char_pcode(1, 66, &p);
    EXPECT_EQ(p[0], 0);  // the cut instruction is not copied
}

}  // namespace
