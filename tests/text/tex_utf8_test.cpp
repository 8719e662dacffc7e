// Text as people type it: UTF-8 against Latin-1 and markup, bad byte
// sequences, accents over the middle of their letters, fractions, roots and
// control sequences as scripts.
#include "tests/text/tex_fixture.h"

#include "text/utf8.h"

#include <cmath>
#include <fstream>

using namespace texfix;

namespace {

// The cells of one compiled text as the fixture shows them.
std::vector<int> cells_of(const char *text) {
    static char exp[TEX_TBUFF];
    std::vector<int> c(TEX_PBUFF);
    testing::internal::CaptureStdout();
    text_tomacro(text, exp, TEX_TBUFF);
    int len = 0;
    text_topcode(exp, c.data(), &len, TEX_PBUFF);
    testing::internal::GetCapturedStdout();
    c.resize((size_t)len);
    return c;
}

// The font of each character of the cells, in the order places() gives.
std::vector<int> fonts_of(const std::vector<int> &p) {
    std::vector<int> f;
    size_t i = 0;
    while (i < p.size()) {
        switch (p[i]) {
        case 1: f.push_back(p[i + 1] >> 8); i += 3; break;
        case 2: case 3: i += 4; break;
        case 4: case 5: case 6: case 10: i += 3; break;
        case 7: case 8: case 9: i += 2; break;
        default: i += 1; break;
        }
    }
    return f;
}

TEST(TexUtf8, BadSequencesAreLatin1BytesAndGoodOnesOneCharacter) {
    struct bad_case {
        const char *why, *text, *pcode;
    } cases[] = {
        {"stray continuation byte", "a\x80z", "h1 c3:97[0.5] c3:128[0.5] c3:122[0.5]"},
        {"lead byte before ASCII", "\xc3(", "h1 c3:195[0.5] c3:40[0.5]"},
        {"two-byte form cut at the end", "a\xc3", "h1 c3:97[0.5] c3:195[0.5]"},
        {"three-byte form cut at the end", "\xe2\x82", "h1 c3:226[0.5] c3:130[0.5]"},
        {"four-byte form cut short", "\xf0\x9f\x98z", "h1 c3:240[0.5] c3:159[0.5] c3:152[0.5] c3:122[0.5]"},
        {"overlong slash", "\xc0\xaf", "h1 c3:192[0.5] c3:175[0.5]"},
        {"overlong three-byte", "\xe0\x80\xaf", "h1 c3:224[0.5] c3:128[0.5] c3:175[0.5]"},
        {"surrogate", "\xed\xa0\x80", "h1 c3:237[0.5] c3:160[0.5] c3:128[0.5]"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "h1 c3:244[0.5] c3:144[0.5] c3:128[0.5] c3:128[0.5]"},
        {"byte FE", "\xfe", "h1 c3:254[0.5]"},
        {"two-byte e acute", "\xc3\xa9", "h1 c3:233[0.5]"},
        {"three-byte en dash", "\xe2\x80\x93", "h1 c3:129[0.5]"},
        {"U+10FFFF is in no font: a blank", "\xf4\x8f\xbf\xbf", "h1 s0.3,0,0"},
    };
    for (const bad_case &c : cases) {
        fresh();
        tex_set_fnt(3);
        std::string msg;
        EXPECT_EQ(compile(c.text, &msg), c.pcode) << c.why;
    }
    fresh();
    tex_set_fnt(3);
    std::string msg;
    compile("a\xe2\x98\x83 b\xe2\x98\x83", &msg);
    EXPECT_HAS(msg, "No font has the character U+2603, set as a blank");
    EXPECT_EQ(msg.find("U+2603"), msg.rfind("U+2603")) << "one message for the line:\n" << msg;
}

// Where the rule of a compiled text lies: x, y, width, height.
struct rule_at {
    double x, y, w, h;
};
std::vector<rule_at> rules(const std::vector<int> &p) {
    std::vector<rule_at> v;
    double x = 0, y = 0;
    size_t i = 0;
    while (i < p.size()) {
        switch (p[i]) {
        case 1: x += tex_ctof(p[i + 2]); i += 3; break;
        case 2: case 3: x += tex_ctof(p[i + 1]); i += 4; break;
        case 4: x += tex_ctof(p[i + 1]); y += tex_ctof(p[i + 2]); i += 3; break;
        case 6: v.push_back({x, y, tex_ctof(p[i + 1]), tex_ctof(p[i + 2])}); i += 3; break;
        case 5: case 10: i += 3; break;
        case 8: i += 2; break;
        default: i += 1; break;
        }
    }
    return v;
}

TEST(TexUtf8, FractionSetsNumeratorOverRuleOverDenominator) {
    for (const char *t : {"\\frac{ab}{c}", "{ab \\over c}", "\\frac ab"}) {
        SCOPED_TRACE(t);
        fresh();
        std::vector<int> p = cells_of(t);
        std::vector<placed> ch = places(p.data(), (int)p.size());
        std::vector<rule_at> r = rules(p);
        ASSERT_EQ(r.size(), 1u);
        ASSERT_GE(ch.size(), 2u);
        // parts at script size, the numerator's ink (0..0.7 high) above the
        // rule, the denominator's below it, each centred on the rule
        double numl = 1e9, numr = -1e9, denl = 1e9, denr = -1e9;
        for (const placed &c : ch) {
            EXPECT_NEAR(c.h, 0.7, 1e-6);
            bool num = std::string(t) == "\\frac ab" ? c.code == 'a' : c.code != 'c';
            if (num) {
                EXPECT_GT(c.y, r[0].y + r[0].h);
                numl = std::min(numl, c.x);
                numr = std::max(numr, c.x + 0.35);
            } else {
                EXPECT_LT(c.y + 0.7 * 0.7, r[0].y);
                denl = std::min(denl, c.x);
                denr = std::max(denr, c.x + 0.35);
            }
        }
        EXPECT_NEAR((numl + numr) / 2, r[0].x + r[0].w / 2, 1e-5);
        EXPECT_NEAR((denl + denr) / 2, r[0].x + r[0].w / 2, 1e-5);
        EXPECT_NEAR(r[0].h, 0.04, 1e-6);   // the font's rule thickness
    }
    // \over and \frac give the same fraction
    fresh();
    std::string a = compile("\\frac{ab}{c}"), b = compile("{ab \\over c}");
    EXPECT_HAS(b, a.substr(3));
}

TEST(TexUtf8, FractionAndRootMeasureAndBreakAsOneBox) {
    fresh();
    double l, r, u, d;
    testing::internal::CaptureStdout();
    g_measure("\\frac{a}{g}", &l, &r, &u, &d);
    testing::internal::GetCapturedStdout();
    EXPECT_GT(u, 0.7 * 0.7);   // the numerator reaches above a script letter
    EXPECT_LT(d, -0.3 * 0.7);  // the denominator's g below the baseline
    // the fraction does not fit after "aaaa": all of it goes to the next line
    std::vector<placed> v = set_text("aaaa \\frac{bb}{cc} d", 2.6);
    for (const placed &c : v)
        if (c.code != 'a') {
            EXPECT_LT(c.y, -0.5) << (char)c.code;
        }
}

TEST(TexUtf8, DeepNestingStopsWithAMessage) {
    for (const char *open : {"x^{", "\\frac{", "\\sqrt{"}) {
        SCOPED_TRACE(open);
        fresh();
        std::string t;
        for (int i = 0; i < 120; i++) t += open;
        t += "y";
        for (int i = 0; i < 120; i++) t += open[1] == 'f' ? "}{2}" : "}";
        std::string msg;
        compile(t.c_str(), &msg);
        EXPECT_HAS(msg, "nested more than 30 deep");
    }
}

TEST(TexUtf8, ControlSequenceScriptsAndScriptSizeSymbols) {
    fresh();
    tex_mathdef("alpha", 0x0141);
    // x^\alpha is x^{\alpha}: the symbol, not the letters of its name, and at
    // the script size of its family
    EXPECT_EQ(compile("x^\\alpha y"), compile("x^{\\alpha}y"));
    EXPECT_HAS(compile("x^\\alpha"), "h0.7 c1:65[0.35]");
    EXPECT_EQ(compile("x_\\alpha").find("c1:97"), std::string::npos);
}

// ---------------------------------------------------------------------------
// With the installed fonts and definitions
// ---------------------------------------------------------------------------
bool installed() {
    std::string bin = QOV_BUILD_BIN;
    return std::ifstream(bin + "/font/font.dat") && std::ifstream(bin + "/exe/inittex.ini");
}

// The drawn records of a script body set in the roman font.
std::string drawn(const std::string &body, std::string *out = nullptr) {
    run_result r = test_dviqov("size 12 4\nset font rm hei 0.5\namove 1 2\n" + body + "\n", "/FONT");
    EXPECT_EQ(r.status, 0) << r.out;
    if (out) *out = r.out;
    return test_dump_dvi(r.dir + "/out.dvi");
}

TEST(TexUtf8, Utf8DrawsAsItsLatin1OrMarkupForm) {
    if (!installed()) GTEST_SKIP() << "fonts or definitions not built";
    struct same_case {
        const char *utf8, *other;
    } cases[] = {
        {"text Temperatur (°C), Zürich, µm", "text Temperatur (\xb0" "C), Z\xfcrich, \xb5m"},
        {"text naïve café, Ægir, Straße", "text na\xefve caf\xe9, \xc6gir, Stra\xdf" "e"},
        {"text Łódź, Dvořák, Erdős", "text \\L\xf3" "d\\'z, Dvo\\v{r}\xe1k, Erd\\H{o}s"},
        {"text α+β ≤ γ, x → ∞, Δ, Ω", "text \\alpha+\\beta{} \\leq{} \\gamma, x \\rightarrow{} \\infty, \\Delta, \\Omega"},
        {"text a ≠ b ≈ c ± d × e ÷ f · g", "text a \\neq{} b \\approx{} c \xb1 d \xd7 e \xf7 f \xb7 g"},
        {"text “quotes” – and — …", "text ``quotes'' -- and --- \\ldots"},
        {"text x^α, e^∞, x_∞", "text x^\\alpha, e^\\infty, x_{\\infty}"},
        // all three in one: UTF-8, Latin-1 and markup
        {"text Zürich, \xe9t\xe9, \\H{o}, α", "text Z\xfcrich, \xe9t\xe9, ő, \\alpha"},
        {"begin table\nZürich  ü\nµm  x\nend table", "begin table\nZ\xfcrich  \xfc\n\xb5m  x\nend table"},
        // the accent of the font itself where it has one
        {"set font rmi\ntext Zürich, café", "set font rmi\ntext Z\\accent{rmi}{127}{u}rich, caf\\accent{rmi}{19}{e}"},
    };
    for (const same_case &c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string a = drawn(c.utf8), b = drawn(c.other);
        EXPECT_GT(a.size(), 200u);
        EXPECT_EQ(a, b);
    }
    // a character no font has: one message naming it, file and line, and a
    // blank of the font's space
    std::string out;
    EXPECT_EQ(drawn("text a☃b", &out), drawn("text a\\ b"));
    EXPECT_HAS(out, "No font has the character U+2603, set as a blank {t.qov} line 4");
}

// Real fonts and definitions in this process.
bool load_installed() {
    if (!installed()) return false;
    fresh();
    font_set_dir((std::string(QOV_BUILD_BIN) + "/font").c_str());
    font_reset();
    testing::internal::CaptureStdout();
    tex_preload_file((std::string(QOV_BUILD_BIN) + "/exe/inittex.ini").c_str());
    testing::internal::GetCapturedStdout();
    return true;
}

TEST(TexUtf8, AccentsSitOverTheMiddleOfTheirLetters) {
    if (!load_installed()) GTEST_SKIP() << "fonts or definitions not built";
    const char *accents[] = {"\\`", "\\'", "\\^", "\\\"", "\\~", "\\=", "\\.", "\\u", "\\v", "\\H", "\\r", "\\c"};
    const char *letters = "aeiouycnzgAEIOUYCNZG";
    for (const char *a : accents)
        for (const char *l = letters; *l; l++) {
            std::string t = std::string(a) + "{" + *l + "}";
            SCOPED_TRACE(t);
            std::vector<int> p = cells_of(t.c_str());
            std::vector<placed> ch = places(p.data(), (int)p.size());
            ASSERT_EQ(ch.size(), 2u);
            std::vector<int> f = fonts_of(p);
            double b1, b2, b3, b4, a1, a2, a3, a4;
            char_bbox(f[0], ch[0].code, &b1, &b2, &b3, &b4);
            char_bbox(f[1], ch[1].code, &a1, &a2, &a3, &a4);
            double base = ch[0].x + (b1 + b3) / 2, acc = ch[1].x + (a1 + a3) / 2;
            EXPECT_NEAR(acc - base, 0, 0.02);
        }
    fresh();
}

TEST(TexUtf8, RootCoversItsArgument) {
    if (!load_installed()) GTEST_SKIP() << "fonts or definitions not built";
    std::vector<int> p = cells_of("\\sqrt{x^2}");
    std::vector<placed> ch = places(p.data(), (int)p.size());
    std::vector<rule_at> r = rules(p);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(ch.size(), 3u);   // the radical, x, 2
    EXPECT_EQ(ch[0].code, 0x70);
    // the bar lies above the argument's ink and spans it
    std::vector<int> f = fonts_of(p);
    double top = 0, bottom = 0;
    for (size_t i = 1; i < ch.size(); i++) {
        double x1, y1, x2, y2;
        char_bbox(f[i], ch[i].code, &x1, &y1, &x2, &y2);
        top = std::max(top, ch[i].y + y2 * ch[i].h);
        EXPECT_GE(ch[i].x, r[0].x - 1e-6);
    }
    EXPECT_GT(r[0].y, top);
    EXPECT_GT(r[0].x + r[0].w, ch[2].x);
    // the radical reaches from the bar down below the baseline
    double x1, y1, x2, y2;
    char_bbox(f[0], ch[0].code, &x1, &y1, &x2, &y2);
    EXPECT_NEAR(ch[0].y + y2 * ch[0].h, r[0].y + r[0].h, 1e-4);
    EXPECT_LT(ch[0].y + y1 * ch[0].h, bottom + 1e-4);
    fresh();
}

}  // namespace
