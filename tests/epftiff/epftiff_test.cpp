// epftiff as a program: earlier-revision path-code files written here are
// run through it, and the .epf it writes is read back field by field, with
// the TIFF image decoded into pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "pathcode/pathcode.h"
#include "tests/support/run.h"

namespace {

// An earlier-revision file being written.
struct oldfile {
    std::string bytes;
    oldfile &i(int32_t v) {
        unsigned char c[4];
        pc_put_int(c, v);
        bytes.append(reinterpret_cast<char *>(c), 4);
        return *this;
    }
    oldfile &f(float v) {
        unsigned char c[4];
        pc_put_float(c, v);
        bytes.append(reinterpret_cast<char *>(c), 4);
        return *this;
    }
    // The page used by most tests: 19.8 cm square, so 10 dots per cm.
    static oldfile page() { return oldfile().i(PCO_SIZE).f(19.8f).f(19.8f); }
    oldfile &move(float x, float y) { return i(PCO_MOVE).f(x).f(y); }
    oldfile &line(float x, float y) { return i(PCO_LINE).f(x).f(y); }
    oldfile &dline(float x, float y) { return i(PCO_DLINE).f(x).f(y); }
};

uint32_t u16(const std::string &s, size_t at) {
    return (unsigned char)s[at] | ((unsigned char)s[at + 1] << 8);
}
uint32_t u32(const std::string &s, size_t at) {
    return u16(s, at) | (u16(s, at + 2) << 16);
}

// The .epf read back.
struct epf_file {
    bool ok = false;
    std::string raw;
    uint32_t ps_off = 0, ps_len = 0, mf_off = 0, mf_len = 0, tiff_off = 0, tiff_len = 0, sum = 0;
    std::string tiff;
    int nx = 0, ny = 0;
    std::vector<std::vector<int>> ink;   // ink[y][x], y = 0 the bottom row
    bool at(int x, int y) const { return ink[(size_t)y][(size_t)x] != 0; }
    int count() const {
        int n = 0;
        for (auto &r : ink)
            for (int v : r) n += v;
        return n;
    }
};

epf_file read_epf(const std::string &path) {
    epf_file e;
    e.raw = test_read_file(path);
    if (e.raw.size() < 30) return e;
    e.ps_off = u32(e.raw, 4);
    e.ps_len = u32(e.raw, 8);
    e.mf_off = u32(e.raw, 12);
    e.mf_len = u32(e.raw, 16);
    e.tiff_off = u32(e.raw, 20);
    e.tiff_len = u32(e.raw, 24);
    e.sum = u16(e.raw, 28);
    if (e.tiff_off + e.tiff_len != e.raw.size()) return e;
    e.tiff = e.raw.substr(e.tiff_off);
    if (e.tiff.size() < 122) return e;
    e.nx = (int)u16(e.tiff, 10 + 12 * 1 + 8);
    e.ny = (int)u16(e.tiff, 10 + 12 * 2 + 8);
    uint32_t strip = u32(e.tiff, 10 + 12 * 6 + 8);
    int nb = (e.nx + 7) / 8;
    if (strip + (size_t)nb * e.ny > e.tiff.size()) return e;
    e.ink.assign((size_t)e.ny, std::vector<int>((size_t)e.nx, 0));
    for (int r = 0; r < e.ny; r++)            // TIFF rows run from the top
        for (int x = 0; x < e.nx; x++) {
            unsigned char b = (unsigned char)e.tiff[strip + (size_t)r * nb + (size_t)(x / 8)];
            bool white = b & (0x80 >> (x % 8));
            e.ink[(size_t)(e.ny - 1 - r)][(size_t)x] = white ? 0 : 1;
        }
    e.ok = true;
    return e;
}

struct et_run {
    run_result r;
    epf_file epf;
};

// Run epftiff on the file with NAME.eps present; the .epf is read back.
et_run run_et(const oldfile &f, const std::string &eps = "%!PS-Adobe-3.0 EPSF-3.0\n",
              const std::string &args = "fig.eps", const std::string &epf = "fig.epf") {
    et_run t;
    std::string dir = test_tmpdir();
    test_write_file(dir, "out.dvi", f.bytes);
    test_write_file(dir, "fig.eps", eps);
    t.r = test_run("epftiff", args, dir);
    t.epf = read_epf(dir + "/" + epf);
    return t;
}

// The names in a folder, sorted, each followed by a blank.
std::string listing(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    std::string s;
    for (auto &n : names) s += n + " ";
    return s;
}

bool exists(const std::string &p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// ---------------------------------------------------------------------------
TEST(EpftiffFile, LayoutFieldByField) {
    const std::string eps = "%!PS\n";   // odd length: a space is added
    et_run t = run_et(oldfile::page(), eps);
    ASSERT_EQ(t.r.status, 0) << t.r.out;
    EXPECT_NE(t.r.out.find("Adding TIFF, Include the EPF file into WordPerfect.\n"), std::string::npos);
    EXPECT_NE(t.r.out.find("Writing output to file {fig.epf} \n"), std::string::npos);
    EXPECT_NE(t.r.out.find("Writing out TIFF image \n"), std::string::npos);
    ASSERT_TRUE(t.epf.ok);
    const std::string &s = t.epf.raw;
    EXPECT_EQ(s.substr(0, 4), std::string("\xC5\xD0\xD3\xC6", 4));
    EXPECT_EQ(t.epf.ps_off, 30u);
    EXPECT_EQ(t.epf.ps_len, 8u);
    EXPECT_EQ(s.substr(30, 8), "%!PS\n \r\n");
    EXPECT_EQ(t.epf.mf_off, 0u);
    EXPECT_EQ(t.epf.mf_len, 0u);
    EXPECT_EQ(t.epf.sum, 0xFFFFu);
    EXPECT_EQ(t.epf.tiff_off, 38u);

    const std::string &tf = t.epf.tiff;
    EXPECT_EQ(tf.substr(0, 2), "II");
    EXPECT_EQ(u16(tf, 2), 42u);
    EXPECT_EQ(u32(tf, 4), 8u);
    EXPECT_EQ(u16(tf, 8), 9u);
    struct entry { uint32_t tag, type, count, value; };
    const entry want[9] = {{255, 3, 1, 1},   {256, 3, 1, 200}, {257, 3, 1, 200},
                           {258, 3, 1, 1},   {259, 3, 1, 1},   {262, 3, 1, 1},
                           {273, 4, 1, 122}, {284, 3, 1, 1},   {305, 2, 17, 122 + 5000}};
    for (int k = 0; k < 9; k++) {
        size_t at = 10 + 12 * (size_t)k;
        SCOPED_TRACE("entry " + std::to_string(k));
        EXPECT_EQ(u16(tf, at), want[k].tag);
        EXPECT_EQ(u16(tf, at + 2), want[k].type);
        EXPECT_EQ(u32(tf, at + 4), want[k].count);
        if (want[k].type == 3) {
            EXPECT_EQ(u16(tf, at + 8), want[k].value);
            EXPECT_EQ(u16(tf, at + 10), 0u);
        } else {
            EXPECT_EQ(u32(tf, at + 8), want[k].value);
        }
    }
    EXPECT_EQ(u32(tf, 118), 0u);
    // 200 rows of 25 bytes, all white for a blank page, then the text.
    EXPECT_EQ(tf.substr(122, 5000), std::string(5000, '\xFF'));
    EXPECT_EQ(tf.substr(5122), std::string("QOV Tiff output.\0\0", 18));
    EXPECT_EQ(t.epf.tiff_len, 5140u);
}

TEST(EpftiffFile, EvenEpsHasNoPadAndIsCopiedWhole) {
    std::string eps(2501, 'x');   // more than two copy blocks
    eps += "\n";
    et_run t = run_et(oldfile::page(), eps);
    ASSERT_TRUE(t.epf.ok) << t.r.out;
    EXPECT_EQ(t.epf.ps_len, 2504u);
    EXPECT_EQ(t.epf.raw.substr(30, 2504), eps + "\r\n");
    EXPECT_EQ(t.epf.tiff_off, 30u + 2504u);
}

// ---------------------------------------------------------------------------
// Drawing: the expected pixels follow from 10 dots per cm, ends rounded.
TEST(EpftiffDraw, LineWithWidth) {
    oldfile f = oldfile::page();
    f.move(2, 5).dline(12, 5);                      // y = 50, x 20..120, 1 dot wide
    f.i(PCO_LWIDTH).f(0.3f).move(2, 10).dline(12, 10);  // 3 dots: rows 99..101
    f.i(PCO_LWIDTH).f(0.0f).move(15, 2).dline(15, 8);   // width 0 is 1 dot, vertical
    et_run t = run_et(f);
    ASSERT_TRUE(t.epf.ok) << t.r.out;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 200; x++) {
            bool want = (y == 50 && x >= 20 && x <= 120) ||
                        (y >= 99 && y <= 101 && x >= 20 && x <= 120) ||
                        (x == 150 && y >= 20 && y <= 80);
            ASSERT_EQ(t.epf.at(x, y), want) << "pixel " << x << "," << y;
        }
}

TEST(EpftiffDraw, FilledBoxBlackAndGrey) {
    oldfile f = oldfile::page();
    f.i(PCO_SETFILL).f(0.0f);
    f.move(2, 2).line(6, 2).line(6, 4).line(2, 4).i(PCO_CLOSEPATH).i(PCO_FILL);
    f.i(PCO_NEWPATH).i(PCO_SETFILL).f(0.5f);   // step 8: 0xA5A5
    f.move(10, 10).line(14, 10).line(14, 14).line(10, 14).i(PCO_CLOSEPATH).i(PCO_FILL);
    et_run t = run_et(f);
    ASSERT_TRUE(t.epf.ok) << t.r.out;
    // Rows 21..40 (yl < r <= yu), pixels 20..60.
    for (int y = 0; y < 80; y++)
        for (int x = 0; x < 80; x++)
            ASSERT_EQ(t.epf.at(x, y), y >= 21 && y <= 40 && x >= 20 && x <= 60)
                << "pixel " << x << "," << y;
    // The grey: nibble y mod 4 of 0xA5A5 (5, A, 5, A), its columns shifted
    // by one on every other group of four rows.
    const int nib[4] = {0x5, 0xA, 0x5, 0xA};
    int n = 0;
    for (int y = 101; y <= 140; y++)
        for (int x = 100; x <= 140; x++) {
            bool want = nib[y % 4] & (1 << ((x + ((y >> 2) & 1)) % 4));
            ASSERT_EQ(t.epf.at(x, y), want) << "pixel " << x << "," << y;
            n += want;
        }
    EXPECT_GT(n, 700);
    EXPECT_FALSE(t.epf.at(100, 100));
    EXPECT_FALSE(t.epf.at(141, 120));
}

TEST(EpftiffDraw, BezierStrokeFollowsTheCurve) {
    oldfile f = oldfile::page();
    f.move(2, 2).i(PCO_BEZIER).f(2).f(10).f(10).f(10).f(10).f(2).i(PCO_STROKE);
    et_run t = run_et(f);
    ASSERT_TRUE(t.epf.ok) << t.r.out;
    // The curve in dots: (20,20) (20,100) (100,100) (100,20).
    auto pt = [](double u, double *x, double *y) {
        double a = (1 - u) * (1 - u) * (1 - u), b = 3 * u * (1 - u) * (1 - u),
               c = 3 * u * u * (1 - u), d = u * u * u;
        *x = 20 * a + 20 * b + 100 * c + 100 * d;
        *y = 20 * a + 100 * b + 100 * c + 20 * d;
    };
    // Every point of the curve has ink within a dot ...
    for (int k = 0; k <= 200; k++) {
        double x, y;
        pt(k / 200.0, &x, &y);
        bool near = false;
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                near = near || t.epf.at((int)std::lround(x) + dx, (int)std::lround(y) + dy);
        EXPECT_TRUE(near) << "u=" << k / 200.0;
    }
    // ... and every inked pixel lies within 1.5 dots of the curve.
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 200; x++) {
            if (!t.epf.at(x, y)) continue;
            double best = 1e9;
            for (int k = 0; k <= 2000; k++) {
                double cx, cy;
                pt(k / 2000.0, &cx, &cy);
                best = std::min(best, std::hypot(cx - x, cy - y));
            }
            EXPECT_LT(best, 1.5) << "pixel " << x << "," << y;
        }
    EXPECT_TRUE(t.epf.at(60, 80));   // the apex at u = 0.5
}

