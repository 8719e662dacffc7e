// vector_test.cpp: the EPS and SVG writer of pixmill (-deps, -dsvg), fed
// with path-code files built in memory.
#include "printer/vector.h"
#include "tests/printer/pixfile.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

namespace {

struct vec_out {
    int status;
    std::string text;   // the picture
    std::string msgs;   // what was printed
};

vec_out convert(const pcfile &f, int kind) {
    std::vector<unsigned char> copy = f.bytes;
    FILE *in = copy.empty() ? std::tmpfile() : fmemopen(copy.data(), copy.size(), "rb");
    FILE *out = std::tmpfile();
    testing::internal::CaptureStdout();
    int r = vec_write(in, out, kind, "pic");
    std::fflush(stdout);
    vec_out v{r, "", testing::internal::GetCapturedStdout()};
    std::fclose(in);
    std::rewind(out);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) v.text.append(buf, n);
    std::fclose(out);
    return v;
}

// The start-of-picture records of dviqov.
pcfile page(float w = 10, float h = 8) {
    pcfile f;
    f.size(w, h).dashlen(0.04f).lstyle(PC_SOLID_WORD).lwidth(0).color(0, 0, 0, 1);
    return f;
}

size_t count(const std::string &s, const std::string &w) {
    size_t n = 0;
    for (size_t p = s.find(w); p != std::string::npos; p = s.find(w, p + w.size())) n++;
    return n;
}

