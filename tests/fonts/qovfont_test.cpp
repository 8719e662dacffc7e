// The font build tool on a small font (a few glyphs of Latin Modern Roman),
// read back through the metric loader; and the installed font set.
#include "tests/support/run.h"
#include "text/font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string lm_pfb = "/usr/share/texmf/fonts/type1/public/lm/lmr10.pfb";
const std::string lm_afm = "/usr/share/texmf/fonts/afm/public/lm/lmr10.afm";

// Absolute points of a character program, one list per subpath (moves,
// line ends, both control points and the end of each curve).
std::vector<std::vector<std::pair<long, long>>> decode(const std::string &fve, int code) {
    std::vector<std::vector<std::pair<long, long>>> out;
    auto at = [&](size_t i) { return (unsigned char)fve.at(i); };
    size_t p = 512 + (at(2 * code) | (at(2 * code + 1) << 8));
    auto coord = [&]() -> long {
        if (at(p) == 127) {
            long v = (int16_t)(at(p + 1) | (at(p + 2) << 8));
            p += 3;
            return v;
        }
        return (signed char)at(p++);
    };
    long x = 0, y = 0;
    for (;;) {
        int c = at(p++);
        if (c == 0 || c == 15) break;
        if (c == 1) {
            x = coord();
            y = coord();
            out.push_back({{x, y}});
        } else if (c == 2) {
            x += coord();
            y += coord();
            out.back().push_back({x, y});
        } else if (c == 3) {
            for (int k = 0; k < 3; k++) {
                x += coord();
                y += coord();
                out.back().push_back({x, y});
            }
        } else if (c == 8) {
            coord();
        } else if (c > 8) {
            ADD_FAILURE() << "bad code " << c;
            break;
        }
    }
    return out;
}

class ToolTest : public ::testing::Test {
protected:
    static std::string dir;
    static void SetUpTestSuite() {
        dir = test_tmpdir();
        // A small layout: space, A, V, f, i, o and the fi ligature at 12.
        std::string enc = "/small [\n";
        for (int c = 0; c < 256; c++) {
            const char *n = c == 32 ? "space" : c == 65 ? "A" : c == 86 ? "V" : c == 102 ? "f"
                          : c == 105 ? "i" : c == 111 ? "o" : c == 12 ? "fi" : ".notdef";
            enc += std::string("/") + n + "\n";
        }
        enc += "] def\n";
        test_write_file(dir, "small.enc", enc);
        run_result r = test_run("../fonts/qovfont",
                                "outline " + dir + "/small " + lm_pfb + " " + lm_afm + " " + dir + "/small.enc -encoding 5",
                                dir);
        ASSERT_EQ(r.status, 0) << r.out;
        r = test_run("../fonts/qovfont", "marker " + dir + "/mark", dir);
        ASSERT_EQ(r.status, 0) << r.out;
        r = test_run("../fonts/qovfont", "stroke " + dir + "/plsr /usr/share/hershey-fonts/rowmans.jhf", dir);
        ASSERT_EQ(r.status, 0) << r.out;
        test_write_file(dir, "font.dat", "small 1 small.fmt small.fve\nmark 2 mark.fmt mark.fve\nplsr 3 plsr.fmt plsr.fve\n");
    }
    void SetUp() override {
        font_reset();
        my_reset();
        font_set_dir(dir.c_str());
    }
    void TearDown() override {
        font_reset();
        my_reset();
        font_set_dir(nullptr);
    }
};
std::string ToolTest::dir;

TEST_F(ToolTest, WidthsBoxesSpaceAndEncoding) {
    EXPECT_EQ(font_get_encoding(1), 5);
    EXPECT_FLOAT_EQ(font_char_wx(1, 65), 0.75f);
    EXPECT_FLOAT_EQ(font_char_wx(1, 12), 0.55555556f);
    EXPECT_EQ(font_char_wx(1, 66), 0);  // not in the layout
    double x1, y1, x2, y2;
    char_bbox(1, 86, &x1, &y1, &x2, &y2);
    EXPECT_FLOAT_EQ(x1, 0.019f);
    EXPECT_FLOAT_EQ(y1, -0.022f);
    EXPECT_FLOAT_EQ(x2, 0.730f);
    EXPECT_FLOAT_EQ(y2, 0.683f);
    // TeX's space of the font; stretch and shrink stored as a tenth.
    double sp, st, sh;
    font_get_space(1, &sp, &st, &sh);
    EXPECT_NEAR(sp, 0.333333, 1e-5);
    EXPECT_NEAR(st * 10, 0.166667, 1e-5);
    EXPECT_NEAR(sh * 10, 0.111111, 1e-5);
}

