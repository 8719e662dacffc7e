// textblock.cpp: `begin text` blocks (the lines set as one text, a
// paragraph flow when a width is given), `begin table` blocks (cells at
// columns of the width of the letter o), and the reader that hands the
// stored lines of a block to the graph and key blocks.
#include "text/tex.h"
#include "text/utf8.h"

#include "console/console.h"
#include "frontend/token.h"
#include "graphics/graphics.h"
#include "interp/lines.h"
#include "base/options.h"

#include <cstdio>
#include <cstring>
#include <string>

// The width of an 'o' at the block's height, measured when a table begins.
static struct {
    double base_owidth;
} tb;

double tex_owidth() { return tb.base_owidth; }
void tex_set_owidth(double w) { tb.base_owidth = w; }

enum { TABLE_BUFF = 5000, TABLE_LIMIT = 3000 };

// The stored text of compiled line l when it is a block line [5, type≠0,
// text...], else null. len receives the text's length (bounded by the cells).
static const char *stored_text(int l, int *len) {
    if (ln_len(l) < 2) return nullptr;
    const int32_t *p = ln_pcode(l);
    if (p[0] != 5 || p[1] == 0) return nullptr;
    int max = (ln_len(l) - 2) * 4;
    const char *t = (const char *)(p + 2);
    int n = 0;
    while (n < max && t[n]) n++;
    *len = n;
    return t;
}

// Walk the lines after the begin line while they are stored texts; hand each
// to fn; leave *line on the first line that is not (the end line).
template <typename F> static void walk_block(int *line, F fn) {
    int l = *line + 1;
    int len;
    const char *t;
    while ((t = stored_text(l, &len)) != nullptr) {
        fn(t, len);
        l++;
    }
    if (l > ln_count()) l = ln_count();   // no end line: the script ended inside the block
    *line = l;
}

void begin_text(int *line, int * /*pcode*/, int * /*cell*/, double width) {
    std::string buf;
    walk_block(line, [&](const char *t, int len) {
        if (qov_debug & 0x20) gprint("text == %d {%.*s} \n", len, len, t);
        buf.append(t, len);
        buf += '\n';
    });
    if (qov_debug & 0x20) gprint("Buffer length %d %d \n", (int)buf.size(), TEX_TBUFF);
    text_block(buf.c_str(), width, g_get_just());
}

// Append s to out (outsize bytes) when it fits; returns false when not.
static bool out_append(char *out, int outsize, const char *s, size_t n) {
    size_t have = strlen(out);
    if (have + n + 1 > (size_t)outsize) return false;
    memcpy(out + have, s, n);
    out[have + n] = 0;
    return true;
}

void tab_line(const char *line, char *out, int outsize) {
    int c = 0;
    bool any = false;
    const char *p = line;
    char mv[64];
    while (*p && *p != '\n') {
        if (*p == '\t') {
            c = (c / 8) * 8 + 8;
            p++;
            continue;
        }
        if (*p == ' ') {
            c++;
            p++;
            continue;
        }
        // One cell: up to the end, a tab, or two blanks.
        std::string cell;
        int run = c;
        while (*p && *p != '\n' && *p != '\t' && !(p[0] == ' ' && p[1] == ' ')) {
            unsigned char b = (unsigned char)*p;
            run++;
            if (b == '\\' && p[1] != '\\') run -= 2;
            if (b == '{' || b == '}' || b == '_') {
                cell += '\\';
                cell += (char)b;
            } else if (b == '^') {
                cell += "\\char{94}";   // \^ is the circumflex accent
            } else {
                // a UTF-8 character takes one column, like any other
                uint32_t cp;
                int n = utf8_seq(p, &cp);
                if (n > 1) {
                    cell.append(p, (size_t)n);
                    p += n;
                    continue;
                }
                cell += (char)b;
            }
            p++;
        }
        if (strlen(out) > TABLE_LIMIT) {
            gprint("Too much tabbing text in one section.\n");
            return;
        }
        double w, y;
        g_textfindend(cell.c_str(), &w, &y);
        if (qov_debug & 0x20) gprint("+_+_+_+_+_ %d {%s} \n", c, cell.c_str());
        snprintf(mv, sizeof mv, "\\movexy{%g}{0}", c * tb.base_owidth);
        std::string piece = mv;
        piece += cell;
        snprintf(mv, sizeof mv, "\\movexy{%g}{0}", -w - c * tb.base_owidth);
        piece += mv;
        if (!out_append(out, outsize, piece.data(), piece.size())) {
            gprint("Too much tabbing text in one section.\n");
            return;
        }
        any = true;
        c = run;
    }
    if (!any && !out_append(out, outsize, "\\movexy{0}{0}", 13)) {
        gprint("Too much tabbing text in one section.\n");
        return;
    }
    out_append(out, outsize, "\n", 1);
}

void begin_tab(int *line, int * /*pcode*/, int * /*cell*/) {
    int font = g_get_font();
    double hei = g_get_hei();
    int just = g_get_just();
    std::string buf(TABLE_BUFF, '\0');
    char *out = buf.data();
    out[0] = 0;
    double y;
    g_textfindend("o", &tb.base_owidth, &y);
    walk_block(line, [&](const char *t, int len) {
        std::string src(t, len);
        tab_line(src.c_str(), out, TABLE_BUFF);
    });
    g_set_font(font);
    g_set_hei(hei);
    text_block(out, 0, just);
}

// ---------------------------------------------------------------------------
// Block-line reader
// ---------------------------------------------------------------------------
void begin_init(char **tokens) {
    static char empty[1] = "";
    if (tokens[TOKEN_MAXTK - 1] == nullptr)
        for (int i = 0; i < TOKEN_MAXTK; i++) tokens[i] = empty;
}

int begin_token(int **pcode, int *cell, int *line, char *buf, char **tokens, int *ntok,
                char *tokbuf) {
    *ntok = 0;
    int len;
    const char *t = stored_text(*line + 1, &len);
    if (!t) {
        // the block's end: leave the line index on the end line
        if (*line + 1 <= ln_count()) *line += 1;
        return 0;
    }
    *line += 1;
    *pcode = ln_pcode(*line);
    *cell = 2;
    if (len > TEX_BLOCKLINE - 1) len = TEX_BLOCKLINE - 1;
    memcpy(buf, t, len);
    buf[len] = 0;
    token(buf, tokens, ntok, tokbuf);
    return 1;
}

void begin_next_line(int *pcode, int *cell) {
    if (pcode[*cell] != 5) {
        gprint("Expecting another text in pcode (5) , got %ld \n", (long)pcode[*cell]);
        return;
    }
    *cell += 2;
}
