// Expression compiler: text -> reverse Polish items (through expr_dump),
// typing, the messages, and the limits that protect the buffers.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "frontend/pcode.h"
#include "frontend/polish.h"
#include "tests/support/run.h"
#include "interp/vars.h"

namespace {

// Variables known before each case: X 0, A 1, C$ 2, B 3; subroutine MIN(P,Q).
class Polish : public ::testing::Test {
  protected:
    void SetUp() override {
        test_fresh_interp();
        int i, t;
        for (const char *n : {"X", "A", "C$", "B"}) var_add(n, &i, &t);
        int s = sub_def("MIN");
        var_set_local();
        sub_param(s, "P");
        sub_param(s, "Q");
        var_set_global();
        var_clear_local();
        pcode_overflow_clear();
    }
    void TearDown() override {
        var_clear();
        sub_clear();
        con_clear_record();
    }

    // Compile text with expected type *type; the listing of the block.
    std::string compile(const char *text, int *type, int *plen_out = nullptr) {
        plen = 0;
        polish(text, cells, &plen, type);
        if (plen_out) *plen_out = plen;
        if (plen == 0) return "<dropped>";
        char out[4000];
        int n = expr_dump(cells, out, sizeof out);
        EXPECT_EQ(n, plen) << "block length cell disagrees with cells written";
        return out;
    }
    std::string messages() {
        if (gprint_cr()) gprint_send("\n");
        std::string s;
        for (int i = 1; i <= netxt(); i++) s += std::string(etxt(i)) + "\n";
        return s;
    }

