// Shared set-up of the typesetter tests: two small fonts with round metrics
// in a scratch folder, fresh definition tables, and readers that turn text
// pcode into short strings and character positions.
#pragma once

#include "graphics/graphics.h"
#include "tests/support/run.h"
#include "text/font.h"
#include "text/tex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace texfix {

#define EXPECT_HAS(text, part) \
    EXPECT_NE(std::string(text).find(part), std::string::npos) << "missing: " << (part) << "\nin:\n" << (text)

inline void put16(std::string &b, int v) {
    b += (char)(v & 255);
    b += (char)((v >> 8) & 255);
}
inline void putf(std::string &b, float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    for (int i = 0; i < 4; i++) b += (char)((u >> (8 * i)) & 255);
}

// Font 1 "T": every printable character 0.5 wide, box 0..0.5 x 0..0.7;
// g and p reach down to -0.3; f+i is the ligature 12 (0.55 wide); A V kern
// -0.1. Space 0.3, stretch 0.02, shrink 0.01. Font 2 "S": 0.6 wide. Font 3
// "L": as T, with the codes 128..255 too.
inline std::string make_fmt(float wx, bool extras, bool high = false) {
    std::string b;
    put16(b, 3);
    float head[15] = {0.3f, 0.02f, 0.01f, 1, 0, -0.1f, 0.04f, 0, -0.3f, 1, 1, 0.7f, 0.43f, -0.3f, 0.7f};
    for (float v : head) putf(b, v);
    put16(b, 0);
    for (int c = 0; c < 256; c++) {
        bool on = (c >= 32 && c < 127) || c == 12 || (high && c >= 128);
        float w = on ? (c == 12 ? 0.55f : wx) : 0;
        float y1 = (c == 'g' || c == 'p') ? -0.3f : 0;
        putf(b, w);
        putf(b, 0);
        putf(b, 0);
        putf(b, on ? y1 : 0);
        putf(b, w);
        putf(b, on ? 0.7f : 0);
    }
    if (extras) {
        b += 'f';
        b += (char)1;
        b += 'i';
        b += (char)12;
        b += (char)0;
        b += 'A';
        b += (char)0;
        b += (char)1;
        b += 'V';
        putf(b, -0.1f);
        putf(b, 0);
    }
    b += (char)0;
    return b;
}

inline const std::string &font_folder() {
    static std::string dir;
    if (dir.empty()) {
        dir = test_tmpdir();
        test_write_file(dir, "font.dat", "T 1 t.fmt t.fve\nS 2 s.fmt s.fve\nL 3 l.fmt l.fve\n");
        test_write_file(dir, "t.fmt", make_fmt(0.5f, true));
        test_write_file(dir, "s.fmt", make_fmt(0.6f, false));
        test_write_file(dir, "l.fmt", make_fmt(0.5f, false, true));
    }
    return dir;
}

// Fonts from the scratch folder, empty tables plus the built-in control
// symbols and the picture-clear character definitions, height 1, font 1.
inline void fresh() {
    font_set_dir(font_folder().c_str());
    font_reset();
    testing::internal::CaptureStdout();
    tex_init();   // no inittex.ini beside the test program: a message
    testing::internal::GetCapturedStdout();
    tex_reset_tables();
    tex_def(" ", "\\movexy{1sp}{}", 0);
    tex_def("\\", "\\newline ", 0);
    tex_def("{", "\\char{123}", 0);
    tex_def("}", "\\char{125}", 0);
    tex_def("_", "\\char{95}", 0);
    tex_def("$", "\\char{36}", 0);
    tex_clear();
    tex_reset_groups();
    tex_set_class('\n', 2);
    tex_set_fnt(1);
    tex_set_hei(1.0);
    tex_set_base_size(1.0);
    set_stretch(1.0);
    set_linegap(0);
    font_reset_parskip();
    g_set_font(1);
    g_set_hei(1.0);
}

inline std::string num(double v) {
    if (v > -1e-5 && v < 1e-5) v = 0;   // float cells: -9e-08 is 0
    char b[32];
    snprintf(b, sizeof b, "%.4g", v);
    if (strcmp(b, "-0") == 0) return "0";
    return b;
}

// Text pcode as words: h<height> c<font>:<code>[<advance>] g<w>,<st>,<sh>
// s<w>,.. m<dx>,<dy> n (new line) P (paragraph) r<w>,<h> and . for 20.
inline std::string show(const int *p, int n) {
    std::string s;
    int i = 0;
    auto F = [&](int k) { return num(tex_ctof(p[i + k])); };
    while (i < n) {
        if (!s.empty()) s += ' ';
        switch (p[i]) {
        case 1: s += "c" + std::to_string(p[i + 1] >> 8) + ":" + std::to_string(p[i + 1] & 255) + "[" + F(2) + "]"; i += 3; break;
        case 2: s += "g" + F(1) + "," + F(2) + "," + F(3); i += 4; break;
        case 3: s += "s" + F(1) + "," + F(2) + "," + F(3); i += 4; break;
        case 4: s += "m" + F(1) + "," + F(2); i += 3; break;
        case 5: s += "n"; i += 3; break;
        case 6: s += "r" + F(1) + "," + F(2); i += 3; break;
        case 8: s += "h" + F(1); i += 2; break;
        case 10: s += "P"; i += 3; break;
        case 20: s += "."; i += 1; break;
        default: s += "?" + std::to_string(p[i]); i += 1; break;
        }
    }
    return s;
}

// Expand and compile one text with the current state (no line breaking).
inline std::string compile(const char *text, std::string *messages = nullptr) {
    static char exp[TEX_TBUFF];
    static int cells[TEX_PBUFF];
    testing::internal::CaptureStdout();
    text_tomacro(text, exp, TEX_TBUFF);
    int len = 0;
    text_topcode(exp, cells, &len, TEX_PBUFF);
    std::string out = testing::internal::GetCapturedStdout();
    if (messages) *messages = out;
    return show(cells, len);
}

struct placed {
    int code;
    double x, y, h;
};

// Where each character lands when the pcode is drawn from (0, 0).
inline std::vector<placed> places(const int *p, int n) {
    std::vector<placed> v;
    double x = 0, y = 0, h = 1;
    int i = 0;
    while (i < n) {
        switch (p[i]) {
        case 1: v.push_back({p[i + 1] & 255, x, y, h}); x += tex_ctof(p[i + 2]); i += 3; break;
        case 2: case 3: x += tex_ctof(p[i + 1]); i += 4; break;
        case 4: x += tex_ctof(p[i + 1]); y += tex_ctof(p[i + 2]); i += 3; break;
        case 5: case 6: case 10: i += 3; break;
        case 7: case 9: i += 2; break;
        case 8: h = tex_ctof(p[i + 1]); i += 2; break;
        default: i += 1; break;
        }
    }
    return v;
}

// Set a text through the common pass (measuring only) and return where its
// characters land.
inline std::vector<placed> set_text(const char *text, double width) {
    int save = tex_dont_print();
    tex_set_dont_print(1);
    testing::internal::CaptureStdout();
    fftext_block(text, width, 0);
    testing::internal::GetCapturedStdout();
    tex_set_dont_print(save);
    return places(tex_pbuff(), *tex_plen());
}

}  // namespace texfix