TEST(EpftiffDraw, DashesRunOnAcrossLinesAndStyles) {
    // Style 3 is 0xFF00FF00: 8 dots on, 8 off. The dash bit starts at bit 31
    // when the program starts and carries on from line to line; a new style
    // record does not restart it.
    oldfile f = oldfile::page();
    f.i(PCO_LSTYLE).i(3);
    f.move(1, 5).dline(2, 5);     // x 10..20: dots 0..10
    f.dline(5, 5);                // x 20..50: dots 11..41
    f.i(PCO_LSTYLE).i(12);        // larger than 8 counts as 8: 0xF0F0F0F0
    f.move(1, 9).dline(4, 9);     // x 10..40: dots 42..72
    et_run t = run_et(f);
    ASSERT_TRUE(t.epf.ok) << t.r.out;
    auto on = [](uint32_t word, int dot) { return (word >> (31 - dot % 32)) & 1; };
    for (int x = 0; x < 200; x++) {
        bool want = (x >= 10 && x <= 20 && on(0xFF00FF00, x - 10)) ||
                    (x >= 20 && x <= 50 && on(0xFF00FF00, 11 + x - 20));
        EXPECT_EQ(t.epf.at(x, 50), want) << "x=" << x;
        bool want2 = x >= 10 && x <= 40 && on(0xF0F0F0F0, 42 + x - 10);
        EXPECT_EQ(t.epf.at(x, 90), want2) << "x=" << x;
    }
}