// The EPS is placed by other programs: its comments must be in DSC order and
// the bounding box must be the page, rounded outwards to whole points.
TEST(VectorEps, DscHeaderBoundingBoxAndTrailer) {
    vec_out v = convert(page(10, 8), VEC_EPS);
    EXPECT_EQ(v.status, 0) << v.msgs;
    EXPECT_EQ(v.text.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
    EXPECT_NE(v.text.find("\n%%BoundingBox: 0 0 284 227\n"), std::string::npos) << v.text.substr(0, 200);
    EXPECT_NE(v.text.find("\n%%HiResBoundingBox: 0 0 283.4646 226.7717\n"), std::string::npos);
    size_t order[5];
    const char *marks[5] = {"%%EndComments", "%%EndProlog", "%%Page: 1 1", "%%Trailer", "%%EOF"};
    for (int i = 0; i < 5; i++) {
        order[i] = v.text.find(std::string("\n") + marks[i] + "\n");
        ASSERT_NE(order[i], std::string::npos) << marks[i];
        if (i) {
            EXPECT_LT(order[i - 1], order[i]) << marks[i];
        }
    }
    EXPECT_EQ(v.text.substr(v.text.size() - 6), "%%EOF\n");
}

// A path is written once per stroke, fill or clip, and the buffer stays
// after each of them; direct lines form one polyline per run.
TEST(VectorEps, PathsFillsAndLineRuns) {
    pcfile f = page();
    f.poly({{1, 1}, {4, 1}, {4, 3}}).color(255, 0, 0, 1).code(PC_FILL).color(0, 0, 0, 1).lwidth(0.1f).code(PC_STROKE);
    f.move(1, 5).dline(5, 5).dline(5, 7).lwidth(0.2f).dline(6, 7);
    vec_out v = convert(f, VEC_EPS);
    EXPECT_EQ(v.status, 0) << v.msgs;
    const char *body = "1 1 m\n4 1 l\n4 3 l\nh\n";
    EXPECT_NE(v.text.find(std::string("1 0 0 setrgbcolor\n") + body + "F\n"), std::string::npos) << v.text;
    EXPECT_NE(v.text.find(std::string("0 setgray\n0.1 setlinewidth\n[] 0 setdash\n") + body + "S\n"),
              std::string::npos);
    EXPECT_NE(v.text.find("1 5 m\n5 5 l\n5 7 l\nS\n0.2 setlinewidth\n5 7 m\n6 7 l\nS\n"), std::string::npos);
}

// Dash words become dash arrays that start with ink; the pattern runs on
// from one stroke to the next until a new word or unit restarts it.
TEST(VectorEps, DashWords) {
    struct {
        uint32_t word;
        float unit;
        const char *dash;
    } cases[] = {
        {0xF000001Au, 0.1f, "[0.4 0.1] 0 setdash"},        // "41"
        {0x6000001Bu, 0.1f, "[0.2 0.2] 0.3 setdash"},      // gap, 2 on, gap
        {0x9000001Bu, 0.1f, "[0.2 0.2] 0.1 setdash"},      // on, 2 gaps, on: runs join around the end
        {0xF000001Au, 0.0f, "[0.04 0.01] 0 setdash"},      // unit 0: the smallest unit
    };
    for (auto &c : cases) {
        pcfile f = page();
        f.dashlen(c.unit).lstyle(c.word).move(1, 1).dline(3, 1);
        vec_out v = convert(f, VEC_EPS);
        EXPECT_NE(v.text.find(std::string("\n") + c.dash + "\n"), std::string::npos) << std::hex << c.word;
    }
    // 1.2 cm of "41" at 0.1 cm leaves the pattern 0.2 cm into its 0.5 cm.
    pcfile f = page();
    f.dashlen(0.1f).lstyle(0xF000001Au).move(1, 1).dline(2.2f, 1).code(PC_NEWPATH).move(1, 2).line(3, 2).code(PC_STROKE);
    f.lstyle(0xF000001Au).code(PC_STROKE);
    vec_out v = convert(f, VEC_EPS);
    size_t a = v.text.find("[0.4 0.1] 0 setdash\n1 1 m\n2.2 1 l\nS\n");
    size_t b = v.text.find("[0.4 0.1] 0.2 setdash\n1 2 m\n3 2 l\nS\n");
    size_t c = v.text.find("[0.4 0.1] 0 setdash\n1 2 m\n3 2 l\nS\n");
    EXPECT_NE(a, std::string::npos) << v.text;
    EXPECT_NE(b, std::string::npos);
    EXPECT_NE(c, std::string::npos);
    EXPECT_TRUE(a < b && b < c);
    // A word with no ink draws nothing.
    pcfile g = page();
    g.lstyle(0x0000001Au).move(1, 1).dline(3, 1);
    EXPECT_EQ(count(convert(g, VEC_EPS).text, "\nS\n"), 0u);
}

// Colours: greys, rgb, patterns (each pattern kind with its ink) and CLEAR.
TEST(VectorEps, ColoursPatternsAndClear) {
    pcfile f = page();
    f.poly({{1, 1}, {2, 1}, {2, 2}});
    f.color(128, 128, 128, 1).code(PC_FILL);
    f.color(0, 0, 32, 2).code(PC_FILL);     // SHADE
    f.color(0, 32, 32, 3).code(PC_FILL);    // a red GRID
    f.color(0, 32, 0, 2).code(PC_FILL);     // RSHADE: no such pattern, its grey
    f.color(0, 0, 0, 255).code(PC_FILL).code(PC_STROKE);
    vec_out v = convert(f, VEC_EPS);
    EXPECT_NE(v.text.find("0.502 setgray\n"), std::string::npos) << v.text;
    EXPECT_NE(v.text.find("0 0 0 0.875 0.875 0.875 0 qpat\n"), std::string::npos);
    EXPECT_NE(v.text.find("1 0 0 1 0.3125 0.3125 7 qpat\n"), std::string::npos);
    EXPECT_EQ(count(v.text, "\nqpf\n"), 2u);
    EXPECT_NE(v.text.find("0.0418 setgray\n1 1 m\n"), std::string::npos);
    EXPECT_EQ(count(v.text, "\nF\n"), 2u);      // CLEAR filled and stroked nothing
    EXPECT_EQ(count(v.text, "\nS\n"), 0u);
}

// Clips intersect inside one gsave; the restore record ends them, and the
// attributes are set again afterwards.
TEST(VectorEps, ClippingWithSaveAndRestore) {
    pcfile f = page();
    f.lwidth(0.1f).code(PC_SAVECLIP).poly({{1, 1}, {5, 1}, {5, 5}}).code(PC_CLIP);
    f.poly({{2, 2}, {6, 2}, {6, 6}}).code(PC_CLIP).code(PC_STROKE).code(PC_RESTORECLIP);
    f.code(PC_STROKE).code(PC_SAVECLIP).code(PC_NEWPATH).code(PC_CLIP);
    vec_out v = convert(f, VEC_EPS);
    EXPECT_EQ(count(v.text, "\ngsave\n"), 2u);
    EXPECT_EQ(count(v.text, "\ngrestore\n"), 2u);
    EXPECT_EQ(count(v.text, "\nW\n"), 3u);
    EXPECT_EQ(count(v.text, "0.1 setlinewidth\n"), 2u);
    // The clip left open at the end is closed before the trailer.
    EXPECT_NE(v.text.find("0 0 m\nW\ngrestore\nend\nshowpage\n%%Trailer"), std::string::npos) << v.text;
}

// Width 0 is one dot of 300 dpi in both formats; an outline that comes
// back to its start is closed (a path, a run of direct lines, a curve),
// one that does not is not.
TEST(Vector, ThinLinesAndClosedOutlines) {
    pcfile thin = page();
    thin.move(1, 1).dline(3, 1);
    EXPECT_NE(convert(thin, VEC_EPS).text.find("\n0.008467 setlinewidth\n"), std::string::npos);
    struct {
        const char *name;
        pcfile f;
        int closed;
    } cases[] = {
        {"box path", page(), 1}, {"box run", page(), 1}, {"circle", page(), 1},
        {"open", page(), 0},     {"near", page(), 0},
    };
    cases[0].f.lwidth(0.3f).move(1, 1).line(4, 1).line(4, 3).line(1, 3).line(1, 1).code(PC_STROKE);
    cases[1].f.lwidth(0.3f).move(1, 1).dline(4, 1).dline(4, 3).dline(1, 3).dline(1, 1).code(PC_NEWPATH);
    cases[2].f.move(3, 2).bezier(3, 3, 1, 3, 1, 2).bezier(1, 1, 3, 1, 3, 2).code(PC_STROKE);
    cases[3].f.move(1, 1).line(4, 1).line(4, 3).line(1, 3).code(PC_STROKE);
    cases[4].f.move(1, 1).line(4, 1).line(4, 3).line(1.01f, 1).code(PC_STROKE);
    for (auto &c : cases) {
        vec_out e = convert(c.f, VEC_EPS), g = convert(c.f, VEC_SVG);
        EXPECT_EQ(count(e.text, "\nh\nS\n"), (size_t)c.closed) << c.name << e.text;
        EXPECT_EQ(count(g.text, "Z\" fill=\"none\""), (size_t)c.closed) << c.name;
    }
}

// Long strokes go out in pieces that overlap by one element; a path longer
// than the part kept in memory comes back whole from its temporary file,
// for every use of the buffer.
TEST(Vector, LongPathsInPiecesAndWhole) {
    const int n = 40000;
    pcfile f = page(50, 50);
    f.move(0, 0);
    for (int i = 1; i <= n; i++) f.line(i % 2 ? 1.0f : 2.0f, i * 0.001f);
    f.code(PC_STROKE).code(PC_FILL).code(PC_STROKE);
    vec_out v = convert(f, VEC_SVG);
    EXPECT_EQ(v.status, 0) << v.msgs;
    size_t pieces = count(v.text, "fill=\"none\"");
    EXPECT_EQ(pieces, 2u * ((n + 998) / 999));
    // Every piece after the first repeats its predecessor's last element.
    EXPECT_EQ(count(v.text.substr(v.text.find("</title>")), "L"), 2u * (n + pieces / 2 - 1) + n);
    EXPECT_NE(v.text.find("L2 10\" fill=\"#000000\" fill-rule=\"evenodd\"/>"), std::string::npos);
    size_t p = v.text.find("<path d=\"", v.text.find("<path d=\"") + 1);
    const std::string second = "<path d=\"M2 49.002L1 49.001L2 49L";
    EXPECT_EQ(v.text.compare(p, second.size(), second), 0) << v.text.substr(p, 40);
}

// SVG: sized in cm, y turned downwards, even-odd fills, dash arrays, clip
// groups that close, one tile per pattern and ink.
TEST(VectorSvg, Document) {
    pcfile f = page(10, 8);
    f.poly({{1, 1}, {4, 1}, {4, 3}}).color(0, 0, 255, 1).code(PC_FILL);
    f.color(0, 0, 0, 1).dashlen(0.1f).lstyle(0x6000001Bu).lwidth(0.05f).code(PC_STROKE);
    f.lstyle(PC_SOLID_WORD).lwidth(0).code(PC_STROKE);
    f.code(PC_CLIP).code(PC_CLIP).color(0, 0, 32, 4).code(PC_FILL).code(PC_FILL).code(PC_RESTORECLIP);
    vec_out v = convert(f, VEC_SVG);
    EXPECT_EQ(v.status, 0) << v.msgs;
    EXPECT_NE(v.text.find("width=\"10cm\" height=\"8cm\" viewBox=\"0 0 10 8\""), std::string::npos) << v.text;
    EXPECT_NE(v.text.find("<path d=\"M1 7L4 7L4 5Z\" fill=\"#0000ff\" fill-rule=\"evenodd\"/>"), std::string::npos);
    EXPECT_NE(v.text.find("stroke-width=\"0.05\" stroke-dasharray=\"0.2,0.2\" stroke-dashoffset=\"0.3\""),
              std::string::npos);
    EXPECT_NE(v.text.find("stroke=\"#000000\" stroke-width=\"0.008467\"/>"), std::string::npos);  // width 0
    EXPECT_EQ(count(v.text, "<clipPath "), 2u);
    EXPECT_EQ(count(v.text, "<g "), count(v.text, "</g>"));
    EXPECT_EQ(count(v.text, "<pattern id=\"qp0k4\""), 1u);
    EXPECT_EQ(count(v.text, "fill=\"url(#qp0k4)\""), 2u);
    // The tile: white paper, green lines in cm.
    EXPECT_NE(v.text.find("<rect width=\"0.270933\" height=\"0.270933\" fill=\"#ffffff\"/><path fill=\"none\" "
                          "stroke=\"#00ff00\" stroke-width=\"0.023947\" d=\"M"),
              std::string::npos);
    EXPECT_EQ(v.text.substr(v.text.size() - 7), "</svg>\n");
}

// Bad files: each fault is reported, the picture is still a whole file,
// and the result says it may be incomplete.
TEST(VectorBadInput, ReportedAndFinished) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    pcfile cut = page();
    cut.move(1, 1).code(PC_LINE).cell_f(2);
    pcfile unknown = page();
    unknown.code(8).code(99).move(1, 1).line(2, 2).code(PC_STROKE);
    pcfile nonfinite = page();
    nonfinite.move(nan, 1).line(inf, -inf).code(PC_STROKE);
    pcfile early;
    early.move(1, 1).size(5, 5);
    pcfile twice = page();
    twice.size(3, 3);
    struct {
        const char *name;
        const pcfile &f;
        const char *msg;
    } cases[] = {
        {"cut", cut, "The .DVI file ends inside a record (code 2), it is not drawn \n"},
        {"unknown", unknown, "Error in PATH codes in .DVI file 8\nError in PATH codes in .DVI file 99\n"},
        {"nonfinite", nonfinite, "Non-finite coordinate in .DVI file (cell 17), taken as 0 \n"},
        {"early", early, "Error in .DVI file: record 1 before the size record, ignored \n"},
        {"twice", twice, "Error in .DVI file: a second size record, ignored \n"},
    };
    for (auto &c : cases)
        for (int kind : {VEC_EPS, VEC_SVG}) {
            vec_out v = convert(c.f, kind);
            EXPECT_EQ(v.status, 1) << c.name;
            EXPECT_EQ(v.msgs, c.msg) << c.name;
            EXPECT_EQ(v.text.find("nan"), std::string::npos) << c.name;
            EXPECT_EQ(v.text.find("inf"), std::string::npos) << c.name;
            const char *end = kind == VEC_EPS ? "%%EOF\n" : "</svg>\n";
            EXPECT_EQ(v.text.substr(v.text.size() - std::strlen(end)), end) << c.name;
        }
    vec_out v = convert(nonfinite, VEC_EPS);
    EXPECT_NE(v.text.find("0 1 m\n1000000 -1000000 l\nS\n"), std::string::npos) << v.text;
}

