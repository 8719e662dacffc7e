// Executor control flow: whole scripts of assignments, conditionals, loops
// and subroutine calls, compiled and run in this process with the device
// left closed (the scripts draw nothing); values are read back from the
// variables afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "frontend/passt.h"
#include "frontend/token.h"
#include "interp/lines.h"
#include "interp/eval.h"
#include "interp/exec.h"
#include "base/memory.h"
#include "interp/vars.h"

namespace {

// Compile every line of script into the compiled lines, then run lines 1..n as the
// driver does. Answers what the run printed.
std::string run_script(const std::string &script) {
    static char empty[1] = {0};
    testing::internal::CaptureStdout();
    free_pcode();
    var_clear();
    sub_clear();
    eval_clear();
    for_init();
    pass_init();
    token_space();
    std::istringstream in(script);
    std::string text;
    std::vector<pcell> pcode(PCODE_MAX, 0);
    while (std::getline(in, text)) {
        std::string line = text;
        char *tk[TOKEN_MAXTK];
        for (char *&p : tk) p = empty;
        char buf[TOKEN_BUFSIZE];
        int ntk = 0;
        token(line.data(), tk, &ntk, buf);
        int plen = 0;
        passt(ln_count() + 1, text.c_str(), tk, ntk, pcode.data(), &plen);
        lines_store(pcode.data(), plen);
    }
    pass_checkmode();
    exec_set_page_open();  // keep the device closed: these scripts only compute
    int steps = 0;
    for (int l = 1; l <= ln_count() && steps < 200000; l++, steps++) {
        int cp = 0;
        set_this_line(l);
        do_pcode(&l, ln_pcode(l), ln_len(l), &cp);
    }
    EXPECT_LT(steps, 200000) << "script did not finish";
    EXPECT_EQ(eval_depth(), 0);
    return testing::internal::GetCapturedStdout();
}

// Free what the last script left (compiled lines, variables, subroutines).
class exec_cleanup : public testing::Environment {
public:
    void TearDown() override {
        free_pcode();
        var_clear();
        sub_clear();
        eval_clear();
    }
};
const testing::Environment *const exec_env = testing::AddGlobalTestEnvironment(new exec_cleanup);

double num(const char *name) {
    int idx = -1, typ = 0;
    var_find(name, &idx, &typ);
    if (idx < 0) return -12345;
    double v = 0;
    var_get(idx, &v);
    return v;
}

std::string str(const char *name) {
    int idx = -1, typ = 0;
    var_find(name, &idx, &typ);
    if (idx < 0) return "<none>";
    char buf[EVAL_STRMAX];
    buf[0] = 0;
    var_getstr(idx, buf);
    return buf;
}

TEST(ExecLoops, NestedForLoopsRunTheInnerLoopForEveryPass) {
    run_script(
        "n = 0\n"
        "for i = 1 to 3\n"
        "  for j=1 to 4\n"
        "    n = n+1\n"
        "  next j\n"
        "next i\n");
    EXPECT_EQ(num("N"), 12);
    EXPECT_EQ(num("I"), 4);
    EXPECT_EQ(num("J"), 5);
}

TEST(ExecLoops, ForLimitsAndSteps) {
    struct c {
        const char *head;
        double passes, after;
    } cases[] = {
        {"for i = 1 to 3", 3, 4},
        {"for i = 3 to 1", 1, 4},           // the body always runs once
        {"for i = 1 to 2 step 0", 1, 1},    // a zero step ends after the first pass
        {"for i = 3 to 1 step -1", 3, 0},
        {"for i = 0 to 1 step 0.25", 5, 1.25},
    };
    for (const c &k : cases) {
        run_script(std::string("n = 0\n") + k.head + "\n  n = n+1\nnext i\n");
        EXPECT_EQ(num("N"), k.passes) << k.head;
        EXPECT_EQ(num("I"), k.after) << k.head;
    }
}

TEST(ExecLoops, TheLimitIsReadAgainOnEveryPassAndTheRunGoesOnAfterNext) {
    run_script(
        "m = 2\nn = 0\n"
        "for i = 1 to m\n"
        "  n = n+1\n"
        "  if i = 2 then\n    m = 4\n  end if\n"
        "next i\n"
        "after = i*10\n");
    EXPECT_EQ(num("N"), 4);
    EXPECT_EQ(num("AFTER"), 50);
}

TEST(ExecLoops, UntilTestsBeforeEveryPassAndNestsWithFor) {
    run_script(
        "x = 0\n"
        "n = 0\n"
        "until x>3\n"
        "  x = x+1\n"
        "  for k = 1 to 2\n"
        "    n = n+1\n"
        "  next k\n"
        "next\n"
        "after = 1\n");
    EXPECT_EQ(num("X"), 4);
    EXPECT_EQ(num("N"), 8);
    EXPECT_EQ(num("AFTER"), 1);
}

TEST(ExecLoops, NextWithoutForIsReportedAndRunGoesOn) {
    std::string out = run_script("next\nx = 5\n");
    EXPECT_NE(out.find("Next without for\n"), std::string::npos) << out;
    EXPECT_EQ(num("X"), 5);
}

TEST(ExecIf, BranchesAndNestingInsideSkippedBranches) {
    struct c {
        const char *script;
        double r;
    } cases[] = {
        {"r = 0\nif 1 then\n r = 1\nelse\n r = 2\nend if\n", 1},
        {"r = 0\nif 0 then\n r = 1\nelse\n r = 2\nend if\n", 2},
        {"r = 0\nif 0 then\n r = 1\nend if\n", 0},
        // An if with its own end if inside the skipped branch does not end
        // the outer skip, nor does its else.
        {"r = 0\nif 0 then\n if 1 then\n  r = 1\n else\n  r = 4\n end if\n r = 2\nelse\n r = 3\nend if\n",
         3},
        // The same inside the skipped else branch of a true if.
        {"r = 0\nif 1 then\n r = 1\nelse\n if 1 then\n  r = 5\n end if\n r = 2\nend if\nr = r+10\n",
         11},
        // A loop inside a false branch is passed over whole.
        {"r = 0\nif 0 then\n for i = 1 to 3\n  r = r+1\n next i\nend if\n", 0},
        // An if inside a loop body.
        {"r = 0\nfor i = 1 to 4\n if i>2 then\n  r = r+i\n end if\nnext i\n", 7},
    };
    for (const c &k : cases) {
        run_script(k.script);
        EXPECT_EQ(num("R"), k.r) << k.script;
    }
}

TEST(ExecSub, BodyIsPassedOverInNormalFlowAndRunsWhenCalled) {
    run_script(
        "y = 0\n"
        "sub setit v\n"
        "  y = v\n"
        "  made = 1\n"
        "end sub\n"
        "before = y\n"
        "call setit 7\n"
        "mid = y\n"
        "@setit 9\n");
    EXPECT_EQ(num("BEFORE"), 0);
    EXPECT_EQ(num("MID"), 7);
    EXPECT_EQ(num("Y"), 9);
    EXPECT_EQ(num("MADE"), 1);  // first used in the body: a global
}

TEST(ExecSub, RecursionSeesItsOwnParameters) {
    run_script(
        "sub fact n\n"
        "  if n<=1 then\n"
        "    return 1\n"
        "  else\n"
        "    return n*fact(n-1)\n"
        "  end if\n"
        "end sub\n"
        "x = fact(6)\n"
        "y = fact(3)+0\n");
    EXPECT_EQ(num("X"), 720);
    EXPECT_EQ(num("Y"), 6);
}

TEST(ExecSub, RedefinitionKeepsEarlierCallsOnTheFirstBody) {
    run_script(
        "sub f\n"
        "  return 1\n"
        "end sub\n"
        "a = f()\n"
        "sub f\n"
        "  return 2\n"
        "end sub\n"
        "b = f()\n");
    EXPECT_EQ(num("A"), 1);
    EXPECT_EQ(num("B"), 2);
}

TEST(ExecSub, LoopInsideARecursiveSubroutine) {
    run_script(
        "total = 0\n"
        "sub walk d k\n"
        "  for k = 1 to 2\n"
        "    total = total+1\n"
        "    if d>0 then\n"
        "      @walk d-1 0\n"
        "    end if\n"
        "  next k\n"
        "end sub\n"
        "@walk 2 0\n");
    // The loop variable is a parameter, so each call has its own.
    // 2 + 4 + 8 passes at depths 2, 1, 0
    EXPECT_EQ(num("TOTAL"), 14);
}

TEST(ExecSub, VeryDeepRecursionIsRefusedWithoutACrash) {
    std::string out = run_script(
        "sub deep n\n"
        "  if n>0 then\n"
        "    return deep(n-1)\n"
        "  end if\n"
        "end sub\n"
        "x = deep(10000)\n"
        "done = 1\n");
    EXPECT_NE(out.find("nested too deeply"), std::string::npos) << out;
    EXPECT_EQ(num("DONE"), 1);
}

// Lines met again are run from their decoded form: the values must be those
// of the first pass, also when a subroutine called from a decoded line runs
// decoded lines of its own, recursively, or a line that shares its slot in
// the table of decoded lines (260 = 4 + 256), met from the second pass on.
TEST(ExecDecoded, LinesRunAgainGiveTheSameValues) {
    std::string filler;
    for (int l = 8; l <= 257; l++) filler += "z = 0\n";
    struct {
        std::string script;
        const char *var;
        double want;
    } cases[] = {
        {"sub fact n\n  if n<=1 then\n    return 1\n  else\n    return n*fact(n-1)\n  end if\nend sub\n"
         "s = 0\nfor i = 1 to 6\n  s = s+fact(i)\nnext i\n",
         "S", 1 + 2 + 6 + 24 + 120 + 720},
        {"sub g v\n  r = 1\n  if v>1 then\n    r = v*2\n  end if\n  return r\nend sub\n" + filler +
             "s = 0\nfor i = 1 to 4\n  s = s+g(i)+g(i)*1\nnext i\n",
         "S", 2 * (1 + 4 + 6 + 8)},
        {"sub sq n k\n  for k = 1 to n\n    t = t+k*k\n  next k\nend sub\n"
         "t = 0\nfor j = 1 to 3\n  @sq 10 0\n  @sq j 0\nnext j\n",
         "T", 3 * 385 + 1 + 5 + 14},
        {"x = 0\nfor i = 10 to 1 step -0.5\n  x = x+i/2-abs(i-5)\nnext i\ny = i\n", "Y", 0.5},
    };
    for (auto &k : cases) {
        run_script(k.script);
        EXPECT_EQ(num(k.var), k.want) << k.script.substr(0, 200);
    }
}

// A message of a for line's limit, met again at every next, names the for
// line (its echo) and no other.
TEST(ExecDecoded, MessagesOfTheLimitNameTheForLine) {
    std::string out = run_script("z = 0\nn = 0\nfor i = 1 to 3/z\n  n = n+1\nnext i\n");
    EXPECT_EQ(num("N"), 3);
    size_t first = out.find("Divide by zero"), at = 0;
    int count = 0;
    while ((at = out.find("Divide by zero", at)) != std::string::npos) count++, at++;
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_EQ(count, 4) << out;  // the for line and three nexts
    EXPECT_EQ(out.find("next"), std::string::npos) << out;
}

TEST(ExecAssign, NumbersAndStrings) {
    run_script(
        "s$ = \"ab\"+\"cd\"\n"
        "n = len(s$)*2\n"
        "t$ = s$\n");
    EXPECT_EQ(str("S$"), "abcd");
    EXPECT_EQ(str("T$"), "abcd");
    EXPECT_EQ(num("N"), 8);
}

TEST(ExecMisc, UnknownCommandNumberIsReported) {
    std::string out;
    testing::internal::CaptureStdout();
    static pcell bad[1] = {77};
    int l = 1, cp = 0;
    exec_set_page_open();
    do_pcode(&l, bad, 1, &cp);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Not a recognized command \n"), std::string::npos) << out;
}

}  // namespace
