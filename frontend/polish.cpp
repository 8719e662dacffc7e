// polish.cpp: the expression compiler (text -> reverse Polish pcode) and the
// disassembler used by traces and tests.
//
// The text is split in normal mode (operators and brackets are words of
// their own) and read left to right by a two-state loop: expecting an
// operand, or expecting an operator. Operators wait on a pending stack with
// their priority (bracket depth + binding strength); an operator releases
// every waiting one of equal or higher priority, so binary operators group
// from the left. A function argument is compiled by a recursive call on the
// same token stream and embedded as a nested block before the function cell.
#include "frontend/polish.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "console/console.h"
#include "frontend/keywords.h"
#include "frontend/token.h"
#include "base/options.h"

// Tokens of the expression being compiled, shared by the nested compilations
// of function arguments (the caller's stream is read on).
struct pol_stream {
    char **tk = nullptr;      // tk[1..ntk]
    int ntk = 0;
    int pos = 1;              // next token
    int open = 0;             // brackets and calls open, all levels
    bool unclosed = false;    // an argument or call ran out of tokens unclosed
};

struct pol_op {
    int code;   // item code to append when released
    int prio;   // bracket depth + binding strength
};

// Pending operators of every compilation under way: each level uses the
// part above the size it found on entry and gives it back on leaving, so
// nested argument blocks share one stack and its storage is made once.
static std::vector<pol_op> pol_ops;

static const char *type_name(int w) {
    return w == 1 ? "Number" : w == 2 ? "String" : "Nothing";
}

static bool dbg() { return (qov_debug & 4) != 0; }

// Binding strength of binary operator number n.
static int op_prio(int n) {
    if (n <= 2) return 2;
    if (n <= 4) return 3;
    if (n == 5) return 4;
    return 1;
}

void un_quote(const char *word, char *out) {
    size_t n = std::strlen(word);
    if (word[0] == '"') {
        size_t k = n >= 2 ? n - 2 : 0;
        std::memcpy(out, word + 1, k);
        out[k] = 0;
    } else {
        std::memcpy(out, word, n + 1);
    }
}

// A number starts with a digit or a '.' and holds only digits, '.' and 'E'
// (the exponent's sign is a token of its own), so E1 is a name.
bool isnumber(const char *word) {
    if (word[0] != 0 && !((word[0] >= '0' && word[0] <= '9') || word[0] == '.')) return false;
    for (const char *p = word; *p; p++)
        if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == 'E')) return false;
    return true;
}

bool lastchar(const char *word, int c) {
    size_t n = std::strlen(word);
    return n > 0 && (unsigned char)word[n - 1] == (unsigned char)c;
}

// The value strtod gives for a word of digits, '.' and 'E' (n characters,
// NUL-terminated): from_chars reads the same longest prefix and rounds the
// same way (both correctly rounded, no locale in play); a word it refuses
// ("." alone) or whose value is out of range goes to strtod itself.
static double number_value(const char *word, size_t n) {
    // Up to 15 significant digits and a power of ten up to 22: both are
    // exact doubles, so one multiplication or division rounds once, to the
    // correctly rounded value.
    static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char *p = word, *end = word + n;
    uint64_t m = 0;
    int digits = 0, scale = 0, mdigits = 0;
    for (; p < end && *p >= '0' && *p <= '9'; p++, mdigits++)
        if (m != 0 || *p != '0') { m = m * 10 + (uint64_t)(*p - '0'); digits++; }
    if (p < end && *p == '.') {
        for (p++; p < end && *p >= '0' && *p <= '9'; p++, mdigits++, scale--)
            if (m != 0 || *p != '0') { m = m * 10 + (uint64_t)(*p - '0'); digits++; }
    }
    int e = 0;
    bool exp_ok = true;
    if (p < end && *p == 'E') {
        const char *q = ++p;
        for (; p < end && *p >= '0' && *p <= '9' && e < 1000; p++) e = e * 10 + (*p - '0');
        exp_ok = p > q;
    }
    if (p == end && exp_ok && mdigits > 0 && digits <= 15) {
        int k = e + scale;
        if (k >= 0 && k <= 22) return (double)m * pow10[k];
        if (k < 0 && k >= -22) return (double)m / pow10[-k];
    }
    double v = 0;
    auto r = std::from_chars(word, word + n, v, std::chars_format::general);
    if (r.ec == std::errc()) return v;
    return std::strtod(word, nullptr);
}

