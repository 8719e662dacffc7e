// bigfile.cpp: run a file of script lines one line at a time.
//
// Each line is compiled as if it were the next compiled line of the script
// and executed at once; nothing is kept, so a generated script of any length
// runs in the memory of one line.
#include "interp/bigfile.h"
#include "base/msgout.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "console/console.h"
#include "frontend/passt.h"
#include "frontend/token.h"
#include "interp/driver.h"
#include "interp/exec.h"
#include "platform/linein.h"

namespace {
enum { BIG_LINE = 189,      // characters of one line
       BIG_MAXDEPTH = 9 };  // big files run from big files, like include files
// Big-file runner state: how many big files are being run, one inside another.
struct { int depth; } big;
}

void run_bigfile(const char *name) {
    // A big file that runs itself would nest until the stack is gone.
    if (big.depth >= BIG_MAXDEPTH) {
        gprint("Big files nested more than %d deep, {%s} not run \n", BIG_MAXDEPTH, name);
        return;
    }
    FILE *f = std::fopen(name, "r");
    dr_note_read(name);
    struct stat st;
    if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        // A folder opens for reading here but holds no lines.
        std::fclose(f);
        f = nullptr;
        errno = EISDIR;
    }
    if (!f) {
        int e = errno;
        gprint("Unable to open bigfile {%s} \n", name);
        errno = e;
        msg_perror("Reason");
        return;
    }
    // Local buffers: a line of the file may itself run another bigfile.
    static char empty[1] = "";
    char line[BIG_LINE + 2];
    char source[BIG_LINE + 2];
    char *tk[TOKEN_MAXTK];
    char tkbuff[TOKEN_BUFSIZE];
    pcell pcode[PCODE_MAX];
    int lineno = 0;
    // Words past the last read as empty words. All entries are emptied once;
    // after that only those a line can have written (its words, and the up
    // to two the tokenizer takes back at the end) need emptying again.
    for (int i = 0; i < TOKEN_MAXTK; i++) tk[i] = empty;
    int tk_written = 0;
    // The file is closed and the depth counted back however the run of its
    // lines ends (an abort that is caught by a test goes through here too).
    struct open_big {
        FILE *f;
        ~open_big() {
            big.depth--;
            std::fclose(f);
        }
    } guard{f};
    big.depth++;
    std::string text;
    int r;
    while (!abort_key() && (r = li_getline(f, &text, LI_LINE_MAX)) != 0) {
        lineno++;
        if (lineno == 1) li_strip_bom(&text);
        // Each line is compiled as line ln_count() + 1; messages about it quote
        // its own text.
        set_this_line(ln_count() + 1);
        set_last_line(-1);
        if (r < 0) {
            // Input without line ends has no end: nothing more is read.
            text.resize(BIG_LINE);
            dr_note_text(this_line(), text.c_str());
            gprint("Line %d of bigfile {%s} is " LI_TOO_LONG_TEXT ", the rest of the file is not run \n",
                   lineno, name);
            dr_stop();
            break;
        }
        // Longer than a line may be: its start is run, the rest dropped.
        int too_long = text.size() > BIG_LINE;
        if (too_long) text.resize(BIG_LINE);
        size_t n = text.size();
        std::memcpy(line, text.c_str(), n + 1);
        dr_note_text(this_line(), line);
        if (too_long)
            gprint("Line %d of bigfile {%s} is too long, cut to %d characters \n", lineno, name,
                   BIG_LINE);
        if (trace_on) msg_printf("Source | %s \n", line);
        std::memcpy(source, line, n + 1);
        int ntk = 0;
        token_space();
        token_n(line, tk, &ntk, tkbuff, TOKEN_MAXTK, TOKEN_BUFSIZE);
        for (int i = ntk + 1; i <= tk_written; i++) tk[i] = empty;
        if (ntk + 2 > tk_written) tk_written = ntk + 2 < TOKEN_MAXTK ? ntk + 2 : TOKEN_MAXTK - 1;
        int plen = 0;
        passt(ln_count() + 1, source, tk, ntk, pcode, &plen);
        // Jumps asked for by the line have nowhere to go: the line number
        // is a copy.
        int at = ln_count() + 1;
        int cp = 0;
        do_pcode(&at, pcode, plen, &cp);
    }
}
