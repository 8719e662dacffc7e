// Variables and subroutines: names and indexes, local areas, the messages
// of bad indexes, the table limits, and subroutine calls run through the
// executor (recursion, redefinition, return values, very deep nesting).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "frontend/passt.h"
#include "frontend/pcode.h"
#include "frontend/token.h"
#include "interp/lines.h"
#include "tests/support/run.h"
#include "interp/eval.h"
#include "interp/exec.h"
#include "interp/vars.h"

namespace {

// Joins the recorded console lines, counted from 1 to netxt(), into one string. A line still being
// built is ended with a newline first, since otherwise its text could be absent from the record.
// Reading does not empty the record, so a test that wants only later messages calls
// con_clear_record in between.
std::string messages() {
    if (gprint_cr()) gprint_send("\n");
    std::string s;
    for (int i = 1; i <= netxt(); i++) s += std::string(etxt(i)) + "\n";
    return s;
}

// Variables, subroutines, evaluator state and recorded messages are global to the process. Each
// test therefore starts from a fresh interpreter and clears these tables afterwards, which lets it
// rely on exact indexes and counts.
class Vars : public ::testing::Test {
  protected:
    void SetUp() override {
        test_fresh_interp();
    }
    void TearDown() override {
        var_clear();
        sub_clear();
        eval_clear();
        con_clear_record();
    }
};

// A trailing $ makes a separate variable of type 2, so A and A$ coexist. var_findadd returns the
// existing index for a known name, while var_find reports an unknown one as -1 without adding it.
// The final count of 3 (A, A$, PI) proves both that looking up B added nothing and that defining
// PI twice kept one entry.
TEST_F(Vars, NamesTypesAndIndexes) {
    int a, ta, as, tas;
    var_findadd("A", &a, &ta);
    var_findadd("A$", &as, &tas);
    EXPECT_NE(a, as);
    EXPECT_EQ(ta, 1);
    EXPECT_EQ(tas, 2);
    int again, t;
    var_findadd("A", &again, &t);
    EXPECT_EQ(again, a);
    var_find("B", &again, &t);
    EXPECT_EQ(again, -1);

    double v = -1;
    var_get(a, &v);
    EXPECT_EQ(v, 0);   // never assigned
    var_set(a, 2.5);
    var_get(a, &v);
    EXPECT_EQ(v, 2.5);
    var_setstr(as, "one");
    var_setstr(as, "two");   // replaces (and frees) the old text
    char buf[EVAL_STRMAX];
    var_getstr(as, buf);
    EXPECT_STREQ(buf, "two");

    var_def("PI", 3.25);
    var_def("PI", 3.5);
    int pi;
    var_find("PI", &pi, &t);
    var_get(pi, &v);
    EXPECT_EQ(v, 3.5);
    EXPECT_EQ(var_count(), 3);
    EXPECT_EQ(messages(), "");
}

TEST_F(Vars, LocalsShadowGlobalsAndLiveInAreas) {
    int g, t;
    var_add("P", &g, &t);
    var_set(g, 1);
    // From here until var_set_global, var_add puts names in the local table, whose indexes start
    // at VAR_LOCAL_BASE.
    var_set_local();
    int l;
    var_add("P", &l, &t);
    EXPECT_EQ(l, VAR_LOCAL_BASE);
    int found;
    var_find("P", &found, &t);
    EXPECT_EQ(found, l);   // local names are searched first
    var_set_global();

    // A local index names a slot, and the value comes from the newest area. The same l reads 10 in
    // the outer area, 0 and then 20 in the nested one, and 10 again once the nested area is freed.
    var_alloc_local();
    var_set(l, 10);
    var_alloc_local();   // a nested call sees a fresh zeroed area
    double v = -1;
    var_get(l, &v);
    EXPECT_EQ(v, 0);
    var_set(l, 20);
    var_free_local();
    var_get(l, &v);
    EXPECT_EQ(v, 10);
    var_free_local();
    var_get(g, &v);
    EXPECT_EQ(v, 1);
    var_clear_local();
    var_find("P", &found, &t);
    EXPECT_EQ(found, g);
    EXPECT_EQ(messages(), "");
}

// Bad indexes are reported and the run continues. The record is cleared between steps so that each
// search can match only the message of the step just made.
TEST_F(Vars, BadIndexesAreReportedAndRedirected) {
    double v;
    var_get(500, &v);
    var_get(-3, &v);
    EXPECT_NE(messages().find("Variable index is wrong 500 "), std::string::npos);
    EXPECT_NE(messages().find("Variable index is wrong -3 "), std::string::npos);
    con_clear_record();
    var_set(VAR_LOCAL_BASE + 3, 9);   // no local area: goes to index 0
    EXPECT_NE(messages().find("No local variables assigned "), std::string::npos);
    var_get(0, &v);
    EXPECT_EQ(v, 9);
    con_clear_record();
    var_free_local();
    EXPECT_NE(messages().find("Cannot free local as none saved "), std::string::npos);

    con_clear_record();
    char buf[EVAL_STRMAX] = "untouched";
    int s, t;
    // The two unset cases differ in what they do to the caller's buffer: an unassigned global
    // string empties it, while an unset local slot leaves the old text in place. Each reports its
    // own message.
    var_add("NEVER$", &s, &t);
    var_getstr(s, buf);
    EXPECT_STREQ(buf, "");
    EXPECT_NE(messages().find("String Variable not defined " + std::to_string(s)), std::string::npos);
    con_clear_record();
    var_alloc_local();
    std::strcpy(buf, "untouched");
    var_getstr(VAR_LOCAL_BASE, buf);
    EXPECT_STREQ(buf, "untouched");
    EXPECT_NE(messages().find("ERROR, variable not defined"), std::string::npos);
    var_free_local();
}

TEST_F(Vars, TablesGrowPastOneHundredWithTheWarnings) {
    int idx = -1, t;
    for (int i = 0; i < 150; i++) var_add(("V" + std::to_string(i)).c_str(), &idx, &t);
    EXPECT_EQ(idx, 149);
    // Names 92 to 150 give 59 warnings, so the bound of 50 leaves some slack.
    EXPECT_EQ(netxt() >= 50, true);   // one warning per name from the 92nd on
    EXPECT_NE(messages().find("Too many global variables "), std::string::npos);
    var_set(149, 7);
    double v;
    var_get(149, &v);
    EXPECT_EQ(v, 7);
    // Past the hard limit the name is refused with a message.
    for (int i = 150; i < VAR_MAX_GLOBAL + 1; i++) var_add(("V" + std::to_string(i)).c_str(), &idx, &t);
    // The loop above ends with one name more than VAR_MAX_GLOBAL. That last name gets index -1,
    // and the count stays at the limit.
    EXPECT_EQ(idx, -1);
    EXPECT_EQ(var_count(), VAR_MAX_GLOBAL);

    // Subroutines: no fixed table.
    int n = 0;
    for (int i = 0; i < 150; i++) n = sub_def(("S" + std::to_string(i)).c_str());
    EXPECT_EQ(n, 150);
    int found, typ, np;
    const int *pt;
    sub_find("S120", &found, &typ, &np, &pt);
    // Subroutine numbers start at 1, so S0 is 1 and S120 is 121.
    EXPECT_EQ(found, 121);
}

// Only D1 and D12 qualify. DX and D5A are not D followed by digits alone, and D0 and D100 fall
// outside the accepted numbers. The results keep the order of the local table, so D12 comes back
// with slot 2 because X holds slot 1.
TEST_F(Vars, FindDnListsDatasetNames) {
    var_set_local();
    int i, t;
    for (const char *n : {"D1", "X", "D12", "DX", "D100", "D0", "D5A"}) var_add(n, &i, &t);
    var_set_global();
    int idx[VAR_DN_MAX], num[VAR_DN_MAX], count = -1;
    var_find_dn(idx, num, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(idx[0], VAR_LOCAL_BASE + 0);
    EXPECT_EQ(num[0], 1);
    EXPECT_EQ(idx[1], VAR_LOCAL_BASE + 2);
    EXPECT_EQ(num[1], 12);
}

// Parameter types follow the names, 1 for X and 2 for S$. Since subroutine numbers start at 1,
// sub_find can use 0 for "not found", unlike var_find with its -1.
TEST_F(Vars, SubroutineRecords) {
    int a = sub_def("F");
    var_set_local();
    sub_param(a, "X");
    sub_param(a, "S$");
    var_set_global();
    int n, typ, np;
    const int *pt;
    sub_find("F", &n, &typ, &np, &pt);
    EXPECT_EQ(n, a);
    EXPECT_EQ(typ, 1);
    EXPECT_EQ(np, 2);
    EXPECT_EQ(pt[0], 1);
    EXPECT_EQ(pt[1], 2);
    int b = sub_def("F");   // redefinition hides the first by name only
    sub_find("F", &n, &typ, &np, &pt);
    EXPECT_EQ(n, b);
    EXPECT_EQ(np, 0);
    // The old record stays under its number with the name replaced by "^", so a call already
    // compiled to that number still reaches the first body.
    EXPECT_STREQ(sub_get(a)->name, "^");
    sub_set_startend(b, 4, 9);
    int s, e;
    sub_get_startend(b, &s, &e);
    EXPECT_EQ(s, 4);
    EXPECT_EQ(e, 9);
    sub_set_startend(77, 1, 2);
    EXPECT_NE(messages().find("idx is out of range "), std::string::npos);
    sub_find("G", &n, &typ, &np, &pt);
    EXPECT_EQ(n, 0);
}

// F expects one value but the stack is empty, so the call must complain without taking nstk below
// zero. It still pushes one numeric result, in stk[1] because the stack is filled from index 1,
// and that result is the 6 set beforehand.
TEST_F(Vars, CallWithTooFewValuesKeepsTheStackSane) {
    int a = sub_def("F");
    var_set_local();
    sub_param(a, "X");
    var_set_global();
    sub_set_startend(a, 0, 0);
    double stk[EVAL_STACK] = {0};
    char *sstk[EVAL_STACK] = {nullptr};
    int nstk = 0, type = 0;
    sub_set_return(6);
    sub_call(a, stk, sstk, &nstk, &type);
    EXPECT_NE(messages().find("parameters in sub_call, not enough **"), std::string::npos);
    EXPECT_EQ(nstk, 1);
    EXPECT_EQ(stk[1], 6);   // no return executed: the caller's return_value
    EXPECT_EQ(type, 1);
}

// ---------------------------------------------------------------------------
// Whole subroutines compiled by the command compiler and run by the executor
// ---------------------------------------------------------------------------

class Script : public Vars {
  protected:
    // Compiles the whole script first and then executes it, so line i of src has to be stored as
    // compiled line i; free_pcode beforehand makes the numbering start at 1. The closing checks
    // demand that evaluator and call depth are back at 0, even after a run that was stopped for
    // nesting too deeply.
    void run(const std::vector<std::string> &src) {
        pass_init();
        for_init();
        exec_set_page_open();   // no picture needed
        int n = (int)src.size();
        free_pcode();
        for (int i = 1; i <= n; i++) {
            std::string l = src[i - 1];
            char *tk[TOKEN_MAXTK];
            char buf[TOKEN_BUFSIZE];
            int ntk = 0;
            token_space();
            // The tokenizer gets the writable copy l, while passt receives the untouched source
            // line.
            token(l.data(), tk, &ntk, buf);
            static pcell pc[PCODE_MAX];
            int plen = 0;
            set_this_line(i);
            set_last_line(i);
            passt(i, src[i - 1].c_str(), tk, ntk, pc, &plen);
            lines_store(pc, plen);
        }
        pass_checkmode();
        for (int line = 1; line <= n; line++) {
            int cp = 0;
            set_this_line(line);
            set_last_line(line);
            // The line number is passed by address, so the executor can move it, for example past
            // a subroutine body, and the loop continues from there.
            do_pcode(&line, ln_pcode(line), ln_len(line), &cp);
        }
        free_pcode();
        EXPECT_EQ(eval_depth(), 0);
        EXPECT_EQ(sub_depth(), 0);
    }
    // Names are given in capitals although the scripts use lower case. A missing variable fails
    // the test and yields -999 instead of reading through index -1.
    double value(const char *name) {
        int i, t;
        var_find(name, &i, &t);
        EXPECT_GE(i, 0) << name;
        double v = -999;
        if (i >= 0) var_get(i, &v);
        return v;
    }
    std::string text(const char *name) {
        int i, t;
        var_find(name, &i, &t);
        char buf[EVAL_STRMAX] = "";
        if (i >= 0) var_getstr(i, buf);
        return buf;
    }
};

// A return sets the value but does not leave the body: the trace$ line still runs after it. The
// deepest call finishes first, so fact(5) appends 1 to 5 in rising order and fact(3) then adds
// 123.
TEST_F(Script, RecursionSeesItsOwnParameters) {
    run({
        "trace$ = \"\"",
        "sub fact n",
        "  if n<=1 then",
        "    return 1",
        "  else",
        "    return n*fact(n-1)",
        "  end if",
        "  trace$ = trace$+num1$(n)",
        "end sub",
        "x = fact(5)",
        "y = fact(3)+0",
    });
    EXPECT_EQ(value("X"), 120);
    EXPECT_EQ(value("Y"), 6);
    EXPECT_EQ(text("TRACE$"), "12345123");   // each level saw its own n
    EXPECT_EQ(messages(), "");
}

// Covers the three ways to call: in an expression, with @ and with call. N is the length of "ab!",
// which is 3, while INNER and MSG$ keep what the last call left, 5 * 2 and "q!".
TEST_F(Script, StringParametersAndGlobalsSetInsideABody) {
    run({
        "sub greet who$ times",
        "  inner = times*2",
        "  msg$ = who$+\"!\"",
        "  return len(msg$)",
        "end sub",
        "n = greet(\"ab\",4)",
        "@greet \"xyz\" 1",
        "call greet \"q\" 5",
    });
    EXPECT_EQ(value("N"), 3);
    EXPECT_EQ(value("INNER"), 10);        // first assigned inside: global
    EXPECT_EQ(text("MSG$"), "q!");
    EXPECT_EQ(messages(), "");
}

// Each call is bound when its line is compiled, so a uses the first g and b the second. The return
// 7 outside any subroutine sets the value that nothing() then hands back.
TEST_F(Script, RedefinitionKeepsEarlierCalls) {
    run({
        "sub g",
        "  return 1",
        "end sub",
        "a = g()",
        "sub g",
        "  return 2",
        "end sub",
        "b = g()",
        "sub nothing",
        "end sub",
        "return 7",
        "c = nothing()",
    });
    EXPECT_EQ(value("A"), 1);
    EXPECT_EQ(value("B"), 2);
    EXPECT_EQ(value("C"), 7);   // no return in the body: the caller's value
}

// The refused call does not unwind the levels above it. Each of them carries on with its own n, so
// the outermost returns 1.
TEST_F(Script, TenThousandNestedCallsStopWithAMessage) {
    run({
        "sub deep n",
        "  if n<10000 then",
        "    r = deep(n+1)",
        "  end if",
        "  depth = n",
        "  return n",
        "end sub",
        "x = deep(1)",
        "y = 5",
    });
    EXPECT_EQ(value("X"), 1);
    EXPECT_EQ(value("Y"), 5);   // the run goes on afterwards
    std::string m = messages();
    EXPECT_NE(m.find("Subroutine calls nested too deeply (more than 99) in {DEEP}"), std::string::npos) << m;
    // Searching again from one past the first match must find nothing, which proves that the
    // message appears exactly once.
    EXPECT_EQ(m.find("nested too deeply", m.find("nested too deeply") + 1), std::string::npos)
        << "reported once per outer call";
}

// Found by fuzzing: calls nested through a drawing command's arguments cost
// several frames a level; at the old limit of 400 they overflowed the stack
// (under the sanitizers) before the limit was reached.
TEST_F(Script, CallsNestedThroughDrawingArgumentsStopWithAMessage) {
    run({
        "sub r n",
        "  if n>0 then",
        "    amove r(n-1) 1",
        "  end if",
        "  return n",
        "end sub",
        "amove r(10000) 1",
        "y = 5",
    });
    // The assignment after the refused nesting still runs, so the stop costs the script only the
    // calls beyond the limit.
    EXPECT_EQ(value("Y"), 5);
    EXPECT_NE(messages().find("nested too deeply (more than 99) in {R}"), std::string::npos) << messages();
}

}  // namespace