// A word that is one number as a whole: starts with a digit or '.', holds
// only digits, '.' and 'E', and does not end in 'E' (an exponent whose sign
// the tokenizer split off). Its length in *n.
static bool plain_number(const char *word, size_t *n) {
    const char *p = word;
    if (!((*p >= '0' && *p <= '9') || *p == '.')) return false;
    for (; *p; p++)
        if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == 'E')) return false;
    if (p[-1] == 'E') return false;
    *n = (size_t)(p - word);
    return true;
}

// Map the operator at ts.pos to its number (consuming a second token for
// <=, <>, >=), or 0 when the token is no binary operator.
static bool is1(const char *t, char c) { return t[0] == c && t[1] == 0; }

static int binary_op(pol_stream &ts) {
    const char *t = ts.tk[ts.pos];
    const char *next = ts.pos < ts.ntk ? ts.tk[ts.pos + 1] : "";
    if (t[0] != 0 && t[1] == 0) {
        switch (t[0]) {
        case '+': return OP_ADD;
        case '-': return OP_SUB;
        case '*': return OP_MUL;
        case '/': return OP_DIV;
        case '^': return OP_POW;
        case '=': return OP_EQ;
        case '<':
            if (is1(next, '=')) { ts.pos++; return OP_LE; }
            if (is1(next, '>')) { ts.pos++; return OP_NE; }
            return OP_LT;
        case '>':
            if (is1(next, '=')) { ts.pos++; return OP_GE; }
            return OP_GT;
        case '&': return OP_AND;
        case '|': return OP_OR;
        default: return 0;
        }
    }
    if (std::strcmp(t, ".AND.") == 0) return OP_AND;
    if (std::strcmp(t, ".OR.") == 0) return OP_OR;
    return 0;
}

static bool compile(pol_stream &ts, pcell *pcode, int *plen, int *type, bool top);

// Compile a call of a built-in function or user subroutine whose name is at
// ts.pos: the argument blocks, then the item `item`. w is the type expected
// here; it becomes the result type.
static bool compile_call(pol_stream &ts, pcell *pcode, int *plen, int &w, int item, int ret,
                         int np, const int16_t *bp, const int *up, bool user) {
    ts.pos++;
    if (ts.pos > ts.ntk || !is1(ts.tk[ts.pos], '(')) {
        gprint("Expecting left bracket after function name\n");
        return false;
    }
    if (ts.open >= POLISH_MAXNEST) {
        gprint("Expression nested too deeply, at most %d brackets and calls \n", POLISH_MAXNEST);
        return false;
    }
    ts.pos++;
    ts.open++;
    int nargs = 0;
    if (ts.pos > ts.ntk) {
        ts.unclosed = true;   // "sin(" : no argument, and the bracket stays open
    } else if (is1(ts.tk[ts.pos], ')')) {
        ts.pos++;
    } else {
        for (;;) {
            int at = 0;
            if (nargs < np) at = user ? up[nargs] : bp[nargs];
            if (!compile(ts, pcode, plen, &at, false)) return false;
            nargs++;
            if (ts.pos > ts.ntk) { ts.unclosed = true; break; }
            if (is1(ts.tk[ts.pos], ',')) { ts.pos++; continue; }
            if (is1(ts.tk[ts.pos], ')')) ts.pos++;
            break;
        }
    }
    ts.open--;
    if (nargs > np) {
        if (user) gprint("Too many U paramters got=%d want=%d \n", nargs, np);
        else gprint("Too many parameters got=%d want=%d \n", nargs, np);
        return false;
    }
    if ((w == 1 && ret == 2) || (w == 2 && ret == 1)) {
        gprint("Function of wrong type Expecting {%s} \n", type_name(w));
        return false;
    }
    add_fn(pcode, plen, item);
    if (ret == 1 || ret == 2) w = ret;
    return true;
}