TEST(EpftiffDraw, BezierStrokeTakesADashDotForItsFirstPoint) {
    // The curve's points run from u = 0: the first piece is the start point
    // itself, one dot of the dash word. A straight curve of 60 dots in 20
    // pieces of 3 dots (4 dots each, ends included) uses 1 + 80 dots of the
    // word; the line after it goes on from there.
    oldfile f = oldfile::page();
    f.i(PCO_LSTYLE).i(5);   // 0xFFFF0000: 16 dots on, 16 off
    f.move(1, 3).i(PCO_BEZIER).f(3).f(3).f(5).f(3).f(7).f(3).i(PCO_STROKE);
    f.i(PCO_NEWPATH).move(1, 12).dline(9, 12);
    et_run t = run_et(f);
    ASSERT_TRUE(t.epf.ok) << t.r.out;
    auto on = [](uint32_t word, int dot) { return (word >> (31 - dot % 32)) & 1; };
    for (int x = 10; x <= 90; x++) EXPECT_EQ(t.epf.at(x, 120), on(0xFFFF0000, 81 + x - 10)) << "x=" << x;
}

// ---------------------------------------------------------------------------
// Fill rules around turning vertices.
bool row_is_one_run(const epf_file &e, int y, int *lo, int *hi) {
    *lo = -1;
    *hi = -2;
    for (int x = 0; x < e.nx; x++)
        if (e.at(x, y)) {
            if (*lo < 0) *lo = x;
            else if (x != *hi + 1) return false;
            *hi = x;
        }
    return *lo >= 0;
}

