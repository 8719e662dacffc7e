// Command compiler: script lines to compiled cells, the block state kept
// between lines (text blocks, subroutine definitions) and the messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "frontend/passt.h"
#include "frontend/pcode.h"
#include "frontend/polish.h"
#include "frontend/token.h"
#include "interp/vars.h"

namespace {

using cells = std::vector<pcell>;

// Compile one line as the driver does: tokenise in space mode into arrays
// whose unused entries point at an empty word, then passt.
struct compiled {
    // The cells passt reported as used, cut to its plen, so comparing two vectors also checks the
    // length.
    cells c;
    std::string out;
};

// The compiler keeps its block and subroutine state between calls, so successive calls act like
// successive lines of one script. The line number matters for sub and end sub, which record it as
// the range of the subroutine.
compiled compile(const std::string &text, int line_number = 1) {
    static char empty[1] = {0};
    // token() gets a writable copy. The original text goes to passt untouched, since text commands
    // and text blocks store the line as typed, with its case and leading spaces.
    std::string line = text;
    char *tk[TOKEN_MAXTK];
    // Entries past the last word must still point at a readable string, so that looking for a
    // missing word, as in "aline 1", finds an empty one and not a wild pointer.
    for (char *&p : tk) p = empty;
    char buf[TOKEN_BUFSIZE];
    int ntk = 0;
    // The space mode has to be chosen before token() splits the line.
    token_space();
    token(line.data(), tk, &ntk, buf);
    std::vector<pcell> pcode(PCODE_MAX, 0);
    int plen = 0;
    // Googletest allows one stdout capture at a time, so compile() must not be called while a test
    // is capturing output itself.
    testing::internal::CaptureStdout();
    passt(line_number, text.c_str(), tk, ntk, pcode.data(), &plen);
    compiled r;
    r.out = testing::internal::GetCapturedStdout();
    r.c.assign(pcode.begin(), pcode.begin() + plen);
    return r;
}

// Expected pieces of a line.
cells E(const char *text, int type = 1) {
    // The expected expression is built by polish itself, so the rows check where passt puts an
    // expression and which text and type it uses, not how the expression is encoded. Type 1 is a
    // number, 2 a string and 0 leaves the type open. Names are looked up at the time of the call,
    // so the variables and subroutines in the text must already exist. Messages are dropped.
    std::vector<pcell> p(PCODE_MAX, 0);
    int n = 0, t = type;
    testing::internal::CaptureStdout();
    polish(text, p.data(), &n, &t);
    testing::internal::GetCapturedStdout();
    return cells(p.begin(), p.begin() + n);
}
cells TEXT(const char *s) {
    // The packing of characters into cells is left to add_text, so an expected line does not
    // depend on its layout.
    std::vector<pcell> p(PCODE_MAX, 0);
    int n = 0;
    add_text(p.data(), &n, s);
    return cells(p.begin(), p.begin() + n);
}
int var_index(const char *name) {
    // The result is -1 for an unknown name, which cannot match the index of a real variable.
    int idx = -1, typ = 0;
    var_find(name, &idx, &typ);
    return idx;
}

// Concatenate pieces: cells, expression blocks and single cells.
struct line_of {
    cells c;
    // Returning the object itself lets pieces be chained on a temporary. The .c at the end of a
    // chain is copied out before that temporary is destroyed.
    line_of &operator<<(const cells &x) {
        c.insert(c.end(), x.begin(), x.end());
        return *this;
    }
    // A plain number becomes exactly one cell, with no expression block around it. This is the
    // form of command codes, switches, offsets and variable indexes.
    line_of &operator<<(int x) {
        c.push_back(x);
        return *this;
    }
};

class Passt : public testing::Test {
protected:
    // The variable table, the subroutine table and the compiler state outlive a test, so they are
    // cleared before the common names are defined.
    void SetUp() override {
        var_clear();
        sub_clear();
        pass_init();
        // Variables and a subroutine the rows below refer to.
        compile("x = 0");
        compile("i = 0");
        compile("c$ = \"red\"");
        // The call rows need FRAME with two parameters. The end sub after it matters as well: with
        // the definition still open, a later sub line would be refused as nested.
        compile("sub frame a b", 1);
        compile("end sub", 2);
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        // A test may stop inside a block or a subroutine. The end-of-script check closes what is
        // still open, so the next test starts outside any block; its messages are captured only to
        // keep them out of the test log.
        pass_checkmode();
        testing::internal::GetCapturedStdout();
        sub_clear();
        var_clear();
    }
};

struct row {
    const char *line;
    // A function and not a ready list of cells, because the table is built before SetUp runs, when
    // no variable has an index and FRAME is not defined. The lambdas capture nothing, so they
    // convert to this plain pointer.
    cells (*want)();
    const char *message;  // a text the compiler must print, or null for none
};

// Index of X and I after SetUp.
int X() { return var_index("X"); }
int I() { return var_index("I"); }

// The rows run in order under a single SetUp, so variables made by one row stay for the rows after
// it. A "begin graph" or "begin text" row does not belong here: it would turn the rows that follow
// into stored text.
const row rows[] = {
    {"amove 1 2", [] { return (line_of() << 2 << E("1") << E("2")).c; }, nullptr},
    {"x = 1+2", [] { return (line_of() << 51 << X() << E("1+2")).c; }, nullptr},
    {"x=1+2", [] { return (line_of() << 51 << X() << E("1+2")).c; }, nullptr},
    {"x = 1 + 2", [] { return (line_of() << 51 << X() << E("1")).c; },
     "Remove spaces from expression \n"},
    {"x=1 2", [] { return (line_of() << 51 << X() << E("1")).c; }, "No spaces in expressions\n"},
    {"c$ = \"ab\"", [] { return (line_of() << 51 << var_index("C$") << E("\"ab\"", 2)).c; },
     nullptr},
    {"@frame 2 3", [] { return (line_of() << 52 << E("FRAME(2,3)", 0)).c; }, nullptr},
    {"call frame 2 3", [] { return (line_of() << 52 << E("FRAME(2,3)", 0)).c; }, nullptr},
    {"@frame", [] { return (line_of() << 52 << E("FRAME()", 0)).c; }, nullptr},
    {"call frame", [] { return (line_of() << 52 << E("FRAME()", 0)).c; }, nullptr},
    {"circle 1 fill red nostroke",
     [] { return (line_of() << 8 << E("1") << 0 << 1 << 3 << 0 << 0 << 8 << 0x01FF0000).c; },
     nullptr},
    {"box 2 1 justify cc name b1",
     [] {
         // The justify value 0x11 sits directly in its slot, but the name slot holds an offset
         // counted from the slot itself. The command takes cell 0, the two five-cell expressions
         // cells 1 to 10 and the seven slots cells 11 to 17. The name slot is cell 14, so 4 leads
         // to 14 + 4 = 18, the first cell after the slots, where the string begins.
         return (line_of() << 7 << E("2") << E("1") << 0x11 << 0 << 0 << 4 << 0 << 0 << 0
                           << E("B1", 2)).c;
     },
     nullptr},
    {"box 1 1 fill red fill blue",
     [] {
         // The second fill overwrites the slot (offset 7 from the slot at
         // cell 13); the first argument stays appended but unused.
         return (line_of() << 7 << E("1") << E("1") << 0 << 0 << 7 << 0 << 0 << 0 << 0 << 8
                           << 0x01FF0000 << 8 << 0x010000FF).c;
     },
     "Duplicate or illegal combination of qualifiers \n"},
    {"box 1 1 colour red",
     [] { return (line_of() << 7 << E("1") << E("1") << 0 << 0 << 0 << 0 << 0 << 0 << 0).c; },
     "Found {COLOUR} (4) expecting one of: \n"},
    {"box 1 1 fill 0.5",
     [] {
         // A bare number as fill is a grey level and is wrapped in CVTGREY. The fill slot is cell
         // 13, so the offset 5 leads to the expression at cell 18.
         return (line_of() << 7 << E("1") << E("1") << 0 << 0 << 5 << 0 << 0 << 0 << 0
                           << E("CVTGREY(0.5)")).c;
     },
     nullptr},
    {"box 1 1 fill c$",
     [] {
         // The value of a string variable is known only when the script runs, so the compiler
         // emits a CVTCOLOR call where a literal such as red becomes the pair 8 and a colour
         // value.
         return (line_of() << 7 << E("1") << E("1") << 0 << 0 << 5 << 0 << 0 << 0 << 0
                           << E("CVTCOLOR(C$)")).c;
     },
     nullptr},
    {"box 1 1 fill cvtrgb(1,0,0)",
     [] {
         // An expression that already calls CVTRGB is taken as it stands, without a second
         // conversion around it.
         return (line_of() << 7 << E("1") << E("1") << 0 << 0 << 5 << 0 << 0 << 0 << 0
                           << E("CVTRGB(1,0,0)")).c;
     },
     nullptr},
    {"aline 1 2 arrow both", [] { return (line_of() << 1 << E("1") << E("2") << 3).c; }, nullptr},
    {"rline 1 2", [] { return (line_of() << 36 << E("1") << E("2") << 0).c; }, nullptr},
    {"rmove 1 2 3", [] { return (line_of() << 37 << E("1") << E("2")).c; },
     "Unexpected text on end of command {3}\n"},
    {"aline 1", [] { return (line_of() << 1 << E("1") << E("") << 0).c; },
     "Expecting y expression on end of line\n"},
    {"arcto 1 2 3 4 5",
     [] { return (line_of() << 4 << E("1") << E("2") << E("3") << E("4") << E("5")).c; }, nullptr},
    {"size 10 10 box", [] { return (line_of() << 42 << E("10") << E("10") << 1).c; }, nullptr},
    {"for i = 1 to 3 step 2",
     [] { return (line_of() << 18 << I() << E("1") << E("3") << 1 << E("2")).c; }, nullptr},
    {"for i=1 to 3", [] { return (line_of() << 18 << I() << E("1") << E("3") << 0).c; }, nullptr},
    {"for i = 1 upto 3", [] { return (line_of() << 18 << I() << E("1") << E("3") << 0).c; },
     "Expecting {TO} found {UPTO} 5 \n"},
    {"if x>1 then", [] { return (line_of() << 22 << E("X>1")).c; }, nullptr},
    {"if x>1", [] { return (line_of() << 22 << E("X>1")).c; }, "Expecting {THEN} found {} 3 \n"},
    {"if x>1 then now", [] { return (line_of() << 22 << E("X>1")).c; },
     "Unexpected text on end of command {NOW}\n"},
    {"next", [] { return (line_of() << 30).c; }, nullptr},
    {"next i", [] { return (line_of() << 30 << E("I")).c; }, nullptr},
    {"else", [] { return (line_of() << 13).c; }, nullptr},
    {"end if",
     [] {
         // The line has a fixed length of 23 cells: the command 14, the block type 6 and 21 zeros.
         // The bare "end" row has the same length, with the type cell zero too.
         line_of l;
         l << 14 << 6;
         for (int k = 1; k < 22; k++) l << 0;
         return l.c;
     },
     nullptr},
    {"end", [] { return (line_of() << 14 << cells(22, 0)).c; },
     "Type of END missing, e.g. end if, end sub\n"},
    {"end iff", [] { return (line_of() << 14 << cells(22, 0)).c; },
     "Type of END missing, e.g. end if, end sub\n"},
    {"end sub", [] { return (line_of() << 14 << 7 << cells(21, 0)).c; },
     "END SUB without a SUB line \n"},
    {"curve 1 2 3 4 5",
     [] { return (line_of() << 10 << 111 << E("1") << E("2") << 111 << E("3") << E("4") << 999).c; },
     nullptr},
    {"write \"x=\" x",
     [] { return (line_of() << 49 << 49 << 2 << E("\"x=\"", 0) << 49 << 1 << E("X", 0)).c; },
     nullptr},
    {"set lstyle 123 color blue just cc",
     [] { return (line_of() << 41 << 506 << E("123") << 504 << 8 << 0x010000FF << 503 << 0x11).c; },
     nullptr},
    {"set join round cap square lwidth .1",
     [] { return (line_of() << 41 << 508 << 1 << 509 << 2 << 507 << E(".1")).c; }, nullptr},
    {"set colour red", [] { return (line_of() << 41 << 500).c; },
     "Found {COLOUR} expecting one of: \n"},
    {"begin scale 2 3", [] { return (line_of() << 5 << 3 << E("2") << E("3")).c; }, nullptr},
    {"begin rotate 30", [] { return (line_of() << 5 << 4 << E("30")).c; }, nullptr},
    {"begin path stroke fill red",
     [] { return (line_of() << 5 << 1 << 1 << 2 << 0 << 8 << 0x01FF0000).c; }, nullptr},
    {"begin box add 0.2 name b",
     [] {
         // Two offsets, each counted from its own slot. The add slot is cell 2, and 2 + 6 = 8 is
         // where the expression 0.2 starts. That expression takes five cells, so the name starts
         // at cell 13, which its slot at cell 5 reaches with 5 + 8.
         return (line_of() << 5 << 2 << 6 << 0 << 0 << 8 << 0 << 0 << E("0.2") << E("B", 2)).c;
     },
     nullptr},
    {"begin name b", [] { return (line_of() << 5 << 8 << E("B", 2)).c; }, nullptr},
    {"begin clip", [] { return (line_of() << 5 << 19).c; }, nullptr},
    {"begin sub", [] { return (line_of() << 5 << 7).c; }, "Not a valid begin option\n"},
    {"begin foo", [] { return (line_of() << 5 << 0).c; }, "Found {FOO} expecting one of: \n"},
    {"fopen out.dat f write",
     [] { return (line_of() << 17 << E("OUT.DAT", 2) << var_index("F") << 1).c; }, nullptr},
    {"fopen in.dat f rw",
     [] { return (line_of() << 17 << E("IN.DAT", 2) << var_index("F") << 0).c; },
     "Expecting {READ} found {RW} 4 \n"},
    {"fread f a b$",
     [] {
         // After the command come groups of three cells: 49, the variable index and its type. The
         // channel F is the first group, and B$ has type 2 because it is a string. Reading needs
         // the index of each variable as a target, where fwriteln holds expressions.
         return (line_of() << 61 << 49 << var_index("F") << 1 << 49 << var_index("A") << 1 << 49
                           << var_index("B$") << 2).c;
     },
     nullptr},
    {"fwriteln f x", [] { return (line_of() << 64 << 49 << 1 << E("F", 0) << 49 << 1 << E("X", 0)).c; },
     nullptr},
    {"join a.rc -> b", [] { return (line_of() << 25 << E("A.RC", 2) << 1 << E("B", 2)).c; },
     nullptr},
    {"marker 3", [] { return (line_of() << 26 << E("CVTINT(3)") << 0).c; }, nullptr},
    {"marker m$ 2", [] { return (line_of() << 26 << E("CVTMARKER(M$)") << E("2")).c; }, nullptr},
    {"marker zz", [] { return (line_of() << 26 << 8 << 0 << 0).c; }, "Invalid marker name {ZZ} \n"},
    {"pie 1 2 3 fill red",
     [] { return (line_of() << 31 << E("1") << E("2") << E("3") << 1 << 8 << 0x01FF0000).c; },
     nullptr},
    {"postscript a.eps 5 3", [] { return (line_of() << 55 << E("A.EPS", 2) << E("5") << E("3")).c; },
     nullptr},
    {"plotter font", [] { return (line_of() << 57).c; }, "Expecting {FONTS} found {FONT} 2 \n"},
    {"text   Hello World", [] { return (line_of() << 45 << TEXT("  Hello World")).c; }, nullptr},
    {"text", [] { return (line_of() << 45 << 0).c; }, nullptr},
    {"TextDef \\def\\x{y}", [] { return (line_of() << 59 << TEXT("\\def\\x{y}")).c; }, nullptr},
    {"dfont whatever 1", [] { return (line_of() << 12 << TEXT("dfont whatever 1")).c; }, nullptr},
    {"return x*2", [] { return (line_of() << 50 << E("X*2")).c; }, nullptr},
    {"until x>3", [] { return (line_of() << 47 << E("X>3")).c; }, nullptr},
    {"goto 10", [] { return (line_of() << 19).c; },
     "Goto IS NOT implemented, being kept or a future release.\n"},
    {"while x", [] { return (line_of() << 48).c; },
     "While IS NOT implemented, complain to your local MP   \n"},
    {"region", [] { return (line_of() << 34).c; },
     "Region IS NOT implemented, complain to your local MP   \n"},
    {"line 1 2", [] { return (line_of() << 0).c; }, "Unrecognised command verb {LINE}   0 \n"},
    {"", [] { return (line_of() << 0).c; }, nullptr},
    {"! only a comment", [] { return (line_of() << 0).c; }, nullptr},
};

TEST_F(Passt, LinesCompileToTheirCells) {
    for (const row &r : rows) {
        // The line is compiled before want() is called, so a variable that the line itself creates
        // already has its index when the expected cells are built.
        compiled got = compile(r.line);
        EXPECT_EQ(got.c, r.want()) << "line: " << r.line;
        // A message is searched for as a part of the output, so other text around it is accepted.
        // A row without a message only has to print no ": ".
        if (r.message)
            EXPECT_NE(got.out.find(r.message), std::string::npos)
                << "line: " << r.line << "\noutput: " << got.out;
        else
            EXPECT_EQ(got.out.find(": "), std::string::npos)
                << "line: " << r.line << "\noutput: " << got.out;
    }
}

TEST_F(Passt, GraphBlockLinesAreStoredAsText) {
    // The opening line gives command 5, block type 10 and a zero. Each line inside repeats 5 10
    // ahead of its text, and the closing line gives 5 0.
    EXPECT_EQ(compile("begin graph").c, (line_of() << 5 << 10 << 0).c);
    // Inner lines keep their text as read, case and all, even if they would
    // be commands outside the block.
    EXPECT_EQ(compile("  Size 10 10").c, (line_of() << 5 << 10 << TEXT("  Size 10 10")).c);
    // Only an end of the block's own type closes it, so "end sub" is stored like any other text
    // and does not raise the message about a missing SUB line.
    EXPECT_EQ(compile("end sub").c, (line_of() << 5 << 10 << TEXT("end sub")).c);
    EXPECT_EQ(compile("end graph").c, (line_of() << 5 << 0).c);
    // This line compiles as a command again, which shows that "end graph" has left the block mode.
    EXPECT_EQ(compile("amove 1 2").c, (line_of() << 2 << E("1") << E("2")).c);
}

TEST_F(Passt, TextBlockKeepsQualifiersAndNestedEndsOfOtherTypes) {
    // The width slot at cell 2 holds the offset 2, which leads to the expression at cell 4. A zero
    // cell closes the line after the qualifiers.
    EXPECT_EQ(compile("begin text width 5").c, (line_of() << 5 << 9 << 2 << 0 << E("5") << 0).c);
    EXPECT_EQ(compile("end graph").c, (line_of() << 5 << 9 << TEXT("end graph")).c);
    EXPECT_EQ(compile("end text").c, (line_of() << 5 << 0).c);
}

TEST_F(Passt, ScriptEndingInsideABlockIsReported) {
    compile("begin graph");
    testing::internal::CaptureStdout();
    // The check stands for the end of the script. It has to run outside compile(), so the test
    // captures its output here.
    pass_checkmode();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("END OF FILE while in block type 10 \n"), std::string::npos) << out;
    // The mode is cleared: the next line is a command again.
    EXPECT_EQ(compile("amove 1 2").c[0], 2);
}

