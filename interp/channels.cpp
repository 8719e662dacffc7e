// channels.cpp: the script's text-file channels.
//
// A read channel holds the rest of its current input line and one token of
// look-ahead. The look-ahead is what makes `eof` answer before the script
// asks for a value that is not there: after each value handed out the next
// one is already fetched, and when none could be found the channel is at its
// end.
#include "interp/channels.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "console/console.h"
#include "base/hooks.h"
#include "base/options.h"
#include "platform/linein.h"

namespace {

const char *const f_separators = " ,=\t\n\f\r";

struct f_channel {
    FILE *chan = nullptr;   // the open file; null = channel free
    int read = 0;           // access flag as given to fopen: 0 read, nonzero write
    int end = 0;            // 1 once the end of the file has been reached
    bool has_line = false;  // a line is held in buff
    std::string buff;       // the rest of the current input line
    std::string nexttok;    // the look-ahead token ("" = none)
    long nline = 0;         // lines read so far
    long nexttok_line = 0;  // the line the look-ahead came from
    long last_line = 0;     // the line the last value handed out came from
    long physical = 0;      // bytes read of the file's current line (a line is read in parts)
    std::string name;       // the file's name, for messages
};

// All channel state of the module.
struct f_state {
    f_channel ch[F_NCHAN];
    char tk[F_TOKMAX];          // the token just split off a line
    char thistok[F_TOKMAX];     // the token handed to the caller
    std::string wbuf;           // text of the fwrite being assembled
    bool wopen = false;         // wbuf belongs to a writable channel
};
f_state fs;

void free_channel(f_channel *c) {
    c->has_line = false;
    c->buff.clear();
    c->buff.shrink_to_fit();
    c->nexttok.clear();
    c->nexttok.shrink_to_fit();
    c->nline = c->nexttok_line = c->last_line = 0;
}

// A file written through a channel could not be written: one message, the
// channel is closed, and the run stops with status 1.
void write_failed(f_channel *c, int e) {
    gprint("Unable to write {%s}: %s, the file is incomplete \n", c->name.c_str(),
           std::strerror(e ? e : EIO));
    if (c->chan) std::fclose(c->chan);
    c->chan = nullptr;
    free_channel(c);
    hook_run_stop();
}

void close_channel(f_channel *c) {
    if (c->chan) {
        // A write channel's last bytes reach the file here.
        errno = 0;
        int bad = c->read != 0 && (std::fflush(c->chan) != 0 || std::ferror(c->chan));
        int e = errno;
        if (bad) {
            write_failed(c, e);
            return;
        }
        if (std::fclose(c->chan) != 0 && c->read != 0) {
            e = errno;
            c->chan = nullptr;
            write_failed(c, e);
            return;
        }
    }
    c->chan = nullptr;
    free_channel(c);
}

// One part of the next line of f into line (at most F_LINEMAX - 1 bytes, the
// line end kept, NUL bytes read as blanks). Returns the bytes read, 0 at the
// end of the file.
size_t read_part(FILE *f, char *line) {
    size_t n = 0;
    int ch;
    while (n < F_LINEMAX - 1 && (ch = getc_unlocked(f)) != EOF) {
        line[n++] = ch == 0 ? ' ' : (char)ch;
        if (ch == '\n') break;
    }
    line[n] = 0;
    return n;
}

// A channel number from an evaluated expression (integer part), checked.
int chan_of(double v) {
    int n = (std::isfinite(v) && std::fabs(v) < 1e9) ? (int)v : -1;
    return f_testchan(n);
}

void copy_tok(char *dst, const char *src, size_t n) {
    if (n > F_TOKMAX - 1) n = F_TOKMAX - 1;   // longer tokens are cut
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

}  // namespace

void siffree(char **p) {
    if (p && *p) {
        std::free(*p);
        *p = nullptr;
    }
}

int f_getchan(void) {
    for (int i = 0; i < F_NCHAN; i++)
        if (!fs.ch[i].chan) return i;
    gprint("Fatal error, ran out of file handles, don't open so many\n");
    return 0;
}

int f_testchan(int n) {
    if (n >= 0 && n < F_NCHAN) return n;
    gprint("Error in channel number %d\n", n);
    return 0;
}

void f_getline(int c) {
    c = f_testchan(c);
    f_channel *ch = &fs.ch[c];
    if (!ch->chan) return;
    char line[F_LINEMAX];
    line[0] = 0;
    if (ch->read != 0) {
        // A file open for writing has nothing to read (and a read from it
        // would disturb the writing): it reads as its end.
        gprint("You cannot read from a file open for WRITe #%d %d \n", c, ch->read);
        ch->end = 1;
    } else {
        size_t n = read_part(ch->chan, line);
        if (n == 0 || std::feof(ch->chan)) ch->end = 1;
        if (ch->nline == 0 && ch->physical == 0 && n >= 3 && std::strncmp(line, "\xEF\xBB\xBF", 3) == 0) {
            std::memmove(line, line + 3, n - 2);
            n -= 3;
            ch->physical += 3;
        }
        ch->physical += (long)n;
        if (n > 0 && line[n - 1] == '\n') {
            ch->physical = 0;
        } else if (ch->physical > LI_LINE_MAX) {
            // Input without line ends has no end: the channel ends here.
            gprint("Line longer than 1 MB in {%s}, the rest of the file is not read \n", ch->name.c_str());
            line[0] = 0;
            ch->end = 1;
            hook_run_stop();
        }
    }
    ch->buff = line;
    ch->has_line = true;
    ch->nline++;
}

const char *f_getnext(int c) {
    c = f_testchan(c);
    f_channel *ch = &fs.ch[c];
    if (!ch->has_line) f_getline(c);
    fs.tk[0] = 0;
    while (ch->has_line) {
        const char *s = ch->buff.c_str();
        size_t start = std::strspn(s, f_separators);
        size_t len = std::strcspn(s + start, f_separators);
        bool got = len > 0;
        if (got) {
            copy_tok(fs.tk, s + start, len);
            size_t after = start + len;
            if (s[after] == 0) {
                ch->has_line = false;
                ch->buff.clear();
            } else {
                ch->buff.erase(0, after + 1);
            }
            if (fs.tk[0] != '"' && fs.tk[0] != '!' && fs.tk[0] != ';') return fs.tk;
        }
        // No token left on the line, or a comment: the rest of the line is
        // dropped. A comment is never handed out as a value.
        fs.tk[0] = 0;
        // Lines without values (an endless source of them) are read on only
        // until the abort key is pressed.
        if (ch->end || abort_key()) {
            ch->has_line = false;
            ch->buff.clear();
            return fs.tk;
        }
        f_getline(c);
    }
    return fs.tk;
}

void f_readahead(int c) {
    c = f_testchan(c);
    const char *t = f_getnext(c);
    fs.ch[c].nexttok = t;
    fs.ch[c].nexttok_line = fs.ch[c].nline;
}

const char *f_gettok(int c) {
    c = f_testchan(c);
    f_channel *ch = &fs.ch[c];
    if (f_eof(c)) gprint("Reading past end of file %d\n", c);
    copy_tok(fs.thistok, ch->nexttok.c_str(), ch->nexttok.size());
    ch->last_line = ch->nexttok_line;
    f_readahead(c);
    return fs.thistok;
}

int f_eof(int c) {
    c = f_testchan(c);
    // At the end once the file is used up and no value waits in the
    // look-ahead: a last line without a line end still yields its values.
    // A channel with no open file has nothing to give either.
    if (!fs.ch[c].chan) return 1;
    return fs.ch[c].end && fs.ch[c].nexttok.empty();
}

void f_init(void) {
    for (int i = 0; i < F_NCHAN; i++) {
        close_channel(&fs.ch[i]);
        fs.ch[i].read = 0;
        fs.ch[i].end = 0;
    }
    fs.wbuf.clear();
    fs.wopen = false;
}

int f_open(const char *name, int access, int vari) {
    int c = f_getchan();
    f_channel *ch = &fs.ch[c];
    close_channel(ch);
    ch->read = access;
    ch->name = name;
    ch->physical = 0;
    ch->chan = std::fopen(name, access ? "w" : "r");
    if (!access) hook_note_read(name);
    struct stat st;
    if (ch->chan && fstat(fileno(ch->chan), &st) == 0 && S_ISDIR(st.st_mode)) {
        // A folder opens for reading here but holds no values.
        std::fclose(ch->chan);
        ch->chan = nullptr;
    }
    if (!ch->chan) gprint("Can't open {%s}  \n", name);
    if (qov_debug & 16) gprint("Opened {%s} chan %d, access %d  vari %d \n", name, c, access, vari);
    // A read channel whose file could not be opened has nothing to give: it
    // is at its end at once, so a loop waiting for eof ends.
    ch->end = (!ch->chan && access == 0) ? 1 : 0;
    if (ch->chan && access == 0) f_readahead(c);
    return c;
}

void f_close(double chan) {
    int c = chan_of(chan);
    close_channel(&fs.ch[c]);
}

const char *f_read_string(int c) { return f_gettok(c); }

double f_read_number(int c) {
    const char *t = f_gettok(c);
    return std::strtod(t, nullptr);
}

void f_read_end(int c) {
    // Drop the rest of the line the last value came from. The look-ahead
    // may already hold the next value of that line: it goes too, and the
    // look-ahead is taken from the next line. When it already came from a
    // later line, that line was not read from yet and is kept.
    c = f_testchan(c);
    f_channel *ch = &fs.ch[c];
    if (!ch->chan || ch->read != 0) {
        f_getline(c);
        return;
    }
    if (ch->nexttok.empty() || ch->nexttok_line != ch->last_line) return;
    ch->has_line = false;
    ch->buff.clear();
    f_readahead(c);
}

int f_write_begin(double chan) {
    int c = chan_of(chan);
    f_channel *ch = &fs.ch[c];
    fs.wbuf.clear();
    fs.wopen = false;
    if (!ch->chan)
        gprint("File channel %d is not open for WRITE \n", c);
    else if (ch->read == 0)
        gprint("You cannot WRITE from a file open for READ {#%d %d} \n", c, ch->read);
    else
        fs.wopen = true;
    return c;
}

void f_write_number(int, double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%g ", v);
    fs.wbuf += b;
}

void f_write_string(int, const char *s) {
    if (s) fs.wbuf += s;
}

void f_write_end(int c, int newline) {
    c = f_testchan(c);
    if (newline) fs.wbuf += "\n";
    if (fs.wopen && fs.ch[c].chan && std::fputs(fs.wbuf.c_str(), fs.ch[c].chan) == EOF)
        write_failed(&fs.ch[c], errno);
    fs.wbuf.clear();
    fs.wopen = false;
}