// One expression block from ts.pos on; stops at the end of the tokens, at
// "," or at a ")" that closes no bracket of its own.
static bool compile(pol_stream &ts, pcell *pcode, int *plen, int *type, bool top) {
    const int start = *plen;
    add_i(pcode, plen, EX_BLOCK);
    add_i(pcode, plen, 0);

    int w = *type;
    bool unknown_vars = (w == 1);   // unknown names become variables
    bool unquoted = false;          // an unknown word was taken as a string
    int depth = 0;                  // bracket depth, multiple of 100
    const int open_at_entry = ts.open;
    std::vector<pol_op> &ops = pol_ops;   // pending operators: ops[base..]
    const size_t base = ops.size();
    bool operand = true;

    auto push_op = [&](int code, int prio) {
        if (ops.size() - base >= (size_t)POLISH_MAXOPS) {
            gprint("Expression too complex, more than %d operators waiting \n", POLISH_MAXOPS);
            return false;
        }
        if (dbg()) gprint("Stack oper %d priority %d \n", code, prio);
        ops.push_back({code, prio});
        return true;
    };
    auto fail = [&]() {
        ops.resize(base);
        ts.open = open_at_entry;
        *plen = start;
        *type = 0;
        return false;
    };

    while (ts.pos <= ts.ntk) {
        const char *t = ts.tk[ts.pos];
        if (operand) {
            size_t tn = 0;
            if (plain_number(t, &tn)) {
                // A number in one word (the common case: no exponent sign).
                ts.pos++;
                if (dbg()) gprint("Found number {%s}\n", t);
                add_f(pcode, plen, number_value(t, tn));
                if (w == 2) gprint("Expecting string {%s} \n", t);
                w = 1;
                operand = false;
                continue;
            }
            if (!is1(t, '-') && !is1(t, 'E') && isnumber(t)) {
                // A number; an exponent split by the tokenizer is joined again.
                std::string num = t;
                ts.pos++;
                while (lastchar(num.c_str(), 'E') && ts.pos <= ts.ntk) {
                    const char *n = ts.tk[ts.pos++];
                    num += n;
                    if ((n[0] == '-' || n[0] == '+') && ts.pos <= ts.ntk) num += ts.tk[ts.pos++];
                }
                if (dbg()) gprint("Found number {%s}\n", num.c_str());
                add_f(pcode, plen, std::strtod(num.c_str(), nullptr));
                if (w == 2) gprint("Expecting string {%s} \n", num.c_str());
                w = 1;
                operand = false;
                continue;
            }
            int code, ret, np;
            const int16_t *bp;
            find_un(t, &code, &ret, &np, &bp);
            if (code > 3) {
                if (dbg()) gprint("Found built in function \n");
                if (!compile_call(ts, pcode, plen, w, EX_FN + code, ret, np, bp, nullptr, false))
                    return fail();
                operand = false;
                continue;
            }
            if (code >= 1) {   // unary plus, minus, ABS
                if (!push_op(EX_FN + code, depth + 10)) return fail();
                ts.pos++;
                continue;
            }
            int sub, styp, snp;
            const int *sp;
            hook_sub_find(t, &sub, &styp, &snp, &sp);
            if (sub > 0) {
                if (dbg()) gprint("Found user function \n");
                if (!compile_call(ts, pcode, plen, w, EX_USER + sub, styp, snp, nullptr, sp, true))
                    return fail();
                operand = false;
                continue;
            }
            int idx, vt;
            hook_var_find(t, &idx, &vt);
            if (idx >= 0) {
                if (dbg()) gprint("Found variable %d \n", idx);
                if (vt == 2) add_strvar(pcode, plen, idx);
                else add_var(pcode, plen, idx);
                w = vt;
                ts.pos++;
                operand = false;
                continue;
            }
            if (t[0] == '"') {
                if (dbg()) gprint("Found string \n");
                std::string s(std::strlen(t) + 1, '\0');
                un_quote(t, s.data());
                add_string(pcode, plen, s.c_str());
                w = 2;
                ts.pos++;
                operand = false;
                continue;
            }
            if (is1(t, '(')) {
                if (ts.open >= POLISH_MAXNEST) {
                    gprint("Expression nested too deeply, at most %d brackets and calls \n",
                           POLISH_MAXNEST);
                    return fail();
                }
                ts.open++;
                depth += 100;
                ts.pos++;
                continue;
            }
            if (is1(t, ')') && depth > 0) {
                ts.open--;
                depth -= 100;
                ts.pos++;
                operand = false;
                continue;
            }
            if (is1(t, ')')) gprint("Too many right brackets found in exp \n");
            // An unknown word: a new variable, or (in a string context before
            // any operator) the word itself as a string.
            if (unknown_vars) {
                hook_var_add(t, &idx, &vt);
                if (dbg()) gprint("Found variable %d \n", idx);
                // A new string variable is read as a string (item 4).
                if (vt == 2) add_strvar(pcode, plen, idx);
                else add_var(pcode, plen, idx);
                w = vt;
            } else {
                if (dbg()) gprint("Found string \n");
                add_string(pcode, plen, t);
                unquoted = true;
                w = 2;
            }
            ts.pos++;
            operand = false;
            continue;
        }

        // Expecting an operator.
        if (t[0] == ' ' || t[0] == ',' || (is1(t, ')') && depth == 0)) break;
        if (unquoted) {
            gprint("Expression contained unquoted string\n");
            return fail();
        }
        unknown_vars = true;
        int n = binary_op(ts);
        if (n > 0) {
            if (dbg()) gprint("Found binary operator \n");
            if (w != 1 && w != 2) w = 1;
            int prio = depth + op_prio(n);
            while (ops.size() > base && ops.back().prio >= prio) {
                add_fn(pcode, plen, ops.back().code);
                ops.pop_back();
            }
            if (!push_op((w == 2 ? EX_STROP : EX_OP) + n, prio)) return fail();
            operand = true;
        } else if (is1(t, ')')) {
            ts.open--;
            depth -= 100;
        }
        ts.pos++;
    }

    if (dbg()) gprint("Found END OF EXPRESSION \n");
    if (w != 0 || *type != 0) *type = w;
    if (depth != 0) ts.unclosed = true;
    ts.open = open_at_entry;
    // (The message gets a line end of its own so that it is shown at once.)
    if (top && ts.unclosed) gprint("Missing right brackets\n");
    for (size_t i = ops.size(); i-- > base;) {
        if (dbg())
            gprint("Adding left over operators  I = %d  op=%d \n", (int)(i - base), ops[i].code);
        add_fn(pcode, plen, ops[i].code);
    }
    ops.resize(base);
    if (pcode_overflowed()) {
        gprint("Expression too long for one line \n");
        return fail();
    }
    pcode[start + 1] = *plen - start - 2;
    return true;
}