TEST_F(Passt, SubroutineDefinitionRegistersParametersAndRange) {
    compiled s = compile("sub twice n", 10);
    int number = 0, typ = 0, np = 0;
    const int *ptyp = nullptr;
    sub_find("TWICE", &number, &typ, &np, &ptyp);
    // The subroutine number is used for the cells and the range below, so the test stops here if
    // the name was not registered.
    ASSERT_GT(number, 0);
    EXPECT_EQ(s.c, (line_of() << 44 << number).c);
    EXPECT_EQ(np, 1);
    compiled nested = compile("sub inner", 12);
    EXPECT_NE(nested.out.find("Cannot define a subroutine within a sub \n"), std::string::npos);
    EXPECT_EQ(nested.c, (line_of() << 44).c);
    compile("end sub", 13);
    int start = 0, end = 0;
    sub_get_startend(number, &start, &end);
    EXPECT_EQ(start, 10);
    EXPECT_EQ(end, 13);
    // After end sub the parameter name is no longer known.
    int idx = 0, t = 0;
    // idx starts at 0, so the -1 below can only come from the lookup.
    var_find("N", &idx, &t);
    EXPECT_EQ(idx, -1);
}

// A parameter named like a built-in function is refused at the sub line,
// by name; the other parameters stay in their places.
TEST_F(Passt, ParameterNamedLikeAFunctionIsRefused) {
    compiled s = compile("sub hand a len b", 10);
    EXPECT_NE(s.out.find("Subroutine parameter {LEN} is the name of a built-in function"),
              std::string::npos) << s.out;
    int number = 0, typ = 0, np = 0;
    const int *ptyp = nullptr;
    sub_find("HAND", &number, &typ, &np, &ptyp);
    // Three names were given and LEN is refused, which leaves a and b as the two parameters.
    EXPECT_EQ(np, 2);
    compiled body = compile("return a+b", 11);
    // The body uses both remaining parameters and must compile without printing anything.
    EXPECT_EQ(body.out, "");
    compile("end sub", 12);
}