TEST(EpftiffFill, SeparateShapesAndHolesStayApart) {
    oldfile f = oldfile::page();
    f.i(PCO_SETFILL).f(0.0f);
    // Two boxes side by side in one path, and a square with a square hole.
    f.move(2, 2).line(4, 2).line(4, 6).line(2, 6).i(PCO_CLOSEPATH);
    f.move(6, 2).line(8, 2).line(8, 6).line(6, 6).i(PCO_CLOSEPATH);
    f.move(10, 10).line(18, 10).line(18, 18).line(10, 18).i(PCO_CLOSEPATH);
    f.move(12, 12).line(12, 16).line(16, 16).line(16, 12).i(PCO_CLOSEPATH);
    f.i(PCO_FILL);
    et_run t = run_et(f);
    ASSERT_TRUE(t.epf.ok) << t.r.out;
    for (int y = 21; y <= 60; y++)
        for (int x = 10; x <= 90; x++)
            ASSERT_EQ(t.epf.at(x, y), (x >= 20 && x <= 40) || (x >= 60 && x <= 80))
                << "pixel " << x << "," << y;
    // The hole's top corners are a turning vertex pair between two spans:
    // their tags let the span run on across the hole's top row (160).
    for (int y = 101; y <= 180; y++) {
        bool inhole = y >= 121 && y <= 159;
        for (int x = 90; x <= 190; x++) {
            bool want = x >= 100 && x <= 180 && !(inhole && x > 120 && x < 160);
            ASSERT_EQ(t.epf.at(x, y), want) << "pixel " << x << "," << y;
        }
    }
}

