// Messages: gprint assembles a message line, prefixed by the number of the
// compiled line it is about (and, the first time, that line's text), hands
// each finished line to the console (the show_message hook, which prints it
// through the message funnel of msgout.h) and keeps the first 50 of a run in
// etxt. The fatal stop qov_abort is here too.
#include "base/message.h"
#include "base/msgout.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "base/hooks.h"
#include "base/memory.h"
#include "base/options.h"
#include "platform/term.h"

base_hooks_t base_hooks = {};

enum { ETXT_ALLOC = 70, ETXT_KEEP = 50, MSG_MAX = 80, BUFF_MAX = 170, ECHO_MAX = 200 };

// Message state: the lines recorded, the line being assembled, the current
// line, and how qov_abort ends.
static struct {
    char **etxt;            // message lines of this run, entries 1..50
    int netxt;              // number of recorded message lines
    int gprint_cr;          // 1 while a message line is started but not ended
    int this_line;          // compiled line being compiled or run
    int last_line;          // line whose source text was echoed last
    int ngerror;            // message lines started since compiling began
    int qov_abort_throws;   // 0: exit, 1: throw at once, 2: throw after the last words
    int qov_abort_discard;  // the abort key stopped the run: the picture is dropped
    std::string buff;       // message text until a line end arrives
    int aborting;           // qov_abort is running
} mb;

const char *etxt(int i) { return i >= 1 && i <= mb.netxt ? mb.etxt[i] : nullptr; }
int netxt(void) { return mb.netxt; }
int gprint_cr(void) { return mb.gprint_cr; }
int this_line(void) { return mb.this_line; }
void set_this_line(int line) { mb.this_line = line; }
int last_line(void) { return mb.last_line; }
void set_last_line(int line) { mb.last_line = line; }
int ngerror(void) { return mb.ngerror; }
void set_ngerror(int n) { mb.ngerror = n; }
int qov_abort_throws(void) { return mb.qov_abort_throws; }
void set_qov_abort_throws(int mode) { mb.qov_abort_throws = mode; }
int qov_abort_discard(void) { return mb.qov_abort_discard; }
void set_qov_abort_discard(int on) { mb.qov_abort_discard = on; }

void gprint_send(const char *text) {
    if (mb.buff.size() + std::strlen(text) > BUFF_MAX) mb.buff.clear();
    mb.buff += text;
    if (mb.etxt == nullptr) mb.etxt = (char **)myallocz((long)sizeof(char *) * ETXT_ALLOC);
    size_t nl;
    while ((nl = mb.buff.find('\n')) != std::string::npos) {
        std::string one = mb.buff.substr(0, nl);
        mb.buff.erase(0, nl + 1);
        mb.gprint_cr = 0;
        if (base_hooks.show_message != nullptr) base_hooks.show_message(one.c_str());
        else {
            msg_printf("%s\n", one.c_str());
            msg_flush();
        }
        if (mb.netxt < ETXT_KEEP) {
            mb.netxt++;
            if (mb.etxt[mb.netxt] != nullptr) myfrees(mb.etxt[mb.netxt], "etxt");
            mb.etxt[mb.netxt] = sdup(one.c_str());
        }
    }
}

// Append text to out, cut after ECHO_MAX bytes (not inside a UTF-8
// character) with an ellipsis: a long line is quoted once, and briefly.
static void echo_cut(const char *text, std::string *out) {
    size_t n = std::strlen(text);
    if (n <= ECHO_MAX) {
        *out += text;
        return;
    }
    size_t k = ECHO_MAX;
    while (k > 0 && ((unsigned char)text[k] & 0xC0) == 0x80) k--;
    out->append(text, k);
    *out += "\xE2\x80\xA6";
}

void gprint(const char *format, ...) {
    if (format == nullptr) return;
    char msg[MSG_MAX + 1];
    va_list ap;
    va_start(ap, format);
    int full = std::vsnprintf(msg, sizeof msg, format, ap);
    va_end(ap);
    // Text beyond 80 characters is cut, but a line end the message had is
    // kept, so the line is still shown and the next message starts afresh.
    if (full > MSG_MAX) {
        size_t fl = std::strlen(format);
        if (fl > 0 && format[fl - 1] == '\n') msg[MSG_MAX - 1] = '\n';
    }
    if (!mb.gprint_cr) {
        mb.ngerror++;
        int echo_it = mb.this_line != mb.last_line && !trace_on;
        // Set first: a message raised while the echo is recorded (the
        // allocator's notice) must not echo the line again.
        mb.last_line = mb.this_line;
        if (echo_it) {
            std::string echo = "=== ";
            echo_cut(base_hooks.line_text != nullptr ? base_hooks.line_text(mb.this_line) : "", &echo);
            echo += "\n";
            gprint_send(echo.c_str());
        }
        char prefix[24];
        std::snprintf(prefix, sizeof prefix, "%d: ", mb.this_line);
        mb.gprint_cr = 1;
        gprint_send(prefix);
    }
    gprint_send(msg);
}

void con_clear_record(void) {
    if (mb.etxt != nullptr) {
        for (int i = 0; i < ETXT_ALLOC; i++)
            if (mb.etxt[i] != nullptr) myfrees(mb.etxt[i], "etxt");
        myfrees(mb.etxt, "etxt");
    }
    mb.etxt = nullptr;
    mb.netxt = 0;
    mb.buff.clear();
    mb.gprint_cr = 0;
}

void msg_reset(void) {
    con_clear_record();
    mb.this_line = 0;
    mb.last_line = 0;
    mb.ngerror = 0;
}

void qov_abort_tidy(void) {
    if (base_hooks.abort_tidy != nullptr) base_hooks.abort_tidy();
}

void qov_abort(const char *message) {
    if (mb.aborting) {
        // A fault while ending: stop at once.
        plat_term_restore();
        _exit(1);
    }
    mb.aborting = 1;
    qov_abort_tidy();
    if (mb.qov_abort_throws == 1) {
        msg_printf("\n %s \nQov is aborting\n", message);
        msg_flush();
        mb.aborting = 0;
        throw qov_abort_exit{message};
    }
    if (base_hooks.abort_finish != nullptr) base_hooks.abort_finish(message);
    else msg_printf("\n\n\n\n %s \nQov is aborting\n", message);
    msg_flush();
    if (mb.qov_abort_throws == 2) {
        mb.aborting = 0;
        throw qov_abort_exit{message};
    }
    std::exit(1);
}
