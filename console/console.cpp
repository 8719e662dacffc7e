// Messages, the text screen, the keyboard and the fault handlers.
//
// In batch mode (noscreenio) every screen operation does nothing and each
// finished message line goes to standard output. With the text screen in
// use (/MENU) the screen is driven with ANSI sequences when standard output
// is a terminal, and written as plain lines otherwise.
#include "console/console.h"
#include "base/msgout.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "base/hooks.h"
#include "base/options.h"
#include "console/scriptbuf.h"
#include "platform/outfile.h"
#include "platform/term.h"

static const char *const FUNCTION_BAR =
    "F1-Help  F2-Save  F3-Load  F4-Saveas  F5-Errs  F9-Graph  F10-Drawit ^Z Quit";

// Console state: the screen, the keys read ahead by the Escape poll, and
// whether the abort key was seen (set from the signal handlers too).
static struct {
    int screen_open;      // scr_open was called and scr_end not yet
    int ansi;             // the screen is a terminal: send ANSI sequences
    std::string pending;  // keys read by abort_key that were not Escape, oldest first
    long long next_poll;  // monotonic time (ns) before which abort_key does not poll
    volatile sig_atomic_t abort_flag;  // Escape or Ctrl-C seen
    int iserr;            // bottom line shows a message
    int dont_clear;       // aborting: leave the message line alone
} con = {0, 0, std::string(), 0, 0, 0, 0};

int abort_flag(void) { return con.abort_flag; }
void set_abort_flag(int on) { con.abort_flag = on; }
void set_dont_clear(int on) { con.dont_clear = on; }

// Keys typed ahead during a run that are kept for the next question.
enum { PENDING_MAX = 32 };

// Longest time between two keyboard polls of abort_key (10 ms).
static const long long ABORT_POLL_NS = 10000000LL;

// ----- screen -----

static int screen_active(void) { return !noscreenio && con.screen_open; }

static void ansi(const char *seq) {
    if (screen_active() && con.ansi) msg_puts(seq);
}

void scr_open(void) {
    con.screen_open = 1;
    con.ansi = plat_stdout_tty();
    scr_norm();
    ansi("\033[2J\033[H");
    msg_flush();
}

void scr_end(void) {
    if (con.screen_open && con.ansi) {
        msg_puts("\033[0m\n");
        msg_flush();
    }
    con.screen_open = 0;
    plat_term_restore();
}

void scr_savexy(void) { ansi("\0337"); }
void scr_restorexy(void) { ansi("\0338"); }
void scr_norm(void) { ansi("\033[0;93;44m"); }  // yellow on blue
void scr_inv(void) { ansi("\033[0;97;40m"); }   // white on black
void scr_grey(void) { ansi("\033[0;30;47m"); }  // black on light grey
void scr_refresh(void) {}
int scr_getch(void) { return 0; }

void con_reset(void) { con.abort_flag = 0; }

void scr_delay(void) {
    if (screen_active()) {
        msg_flush();
        plat_delay_second();
    }
}

void fner(const char *text) {
    if (con.dont_clear || !screen_active()) return;
    con.iserr = 1;
    if (con.ansi) {
        scr_savexy();
        ansi("\033[25;1H");
        scr_inv();
        ansi("\033[K\033[25;2H");
        msg_puts(text);
        scr_norm();
        scr_restorexy();
    } else {
        msg_printf("%s\n", text);
    }
    msg_flush();
}

void fner_clear(void) {
    if (!con.iserr || con.dont_clear || !screen_active()) return;
    if (con.ansi) {
        scr_savexy();
        ansi("\033[25;1H");
        scr_grey();
        ansi("\033[K\033[25;2H");
        msg_puts(FUNCTION_BAR);
        scr_norm();
        scr_restorexy();
        msg_flush();
    }
    con.iserr = 0;
}

void con_message(const char *s) {
    if (screen_active() && con.ansi) {
        scr_norm();
        msg_printf("%s\033[K\n", s);
    } else {
        msg_printf("%s\n", s);
    }
    msg_flush();
}

// Every finished message line is shown by the console.
static const bool con_hooked = (base_hooks.show_message = con_message, true);

// ----- keyboard -----

// Editor command codes for keys that are not plain characters.
enum {
    KEY_ALT_X = 241,
    KEY_CTRL_BASE = 200,  // 200 + control character
    KEY_SEQ_BASE = 242,   // 242 + final byte of a terminal key sequence, mod 14
    KEY_BLOCK = 232,      // Ctrl-K B P Y K -> 232..235
    KEY_QUICK = 236       // Ctrl-Q F R C -> 236..238
};

static int raw_key(void) {
    if (!con.pending.empty()) {
        int k = (unsigned char)con.pending[0];
        con.pending.erase(0, 1);
        return k;
    }
    return plat_getkey();
}

// Two-key commands introduced by Ctrl-K and Ctrl-Q.
static int second_key(const char *prompt, const char *keys, int base, const char *bad) {
    for (;;) {
        fner(prompt);
        int c = raw_key();
        if (c < 0) return 13;
        if (c >= 'a' && c <= 'z') c -= 32;
        if (c < 32) c += 64;  // ^K ^B is the same as ^K B
        const char *k = std::strchr(keys, c);
        if (k != nullptr && c != 0) return base + (int)(k - keys);
        fner(bad);
    }
}

