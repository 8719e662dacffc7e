// The shipped text definitions with the installed fonts, checked through
// whole scripts: where the math symbols land on the page.
#include "tests/text/tex_fixture.h"

#include "pathcode/pathcode.h"

#include <cmath>
#include <fstream>

using namespace texfix;

namespace {

// Runs a script that draws, for each text, a line from (1, 5) up to its top
// and one down to its bottom (theight, tdepth at height 2); returns the
// (top, bottom) pairs in text heights.
std::vector<std::pair<double, double>> extents(const std::vector<std::string> &texts) {
    std::string s = "size 10 10\nset font rm hei 2\n";
    for (const std::string &t : texts)
        s += "amove 1 5\nrline 1 theight(\"" + t + "\")\namove 1 5\nrline 1 tdepth(\"" + t + "\")\n";
    run_result r = test_dviqov(s, "/FONT");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Unrecognised"), std::string::npos) << r.out;
    std::vector<double> ys;
    for (const dvi_record &d : test_read_dvi(r.dir + "/out.dvi"))
        if (d.code == PC_LINE || d.code == PC_DLINE) ys.push_back((d.ops[1] - 5) / 2);
    std::vector<std::pair<double, double>> v;
    for (size_t i = 0; i + 1 < ys.size(); i += 2) v.push_back({ys[i], ys[i + 1]});
    return v;
}

TEST(TexShipped, LargeSymbolsAndTheRadicalAreCentredOnTheMathAxis) {
    std::string fonts = std::string(QOV_BUILD_BIN) + "/font";
    if (!std::ifstream(fonts + "/font.dat") || !std::ifstream(std::string(QOV_BUILD_BIN) + "/exe/inittex.ini"))
        GTEST_SKIP() << "fonts or definitions not built";
    // The axis is half the height of b; the extension font and the radical
    // of the symbol font hang below the baseline until they are centred.
    const std::vector<std::string> names = {"\\sum", "\\int", "\\prod", "\\surd"};
    std::vector<std::string> texts = {"b"};
    texts.insert(texts.end(), names.begin(), names.end());
    std::vector<std::pair<double, double>> e = extents(texts);
    ASSERT_EQ(e.size(), texts.size());
    double axis = e[0].first / 2;
    EXPECT_GT(axis, 0.3);
    for (size_t i = 1; i < e.size(); i++) {
        SCOPED_TRACE(texts[i]);
        EXPECT_NEAR((e[i].first + e[i].second) / 2, axis, 0.02);
        EXPECT_GT(e[i].first, axis + 0.3);   // reaches well above the axis
    }
}

}  // namespace