TEST(EpftiffFill, ClosingEdgeRowAtTheStartIsKept) {
    // The closing edge C -> A runs up like the edge B -> C before it; the
    // row at the start point A (row 90) keeps its crossing, so every row of
    // the triangle is one span.
    oldfile f = oldfile::page();
    f.i(PCO_SETFILL).f(0.0f);
    f.move(2, 9).line(4, 1).line(6, 5).i(PCO_CLOSEPATH).i(PCO_FILL);
    et_run t = run_et(f);
    ASSERT_TRUE(t.epf.ok) << t.r.out;
    for (int y = 11; y <= 90; y++) {
        int lo, hi;
        EXPECT_TRUE(row_is_one_run(t.epf, y, &lo, &hi)) << "row " << y;
    }
    EXPECT_TRUE(t.epf.at(20, 90));
    for (int x = 0; x < 200; x++) {
        EXPECT_FALSE(t.epf.at(x, 91)) << x;
        EXPECT_FALSE(t.epf.at(x, 10)) << x;
    }
}

TEST(EpftiffFill, MoreThanEighteenCrossingsOnARow) {
    // A comb of 15 teeth: 30 crossings on the rows through the teeth. Every
    // tooth is filled and the gaps stay clear; the warning comes once.
    oldfile f = oldfile::page();
    f.i(PCO_SETFILL).f(0.0f);
    f.move(1, 1);
    for (int k = 0; k < 15; k++) {
        float x = 1 + k * 1.2f;
        f.line(x, 9).line(x + 0.6f, 9).line(x + 0.6f, 2);
        if (k < 14) f.line(x + 1.2f, 2);
    }
    f.line(1 + 14 * 1.2f + 0.6f, 1).i(PCO_CLOSEPATH).i(PCO_FILL);
    et_run t = run_et(f);
    ASSERT_TRUE(t.epf.ok) << t.r.out;
    size_t first = t.r.out.find("Warning, path is too complex\n");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(t.r.out.find("Warning, path is too complex\n", first + 1), std::string::npos);
    int runs = 0;
    bool in = false;
    for (int x = 0; x < 200; x++) {
        bool v = t.epf.at(x, 50);
        if (v && !in) runs++;
        in = v;
    }
    EXPECT_EQ(runs, 15);
    int lo, hi;
    EXPECT_TRUE(row_is_one_run(t.epf, 15, &lo, &hi));   // the comb's back
    EXPECT_EQ(lo, 10);
}

