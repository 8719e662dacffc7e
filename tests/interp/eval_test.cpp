// Evaluator: expression text -> value through polish and eval, the integer
// convention for colours, the run-time messages, and the stack's limits.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "console/console.h"
#include "frontend/pcode.h"
#include "frontend/polish.h"
#include "base/options.h"
#include "tests/support/run.h"
#include "interp/eval.h"
#include "interp/vars.h"

namespace {

// Fixture that takes expression text through polish and eval. Each test starts with the numeric
// variable N = 4 and the string S$ = "hello", and messages build up in one record until
// con_clear_record.
class Eval : public ::testing::Test {
  protected:
    void SetUp() override {
        test_fresh_interp();
        int i, t;
        // The order of the two adds matters: tests use the indexes directly, 0 in var_set(0, k)
        // and 1 in the trace text "SVAR 1".
        var_add("N", &i, &t);      // 0
        var_set(i, 4);
        var_add("S$", &i, &t);     // 1
        var_setstr(i, "hello");
    }
    void TearDown() override {
        var_clear();
        sub_clear();
        eval_clear();
        con_clear_record();
    }

    // Compile (expected type `want`) and evaluate; the result's type.
    int run(const char *text, double *v, std::string *s, int want = 0) {
        pcell cells[PCODE_MAX];
        // type goes into polish as the wanted type and comes back as the one found; anything not
        // above 0 counts as a failed compile.
        int plen = 0, type = want;
        polish(text, cells, &plen, &type);
        EXPECT_GT(type, 0) << text << " did not compile\n" << messages();
        int cp = 0, rtype = 0;
        char buf[EVAL_STRMAX];
        eval(cells, &cp, v, buf, &rtype);
        // eval must stop exactly at the end of the compiled cells and leave its stack empty, or a
        // caller reading on from cp would start in the wrong place.
        EXPECT_EQ(cp, plen) << text;
        EXPECT_EQ(eval_depth(), 0) << text;
        *s = buf;
        return rtype;
    }
    double num(const char *text) {
        double v;
        std::string s;
        EXPECT_EQ(run(text, &v, &s, 1), 1) << text;
        return v;
    }
    std::string str(const char *text) {
        double v;
        std::string s;
        EXPECT_EQ(run(text, &v, &s, 2), 2) << text;
        return s;
    }
    // Reads the integer a colour function leaves in the bytes of the double; a plain cast would
    // convert the double's value instead.
    int raw(const char *text) { return pc_num_to_int(num(text)); }
    // Ends a pending line first, so that its text is in the record too, then joins the recorded
    // lines, which count from 1.
    std::string messages() {
        if (gprint_cr()) gprint_send("\n");
        std::string s;
        for (int i = 1; i <= netxt(); i++) s += std::string(etxt(i)) + "\n";
        return s;
    }
};

TEST_F(Eval, Numbers) {
    // Several rows fix rules that are easy to get wrong. Powers group from the left, so 2^3^2 is
    // 8^2 = 64, and a leading minus binds tighter than ^, so -2^2 is 4. fix rounds down (-2.5
    // gives -3) while int drops the fraction (-2.5 gives -2). sgn(0) is 1, sqr squares, and val
    // stops at the first character that cannot belong to the number.
    struct { const char *text; double want; } cases[] = {
        {"1+2*3", 7}, {"1-2-3", -4}, {"2^3^2", 64}, {"-2^2", 4}, {"2^-1", 0.5},
        {"10/4", 2.5}, {"(1+2)*n", 12}, {"-n", -4}, {"+n", 4}, {"2.5e+3", 2500},
        {"1<2", 1}, {"2<=2", 1}, {"3>2", 1}, {"2>=3", 0}, {"1<>1", 0}, {"1=1", 1},
        {"(1).AND.(0)", 0}, {"(1)&(2)", 1}, {"(0).OR.(0)", 0}, {"(0)|(3)", 1},
        {"abs(-3)", 3}, {"abs -n", 4}, {"sgn(0)", 1}, {"sgn(-2)", -1}, {"sqr(-3)", 9},
        {"fix(-2.5)", -3}, {"fix(2.5)", 2}, {"int(-2.5)", -2}, {"int(2.9)", 2},
        {"not(0)", 1}, {"not(3)", 0}, {"sqrt(16)", 4}, {"exp(0)", 1}, {"log(1)", 0},
        {"log10(1000)", 3}, {"sin(0)", 0}, {"cos(0)", 1}, {"tan(0)", 0}, {"atn(0)", 0},
        {"acos(1)", 0}, {"asin(0)", 0},
        {"len(\"abc\")", 3}, {"len(s$)+1", 6},
        {"pos(\"abcabc\",\"c\",4)", 6}, {"pos(\"abc\",\"x\",1)", 0}, {"pos(\"abc\",\"a\",0)", 1},
        {"pos(\"abc\",\"c\",9)", 0},
        {"val(\"  12.5e1x\")", 125}, {"val(\"abc\")", 0}, {"val(num$(n))*2", 8},
        {"\"ab\"=\"ab\"", 1}, {"\"ab\"=\"abc\"", 0}, {"\"ab\"<\"b\"", 1}, {"\"b\"<=\"ab\"", 0},
        {"\"b\">\"ab\"", 1}, {"\"ab\">=\"ab\"", 1}, {"\"ab\"<>\"ab\"", 0},
        {"(\"\").OR.(\"a\")", 1}, {"(\"\").AND.(\"a\")", 0},
    };
    for (const auto &c : cases) EXPECT_DOUBLE_EQ(num(c.text), c.want) << c.text;
    // None of the cases may leave a message, not even a pos start beyond the end of the string.
    EXPECT_EQ(messages(), "");
}

// A numeric block met again runs from its decoded form: the same value, the
// variable's value of the moment, the same messages, and a block of other
// cells at the same place (the compile buffer here) is not taken for it.
TEST_F(Eval, NumberBlocksMetAgainGiveTheSameResults) {
    const char *texts[] = {"1+2*3", "2^3^2", "-n", "+n", "(1+2)*n", "abs -n", "sgn(-2)", "fix(-2.5)",
                           "int(2.9)", "not(n)", "sqrt(n)*2+sin(n)/(2+cos(n))", "(1).AND.(0)", "(0)|(3)",
                           "n<>4", "log10(1000)"};
    for (const char *t : texts) {
        double first = num(t);
        for (int k = 0; k < 3; k++) EXPECT_DOUBLE_EQ(num(t), first) << t;
    }
    for (int k = 0; k < 4; k++) {
        var_set(0, k);  // N
        EXPECT_DOUBLE_EQ(num("n*2+1"), k * 2 + 1);
        // Knowing a block by its place alone would answer k*2+1 here: for k = 0 that is 1 instead
        // of -1.
        EXPECT_DOUBLE_EQ(num("n*2-1"), k * 2 - 1);  // same cells but one
        EXPECT_DOUBLE_EQ(num("sin(n)"), std::sin(k));
        EXPECT_DOUBLE_EQ(num("cos(n)"), std::cos(k));
    }
    EXPECT_EQ(messages(), "");
    for (int k = 0; k < 3; k++) EXPECT_EQ(num("2/0"), 2);
    std::string m = messages();
    int seen = 0;
    // Stepping at on by one after each find keeps the same message from being counted twice; three
    // hits show that the repeated runs report as the first did.
    for (size_t at = 0; (at = m.find("Divide by zero 2 0 ", at)) != std::string::npos; at++) seen++;
    EXPECT_EQ(seen, 3) << m;
}

TEST_F(Eval, Strings) {
    // Positions count from 1 and seg$ includes both ends, so 2 to 4 of "abcdef" is "bcd". right$
    // takes a start position, not a length: 3 gives "cdef". Ranges outside the string are clipped
    // or give an empty result. num$ adds a trailing space, num1$ does not.
    struct { const char *text; const char *want; } cases[] = {
        {"right$(\"abcdef\",3)", "cdef"}, {"left$(\"abcdef\",3)", "abc"},
        {"seg$(\"abcdef\",2,4)", "bcd"}, {"seg$(\"abc\",0,9)", "abc"}, {"seg$(\"abc\",3,2)", ""},
        {"left$(\"ab\",9)", "ab"}, {"left$(\"ab\",-1)", ""}, {"right$(\"ab\",9)", ""},
        {"num$(2.5)", "2.5 "}, {"num1$(2.5)", "2.5"}, {"chr$(65)", "A"}, {"chr$(66.9)", "B"},
        {"\"ab\"+\"c\"", "abc"}, {"s$+\" \"+s$", "hello hello"},
        {"left$(s$,len(s$)-1)", "hell"}, {"\"Mixed Case\"", "Mixed Case"},
    };
    for (const auto &c : cases) EXPECT_EQ(str(c.text), c.want) << c.text;
}

TEST_F(Eval, ColoursAreIntegersInTheFirstFourBytes) {
    // Below a leading 01 byte come red, green and blue, each scaled to 255 and cut down: 0.5 gives
    // 127.5, stored as 7F.
    EXPECT_EQ(raw("cvtrgb(1,0,0)"), 0x01FF0000);
    EXPECT_EQ(raw("cvtrgb(0,0.5,1)"), 0x01007FFF);
    EXPECT_EQ(raw("cvtgrey(0.5)"), 0x017F7F7F);
    EXPECT_EQ(raw("cvtgrey(0)"), 0x01000000);
    EXPECT_EQ(raw("cvtint(3.7)"), 3);
    // cvtint rounds down, so -3.5 becomes -4, where int would give -3.
    EXPECT_EQ(raw("cvtint(-3.5)"), -4);
    EXPECT_EQ(raw("cvtint(1e300)"), INT32_MAX);   // held in range, no overflow
    // The other four bytes are zero.
    double v = num("cvtrgb(1,0,0)");
    unsigned char b[8];
    std::memcpy(b, &v, 8);
    EXPECT_EQ(b[4] | b[5] | b[6] | b[7], 0);

    // An integer argument is taken as it is and touches no stack.
    pcell cells[2] = {EX_INT, 0x01FF0000};
    // type starts at 7 so that finding 7 afterwards shows eval did not write it for an integer
    // argument.
    int cp = 0, type = 7;
    char s[EVAL_STRMAX];
    eval(cells, &cp, &v, s, &type);
    EXPECT_EQ(cp, 2);
    EXPECT_EQ(type, 7);
    EXPECT_EQ(pc_num_to_int(v), 0x01FF0000);
}

TEST_F(Eval, DateAndTimeFormats) {
    std::string d = str("date$()");
    EXPECT_TRUE(std::regex_match(d, std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                                               "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                               "[ 123][0-9] [0-9]{4}")))
        << d;
    // regex_match must cover the whole string, so the trailing space is part of the time format;
    // the date has none.
    std::string t = str("time$()");
    EXPECT_TRUE(std::regex_match(t, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9] "))) << t;
}

TEST_F(Eval, RandomNumbersStayBelowTheirArgument) {
    double lo = 10, hi = 0, sum = 0;
    for (int i = 0; i < 500; i++) {
        double r = num("rnd(10)");
        lo = std::min(lo, r);
        hi = std::max(hi, r);
        sum += r;
    }
    EXPECT_GE(lo, 0);
    EXPECT_LT(hi, 10);
    // For an even spread over 0 to 10 the mean of 500 draws has a standard deviation of about
    // 0.13, so 0.6 leaves ample room.
    EXPECT_NEAR(sum / 500, 5, 0.6);
    EXPECT_GT(hi - lo, 8);
    // The sequence restarts with each run.
    eval_clear();
    double a = num("rnd(1)");
    eval_clear();
    EXPECT_EQ(num("rnd(1)"), a);
}

TEST_F(Eval, QueriesTakeAnOptionalArgument) {
    // With or without an argument the query gives the same value, and the
    // argument does not disturb the operator around the call.
    EXPECT_EQ(num("3-xpos(1)"), num("3-xpos()"));
    EXPECT_EQ(num("3-height(7)"), num("3-height()"));
    EXPECT_EQ(num("2*pagewidth(5)"), 2 * num("pagewidth()"));
    EXPECT_EQ(num("1+xmax(2)-xmax()"), 1);
}

TEST_F(Eval, DivideByZeroKeepsTheLeftOperand) {
    EXPECT_EQ(num("1/0"), 1);
    EXPECT_NE(messages().find("Divide by zero 1 0 "), std::string::npos);
}

TEST_F(Eval, UndefinedOperatorsAndItemsAreReported) {
    EXPECT_EQ(str("\"ab\"-\"b\""), "ab");
    EXPECT_NE(messages().find("Operator {-} is not defined for strings "), std::string::npos);

    con_clear_record();
    // The length 4 counts the cells after the two-cell header: EX_NUM, two cells for its double,
    // and the unknown item 50 at index 5, the position the message quotes. The 5 already pushed
    // remains the result.
    pcell bad[] = {EX_BLOCK, 4, EX_NUM, 0, 0, 50};
    pc_put_double(bad + 3, 5);
    int cp = 0, type = 0;
    double v;
    char s[EVAL_STRMAX];
    eval(bad, &cp, &v, s, &type);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(cp, 6);
    EXPECT_NE(messages().find("Unrecognised pcode exp prim 50 at position=5 "), std::string::npos);

    con_clear_record();
    // Without EX_BLOCK in front nothing is consumed, so cp stays at 0.
    pcell notblock[] = {7, 0};
    cp = 0;
    eval(notblock, &cp, &v, s, &type);
    EXPECT_EQ(cp, 0);
    EXPECT_NE(messages().find("PCODE, Expecting expression, v=7 cp=0 "), std::string::npos);
}

TEST_F(Eval, MalformedBlocksCannotUnderflowTheStack) {
    // An operator without operands, and one with a single operand.
    pcell add_only[] = {EX_BLOCK, 1, EX_OP + OP_ADD};
    pcell one_operand[] = {EX_BLOCK, 4, EX_NUM, 0, 0, EX_OP + OP_MUL};
    pc_put_double(one_operand + 3, 2);
    for (pcell *b : {add_only, one_operand}) {
        con_clear_record();
        int cp = 0, type = 0;
        // Starting from -1 shows that the 0 checked below was written by eval.
        double v = -1;
        char s[EVAL_STRMAX];
        eval(b, &cp, &v, s, &type);
        EXPECT_EQ(v, 0);
        EXPECT_EQ(eval_depth(), 0);
        EXPECT_NE(messages().find("Stack stuffed up in EVAL"), std::string::npos);
    }
}

TEST_F(Eval, StackOverflowIsRefusedWithAMessage) {
    // 1500 constants pushed without an operator: more than the stack holds.
    std::vector<pcell> b = {EX_BLOCK, 0};
    for (int i = 0; i < 1500; i++) {
        b.push_back(EX_NUM);
        b.push_back(0);
        b.push_back(0);
        // The address is taken after the pushes because push_back may move the cells; size - 2 is
        // the first of the two cells of the double.
        pc_put_double(&b[b.size() - 2], i);
    }
    // The length leaves out the header: 1500 constants of 3 cells make 4500.
    b[1] = (pcell)b.size() - 2;
    int cp = 0, type = 0;
    double v = -1;
    char s[EVAL_STRMAX];
    eval(b.data(), &cp, &v, s, &type);
    // The refused block is still passed over whole, so cp ends behind it.
    EXPECT_EQ(cp, (int)b.size());
    EXPECT_EQ(v, 0);
    EXPECT_EQ(eval_depth(), 0);
    EXPECT_NE(messages().find("Expression too deep for the evaluation stack"), std::string::npos);
}

TEST_F(Eval, LongStringsAreCutToTheResultBuffer) {
    int i, t;
    var_add("L$", &i, &t);
    // The join would be 800 characters; the result keeps EVAL_STRMAX - 1 of them, leaving room for
    // the terminator.
    var_setstr(i, std::string(400, 'x').c_str());
    std::string s = str("l$+l$");
    EXPECT_EQ(s.size(), (size_t)EVAL_STRMAX - 1);
    EXPECT_NE(messages().find("String too long"), std::string::npos);
}

TEST_F(Eval, UnsetVariables) {
    EXPECT_EQ(num("zz"), 0);
    int i, t;
    // C$ is added but never set, so it reads as an empty string and leaves a message.
    var_add("C$", &i, &t);
    EXPECT_EQ(str("c$+\"x\""), "x");
    EXPECT_NE(messages().find("String Variable not defined"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(Eval, TracesListTheWork) {
    opt_set_qov_debug(2 | 4);
    EXPECT_EQ(str("left$(s$+\"xy\",6)"), "hellox");
    // The minus applies before the power: (-4)^2 + 0 = 16.
    EXPECT_EQ(num("-n^2+sin(0)"), 16);
    // TearDown does not reset this option, so it is switched off here to keep traces out of later
    // tests' messages.
    opt_set_qov_debug(0);
    std::string m = messages();
    EXPECT_NE(m.find("====Start of expression {left$(s$+\"xy\",6)} "), std::string::npos);
    // The trace shows the postfix order: operands come before SADD, and each argument of LEFT$ has
    // its own brackets ahead of the function.
    EXPECT_NE(m.find("Compiled {[ SVAR 1 STR \"xy\" SADD ] [ NUM 6 ] LEFT$} "), std::string::npos) << m;
    EXPECT_NE(m.find("# String constant {xy} "), std::string::npos);
    EXPECT_NE(m.find("# Built in function (with salt) {LEFT$} "), std::string::npos);
    EXPECT_NE(m.find("Evaluated string = {hellox} "), std::string::npos);
}

}  // namespace