// The tokenizer does not end words at '.', '&' or '|', so "A&B" or
// "X>1.AND.Y<2" would arrive as single words (and silently become a new
// variable). Split the logical operators out of unquoted words.
static void split_logical(pol_stream &ts, std::vector<std::string> &words,
                          std::vector<char *> &tk) {
    static const char *const ops[] = {".AND.", ".OR.", "&", "|"};
    // Only a word that holds an operator and is more than that operator
    // alone is split; without one the words stay as they are.
    bool any = false;
    for (int i = 1; i <= ts.ntk && !any; i++) {
        const char *w = ts.tk[i];
        if (w[0] == '"') continue;
        // Only '&', '|', ".A" or ".O" can start an operator (numbers hold
        // dots, and pass here at once).
        bool maybe = false;
        for (const char *c = w; *c && !maybe; c++)
            maybe = *c == '&' || *c == '|' || (*c == '.' && (c[1] == 'A' || c[1] == 'O'));
        if (!maybe) continue;
        if (std::strcmp(w, ".AND.") == 0 || std::strcmp(w, ".OR.") == 0 ||
            std::strcmp(w, "&") == 0 || std::strcmp(w, "|") == 0)
            continue;
        any = std::strstr(w, ".AND.") || std::strstr(w, ".OR.") || std::strpbrk(w, "&|");
    }
    if (!any) return;
    words.clear();
    for (int i = 1; i <= ts.ntk; i++) {
        std::string w = ts.tk[i];
        if (w[0] == '"') { words.push_back(w); continue; }
        for (;;) {
            size_t best = std::string::npos, blen = 0;
            for (const char *op : ops) {
                size_t f = w.find(op);
                if (f != std::string::npos && f < best) { best = f; blen = std::strlen(op); }
            }
            if (best == std::string::npos || w.size() == blen) {
                if (!w.empty()) words.push_back(w);
                break;
            }
            if (best > 0) words.push_back(w.substr(0, best));
            words.push_back(w.substr(best, blen));
            w.erase(0, best + blen);
            if (w.empty()) break;
        }
    }
    ts.ntk = (int)words.size();
    tk.assign(words.size() + 2, nullptr);
    for (int i = 0; i < ts.ntk; i++) tk[i + 1] = words[i].data();
    ts.tk = tk.data();
}