TEST_F(Passt, ParameterIsALocalVariableInTheBody) {
    compile("sub twice n", 10);
    cells body = compile("return n*2", 11).c;
    compile("end sub", 12);
    // return, then the block: 3 200 (local N), 2 <2.0>, 13 (multiply)
    ASSERT_GE(body.size(), 5u);
    EXPECT_EQ(body[0], 50);
    // The expression block has two cells ahead of its first code, at 1 and 2, so the variable code
    // is cell 3 and its index cell 4.
    EXPECT_EQ(body[3], EX_VAR);
    EXPECT_EQ(body[4], 200);
}

TEST_F(Passt, UnclosedSubroutineIsClosedAfterTheLastLine) {
    compile("sub open_ended", 20);
    compile("x = 1", 21);
    testing::internal::CaptureStdout();
    // No "end sub" was compiled, so this check is what closes OPEN_ENDED and sets the end of its
    // range.
    pass_checkmode();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("END SUB missing"), std::string::npos) << out;
    int number = 0, typ = 0, np = 0;
    const int *ptyp = nullptr;
    sub_find("OPEN_ENDED", &number, &typ, &np, &ptyp);
    int start = 0, end = 0;
    sub_get_startend(number, &start, &end);
    EXPECT_EQ(start, 20);
    // The last line compiled was 21, and the end is set to the line after it, where the missing
    // "end sub" would have stood.
    EXPECT_EQ(end, 22);
    // A new definition is accepted again.
    EXPECT_EQ(compile("sub next_one", 23).out.find("Cannot define"), std::string::npos);
}

