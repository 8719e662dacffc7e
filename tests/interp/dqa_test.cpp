// dviqov run on a terminal of its own, as a user at the keyboard meets it:
// keys typed during a long run, and the Escape key that stops it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

long long now_ms() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

struct key_step {
    int at_ms;         // when to type, counted from the start
    std::string keys;  // what to type
    int sig = 0;       // or: a signal to send the program
};

struct tty_result {
    int status = -1;           // exit status; -1 when it had to be killed
    long long exited_ms = -1;  // when it ended
    std::string out;
    bool mode_kept = false;    // the terminal's mode at the end is the mode at the start
};

// Run dviqov on dir/t.qov with a new terminal as its standard input and
// output (its controlling terminal, the program in the foreground), type
// the steps' keys at their times, and collect what it shows. A program
// still running after 10 seconds is killed.
tty_result run_on_terminal(const std::string &dir, const std::vector<key_step> &steps) {
    tty_result r;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return r;
    std::string slave = ptsname(master);
    // The test keeps the terminal open too, to look at its mode afterwards.
    int watch = open(slave.c_str(), O_RDWR | O_NOCTTY);
    struct termios before, after;
    if (watch < 0 || tcgetattr(watch, &before) != 0) return r;
    std::string bin = std::string(QOV_BUILD_BIN) + "/dviqov";
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int s = open(slave.c_str(), O_RDWR);
        if (s < 0) _exit(120);
        ioctl(s, TIOCSCTTY, 0);
        dup2(s, 0);
        dup2(s, 1);
        dup2(s, 2);
        if (s > 2) close(s);
        close(master);
        if (chdir(dir.c_str()) != 0) _exit(121);
        execl(bin.c_str(), "dviqov", "t.qov", (char *)nullptr);
        _exit(122);
    }
    long long start = now_ms();
    size_t next = 0;
    for (;;) {
        long long t = now_ms() - start;
        while (next < steps.size() && steps[next].at_ms <= t) {
            if (steps[next].sig != 0) {
                kill(pid, steps[next].sig);
            } else {
                ssize_t w = write(master, steps[next].keys.data(), steps[next].keys.size());
                (void)w;
            }
            next++;
        }
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) r.out.append(buf, (size_t)n);
        }
        int st = 0;
        if (r.exited_ms < 0 && waitpid(pid, &st, WNOHANG) == pid) {
            r.exited_ms = t;
            r.status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
        }
        // After the end, gather what is left to read.
        if (r.exited_ms >= 0 && (p.revents & POLLIN) == 0) break;
        if (r.exited_ms < 0 && t > 10000) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            break;
        }
    }
    r.mode_kept = tcgetattr(watch, &after) == 0 && after.c_lflag == before.c_lflag &&
                  after.c_cc[VMIN] == before.c_cc[VMIN] && after.c_cc[VTIME] == before.c_cc[VTIME];
    close(watch);
    close(master);
    return r;
}

// Machines without terminals to hand out cannot run these tests.
bool have_pty() {
    int m = posix_openpt(O_RDWR | O_NOCTTY);
    if (m < 0) return false;
    close(m);
    return true;
}

const char *const NEVER_ENDING = "size 5 5\nfor i = 1 to 1000000000\n  x = i\nnext i\n";

// A cursor key and a letter typed during the run do not stop it; an Escape
// typed after them does, at once.
TEST(DqaTerminal, EscapeStopsTheRunAfterOtherKeys) {
    if (!have_pty()) GTEST_SKIP() << "no terminal can be opened here";
    std::string dir = test_tmpdir();
    test_write_file(dir, "t.qov", NEVER_ENDING);
    tty_result r = run_on_terminal(dir, {{400, "\033[A"}, {700, "\033OP"}, {1000, "a"}, {2000, "\033"}});
    EXPECT_GE(r.exited_ms, 2000) << "stopped before Escape was typed\n" << r.out;
    EXPECT_LT(r.exited_ms, 4000) << "Escape did not stop the run\n" << r.out;
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Stopped by the abort key"), std::string::npos) << r.out;
    EXPECT_TRUE(r.mode_kept);
}

// However the run ends while the keyboard is watched for Escape, the
// terminal gets its line mode back: Ctrl-C, a fault, and signals that end
// the program at once (Ctrl-\, hang-up, a reader that left the pipe).
TEST(DqaTerminal, TerminalModeComesBackOnEveryEnd) {
    if (!have_pty()) GTEST_SKIP() << "no terminal can be opened here";
    std::string dir = test_tmpdir();
    test_write_file(dir, "t.qov", NEVER_ENDING);
    const struct {
        int sig;
        int status;
    } ends[] = {{SIGINT, 1}, {SIGTERM, 1}, {SIGQUIT, 128 + SIGQUIT}, {SIGHUP, 128 + SIGHUP},
                {SIGPIPE, 128 + SIGPIPE}};
    for (const auto &e : ends) {
        tty_result r = run_on_terminal(dir, {{800, "", e.sig}});
        EXPECT_EQ(r.status, e.status) << "signal " << e.sig << "\n" << r.out;
        EXPECT_TRUE(r.mode_kept) << "signal " << e.sig << " left the terminal in raw mode";
    }
}

// Ctrl-C at the question after compile messages ends the wait and the
// program, running nothing.
TEST(DqaTerminal, CtrlCAnswersTheAbortQuestion) {
    if (!have_pty()) GTEST_SKIP() << "no terminal can be opened here";
    std::string dir = test_tmpdir();
    test_write_file(dir, "t.qov", "size 5 5\nbogus\nbox 1 1\n");
    tty_result r = run_on_terminal(dir, {{800, "\003"}});
    EXPECT_GE(r.exited_ms, 0) << "still waiting after Ctrl-C\n" << r.out;
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("Abort (Y/N)  [Y] "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Abort key"), std::string::npos) << r.out;
    EXPECT_NE(access((dir + "/out.dvi").c_str(), F_OK), 0) << "the script ran";
}

}  // namespace
