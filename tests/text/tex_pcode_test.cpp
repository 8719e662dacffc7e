// Markup to text pcode: characters, ligatures, kerning, glue, groups,
// primitives, sub- and superscripts, and what bad markup gives.
#include "tests/text/tex_fixture.h"

using namespace texfix;

namespace {

struct pcode_case {
    const char *markup;
    const char *pcode;
};

TEST(TexPcode, MarkupCompilesToPcode) {
    const pcode_case cases[] = {
        {"ab", "h1 c1:97[0.5] c1:98[0.5]"},
        // f and i form the ligature 12; A before V is kerned
        {"fi", "h1 c1:12[0.55]"},
        {"AV", "h1 c1:65[0.4] c1:86[0.5]"},
        // two blanks, or a blank and a line end, give one glue
        {"a  b", "h1 c1:97[0.5] g0.3,0.2,0.1 c1:98[0.5]"},
        {"a \nb", "h1 c1:97[0.5] g0.3,0.2,0.1 c1:98[0.5]"},
        // blanks after a control word end its name; a blank after { is glue
        {"\\hfill b", "h1 g0,10,10 c1:98[0.5]"},
        {"{ b}", "h1 g0.3,0.2,0.1 c1:98[0.5] h1"},
        {"\\sethei{0.5em}x", "h1 h0.375 c1:120[0.1875]"},
        {"\\sethei{2}x", "h1 h2 c1:120[1]"},
        {"\\char{$41}", "h1 c1:65[0.5]"},
        {"\\char{66}", "h1 c1:66[0.5]"},
        {"x\\sup{2}", "h1 c1:120[0.5] m0,0.56 h0.7 c1:50[0.35] m0,-0.56 h1"},
        {"x\\sub{2}", "h1 c1:120[0.5] m0,-0.21 h0.7 c1:50[0.35] m0,0.21 h1"},
        // after a picture clear ^ and _ are superscript and subscript
        {"x^2", "h1 c1:120[0.5] m0,0.56 h0.7 c1:50[0.35] m0,-0.56 h1"},
        {"x_{10}", "h1 c1:120[0.5] m0,-0.21 h0.7 c1:49[0.35] c1:48[0.35] m0,0.21 h1"},
        // control symbols of the start-up
        {"\\_", "h1 c1:95[0.5]"},
        {"\\{\\}", "h1 c1:123[0.5] c1:125[0.5]"},
        {"a\\ b", "h1 c1:97[0.5] m0.3,0 c1:98[0.5]"},
        {"a\\\\b", "h1 c1:97[0.5] n c1:98[0.5]"},
        {"\\movexy{1sp}{2em}", "h1 m0.3,1.5"},
        {"\\rule{1}{0.5}", "h1 r1,0.5"},
        {"{\\setfont{s}ab}d", "h1 c2:97[0.6] c2:98[0.6] h1 c1:100[0.5]"},
        {"a\\newline b", "h1 c1:97[0.5] n c1:98[0.5]"},
        {"a\xff" "b", "h1 c1:97[0.5] P c1:98[0.5]"},
    };
    for (const pcode_case &c : cases) {
        fresh();
        EXPECT_EQ(compile(c.markup), c.pcode) << c.markup;
    }
}

TEST(TexPcode, StretchFactorScalesGlueStretch) {
    fresh();
    compile("\\setstretch{3}");
    EXPECT_EQ(compile("a b"), "h1 c1:97[0.5] g0.3,0.6,0.1 c1:98[0.5]");
}

TEST(TexPcode, MathCharactersUseTheFamilies) {
    fresh();
    compile("\\tfont{3}{s}{2}\\mathchardef{\\big}{$1341}\\mathchardef{\\sm}{$0342}");
    EXPECT_EQ(tex_fam_font(3, 0), 2);
    EXPECT_DOUBLE_EQ(tex_fam_size(3, 0), 2.0);
    // class 0: the character at family size x base size, then the height back
    EXPECT_EQ(compile("\\sm"), "h1 h2 c2:66[1.2] h1");
    // class 1: centred on the axis (half the top of b: 0.35); the character
    // is 1.4 high at height 2, so it moves by 0.35 + 0.7 - 1.4
    EXPECT_EQ(compile("\\big"), "h1 h2 m0,-0.35 c2:65[1.2] m0,0.35 h1");
    EXPECT_EQ(compile("\\mathchar{$0342}"), "h1 h2 c2:66[1.2] h1");
}

TEST(TexPcode, DefinitionPrimitivesFillTheTables) {
    fresh();
    compile("\\def\\x#1#2{#2#1}\\chardef{~}{xy}\\mathcode{a}{$7161}\\delcode{b}{12}");
    def_table_struct *d = tex_finddef("x");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->npm, 2);
    EXPECT_STREQ(d->defn, "#2#1");
    ASSERT_NE(tex_findchardef('~'), nullptr);
    EXPECT_STREQ(tex_findchardef('~'), "xy");
    EXPECT_EQ(tex_mathcode('a'), 0x7161);
    EXPECT_EQ(tex_mathcode('b'), 12);
    // a macro defined in a text works in the next one
    EXPECT_EQ(compile("\\x ab"), "h1 c1:98[0.5] c1:97[0.5]");
}