TEST_F(ToolTest, LigatureAndKerningFromTheMetrics) {
    font_load_metric(1);
    int c = 'f';
    EXPECT_TRUE(char_lig(1, &c, 'i'));
    EXPECT_EQ(c, 12);
    c = 'f';
    EXPECT_FALSE(char_lig(1, &c, 'f'));  // ff is not in this layout
    float k;
    char_kern(1, 'A', 'V', &k);
    EXPECT_FLOAT_EQ(k, -0.111111f);
    char_kern(1, 'V', 'o', &k);
    EXPECT_FLOAT_EQ(k, -0.083333f);
    char_kern(1, 'o', 'A', &k);
    EXPECT_EQ(k, 0);
}

TEST_F(ToolTest, OutlineDecodesToTheGlyphPoints) {
    run_result r = test_run("../fonts/qovfont", "points " + lm_pfb + " o", dir);
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::vector<std::pair<long, long>>> want;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "contour") {
            want.push_back({});
            continue;
        }
        long x, y;
        int on;
        std::istringstream ls(line);
        ls >> x >> y >> on;
        want.back().push_back({x, y});
    }
    std::string fve = test_read_file(dir + "/small.fve");
    auto got = decode(fve, 'o');
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) {
        // The program returns to the start point at the end of each subpath.
        ASSERT_FALSE(got[i].empty());
        if (got[i].size() > 1 && got[i].back() == got[i].front()) got[i].pop_back();
        EXPECT_EQ(got[i], want[i]) << "subpath " << i;
    }
}

TEST_F(ToolTest, MarkerAndStrokeFonts) {
    std::string mark = test_read_file(dir + "/mark.fve");
    // Filled circle: one subpath, a move and four curves, centred in the unit box.
    auto fc = decode(mark, 4);
    ASSERT_EQ(fc.size(), 1u);
    EXPECT_EQ(fc[0].size(), 13u);
    EXPECT_EQ(fc[0][0], std::make_pair(1000L, 500L));
    // The white square has its outside and the inside of its ring.
    EXPECT_EQ(decode(mark, 10).size(), 2u);
    double x1, y1, x2, y2;
    char_bbox(2, 5, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(y2, 0.866, 1e-3);
    char_bbox(2, 7, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(y2, 1.4, 1e-3);
    // Roman simplex: 'A' is three strokes, 'A' sits on the baseline.
    auto a = decode(test_read_file(dir + "/plsr.fve"), 'A');
    EXPECT_EQ(a.size(), 3u);
    char_bbox(3, 'A', &x1, &y1, &x2, &y2);
    EXPECT_NEAR(y1, 0, 1e-6);
    EXPECT_NEAR(y2, 0.7, 1e-6);
}

// The installed set: every font named in font.dat loads and draws.
TEST(FontSet, EveryInstalledFontLoads) {
    font_reset();
    my_reset();
    font_set_dir((std::string(QOV_BUILD_BIN) + "/font").c_str());
    testing::internal::CaptureStdout();
    font_load();
    EXPECT_EQ(pass_font("RM"), 1);
    for (const char *n : {"TEXSY", "TEXMI", "TEXEX", "QOVMARK", "PSZD", "PLSR"})
        EXPECT_NE(pass_font(n), 1) << n << " (or it is font 1)";
    EXPECT_STREQ(font_entry(1)->name, "RM");
    int fonts = 0;
    for (int f = 1; f <= font_count(); f++) {
        if (!font_entry(f)->name) continue;
        fonts++;
        font_load_metric(f);
        ASSERT_NE(font_entry(f)->chr, nullptr) << font_entry(f)->name;
        EXPECT_GE(font_get_encoding(f), 3) << font_entry(f)->name;
        // Some character of the font has a width and a drawing program.
        bool drawn = false;
        for (int c = 1; c < 256 && !drawn; c++) {
            if (font_entry(f)->chr[c].wx <= 0) continue;
            unsigned char *p;
            get_char_pcode(f, c, &p);
            drawn = p[0] != 0;
        }
        EXPECT_TRUE(drawn) << font_entry(f)->name;
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    EXPECT_GT(fonts, 40);
    // The roman font's f + i ligature and a dash ligature.
    int c = 'f';
    EXPECT_TRUE(char_lig(1, &c, 'i'));
    EXPECT_EQ(c, 12);
    c = '-';
    EXPECT_TRUE(char_lig(1, &c, '-'));
    EXPECT_EQ(c, 129);
    font_reset();
    my_reset();
    font_set_dir(nullptr);
}

}  // namespace
