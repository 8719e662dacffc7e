// Drawing and block commands, run as whole scripts by dviqov in a scratch
// folder; the records of out.dvi are compared as text ("name op op ...",
// floats narrowed to 32 bits by the file).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"

namespace {

struct drawn {
    std::string out;   // what dviqov printed
    std::string dump;  // the records of out.dvi, one per line
    int status;
};

drawn draw(const std::string &script) {
    run_result r = test_dviqov(script);
    drawn d;
    d.out = r.out;
    d.status = r.status;
    // A script that is never run has to give an empty dump; the last test depends on it.
    d.dump = test_dump_dvi(r.dir + "/out.dvi");
    return d;
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Each '|'-separated fragment of parts appears in text, after the previous one.
bool has_in_order(const std::string &text, const std::string &parts) {
    // start walks through parts and from through text. from moves past each match, so fragments
    // cannot overlap. Taking the first match each time is enough, since a later one would only
    // leave less text for the fragments after it.
    size_t from = 0, start = 0;
    while (start <= parts.size()) {
        size_t bar = parts.find('|', start);
        std::string part = parts.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        size_t at = text.find(part, from);
        if (at == std::string::npos) return false;
        from = at + part.size();
        // npos + 1 is 0, so without this break the loop would begin again at the first fragment.
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return true;
}

struct draw_case {
    const char *name;
    const char *script;
    const char *records;  // consecutive records; '|' separates runs that follow each other
};

const draw_case cases[] = {
    {"box justified at its centre", "size 10 10\namove 5 5\nbox 2 1 justify cc\n",
     "newpath\nmove 4 4.5\ndline 6 4.5\ndline 6 5.5\ndline 4 5.5\ndline 4 4.5\nstroke\n"},
    {"box fill stays the current fill", "size 10 10\namove 5 5\nbox 2 1 fill red nostroke\nfill\n",
     "setcolor 255 0 0 1\nnewpath\nmove 5 5\nline 7 5\nline 7 6\nline 5 6\nclosepath\n"
     "fill\nsetcolor 0 0 0 1\n|setcolor 255 0 0 1\nfill\n"},
    {"circle justified, current point kept", "size 10 10\namove 5 5\ncircle 1 justify cc\naline 6 6\n",
     "move 5.5 4.5\nbezier 5.5 4.78926 5.34964 5.10148 5.12349 5.28183\n"},
    {"circle leaves the point where it was", "size 10 10\namove 5 5\ncircle 1 justify cc\naline 6 6\n",
     "bezier 5.34964 3.89852 5.5 4.21074 5.5 4.5\nstroke\nmove 5 5\ndline 6 6\n"},
    {"relative moves, lines and curves",
     "size 10 10\namove 1 1\nrbezier 1 0 1 1 0 1\nrmove 1 1\nrline 1 0\n",
     "move 1 1\nbezier 2 1 2 2 1 2\nstroke\nmove 2 3\ndline 3 3\n"},
    {"size with a box", "size 4 3 box\n",
     "size 4 3\n|newpath\nmove 0 0\ndline 4 0\ndline 4 3\ndline 0 3\ndline 0 0\nstroke\n"},
    {"path block fills, strokes and returns to its start",
     "size 10 10\namove 1 1\nbegin path stroke fill red\naline 2 1\naline 2 2\nclosepath\nend path\n"
     "aline 3 3\n",
     "newpath\nmove 1 1\nline 2 1\nline 2 2\nclosepath\nsetcolor 255 0 0 1\nfill\n"
     "setcolor 0 0 0 1\nstroke\nmove 1 1\ndline 3 3\n"},
    {"translate block restores the transformation",
     "size 10 10\nbegin translate 2 3\namove 0 0\naline 1 0\nend translate\namove 0 0\naline 1 0\n",
     "move 2 3\ndline 3 3\n|move 0 0\ndline 1 0\n"},
    {"loop draws one line per pass",
     "size 10 10\nfor i = 1 to 3\n  amove i 0\n  aline i 1\nnext i\n",
     "move 1 0\ndline 1 1\nmove 2 0\ndline 2 1\nmove 3 0\ndline 3 1\n"},
    {"fill colour from a string variable", "size 10 10\nc$ = \"blue\"\namove 1 1\nbox 1 1 fill c$\n",
     "setcolor 0 0 255 1\nnewpath\nmove 1 1\n"},
    {"fill colour as a grey level", "size 10 10\namove 1 1\nbox 1 1 fill 0.5\n",
     "setcolor 127 127 127 1\nnewpath\nmove 1 1\n"},
    {"E1 is a variable, 1E1 and 2.5e-1 are numbers",
     "size 10 10\nE1 = 7\ne2 = 2\namove E1 e2\naline 1E1/5 2.5e-1\n", "move 7 2\ndline 2 0.25\n"},
    {"write leaves the current point", "size 10 10\namove 1 1\nx = 2\nwrite \"x=\" x\naline 2 2\n",
     "move 1 1\ndline 2 2\n"},
};

TEST(Draw, ScriptsWriteTheirRecords) {
    for (const draw_case &c : cases) {
        drawn d = draw(c.script);
        EXPECT_EQ(d.status, 0) << c.name << "\n" << d.out;
        EXPECT_TRUE(has_in_order(d.dump, c.records)) << c.name << "\nwanted:\n" << c.records
                                            << "\ngot:\n" << d.dump;
    }
}

TEST(Draw, FirstCommandOtherThanSizeOpensTheDefaultPage) {
    drawn d = draw("amove 1 1\naline 2 2\n");
    EXPECT_TRUE(has(d.out, "No SIZE command at top of graph, assuming 10cm by 10cm")) << d.out;
    // rfind from position 0 can match only at the very start, so this asks for the size record to
    // come first.
    EXPECT_EQ(d.dump.rfind("size 10 10\n", 0), 0u) << d.dump;
    // The command that opened the page is executed too.
    EXPECT_TRUE(has(d.dump, "move 1 1\ndline 2 2\n")) << d.dump;
}

// Lines that need no page (assignments, control flow, definitions, file
// channels) leave the page closed, so a size after them still sets it.
TEST(Draw, SizeAfterLinesThatNeedNoPage) {
    const char *tail = "size w 4\namove 1 1\naline 2 2\ntext a~b\n";
    // The reference: only the assignment and the definition come before size. The 14 in its size
    // record shows that w had its value when the page was opened.
    drawn plain = draw(std::string("w = 14\ntextdef \\chardef{~}{X}\n") + tail);
    // Without this check, runs that all went wrong in the same way would still compare equal
    // below.
    ASSERT_EQ(plain.dump.rfind("size 14 4\n", 0), 0u) << plain.out << plain.dump;
    const char *before[] = {
        "w = 14\n",
        "w = 14\nsub half a\n  return a/2\nend sub\n",
        "w = 14\nif w>1 then\n  h = 2\nend if\nfor i = 1 to 2\nnext i\n",
        "w = 14\nfopen \"c.txt\" c write\nfwriteln c \"x\"\nfclose c\nprint 1 2 3 4 5 6\n",
    };
    for (const char *b : before) {
        drawn d = draw(std::string(b) + "textdef \\chardef{~}{X}\n" + tail);
        EXPECT_FALSE(has(d.out, "No SIZE command")) << b << d.out;
        EXPECT_EQ(d.dump, plain.dump) << b;
    }
    // The character definition made before the page survives its opening.
    drawn nodef = draw(std::string("w = 14\n") + tail);
    // Shows that the definition changes what text a~b writes; otherwise the equal dumps above
    // would prove nothing about it.
    EXPECT_NE(nodef.dump, plain.dump);
}

TEST(Draw, OnlyTheTakenBranchDraws) {
    drawn no = draw("size 10 10\nif 0 then\n  box 1 1\nelse\n  circle 1\nend if\n");
    // The box writes dline and no bezier, the circle the reverse, so the kind of record tells
    // which branch ran.
    EXPECT_TRUE(has(no.dump, "bezier")) << no.dump;
    EXPECT_FALSE(has(no.dump, "dline")) << no.dump;
    drawn yes = draw("size 10 10\nif 1 then\n  box 1 1\nelse\n  circle 1\nend if\n");
    EXPECT_TRUE(has(yes.dump, "dline")) << yes.dump;
    EXPECT_FALSE(has(yes.dump, "bezier")) << yes.dump;
}

TEST(Draw, LineStyleTakesTheIntegerPart) {
    drawn a = draw("size 10 10\nset lstyle 1.9\naline 1 1\n");
    drawn b = draw("size 10 10\nset lstyle 1\naline 1 1\n");
    EXPECT_EQ(a.dump, b.dump);
    drawn c = draw("size 10 10\nset lstyle 123\naline 1 1\n");
    // If the style had no effect, the two equal dumps above would mean nothing; 123 has to differ
    // from 1.
    EXPECT_NE(a.dump, c.dump);
}

TEST(Draw, BlockMistakesAreReportedAndTheRunGoesOn) {
    drawn d = draw("size 10 10\nend path\nend graph\namove 1 1\naline 2 2\n");
    EXPECT_TRUE(has(d.out, "Too many end path's \n")) << d.out;
    EXPECT_TRUE(has(d.out, "Not a valid end 10 \n")) << d.out;
    EXPECT_TRUE(has(d.dump, "move 1 1\ndline 2 2\n")) << d.dump;
}

TEST(Draw, IncludedLinesAreCompiledInPlace) {
    std::string dir = test_tmpdir();
    // The file name keeps the case it was typed in.
    test_write_file(dir, "More.qov", "amove 1 1\n");
    // The included line supplies the starting point and t.qov the line drawn from it, so the two
    // records stand together only when the include takes effect at its own place. With the name
    // changed in case, More.qov would not be found on a file system that tells case apart.
    test_write_file(dir, "t.qov", "size 10 10\ninclude More.qov\naline 2 2\n");
    run_result r = test_run("dviqov", "t.qov", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(test_dump_dvi(dir + "/out.dvi"), "move 1 1\ndline 2 2\n")) << r.out;
}

TEST(Draw, CompileErrorsAskFirstAndRunNothing) {
    drawn d = draw("size 10 10\nbox 1 1 colour red\n");
    EXPECT_TRUE(has(d.out, "Found {COLOUR} (4) expecting one of: \n")) << d.out;
    EXPECT_TRUE(has(d.out, "Abort (Y/N)")) << d.out;
    // Even the valid size line leaves no record, because the whole script is compiled before its
    // first line is run.
    EXPECT_EQ(d.dump, "");
}

}  // namespace
