// Keyword tables: lookups by bisection, synonyms, the "not found" answers,
// and that every row of each table can be found (so the order is right).
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/keywords.h"

namespace {

TEST(Keywords, CommandLookups) {
    // Matching is exact and case sensitive: a lower-case or lengthened word misses. ASSIGNMENT
    // misses too, although cmd_name gives number 51 a name.
    struct { const char *word; int number; } cases[] = {
        {"ROTATE", 38}, {"ROT", 38}, {"TRAN", 46}, {"TRANSLATE", 46}, {"!", 53},
        {"ALINE", 1}, {"WRITE", 49}, {"FWRITELN", 64}, {"CALL", 52}, {"BOX", 7},
        {"LINE", 0}, {"", 0}, {"rotate", 0}, {"ASSIGNMENT", 0}, {"WRITEX", 0},
    };
    for (const auto &c : cases) {
        // Starting from -1 shows that a miss stores 0 in n and does not leave it untouched.
        int n = -1;
        EXPECT_EQ(find_mkey(c.word, &n), c.number) << c.word;
        EXPECT_EQ(n, c.number) << c.word;
    }
}

TEST(Keywords, EveryRowIsFoundByItsWord) {
    for (const mkeyw &r : mkeywfn) {
        int n;
        EXPECT_EQ(find_mkey(r.word, &n), r.index) << r.word;
    }
    // binsearch returns the row's position, not its index field, so two rows with the same word
    // would fail here: one search can give only one of the two positions.
    for (int i = 0; i < KEYW_ROWS; i++) EXPECT_EQ(binsearch(keywfn[i].word, keywfn, KEYW_ROWS), i);
    for (const mkeyw &r : tkeywfn) EXPECT_EQ(find_primcmd(r.word), r.index) << r.word;
}

TEST(Keywords, CommandNames) {
    char *name = nullptr;
    cmd_name(38, &name);
    EXPECT_STREQ(name, "ROT");
    cmd_name(51, &name);
    EXPECT_STREQ(name, "Assignment");
    char *again = nullptr;
    // Both results point to the same buffer, so this call also changes the text behind name. A
    // caller that needs an earlier name must copy it first.
    cmd_name(65, &again);
    EXPECT_STREQ(again, "Keyword not found");
    EXPECT_EQ(again, name);   // one buffer, reused
    cmd_name(-1, &name);
    EXPECT_STREQ(name, "Keyword not found");
}

TEST(Keywords, FunctionLookups) {
    int code, ret, np;
    const int16_t *p;
    // An unknown name still fills the outputs: code 0, return type 1 and no parameters.
    find_un("FOO", &code, &ret, &np, &p);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ret, 1);
    EXPECT_EQ(np, 0);
    find_un("FEOF", &code, &ret, &np, &p);
    EXPECT_EQ(code, 55);
    find_un("EOF", &code, &ret, &np, &p);
    EXPECT_EQ(code, 55);
    find_un("SEG$", &code, &ret, &np, &p);
    EXPECT_EQ(code, 23);
    EXPECT_EQ(ret, 2);
    EXPECT_EQ(np, 3);
    // SEG$ takes a string (2) followed by two numbers (1), and returns a string.
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(p[2], 1);
    find_un("-", &code, &ret, &np, &p);
    EXPECT_EQ(code, 2);
    find_un("XG", &code, &ret, &np, &p);
    EXPECT_EQ(code, 36);
    find_un("ACOS", &code, &ret, &np, &p);
    EXPECT_EQ(code, 53);
    EXPECT_STREQ(fn_name(3), "ABS");
    EXPECT_STREQ(fn_name(36), "XG");
}

TEST(Keywords, Primitives) {
    EXPECT_EQ(find_primcmd("^"), 23);
    EXPECT_EQ(find_primcmd("sup"), 23);
    EXPECT_EQ(find_primcmd("_"), 22);
    EXPECT_EQ(find_primcmd("sub"), 22);
    EXPECT_EQ(find_primcmd("parskip"), 1);
    EXPECT_EQ(find_primcmd("PARSKIP"), 0);
    EXPECT_EQ(find_primcmd("nothing"), 0);
    // The raw search answers -1 for a miss, because 0 is a valid row; find_primcmd turns that into
    // 0.
    EXPECT_EQ(binsearchk("nothing", tkeywfn, TKEYW_ROWS), -1);
}

}  // namespace