TEST(TexPcode, AccentIsCentredOverItsBase) {
    fresh();
    // accent: character 39 of font s (0.6 wide); base e 0.5 wide, top 0.7
    // above 0.45, so the accent rises by 0.25; the net advance is the base's
    EXPECT_EQ(compile("\\accent{s}{39}{e}"), "h1 c1:101[0.5] m-0.55,0.25 c2:39[0.6] m-0.05,-0.25");
}

TEST(TexPcode, GroupsCarryAcrossTexts) {
    fresh();
    EXPECT_EQ(compile("{\\sethei{2}a"), "h1 h2 c1:97[1]");
    EXPECT_EQ(tex_ngrp(), 1);
    // the next text starts at height 2 and its lone } restores height 1
    tex_set_hei(2);
    std::string msg;
    EXPECT_EQ(compile("b}c", &msg), "h2 c1:98[1] h1 c1:99[0.5]");
    EXPECT_EQ(msg, "");
    EXPECT_EQ(tex_ngrp(), 0);
}

TEST(TexPcode, BadMarkupIsReported) {
    struct bad_case {
        const char *markup;
        const char *message;
        const char *pcode;
    } cases[] = {
        {"a}b", "0: b\n0: Too many end group brackets \n", "h1 c1:97[0.5]"},
        {"\\nosuch x", "Unrecognised control sequence {nosuch} \n", "h1 c1:120[0.5]"},
        {"ab\\", "Unrecognised control sequence {} \n", "h1 c1:97[0.5] c1:98[0.5]"},
        // the numerator over an empty denominator
        {"\\frac{a}", "Missing argument of \\frac",
         "h1 m0.1,0.41 h0.7 c1:97[0.35] m-0.45,-0.41 m0.275,-0.345 h0.7 m-0.275,0.345 h1 m0.1,0.33 "
         "r0.35,0.04 m0.45,-0.33"},
        {"\\sqrt", "Missing argument of \\sqrt", "h1 m0,0.505 r0,0.04 m0,-0.505 m0,0 h1 m0,0 m0,0 h1"},
        {"\\underline a", "A valid QOV-TEX primitive which isn't implemented yet 26 \n", "h1 c1:97[0.5]"},
        {"\\def", "Missing macro name", "h1"},
        {"\\mathchardef{x}{1}", "Missing name in \\mathchardef", "h1"},
    };
    for (const bad_case &c : cases) {
        fresh();
        std::string msg;
        EXPECT_EQ(compile(c.markup, &msg), c.pcode) << c.markup;
        EXPECT_HAS(msg, c.message);
    }
}

TEST(TexPcode, TenthNestedGroupIsRefusedAndItsBraceIgnored) {
    fresh();
    std::string msg;
    std::string open(10, '{'), close(10, '}');
    std::string p = compile((open + "\\sethei{2}a" + close + "b").c_str(), &msg);
    EXPECT_HAS(msg, "Too many nested groups");
    EXPECT_EQ(msg.find("Too many end group brackets"), std::string::npos) << msg;
    EXPECT_EQ(tex_ngrp(), 0);
    // the nine real groups restore the height; b is back at height 1
    EXPECT_EQ(p.substr(p.size() - 13), "h1 c1:98[0.5]");
}

TEST(TexPcode, FullBuffersStopTheCompileInsideTheirBounds) {
    fresh();
    // 3000 characters need 9000 cells: the compile stops at the limit
    std::string text(3000, 'a');
    static int cells[TEX_PBUFF + 16];
    for (int &c : cells) c = 0x7777;
    int len = 0;
    testing::internal::CaptureStdout();
    int rc = text_topcode(text.c_str(), cells, &len, TEX_PBUFF);
    std::string msg = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, -1);
    EXPECT_LE(len, TEX_PBUFF);
    EXPECT_EQ(cells[TEX_PBUFF], 0x7777);
    EXPECT_HAS(msg, "cells of text pcode");

    // a superscript of 200 characters overflows its 250-cell buffer only
    fresh();
    std::string sup = "x\\sup{" + std::string(200, 'b') + "}y";
    std::string p = compile(sup.c_str(), &msg);
    EXPECT_HAS(msg, "250 cells of text pcode");
    EXPECT_EQ(p.substr(p.size() - 14), "h1 c1:121[0.5]") << p;
}

TEST(TexPcode, UnitsAndIntegers) {
    fresh();
    tex_set_hei(2);
    EXPECT_DOUBLE_EQ(emtof("1.5"), 1.5);
    EXPECT_DOUBLE_EQ(emtof("2em"), 3.0);
    EXPECT_NEAR(emtof("2sp"), 1.2, 1e-6);
    EXPECT_EQ(texint("$41"), 65);
    EXPECT_EQ(texint("$ff"), 255);
    EXPECT_EQ(texint("123"), 123);
}

TEST(TexPcode, TextdefCompilesWithoutTheMacroPass) {
    fresh();
    tex_def("m", "zz", 0);
    text_def("a\\def\\^#1{[#1]}");
    EXPECT_EQ(show(tex_pbuff(), *tex_plen()), "h1 c1:97[0.5]");
    ASSERT_NE(tex_finddef("^"), nullptr);
    EXPECT_EQ(tex_finddef("^")->npm, 1);
}

}  // namespace
