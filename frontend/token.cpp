// Tokenizer: splits one line into words with one of two terminator tables.
#include "frontend/token.h"

#include <cstring>

#include "console/console.h"

// Tokenizer state: the two terminator tables (1 = ends a word), the table in
// use, and whether the tables were built.
static struct {
    unsigned char norm[256];
    unsigned char space[256];
    const unsigned char *cur;
    int built;
} tok;

static void build_tables(void) {
    if (tok.built) return;
    std::memset(tok.norm, 0, sizeof tok.norm);
    std::memset(tok.space, 0, sizeof tok.space);
    for (const unsigned char *s = (const unsigned char *)" \t,-+*)(<>=/!^@"; *s; s++) tok.norm[*s] = 1;
    for (const unsigned char *s = (const unsigned char *)" \t!"; *s; s++) tok.space[*s] = 1;
    tok.norm[0] = tok.space[0] = 1;
    if (tok.cur == nullptr) tok.cur = tok.space;
    tok.built = 1;
}

void token_norm(void) {
    build_tables();
    tok.cur = tok.norm;
}

void token_space(void) {
    build_tables();
    tok.cur = tok.space;
}

char *find_non_space(char *p) {
    while (*p == ' ' || *p == '\t') p++;
    return p;
}

char *find_term(char *p) {
    build_tables();
    char *q = p;
    while (*q != 0) {
        if (*q == '"') {
            q++;
            while (*q != 0 && *q != '"') q++;
            if (*q == 0) break;
            q++;  // the closing quote is part of the word
            continue;
        }
        if (tok.cur[(unsigned char)*q]) break;
        q++;
    }
    if (q > p) return q - 1;
    if (*q == ' ' || *q == '\t' || *q == 0) return q - 1;
    return q;
}

static char upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

static void refuse(void) { gprint("Subscript out of range in tokenizer (use shorter lines) \n"); }

int token_n(char *line, char **tk, int *ntk, char *buffer, int maxtk, int bufsize) {
    build_tables();
    int n = 0, used = 0, refused = 0;
    char *p = find_non_space(line);
    while (*p != 0) {
        if (*p == ' ' || *p == '\t') {
            *p = ' ';
            p = find_non_space(p);
            continue;
        }
        if (*p == '!') break;
        // The word's end as find_term finds it: up to a terminator, a quoted
        // part taken whole; a terminator at the start is a word of its own.
        // The word is copied (upper-cased outside quotes) while it is read,
        // as far as the buffer has room.
        const unsigned char *term = tok.cur;
        char *out = buffer + used;
        const int room = bufsize - used - 1;   // characters before the NUL
        int k = 0;
        char *q = p;
        while (*q != 0) {
            if (*q == '"') {
                if (k < room) out[k] = '"';
                k++;
                q++;
                while (*q != 0 && *q != '"') {
                    if (k < room) out[k] = *q;
                    k++;
                    q++;
                }
                if (*q == 0) break;
                if (k < room) out[k] = '"';
                k++;
                q++;
                continue;
            }
            if (term[(unsigned char)*q]) break;
            if (k < room) out[k] = upper(*q);
            k++;
            q++;
        }
        if (q == p) {   // p is no blank and no NUL here: a terminator
            if (k < room) out[k] = *p;
            k = 1;
            q = p + 1;
        }
        int len = k;
        // Refuse what the caller's arrays cannot hold, and lines with more
        // words than any command has.
        if (n + 1 > TOKEN_MAXWORDS || n + 1 >= maxtk || used + len + 1 > bufsize) {
            refuse();
            refused = 1;
            break;
        }
        n++;
        tk[n] = out;
        out[len] = 0;
        used += len + 1;
        p = q;
    }
    // Words lie back to back in buffer: each one's length is known from
    // where the next one starts (the last one's from the text used).
    const int words = n;
    auto length = [&](int k) {
        return (int)((k < words ? tk[k + 1] : buffer + used) - tk[k]) - 1;
    };
    if (n > 0 && tk[n][0] == '\n') n--;
    if (n > 0 && tk[n][0] == ' ' && tk[n][1] == 0) n--;
    if (n > 0) {
        int l = length(n);
        if (l > 0 && tk[n][l - 1] == '\n') tk[n][l - 1] = 0;
    }
    *ntk = n;
    return refused;
}

int token(char *line, char **tk, int *ntk, char *buffer) {
    return token_n(line, tk, ntk, buffer, TOKEN_MAXTK, TOKEN_BUFSIZE);
}

static int is_data_sep(char c) {
    return c == ' ' || c == ',' || c == '=' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

void token_data_n(char *line, char **tk, int *ntk, char *buffer, int maxtk, int bufsize) {
    int n = 0, used = 0;
    char *p = line;
    for (;;) {
        while (*p != 0 && is_data_sep(*p)) p++;
        if (*p == 0 || *p == '"' || *p == '!' || *p == ';') break;
        char *start = p;
        while (*p != 0 && !is_data_sep(*p)) p++;
        int len = (int)(p - start);
        if (*p != 0) *p++ = 0;  // cut the field in place
        if (n + 1 >= maxtk || used + len + 1 > bufsize) {
            refuse();
            break;
        }
        n++;
        tk[n] = buffer + used;
        for (int i = 0; i < len; i++) buffer[used++] = upper(start[i]);
        buffer[used++] = 0;
    }
    *ntk = n;
}

void token_data(char *line, char **tk, int *ntk, char *buffer) {
    token_data_n(line, tk, ntk, buffer, TOKEN_MAXTK, TOKEN_BUFSIZE);
}