// A text that the split leaves whole: no blank, operator, bracket, quote,
// '!', '@', ',', '.', '&', '|' or line end (so also no logical operator).
struct break_table {
    bool at[256];
};
static constexpr break_table make_breaks() {
    break_table b{};
    for (const char *c = " \t,-+*)(<>=/!^@\".&|\n"; *c; c++) b.at[(unsigned char)*c] = true;
    b.at[0] = true;
    return b;
}
static constexpr break_table word_breaks = make_breaks();

static bool one_word(const char *text) {
    if (text[0] == 0) return false;
    const unsigned char *p = (const unsigned char *)text;
    while (!word_breaks.at[*p]) p++;
    return *p == 0;
}

static char upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

// Texts up to this length are split in arrays on the stack.
enum : size_t { POL_SHORT = 255 };

void polish(const char *text, pcell *pcode, int *plen, int *type) {
    if (dbg()) gprint("====Start of expression {%s} \n", text);
    const int start = *plen;
    if (text[0] == 0) {
        gprint("Zero length expression\n");
        add_i(pcode, plen, EX_BLOCK);
        add_i(pcode, plen, 0);
        if (*type == 0) *type = 1;
        return;
    }

    size_t len = 0;
    if (!dbg() && plain_number(text, &len) && !pcode_overflowed() && *plen >= 0 &&
        *plen + 5 <= PCODE_MAX) {
        // One number: its block written at once, as the loop below would.
        pcode[(*plen)++] = EX_BLOCK;
        pcode[(*plen)++] = 3;
        add_f(pcode, plen, number_value(text, len));
        if (*type == 2) gprint("Expecting string {%s} \n", text);
        *type = 1;
        token_space();   // the mode the split below leaves
        return;
    }

    // Split in normal mode into arrays sized for the text: every character
    // can become a word of its own, each word followed by a NUL.
    len = std::strlen(text);
    char line_s[POL_SHORT + 1], buf_s[2 * POL_SHORT + 2];
    char *tk_s[POL_SHORT + 2];
    std::vector<char> line_h, buf_h;
    std::vector<char *> tk_h;
    char *line = line_s, *buf = buf_s;
    pol_stream ts;
    ts.tk = tk_s;
    if (len > POL_SHORT) {
        line_h.assign(text, text + len + 1);
        buf_h.resize(2 * len + 2);
        tk_h.assign(len + 2, nullptr);
        line = line_h.data();
        buf = buf_h.data();
        ts.tk = tk_h.data();
    } else {
        std::memcpy(line, text, len + 1);
    }
    std::vector<std::string> words;
    int refused = 0;
    if (one_word(text)) {
        // The split would give the text itself, upper-cased.
        for (size_t i = 0; i <= len; i++) buf[i] = upper(text[i]);
        ts.tk[1] = buf;
        ts.ntk = 1;
        token_space();   // the mode the split leaves
    } else {
        token_norm();
        refused = token_n(line, ts.tk, &ts.ntk, buf, (int)len + 2, (int)(2 * len + 2));
        token_space();
        split_logical(ts, words, tk_h);
    }
    if (ts.ntk == 0) {
        gprint("Zero length expression\n");
        add_i(pcode, plen, EX_BLOCK);
        add_i(pcode, plen, 0);
        if (*type == 0) *type = 1;
        return;
    }
    if (refused || !compile(ts, pcode, plen, type, true)) {
        gprint("Aborting expression parsing. \n");
        *plen = start;
        *type = 0;
        return;
    }
    if (dbg()) {
        char out[2000];
        expr_dump(pcode + start, out, sizeof out);
        gprint("Compiled {%s} \n", out);
    }
}