// ---------------------------------------------------------------------------
TEST(EpftiffArgs, OptionsAndTheLastNameWins) {
    oldfile f = oldfile::page();
    std::string dir = test_tmpdir();
    test_write_file(dir, "out.dvi", f.bytes);
    test_write_file(dir, "b.eps", "B");
    run_result r = test_run("epftiff", "-ofoo a.qov /lbar -lx /ox b.qov", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(exists(dir + "/b.epf"));
    EXPECT_FALSE(exists(dir + "/a.epf"));
    EXPECT_FALSE(exists(dir + "/foo.epf"));
    EXPECT_EQ(read_epf(dir + "/b.epf").raw.substr(30, 4), "B \r\n");
}

TEST(EpftiffArgs, DebugTracesRecords) {
    oldfile f = oldfile::page();
    f.i(PCO_LSTYLE).i(2).move(1, 1).dline(3, 3);
    et_run t = run_et(f, "E", "-d fig.eps");
    EXPECT_EQ(t.r.status, 0);
    EXPECT_NE(t.r.out.find("size 19.8 19.8"), std::string::npos) << t.r.out;
    EXPECT_NE(t.r.out.find("lstyle 2"), std::string::npos);
    EXPECT_NE(t.r.out.find("dline"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Bad input: the message, the status, and no file damaged.
TEST(EpftiffBad, MissingInputsAndNames) {
    std::string dir = test_tmpdir();
    run_result r = test_run("epftiff", "fig.eps", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Unable to open OUT.DVI for input, run DVIQOV first\n");

    test_write_file(dir, "out.dvi", oldfile::page().bytes);
    r = test_run("epftiff", "-d", dir);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("You must give the name of the qov file.\n"), std::string::npos);

    test_write_file(dir, "fig.epf", "keep me");
    r = test_run("epftiff", "fig.qov", dir);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("Unable to open {fig.eps}, you must PSQOV /EPS first\n"), std::string::npos);
    EXPECT_EQ(test_read_file(dir + "/fig.epf"), "keep me");
}

TEST(EpftiffBad, CurrentRevisionFileIsRefused) {
    // A file of the current revision starts with its size record, code 9.
    oldfile f;
    f.i(PC_SIZE).f(10).f(10).i(PC_DASHLEN).f(0.04f).i(PC_LSTYLE).i((int32_t)PC_SOLID_WORD);
    std::string dir = test_tmpdir();
    test_write_file(dir, "out.dvi", f.bytes);
    test_write_file(dir, "fig.eps", "E");
    test_write_file(dir, "fig.epf", "keep me");
    run_result r = test_run("epftiff", "fig.eps", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("does not start with a size record of the earlier path-code revision"),
              std::string::npos) << r.out;
    EXPECT_EQ(test_read_file(dir + "/fig.epf"), "keep me");

    test_write_file(dir, "out.dvi", "");
    r = test_run("epftiff", "fig.eps", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("out.dvi holds no path codes"), std::string::npos);
}

TEST(EpftiffBad, TruncatedFileAndUnknownCodes) {
    oldfile f = oldfile::page();
    f.i(PCO_SETFILL).f(0.0f).i(16).i(-3);
    f.move(2, 2).line(6, 2).line(6, 4).line(2, 4).i(PCO_CLOSEPATH).i(PCO_FILL);
    f.i(PCO_MOVE).f(1);
    f.bytes += "\x01\x02";   // half a cell
    et_run t = run_et(f);
    EXPECT_EQ(t.r.status, 0);
    EXPECT_NE(t.r.out.find("Error in PATH codes in .DVI file 20 16\n"), std::string::npos) << t.r.out;
    EXPECT_NE(t.r.out.find("Error in PATH codes in .DVI file 24 -3\n"), std::string::npos);
    EXPECT_NE(t.r.out.find("out.dvi ends in the middle of a record"), std::string::npos);
    ASSERT_TRUE(t.epf.ok);
    EXPECT_TRUE(t.epf.at(40, 30));
    EXPECT_EQ(t.epf.count(), 41 * 20);
}

TEST(EpftiffBad, BadPageSizeAndWildValues) {
    for (float w : {0.0f, -5.0f, NAN, INFINITY}) {
        oldfile f;
        f.i(PCO_SIZE).f(w).f(10);
        et_run t = run_et(f);
        EXPECT_EQ(t.r.status, 1) << w;
        EXPECT_NE(t.r.out.find("Bad page size"), std::string::npos) << t.r.out;
        EXPECT_FALSE(t.epf.ok);
    }
    // Huge and non-finite coordinates and widths draw inside the raster
    // (clamped) and do not crash.
    oldfile f = oldfile::page();
    f.i(PCO_LWIDTH).f(1e30f).move(-1e30f, 5).dline(1e30f, 5);
    f.i(PCO_LWIDTH).f(0).move(NAN, NAN).line(INFINITY, 3).line(3, -INFINITY).i(PCO_FILL).i(PCO_STROKE);
    f.i(PCO_SETFILL).f(-7).move(1, 1).line(1e20f, 1).line(1e20f, 1e20f).i(PCO_CLOSEPATH).i(PCO_FILL);
    // Found by fuzzing: a huge negative width overflowed the conversion to
    // dots; it is the thinnest line.
    f.i(PCO_LWIDTH).f(-1e30f).move(2, 2).dline(4, 2);
    et_run t = run_et(f);
    EXPECT_EQ(t.r.status, 0) << t.r.out;
    EXPECT_TRUE(t.epf.ok);
    if (t.epf.ok) {
        EXPECT_TRUE(t.epf.at(30, 20)) << "the thin line after the negative width";
    }
}

TEST(EpftiffBad, OutputThatCannotBeCreated) {
    // fig.epf is a folder: the file cannot be put there; nothing is left
    // behind and the folder is untouched.
    std::string dir = test_tmpdir();
    test_write_file(dir, "out.dvi", oldfile::page().bytes);
    test_write_file(dir, "fig.eps", "E");
    ASSERT_EQ(mkdir((dir + "/fig.epf").c_str(), 0755), 0);
    run_result r = test_run("epftiff", "fig.eps", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Unable to create output file {fig.epf} \n"), std::string::npos) << r.out;
    EXPECT_EQ(listing(dir), "fig.epf fig.eps out.dvi ");
    struct stat st;
    ASSERT_EQ(stat((dir + "/fig.epf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // The folder of the picture name does not exist.
    r = test_run("epftiff", "nowhere/fig.eps", dir);
    EXPECT_EQ(r.status, 3);
}

}  // namespace