int text_inkey(void) {
    if (!plat_stdin_tty() && con.pending.empty()) {
        // Not a terminal: a key is a line of input; its first character
        // counts, an empty line or end of input is Return.
        char buf[256];
        msg_flush();
        if (!plat_getline(buf, sizeof buf) || buf[0] == 0) return 13;
        return (unsigned char)buf[0];
    }
    for (;;) {
        int c = raw_key();
        if (c < 0 || c == '\n' || c == '\r') return 13;
        if (c == 27) {
            // A key sequence arrives at once; Escape alone has nothing after it.
            if (!plat_key_waiting()) return 27;
            int c2 = raw_key();
            if (c2 == 'x' || c2 == 'X') return KEY_ALT_X;
            int last = c2;
            if (c2 == '[' || c2 == 'O') {
                while (plat_key_waiting()) {
                    last = raw_key();
                    if (last >= 0x40 && last <= 0x7e) break;
                }
            }
            return KEY_SEQ_BASE + (last < 0 ? 0 : last % 14);
        }
        if (c == 11)
            return second_key("^K  B=begin block,  P=Paste,  Y=Cut,  K=End block", "BPYK",
                              KEY_BLOCK, "Unrecognized block command");
        if (c == 17)
            return second_key("^Q  F=Find string,  R=Top of file,  C=End of file", "FRC",
                              KEY_QUICK, "Unrecognized Quick movement command");
        if (c < 32 || c == 127) return KEY_CTRL_BASE + (c == 127 ? 8 : c);
        return c;
    }
}

int abort_key(void) {
    if (con.abort_flag) return 1;
    // The keyboard is asked at most every ABORT_POLL_NS: a poll costs a few
    // system calls, and the compile and run loops ask once per line. The
    // coarse clock is read without entering the kernel.
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    long long t = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
    if (t < con.next_poll) return 0;
    con.next_poll = t + ABORT_POLL_NS;
    // Every waiting key is looked at, so that Escape is seen even after
    // other keys were typed; those are kept for the next question.
    while (plat_key_waiting()) {
        int c = plat_getkey();
        if (c < 0) break;
        if (c == 27) {
            // A cursor or function key arrives as Escape and its sequence at
            // once; it is a key like any other, not the abort key.
            if (plat_key_waiting()) {
                int c2 = plat_getkey();
                if (c2 == '[' || c2 == 'O') {
                    while (plat_key_waiting()) {
                        int last = plat_getkey();
                        if (last < 0 || (last >= 0x40 && last <= 0x7e)) break;
                    }
                    continue;
                }
                if (c2 >= 0 && con.pending.size() < PENDING_MAX) con.pending += (char)c2;
            }
            con.abort_flag = 1;
            return 1;
        }
        if (con.pending.size() < PENDING_MAX) con.pending += (char)c;
    }
    return 0;
}

// ----- fault handlers -----

static void on_interrupt(int) {
    static const char msg[] = "Abort key\n";
    ssize_t r = write(1, msg, sizeof msg - 1);
    (void)r;
    con.abort_flag = 1;
}

static void on_fault(int sig, siginfo_t *info, void *) {
    plat_term_restore();
    // A run ended from outside, or a fault: the picture being written is
    // not put in place (its temporary file goes first, in case ending in
    // order fails too).
    of_signal_cleanup(0);
    set_qov_abort_discard(1);
    int code = info ? info->si_code : 0;
    qov_abort_tidy();
    static char msg[100];
    if (sig == SIGFPE) {
        msg_printf("Floating point error %d %d \n", sig, code);
        const char *m = "Floating point Exit handler called";
        if (code == FPE_FLTDIV) m = "Divide by zero \n";
        else if (code == FPE_INTDIV) m = "Interger Divide by zero \n";
        else if (code == FPE_FLTOVF || code == FPE_INTOVF) m = "Numeric overflow \n";
        std::snprintf(msg, sizeof msg, "%s", m);
    } else {
        std::snprintf(msg, sizeof msg, "Exit handler called %d %d \n", sig, code);
    }
    qov_abort(msg);
}

// Signals that end the program without an orderly stop (Ctrl-\, the
// terminal going away, a reader that left the pipe): the terminal gets its
// mode back, the output being written is given up (the older file stays),
// then the signal does what it would have done.
static void on_leave(int sig) {
    plat_term_restore();
    of_signal_cleanup(1);
    signal(sig, SIG_DFL);
    raise(sig);
}

void scr_init(void) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_interrupt;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);

    // Faults run on their own stack, so a stack overflow still ends in order.
    static char altstack[64 * 1024];
    stack_t ss;
    ss.ss_sp = altstack;
    ss.ss_size = sizeof altstack;
    ss.ss_flags = 0;
    sigaltstack(&ss, nullptr);

    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_fault;
    // A second fault while ending kills the program plainly.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    const int faults[] = {SIGFPE, SIGILL, SIGSEGV, SIGTERM, SIGABRT};
    for (int s : faults) sigaction(s, &sa, nullptr);

    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_leave;
    sigemptyset(&sa.sa_mask);
    const int leaving[] = {SIGQUIT, SIGHUP, SIGPIPE};
    for (int s : leaving) {
        // A signal ignored by whoever started the program stays ignored.
        struct sigaction old;
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(s, &sa, nullptr);
    }
}