TEST_F(Passt, OverlongLineIsCutAtTheBufferWithAMessage) {
    // 280 words of a long expression: far more cells than a line may hold.
    static char word[] = "1+1+1+1+1+1";
    // The words are writable arrays because the token list holds char pointers, which a string
    // literal cannot supply in C++.
    static char curve[] = "CURVE";
    static char empty[1] = {0};
    char *tk[TOKEN_MAXTK];
    for (char *&p : tk) p = empty;
    // Words count from 1: the command is tk[1], and the 279 expressions fill entries 2 to 280. The
    // list is made by hand and passed straight to passt, so the limits of token() play no part.
    tk[1] = curve;
    for (int i = 2; i <= 280; i++) tk[i] = word;
    // Eight extra cells with a known pattern follow the PCODE_MAX cells a line may use, so that a
    // write just past the end changes the pattern and stays inside the vector.
    std::vector<pcell> pcode(PCODE_MAX + 8, 0x5A5A5A5A);
    int plen = 0;
    testing::internal::CaptureStdout();
    passt(1, "curve ...", tk, 280, pcode.data(), &plen);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LE(plen, (int)PCODE_MAX);
    EXPECT_EQ(pcode[PCODE_MAX], 0x5A5A5A5A);  // nothing written past the buffer
    EXPECT_NE(out.find("Line too long to compile"), std::string::npos) << out;
    // The next line compiles normally.
    EXPECT_EQ(compile("amove 1 2").c, (line_of() << 2 << E("1") << E("2")).c);
}

}  // namespace