TEST(VectorBadInput, NoPageWritesNothing) {
    pcfile none;
    none.move(1, 1);
    pcfile zero;
    zero.size(0, 5);
    pcfile empty;
    for (const pcfile *f : {&none, &zero, &empty}) {
        vec_out v = convert(*f, VEC_SVG);
        EXPECT_EQ(v.status, 2) << v.msgs;
        EXPECT_EQ(v.text, "");
    }
    EXPECT_NE(convert(zero, VEC_EPS).msgs.find("Error in .DVI file: page size 0 x 5 cm \n"), std::string::npos);
}

// vec_run writes under a temporary name and renames: a file that gives no
// picture leaves an existing output alone, and no temporary is left.
TEST(VectorRun, TemporaryNameAndRename) {
    namespace fs = std::filesystem;
    std::string dir = test_tmpdir();
    std::string dvi = dir + "/out.dvi", eps = dir + "/pic.eps";
    auto write = [&](const pcfile &f) {
        FILE *o = std::fopen(dvi.c_str(), "wb");
        std::fwrite(f.bytes.data(), 1, f.bytes.size(), o);
        std::fclose(o);
    };
    auto entries = [&] {
        int n = 0;
        for (auto &e : fs::directory_iterator(dir)) n += e.is_regular_file();
        return n;
    };
    test_write_file(dir, "pic.eps", "old picture");
    pcfile none;
    none.move(1, 1);
    write(none);
    testing::internal::CaptureStdout();
    EXPECT_EQ(vec_run(dvi.c_str(), eps.c_str(), VEC_EPS), 1);
    EXPECT_EQ(test_read_file(eps), "old picture");
    EXPECT_EQ(vec_run(dvi.c_str(), dvi.c_str(), VEC_EPS), 1);   // never over its own input
    write(page());
    EXPECT_EQ(vec_run(dvi.c_str(), eps.c_str(), VEC_EPS), 0);
    std::string msgs = testing::internal::GetCapturedStdout();
    EXPECT_NE(msgs.find("Will not write the picture over its own input"), std::string::npos) << msgs;
    EXPECT_EQ(test_read_file(eps).rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
    EXPECT_EQ(entries(), 2);
    EXPECT_EQ(fs::status(eps).permissions() & fs::perms::owner_read, fs::perms::owner_read);
    fs::remove_all(dir);
}

}  // namespace
