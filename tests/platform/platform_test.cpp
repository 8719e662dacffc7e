// Installation folder, keyboard input without a terminal, terminal restore
// on the ways out, and the signal handlers.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "console/console.h"
#include "console/scriptbuf.h"
#include "base/options.h"
#include "platform/instdir.h"
#include "platform/memfree.h"
#include "platform/term.h"

namespace {

#define TO_STDERR dup2(2, 1)

// A real integer division by zero (the sanitizer would stop it first).
__attribute__((no_sanitize("undefined"))) int divide(int a, int b) {
    volatile int x = a, y = b;
    return x / y;
}

TEST(InstDir, FolderOfTheRunningProgram) {
    ASSERT_EQ(inst_init("ignored-without-slash"), 1);
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    *std::strrchr(exe, '/') = 0;
    EXPECT_EQ(std::string(qov_top()), std::string(exe) + "/");
    EXPECT_EQ(std::string(fontdir("font.dat")), std::string(exe) + "/font/font.dat");
    EXPECT_EQ(std::string(qovdir("x.ini")), std::string(exe) + "/exe/x.ini");
    unsetenv("QOV_BGI");
    EXPECT_EQ(std::string(bgidir()), std::string(exe) + "/exe/");
    setenv("QOV_BGI", "/opt/bgi", 1);
    EXPECT_STREQ(bgidir(), "/opt/bgi");
    unsetenv("QOV_BGI");
    EXPECT_STREQ(qov_arg0(), "ignored-without-slash");
    EXPECT_GT(plat_free_memory(), 120000);
}

// Run f in a child with standard input fed from `input` through a pipe;
// the child exits 0 when f returns true.
template <class F> int with_input(const std::string &input, F f) {
    pid_t pid = fork();
    if (pid == 0) {
        int p[2];
        if (pipe(p) != 0) _exit(2);
        if (write(p[1], input.data(), input.size()) != (ssize_t)input.size()) _exit(2);
        close(p[1]);
        dup2(p[0], 0);
        _exit(f() ? 0 : 1);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(Keyboard, LinesAndKeysWithoutATerminal) {
    EXPECT_EQ(with_input("abc\r\n" + std::string(300, 'z') + "\nq", [] {
                  char b[8];
                  bool ok = plat_getline(b, sizeof b) == 1 && std::strcmp(b, "abc") == 0;
                  ok = ok && plat_getline(b, sizeof b) == 1 && std::strcmp(b, "zzzzzzz") == 0;
                  ok = ok && plat_getline(b, sizeof b) == 1 && std::strcmp(b, "q") == 0;
                  return ok && plat_getline(b, sizeof b) == 0 && plat_key_waiting() == 0;
              }),
              0);
    // A key is the first character of a line; an empty line and end of input
    // count as Return, so a yes/no question takes its default.
    EXPECT_EQ(with_input("no thanks\n\n", [] {
                  int a = text_inkey(), b = text_inkey(), c = text_inkey(), d = text_inkey();
                  return a == 'n' && b == 13 && c == 13 && d == 13 && abort_key() == 0;
              }),
              0);
}

// Child on a pseudo terminal: puts it into raw mode by polling for Escape,
// then leaves by `how`. The parent checks that line mode came back.
void ends_in_line_mode(void (*how)(void)) {
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        scr_init();
        opt_set_noscreenio(1);
        plat_key_waiting();
        struct termios t;
        tcgetattr(0, &t);
        if (t.c_lflag & ICANON) _exit(3);  // raw mode was not entered
        how();
        _exit(0);
    }
    // Drain the child's output until it ends.
    char buf[512];
    while (read(master, buf, sizeof buf) > 0) {
    }
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_NE(WEXITSTATUS(st), 3);
    struct termios t;
    // The terminal outlives the child only while the master is open.
    if (tcgetattr(master, &t) == 0) {
        EXPECT_TRUE(t.c_lflag & ICANON);
    }
    close(master);
}

TEST(Terminal, LineModeComesBackOnEveryWayOut) {
    ends_in_line_mode([] { std::exit(0); });
    ends_in_line_mode([] { qov_abort("test"); });
    ends_in_line_mode([] { raise(SIGTERM); });
}

TEST(SignalsDeath, FaultsEndThroughTheAbortPath) {
    EXPECT_EXIT({ TO_STDERR; scr_init(); raise(SIGSEGV); }, testing::ExitedWithCode(1),
                "Exit handler called 11 .*Qov is aborting");
    EXPECT_EXIT({ TO_STDERR; scr_init(); raise(SIGTERM); }, testing::ExitedWithCode(1), "Exit handler called 15 ");
    EXPECT_EXIT({ TO_STDERR; scr_init(); abort(); }, testing::ExitedWithCode(1), "Exit handler called 6 ");
    EXPECT_EXIT({ TO_STDERR; scr_init(); raise(SIGILL); }, testing::ExitedWithCode(1), "Exit handler called 4 ");
    EXPECT_EXIT(
        {
            TO_STDERR;
            scr_init();
            std::printf("%d", divide(1, 0));
        },
        testing::ExitedWithCode(1), "Floating point error 8 [0-9]+ .*Interger Divide by zero");
    EXPECT_EXIT({ TO_STDERR; scr_init(); raise(SIGFPE); }, testing::ExitedWithCode(1),
                "Floating point error 8 .*Floating point Exit handler called");
}

TEST(Signals, InterruptOnlySetsTheAbortFlag) {
    testing::internal::CaptureStdout();
    scr_init();
    set_abort_flag(0);
    raise(SIGINT);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(abort_flag(), 1);
    EXPECT_EQ(abort_key(), 1);
    set_abort_flag(0);
    signal(SIGINT, SIG_DFL);
    (void)out;  // written straight to the descriptor, so not captured here
}

}  // namespace
