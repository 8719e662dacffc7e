// The script held in memory, one string per line, and the fatal exit.
#include "console/scriptbuf.h"
#include "base/msgout.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "console/console.h"
#include "base/memory.h"
#include "base/options.h"
#include "platform/linein.h"
#include "platform/term.h"

// Of a line longer than the bound only its start is kept, for the message.
enum { TOO_LONG_KEEP = 300 };

// The script buffer: its lines, its file name, and the lines of the loaded
// script that held a NUL byte (binary data) or were too long (the driver
// refuses them), kept beside gtxt and indexed the same way.
static struct {
    char **gtxt;            // lines 1..ngtxt (owned)
    int ngtxt;              // number of lines
    int max_ngtxt;          // capacity in entries
    char input_file[1024];  // name of the script file
    int changed;
    int tfx, tfy;
    std::string binary;  // binary[n] == 1: line n held a NUL byte; 2: it was too long
} sb = {nullptr, 0, 0, "", 0, 1, 1, std::string()};

int ngtxt(void) { return sb.ngtxt; }
int max_ngtxt(void) { return sb.max_ngtxt; }
const char *input_file(void) { return sb.input_file; }
void set_input_file(const char *name) { std::snprintf(sb.input_file, sizeof sb.input_file, "%s", name); }

void text_expand(int n) {
    if (n <= sb.ngtxt) n = sb.ngtxt + 1;
    char **na = (char **)myallocn(n, (long)sizeof(char *));
    if (sb.gtxt != nullptr) {
        std::memcpy(na, sb.gtxt, sizeof(char *) * (size_t)(sb.ngtxt + 1));
        myfrees(sb.gtxt, "textexpand");
    }
    sb.gtxt = na;
    sb.max_ngtxt = n;
}

void text_free(void) {
    if (sb.gtxt != nullptr) {
        for (int i = 1; i <= sb.ngtxt; i++)
            if (sb.gtxt[i] != nullptr) myfrees(sb.gtxt[i], "gtxt");
        myfrees(sb.gtxt, "textexpand");
    }
    sb.gtxt = nullptr;
    sb.ngtxt = sb.max_ngtxt = 0;
    sb.binary.clear();
}

static void add_line(const char *s, int binary) {
    if (sb.gtxt == nullptr) text_expand(500);
    sb.ngtxt++;
    if (sb.ngtxt > sb.max_ngtxt - 300 || sb.ngtxt >= sb.max_ngtxt) text_expand((sb.ngtxt + 500) * 2);
    sb.gtxt[sb.ngtxt] = sdup(s);
    if ((int)sb.binary.size() <= sb.ngtxt) sb.binary.resize((size_t)sb.ngtxt + 1, 0);
    sb.binary[(size_t)sb.ngtxt] = (char)binary;
}

int text_binary(int n) { return n >= 1 && n < (int)sb.binary.size() && sb.binary[(size_t)n] == 1; }
int text_too_long(int n) { return n >= 1 && n < (int)sb.binary.size() && sb.binary[(size_t)n] == 2; }

int text_load(const char *path) { return text_load_stream(path, nullptr); }

int text_load_stream(const char *path, FILE *given) {
    sb.changed = 0;
    std::snprintf(sb.input_file, sizeof sb.input_file, "%s", path);
    int result = 1;
    FILE *f = given != nullptr ? given : std::fopen(path, "r");
    if (f != nullptr) {
        // Whole lines are kept up to 1 MB; the driver refuses lines that
        // are too long to compile, naming the file and line. A longer line
        // ends the script there (input without line ends has no end).
        // A line too long to compile is kept only in part: its start for the
        // message and its last byte (a '&' still joins the next line).
        std::string l;
        int binary = 0, r, first = 1;
        while ((r = li_getline(f, &l, LI_LINE_MAX, &binary)) != 0) {
            if (first) li_strip_bom(&l);
            first = 0;
            if (r < 0) {
                l.resize(TOO_LONG_KEEP);
                add_line(l.c_str(), 2);
                break;
            }
            if (l.size() > TOO_LONG_KEEP) l.erase(TOO_LONG_KEEP - 1, l.size() - TOO_LONG_KEEP);
            add_line(l.c_str(), binary);
        }
        // A folder, or a file that fails while being read, is no script:
        // running what was read (or the default page) would report success.
        int e = std::ferror(f) ? (errno != 0 ? errno : EIO) : 0;
        std::fclose(f);
        if (e != 0) {
            gprint("Unable to open input file {%s} \n", path);
            msg_flush();
            errno = e;
            msg_perror("Reason");
            result = -1;
        }
    } else if (errno == ENOENT) {
        char msg[1100];
        std::snprintf(msg, sizeof msg, "Input file does not exist (%s) ", path);
        if (noscreenio) msg_printf("%s\n", msg);
        fner(msg);
        scr_delay();
        result = 0;
    } else {
        gprint("Unable to open input file {%s} \n", path);
        msg_flush();
        msg_perror("Reason");
        fner("Press return to continue");
        if (!noscreenio) text_inkey();
        result = -1;
    }
    if (sb.ngtxt == 0) {
        add_line("size 24 18", 0);
        add_line("", 0);
    }
    sb.tfx = sb.tfy = 1;
    return result;
}

const char *line(int n) {
    if (n >= 1 && n <= sb.ngtxt && sb.gtxt != nullptr) return sb.gtxt[n];
    if (n == sb.ngtxt + 1) return "[EOB]";
    return "";
}

void int_edt(void) {}
void text_save(void) {}