// ---------------------------------------------------------------------------
// Disassembler
// ---------------------------------------------------------------------------

static const char *const op_names[] = {"?",  "ADD", "SUB", "MUL", "DIV", "POW", "EQ",
                                       "LT", "LE",  "GT",  "GE",  "NE",  "AND", "OR"};

struct dump_out {
    char *out;
    int size;
    int used;
};

static void put(dump_out &d, const char *s) {
    if (d.used > 0 && d.used < d.size - 1) d.out[d.used++] = ' ';
    while (*s && d.used < d.size - 1) d.out[d.used++] = *s++;
    d.out[d.used] = 0;
}

// List items in cells [from, to) of c.
static void dump_items(const pcell *c, int from, int to, dump_out &d) {
    char tmp[600];
    int i = from;
    while (i < to) {
        int code = c[i];
        if (code == EX_BLOCK && i + 1 < to) {
            int n = c[i + 1];
            int end = i + 2 + (n < 0 ? 0 : n);
            if (end > to) end = to;
            put(d, "[");
            dump_items(c, i + 2, end, d);
            put(d, "]");
            i = end;
            continue;
        }
        if (code == EX_NUM && i + 2 < to) {
            std::snprintf(tmp, sizeof tmp, "NUM %g", pc_get_double(c + i + 1));
            i += 3;
        } else if ((code == EX_VAR || code == EX_STRVAR || code == EX_INT) && i + 1 < to) {
            std::snprintf(tmp, sizeof tmp, "%s %d",
                          code == EX_VAR ? "VAR" : code == EX_STRVAR ? "SVAR" : "INT", c[i + 1]);
            i += 2;
        } else if (code == EX_STR) {
            int maxb = (to - i - 1) * 4;
            const char *s = pc_text(c + i + 1);
            int n = 0;
            while (n < maxb && s[n]) n++;
            std::snprintf(tmp, sizeof tmp, "STR \"%.*s\"", n > 500 ? 500 : n, s);
            i += 1 + pc_text_cells((size_t)n);
        } else if (code > EX_OP && code <= EX_OP + OP_LAST) {
            std::snprintf(tmp, sizeof tmp, "%s", op_names[code - EX_OP]);
            i++;
        } else if (code > EX_STROP && code <= EX_STROP + OP_LAST) {
            std::snprintf(tmp, sizeof tmp, "S%s", op_names[code - EX_STROP]);
            i++;
        } else if (code == EX_PLUS) {
            std::snprintf(tmp, sizeof tmp, "PLUS");
            i++;
        } else if (code == EX_MINUS) {
            std::snprintf(tmp, sizeof tmp, "NEG");
            i++;
        } else if (code > EX_MINUS && code <= EX_FN + FN_LAST) {
            std::snprintf(tmp, sizeof tmp, "%s", fn_name(code - EX_FN));
            i++;
        } else if (code > EX_USER) {
            std::snprintf(tmp, sizeof tmp, "USER %d", code - EX_USER);
            i++;
        } else {
            std::snprintf(tmp, sizeof tmp, "?%d", code);
            i++;
        }
        put(d, tmp);
    }
}

int expr_dump(const pcell *cells, char *out, int size) {
    if (size <= 0) return 0;
    out[0] = 0;
    dump_out d{out, size, 0};
    if (cells[0] == EX_INT) {
        char tmp[40];
        std::snprintf(tmp, sizeof tmp, "INT %d", cells[1]);
        put(d, tmp);
        return 2;
    }
    if (cells[0] != EX_BLOCK) {
        put(d, "?block");
        return 0;
    }
    int n = cells[1] < 0 ? 0 : cells[1];
    dump_items(cells, 2, 2 + n, d);
    return 2 + n;
}
