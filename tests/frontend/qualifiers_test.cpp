// Name tables and the run-time conversions of colour and justification
// names; the qualifier areas themselves are checked through whole command
// lines in passt_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "frontend/qualifiers.h"

namespace {

// Puts the names of each table into a set, which drops repeats: seven box rows with one name used
// twice would leave six. Adding or removing a table row means changing its count here too.
TEST(Qualifiers, TablesHaveTheirRowsAndUniqueNames) {
    struct t {
        const op_key *table;
        int rows;
        const char *what;
    } tables[] = {
        {op_box, 7, "box"}, {op_circle, 5, "circle"}, {op_fill, 1, "fill"},
        {op_step, 1, "step"}, {op_textblock, 2, "text block"}, {op_pathblock, 3, "path block"},
        {op_boxblock, 6, "box block"}, {op_line, 1, "line"}, {op_size, 1, "size"},
        {op_begin, 22, "block types"}, {op_set, 13, "set items"}, {op_arrow, 3, "arrows"},
        {op_joinsep, 4, "join separators"}, {op_linejoin, 3, "joins"}, {op_linecap, 3, "caps"},
        {op_justify, 30, "justifications"}, {op_color, 48, "colours"},
    };
    for (const t &x : tables) {
        EXPECT_EQ(gt_count(x.table), x.rows) << x.what;
        std::set<std::string> names;
        for (int i = 0; i < gt_count(x.table); i++) names.insert(x.table[i].name);
        EXPECT_EQ((int)names.size(), x.rows) << x.what << ": a name is listed twice";
    }
}

// A name that is not found gives 0, as lower case red does, but 0 is also the real value of LB, so
// the number alone cannot tell a miss from that entry.
TEST(Qualifiers, NameLookups) {
    struct c {
        const op_key *table;
        const char *name;
        // Signed, so the CLEAR row needs its cast: brace initialisation refuses a constant that
        // does not fit in int.
        int value;
    } cases[] = {
        {op_begin, "ROT", 4},          {op_begin, "TRAN", 5},       {op_begin, "UNTIL", 20},
        {op_set, "LDIST", 5},          {op_set, "LSTYLE", 6},       {op_set, "FONTLWIDTH", 10},
        {op_justify, "CENTRE", 0x110}, {op_justify, "TR", 0x22},    {op_justify, "C", 0x1011},
        {op_justify, "BO", 0x5011},    {op_justify, "LB", 0},       {op_color, "CLEAR", (int)0xFF000000u},
        {op_color, "GREY10", 0x01C8C8C8}, {op_color, "YELLOW_GRID", 0x06002020},
        {op_color, "RSHADE5", 0x02206000}, {op_joinsep, "<->", 3}, {op_linecap, "SQUARE", 2},
        {op_color, "red", 0},          // names are upper case; the tokenizer upper-cases words
    };
    for (const c &k : cases) EXPECT_EQ(gt_index(k.table, k.name), k.value) << k.name;
}

// Returns what f wrote to standard output. The newline goes out before the capture ends, so it
// lands in this result. Google Test allows one stdout capture at a time, so f must not start
// another.
std::string captured(const std::function<void()> &f) {
    testing::internal::CaptureStdout();
    f();
    gprint("\n");  // end any open message line
    return testing::internal::GetCapturedStdout();
}

TEST(Qualifiers, UnknownWordListsTheChoicesThreeToALine) {
    int v = -1;
    // Words count from 1, so slot 0 is a filler and pos 1 is SIDEWAYS.
    char w0[] = "", w1[] = "SIDEWAYS";
    char *tk[] = {w0, w1};
    int ntk = 1, pos = 1;
    std::string out = captured([&] { v = gt_first(op_arrow, &pos, tk, &ntk, nullptr, nullptr); });
    EXPECT_EQ(v, 0);
    // The unknown word is consumed all the same: pos moves from 1 to 2, past the last word.
    EXPECT_EQ(pos, 2);
    EXPECT_NE(out.find("Found {SIDEWAYS} expecting one of: \n"), std::string::npos) << out;
    EXPECT_NE(out.find("\t\tSTART, END, BOTH, \n"), std::string::npos) << out;
}

// One number sets all three colour bytes: 0.5 of 255 is 127.5, cut to 127 (7F) and not rounded up.
// CVTRGB sets them one by one, so 0,1,0.5 becomes 00 FF 7F.
TEST(Qualifiers, RunTimeColourNamesAndExpressions) {
    struct c {
        const char *name;
        int value;
    } cases[] = {
        {"RED", 0x01FF0000},        {"BLUE", 0x010000FF},       {"0.5", 0x017F7F7F},
        {".5", 0x017F7F7F},         {"(1)", 0x01FFFFFF},        {"CVTRGB(1,0,0)", 0x01FF0000},
        {"CVTRGB(0,1,0.5)", 0x0100FF7F},
    };
    for (const c &k : cases) {
        int v = -1;
        std::string out = captured([&] { v = pass_color(k.name); });
        EXPECT_EQ(v, k.value) << k.name << "\n" << out;
    }
    int v = -1;
    std::string out = captured([&] { v = pass_color("MAUVE"); });
    EXPECT_EQ(v, 0);
    EXPECT_NE(out.find("Found {MAUVE} expecting one of: \n"), std::string::npos) << out;
    EXPECT_NE(out.find("\t\tYELLOW_GRID \n"), std::string::npos) << out;
}

TEST(Qualifiers, RunTimeJustification) {
    EXPECT_EQ(pass_justify("CC"), 0x11);
    EXPECT_EQ(pass_justify("RIGHT"), 0x120);
    int v = -1;
    // The result 0 is also what op_justify holds for LB, so the message is what shows the failure.
    std::string out = captured([&] { v = pass_justify("MIDDLE"); });
    EXPECT_EQ(v, 0);
    EXPECT_NE(out.find("Found {MIDDLE} expecting one of: \n"), std::string::npos) << out;
}

}  // namespace