    pcell cells[PCODE_MAX];
    int plen = 0;
};

struct pol_case {
    const char *text;
    int want_in;      // expected type handed in
    const char *dump;
    int type_out;
};

TEST_F(Polish, CompilesItemsInReversePolishOrder) {
    const pol_case cases[] = {
        {"1+2*3", 1, "NUM 1 NUM 2 NUM 3 MUL ADD", 1},
        {"1-2-3", 1, "NUM 1 NUM 2 SUB NUM 3 SUB", 1},        // left grouping
        {"2^3^2", 1, "NUM 2 NUM 3 POW NUM 2 POW", 1},        // (2^3)^2
        {"-x^2", 1, "VAR 0 NEG NUM 2 POW", 1},               // minus binds tighter than ^
        {"-2^2", 1, "NUM 2 NEG NUM 2 POW", 1},
        {"2^-3", 1, "NUM 2 NUM 3 NEG POW", 1},
        {"2*(3+4)", 1, "NUM 2 NUM 3 NUM 4 ADD MUL", 1},
        {"(1+2)*3", 1, "NUM 1 NUM 2 ADD NUM 3 MUL", 1},
        {"1+2=3", 1, "NUM 1 NUM 2 ADD NUM 3 EQ", 1},
        {"a<=b", 1, "VAR 1 VAR 3 LE", 1},
        {"a<>b", 1, "VAR 1 VAR 3 NE", 1},
        {"a>=b", 1, "VAR 1 VAR 3 GE", 1},
        {"a<b", 1, "VAR 1 VAR 3 LT", 1},
        {"(a).AND.(b)", 1, "VAR 1 VAR 3 AND", 1},
        {"(a)|(b)&(x)", 1, "VAR 1 VAR 3 OR VAR 0 AND", 1},   // equal priority: left to right
        {"a&b", 1, "VAR 1 VAR 3 AND", 1},                    // logical words split out
        {"a.or.b|x", 1, "VAR 1 VAR 3 OR VAR 0 OR", 1},
        {"\"a&b\"", 2, "STR \"a&b\"", 2},                     // but not inside quotes
        {"1E-5", 1, "NUM 1e-05", 1},
        {"2.5e+3", 1, "NUM 2500", 1},
        {"1e5", 1, "NUM 100000", 1},
        {"E1", 1, "VAR 4", 1},        // a name: a number starts with a digit or '.'
        {"E1+.5E1", 1, "VAR 4 NUM 5 ADD", 1},
        {"sin(a)", 1, "[ VAR 1 ] SIN", 1},
        {"cvtrgb(1,0,0.5)", 1, "[ NUM 1 ] [ NUM 0 ] [ NUM 0.5 ] CVTRGB", 1},
        {"left$(c$,2)", 0, "[ SVAR 2 ] [ NUM 2 ] LEFT$", 2},
        {"sin(cos(x)+1)*2", 1, "[ [ VAR 0 ] COS NUM 1 ADD ] SIN NUM 2 MUL", 1},
        {"xpos()", 1, "XPOS", 1},
        {"abs(-3)", 1, "NUM 3 NEG ABS", 1},
        {"abs x", 1, "VAR 0 ABS", 1},
        {"len(c$)+1", 0, "[ SVAR 2 ] LEN NUM 1 ADD", 1},
        {"num$(1)+\"a\"", 0, "[ NUM 1 ] NUM$ STR \"a\" SADD", 2},
        {"\"ab\"+c$", 0, "STR \"ab\" SVAR 2 SADD", 2},
        {"c$=\"x y\"", 0, "SVAR 2 STR \"x y\" SEQ", 2},
        {"min(1,x)", 1, "[ NUM 1 ] [ VAR 0 ] USER 1", 1},
        {"min()", 1, "USER 1", 1},
        {"out.dat", 2, "STR \"OUT.DAT\"", 2},                // unknown word in a string context
        {"\"Keep Case\"", 2, "STR \"Keep Case\"", 2},
        {"1+2)", 1, "NUM 1 NUM 2 ADD", 1},                   // stray bracket ignored
    };
    for (const pol_case &c : cases) {
        int type = c.want_in;
        EXPECT_EQ(compile(c.text, &type), c.dump) << c.text;
        EXPECT_EQ(type, c.type_out) << c.text;
    }
    EXPECT_EQ(messages(), "");
}

TEST_F(Polish, CellLayoutOfTheExamples) {
    int type = 1;
    compile("sin(a)", &type);
    EXPECT_EQ(std::vector<pcell>(cells, cells + plen), (std::vector<pcell>{1, 5, 1, 2, 3, 1, 85}));

    type = 0;
    compile("\"ab\"+c$", &type);
    ASSERT_EQ(plen, 7);
    EXPECT_EQ(cells[0], 1);
    EXPECT_EQ(cells[1], 5);
    EXPECT_EQ(cells[2], EX_STR);
    EXPECT_EQ(std::string(pc_text(cells + 3), 4), std::string("ab\0\0", 4));
    EXPECT_EQ(cells[4], EX_STRVAR);
    EXPECT_EQ(cells[5], 2);
    EXPECT_EQ(cells[6], 31);

    type = 1;
    compile("0.1", &type);
    ASSERT_EQ(plen, 5);
    EXPECT_EQ(cells[2], EX_NUM);
    EXPECT_EQ(pc_get_double(cells + 3), 0.1);

    // A string of exactly 4 bytes still gets its NUL cell.
    type = 2;
    compile("\"abcd\"", &type);
    EXPECT_EQ(plen, 2 + 1 + 2);
    EXPECT_EQ(cells[4], 0);
}

TEST_F(Polish, NewNamesBecomeVariablesOfTheirType) {
    int type = 1;
    EXPECT_EQ(compile("e", &type), "VAR 4");               // E alone is a name
    int idx, t;
    var_find("E", &idx, &t);
    EXPECT_EQ(idx, 4);
    // A new string variable is read as a string, not as a number.
    type = 1;
    EXPECT_EQ(compile("z$", &type), "SVAR 5");
    EXPECT_EQ(type, 2);
    // In a string context names are variables once an operator was seen.
    type = 2;
    EXPECT_EQ(compile("c$+w$", &type), "SVAR 2 SVAR 6 SADD");
    // Before any operator an unknown word in a string context is a string.
    type = 2;
    EXPECT_EQ(compile("w", &type), "STR \"W\"");
    var_find("W", &idx, &t);
    EXPECT_EQ(idx, -1);
}

struct pol_error {
    const char *text;
    int want_in;
    const char *dump;      // "<dropped>" when abandoned
    const char *message;   // must appear in the messages
};

TEST_F(Polish, MessagesAndAbandonedExpressions) {
    const pol_error cases[] = {
        {"1+num$(2)", 0, "<dropped>",
         "Function of wrong type Expecting {Number} \n1: Aborting expression parsing. "},
        {"x$", 1, "SVAR 4", ""},   // (creates X$; no message)
        {"c$+len(c$)", 2, "<dropped>", "Function of wrong type Expecting {String} "},
        {"out.dat+1", 2, "<dropped>", "Expression contained unquoted string\n1: Aborting expression parsing. "},
        {"sin", 1, "<dropped>", "Expecting left bracket after function name\n1: Aborting expression parsing. "},
        {"sin(1,2)", 1, "<dropped>", "Too many parameters got=2 want=1 "},
        {"min(1,2,3)", 1, "<dropped>", "Too many U paramters got=3 want=2 "},
        {"sin(len(1,2))", 1, "<dropped>", "Too many parameters got=2 want=1 "},
        {"(1+2", 1, "NUM 1 NUM 2 ADD", "Missing right brackets"},
        {"sin((1", 1, "[ NUM 1 ] SIN", "Missing right brackets"},
        {"sin(", 1, "SIN", "Missing right brackets\n"},
        {"3", 2, "NUM 3", "Expecting string {3} "},
        {"1+)", 1, "NUM 1 VAR 5 ADD", "Too many right brackets found in exp "},
    };
    for (const pol_error &c : cases) {
        con_clear_record();
        int type = c.want_in;
        int n = -1;
        EXPECT_EQ(compile(c.text, &type, &n), c.dump) << c.text;
        if (std::string(c.dump) == "<dropped>") {
            EXPECT_EQ(type, 0) << c.text;
            EXPECT_EQ(n, 0) << c.text;
        }
        EXPECT_NE(messages().find(c.message), std::string::npos) << c.text << "\n" << messages();
    }
}

TEST_F(Polish, AbandonedExpressionLeavesEarlierCellsAlone) {
    plen = 0;
    add_i(cells, &plen, 51);
    add_i(cells, &plen, 7);
    int type = 1;
    polish("sin(1,2)", cells, &plen, &type);
    EXPECT_EQ(plen, 2);
    EXPECT_EQ(type, 0);
    type = 1;
    polish("x+1", cells, &plen, &type);
    char out[200];
    expr_dump(cells + 2, out, sizeof out);
    EXPECT_STREQ(out, "VAR 0 NUM 1 ADD");
}

TEST_F(Polish, EmptyTextGivesAnEmptyBlock) {
    int type = 1;
    int n;
    compile("", &type, &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(cells[0], 1);
    EXPECT_EQ(cells[1], 0);
    EXPECT_NE(messages().find("Zero length expression"), std::string::npos);
}

TEST_F(Polish, DeepNestingIsRefusedWithAMessage) {
    for (const char *open : {"(", "sin(", "-("}) {
        con_clear_record();
        std::string text;
        for (int i = 0; i < 70; i++) text += open;
        text += "1";
        int type = 1, n = -1;
        EXPECT_EQ(compile(text.c_str(), &type, &n), "<dropped>") << open;
        EXPECT_EQ(type, 0);
        EXPECT_NE(messages().find("Expression nested too deeply"), std::string::npos) << open;
    }
    // Within the limit the nesting compiles.
    std::string text;
    for (int i = 0; i < 20; i++) text += "(";
    text += "1";
    for (int i = 0; i < 20; i++) text += ")";
    int type = 1;
    EXPECT_EQ(compile(text.c_str(), &type), "NUM 1");
}

TEST_F(Polish, FullBufferDropsTheExpressionInsteadOfWritingPastIt) {
    pcell big[PCODE_MAX + 8];
    for (pcell &c : big) c = -7;
    plen = PCODE_MAX - 6;
    int type = 1;
    polish("1+2*3", big, &plen, &type);
    EXPECT_EQ(plen, PCODE_MAX - 6);
    EXPECT_EQ(type, 0);
    for (int i = PCODE_MAX; i < PCODE_MAX + 8; i++) EXPECT_EQ(big[i], -7);
    EXPECT_NE(messages().find("Expression too long for one line"), std::string::npos);
    pcode_overflow_clear();
}

// Every way a number word is read (alone, inside an expression, lower
// case) gives the double strtod gives for the word, bit for bit, also for
// the forms strtod reads only in part and values out of range.
TEST_F(Polish, NumbersHoldTheValueStrtodGives) {
    const char *forms[] = {"0.1", "5.", ".5", ".", "..", "1.2.3", "1E5E3", "1E.", "0001.50",
                           "1E308", "1E999", "2E308", "1.7976931348623159E308",
                           "9007199254740993", "123456789012345678901234567890",
                           "0.000000000000000000000000000000000000001E0",
                           // the edges of exact reading: 15 and 16 digits, 10^22 and 10^23
                           "123456789012345", "1234567890123456", "8.98846567431158E307",
                           "1E22", "1E23", "0.0000000000000000000001", "0.00000000000000000000001",
                           "12345.678901234567E10", "0.1E23", "7E0", "1E0000000000000000001"};
    for (const char *f : forms) {
        std::string word = f;
        double want = std::strtod(f, nullptr);
        std::string lower = word;
        for (char &c : lower) c = (char)std::tolower((unsigned char)c);
        for (const std::string &text : {word, "(" + word + ")", lower}) {
            int type = 1, n = 0;
            compile(text.c_str(), &type, &n);
            ASSERT_EQ(n, 5) << text;
            ASSERT_EQ(cells[2], EX_NUM) << text;
            double got = pc_get_double(cells + 3);
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text << " " << got << " " << want;
            EXPECT_EQ(type, 1) << text;
        }
    }
}

TEST(PolishHelpers, UnquoteNumberLastchar) {
    char out[32];
    un_quote("\"abc\"", out);
    EXPECT_STREQ(out, "abc");
    un_quote("\"abc", out);   // the last character goes whatever it is
    EXPECT_STREQ(out, "ab");
    un_quote("\"", out);
    EXPECT_STREQ(out, "");
    un_quote("abc", out);
    EXPECT_STREQ(out, "abc");
    EXPECT_TRUE(isnumber("1.5E3"));
    EXPECT_TRUE(isnumber(""));
    EXPECT_FALSE(isnumber("1E-5"));
    EXPECT_FALSE(isnumber("1e5"));   // the tokenizer upper-cases first
    EXPECT_TRUE(isnumber(".5"));
    EXPECT_FALSE(isnumber("E1"));
    EXPECT_FALSE(isnumber("E10"));
    EXPECT_TRUE(lastchar("1E", 'E'));
    EXPECT_FALSE(lastchar("", 'E'));
}

}  // namespace
