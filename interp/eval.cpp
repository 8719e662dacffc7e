// eval.cpp: the expression evaluator.
//
// The items of a block run in order over two parallel stacks addressed by
// one index: a number push stores into stk[nstk], a string push into
// stk_str[nstk] (both after increasing the index). Binary items pop b and a
// and leave the result in a's slot; functions find their arguments in
// consecutive slots, first argument lowest.
//
// Every evaluation works above the index it found (its base) and restores it
// at the end, so a nested evaluation (through a subroutine call) can never
// consume its caller's slots, and a stray value left by a malformed block
// cannot drift the index. Pushing past the top of the stacks, or popping
// below the base, abandons the block with a message instead.
//
// Items the compiler accepts whose meaning this evaluator defines itself:
//   INT(x)        the integer part of x, towards zero (FIX is the floor)
//   NOT(x)        1 when x is 0, else 0
//   RND(x)        a uniform pseudo-random number in [0, x); the sequence is
//                 the same on every run (eval_clear restarts it)
//   VAL(s)        the number s reads as (leading blanks skipped, as strtod
//                 reads it), 0 when s does not start with a number
//   HEIGHT        the current text height (set hei)
//   WIDTH         the current line width (set lwidth)
//   PAGEWIDTH, PAGEHEIGHT  the picture size given by `size`
//   XMIN, XMAX, YMIN, YMAX the data window of the last graph drawn
//   These query functions (and XPOS, YPOS, XEND, YEND) take an optional
//   argument, which is replaced by the value.
//   string < <= > >= <>  byte-wise comparisons giving 1 or 0
//   string .AND. / .OR.  1 when both / either string is not empty
//   string - * / ^       not defined: a message, the first string stands
#include "interp/eval.h"
#include "interp/lines.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/hooks.h"
#include "base/util.h"
#include "console/console.h"
#include "frontend/keywords.h"
#include "frontend/qualifiers.h"
#include "interp/channels.h"
#include "base/options.h"
#include "base/memory.h"
#include "interp/vars.h"

// Evaluator state: the shared stacks and the random sequence.
static struct {
    double stk[EVAL_STACK];     // number slots, 1 .. EVAL_STACK-1
    char *stk_str[EVAL_STACK];  // string slots (heap) or null
    int nstk;                   // index of the top slot
    uint64_t rnd;               // state of the random sequence
} ev = {{0}, {nullptr}, 0, 0x2545F4914F6CDD1Dull};

static const uint64_t RND_SEED = 0x2545F4914F6CDD1Dull;

static const char *const op_name[] = {"", "+", "-", "*", "/", "^", "=", "<",
                                      "<=", ">", ">=", "<>", ".AND.", ".OR."};

void setdstr(char **slot, const char *s) {
    if (*slot != nullptr) myfree(*slot);
    *slot = s ? sdup(s) : nullptr;
}

void eval_clear(void) {
    for (int i = 0; i < EVAL_STACK; i++) setdstr(&ev.stk_str[i], nullptr);
    ev.nstk = 0;
    ev.rnd = RND_SEED;
}

int eval_depth(void) { return ev.nstk; }

// Uniform in [0, 1) (splitmix64).
static double rnd_next(void) {
    uint64_t z = (ev.rnd += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return (double)(z >> 11) * (1.0 / 9007199254740992.0);
}

// x as a 32-bit integer, truncated towards zero and held inside the range.
static int32_t to_int(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return (int32_t)x;
}

// Length of the text of cells [from, to) up to its NUL (or the end).
static int text_len(const pcell *p, int from, int to) {
    int maxb = (to - from) * 4;
    if (maxb <= 0) return 0;
    const char *s = pc_text(p + from);
    int n = 0;
    while (n < maxb && s[n]) n++;
    return n;
}

const char *eval_str(const pcell *pcode, int *cp) {
    // The text is NUL-terminated inside its cells (written by add_string).
    const char *s = pc_text(pcode + *cp + 1);
    *cp += pc_text_cells(std::strlen(s));
    return s;
}

void debug_polish(const pcell *pcode, int *cp) {
    int c = *cp;
    if (pcode[c] != EX_BLOCK) {
        gprint("Expecting expression, v=%d \n", pcode[c]);
        return;
    }
    int n = pcode[c + 1];
    gprint("Expression length %d current point %d \n", n, c);
    if (n > 1000) gprint("Expession is suspiciously long %d \n", n);
    int end = c + 2 + (n < 0 ? 0 : n);
    for (int i = c + 2; i < end; i++) {
        int code = pcode[i];
        gprint("Code=%d ", code);
        if (code == 0) gprint("# ZERO \n");
        else if (code == EX_BLOCK) { gprint("# Expression, length ??? \n"); i++; }
        else if (code == EX_NUM) { gprint("# Floating point number %8x \n", (unsigned)pcode[i + 1]); i += 2; }
        else if (code == EX_VAR) { gprint("# Variable \n"); i++; }
        else if (code == EX_STRVAR) { gprint("# String Variable \n"); i++; }
        else if (code == EX_STR) {
            int k = text_len(pcode, i + 1, end);
            gprint("# String constant {%.*s} \n", k, pc_text(pcode + i + 1));
            i += pc_text_cells((size_t)k);
        } else if (code <= 28) gprint("# Binary operator {%s} \n", code - 10 >= 0 && code - 10 <= 13 ? op_name[code - 10] : "?");
        else if (code <= 48) gprint("# Binary string op {%s} \n", code - 30 >= 0 && code - 30 <= 13 ? op_name[code - 30] : "?");
        else if (code > 199) gprint("# User defined function %d \n", code - 200);
        else gprint("# Built in function (with salt) {%s} \n", fn_name(code - 60));
    }
}

// Fill 15 characters of the local date: "Sun Dec 20 2026".
static void date_text(char *out, size_t size) {
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    std::snprintf(out, size, "%s %s %2d %4d", days[t.tm_wday % 7], months[t.tm_mon % 12],
                  t.tm_mday, t.tm_year + 1900);
}

// 9 characters of the local time: "21:49:08 ".
static void time_text(char *out, size_t size) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    std::snprintf(out, size, "%02d:%02d:%02d ", t.tm_hour, t.tm_min, t.tm_sec);
}

static void upper(std::string &s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
}

// One evaluation: the working positions of the block being run.
struct ev_run {
    int base;        // stack index found on entry
    bool failed;     // the block was abandoned
};

static void eval_block(const pcell *pcode, int c, int end, ev_run &r, int *rtype);

// A numeric binary operator on a and b, for the item loop and the decoded
// form alike. Division by zero is reported and gives a.
static inline double num_binop(int op, double a, double b) {
    switch (op) {
    case OP_ADD: return a + b;
    case OP_SUB: return a - b;
    case OP_MUL: return a * b;
    case OP_DIV:
        if (b != 0) return a / b;
        gprint("Divide by zero %g %g \n", a, b);
        return a;
    case OP_POW: return std::pow(a, b);
    case OP_EQ: return a == b;
    case OP_LT: return a < b;
    case OP_LE: return a <= b;
    case OP_GT: return a > b;
    case OP_GE: return a >= b;
    case OP_NE: return a != b;
    case OP_AND: return a != 0 && b != 0;
    case OP_OR: return a != 0 || b != 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Numeric expressions decoded once
// ---------------------------------------------------------------------------
// A block that holds only numbers, numeric variables, numeric operators and
// the plain one-argument functions is decoded, the second time it is met,
// into a list of steps run on a local stack; the result and the messages
// are those of the item loop below. The decoded form is kept in a small
// table by the block's address, with a copy of its cells: a block at that
// address with other cells (a line compiled again, a scratch buffer) is
// decoded afresh. A block of a compiled script line is not compared: those
// stay as they are until the lines are freed (eval_forget_code).
enum { FE_SLOTS = 1024, FE_CELLS = 96, FE_STEPS = EVAL_CODE_STEPS, FE_DEPTH = EVAL_CODE_DEPTH };
// Steps: pushes of a constant, a global, a local or any other variable
// (through var_get, for its messages); binary operators whose second operand
// is the top value, a constant, a global or a local (a push and the
// operator in one step), one step for each of + - * / and one for the
// others; functions of the top value. One switch runs them all.
constexpr int FB_STK = 0, FB_NUM = 1, FB_GVAR = 2, FB_LVAR = 3;  // second operand
constexpr int FB_ADD = 0, FB_SUB = 1, FB_MUL = 2, FB_DIV = 3, FB_OTHER = 4, FB_N = 5;
constexpr int FS_NUM = 0, FS_GVAR = 1, FS_LVAR = 2, FS_VAR = 3,
              FS_BIN = 4,                   // + second operand * FB_N + class
              FS_FN = FS_BIN + 4 * FB_N,    // the other plain functions (by op)
              FS_SIN = FS_FN + 1, FS_COS = FS_FN + 2, FS_SQRT = FS_FN + 3,
              FS_ABS = FS_FN + 4, FS_MINUS = FS_FN + 5,
              FS_CALL = FS_FN + 6;          // a user subroutine (var: its number)

static unsigned char fe_bin(int src, int op) {
    int cls = op == OP_ADD ? FB_ADD : op == OP_SUB ? FB_SUB : op == OP_MUL ? FB_MUL
            : op == OP_DIV ? FB_DIV : FB_OTHER;
    return (unsigned char)(FS_BIN + src * FB_N + cls);
}

struct fe_entry {
    const pcell *at;        // the block's first cell, nullptr for a free slot
    int ncells;             // cells of the block, header included
    int state;              // 0 seen once, 1 decoded, 2 not for this path
    int line;               // 1 when decoded from a compiled script line
    unsigned gen;           // fe_gen then
    int busy;               // runs of it under way (a call in it is running)
};

// The entries, and apart from them (touched only for a block met twice) the
// cells each was decoded from and its decoded form.
static fe_entry fe_table[FE_SLOTS];
static pcell fe_cells[FE_SLOTS][FE_CELLS];
static eval_code fe_code[FE_SLOTS];
static unsigned fe_gen = 1;  // counts the times the compiled lines were freed

void eval_forget_code(void) { fe_gen++; }
// Freeing the compiled lines forgets what was decoded from them.
static const bool eval_hooked =
    (base_hooks.lines_freed = eval_forget_code, base_hooks.eval_block = eval_n, true);

// 1 when the block at `at` lies in the compiled line being executed.
static inline int fe_in_line(const pcell *at) {
    int line = this_line();
    const pcell *lo = ln_pcode(line);
    return lo != nullptr && at >= lo && at < lo + ln_len(line);
}

static bool fe_plain_fn(int fn) {
    switch (fn) {
    case FN_PLUS: case FN_MINUS: case FN_ABS: case FN_ATN: case FN_COS: case FN_EXP: case FN_LOG:
    case FN_LOG10: case FN_SIN: case FN_SQRT: case FN_TAN: case FN_ACOS: case FN_ASIN: case FN_FIX:
    case FN_INT: case FN_SQR: case FN_SGN: case FN_NOT:
        return true;
    default:
        return false;
    }
}

// Decode cells from..end (the block's items); false when an item is not one
// of the plain ones or the stack would not hold exactly one value at the end.
static bool fe_decode(eval_code &e, const pcell *pcode, int from, int end) {
    int d = 0, n = 0, depth = 0;
    e.divides = e.calls = false;
    for (int i = from; i < end;) {
        int code = pcode[i];
        if (n >= FE_STEPS) return false;
        eval_step &s = e.steps[n];
        if (code == EX_BLOCK) {
            if (i + 1 >= end) return false;
            i += 2;
            continue;
        }
        if (code == EX_NUM) {
            if (i + 2 >= end) return false;
            s.kind = (unsigned char)FS_NUM;
            s.num = pc_get_double(pcode + i + 1);
            d++;
            i += 3;
        } else if (code == EX_VAR) {
            if (i + 1 >= end) return false;
            s.var = pcode[i + 1];
            s.at = var_global_slot(s.var);
            s.kind = (unsigned char)(s.at ? FS_GVAR
                                     : s.var >= VAR_LOCAL_BASE && s.var <= VAR_INDEX_MAX ? FS_LVAR
                                                                                         : FS_VAR);
            d++;
            i += 2;
        } else if (code > EX_OP && code <= EX_OP + OP_LAST) {
            if (d < 2) return false;
            unsigned char op = (unsigned char)(code - EX_OP);
            if (op == OP_DIV) e.divides = true;
            d--;
            i++;
            // The operand pushed just before joins the operator.
            eval_step &p = e.steps[n - 1];
            if (p.kind == FS_NUM || p.kind == FS_GVAR || p.kind == FS_LVAR) {
                p.kind = fe_bin(p.kind == FS_NUM ? FB_NUM : p.kind == FS_GVAR ? FB_GVAR : FB_LVAR, op);
                p.op = op;
                continue;
            }
            s.kind = fe_bin(FB_STK, op);
            s.op = op;
        } else if (code > EX_USER) {
            // A subroutine taking numbers: its arguments are the top values.
            const sub_st *sub = sub_get(code - EX_USER);
            if (sub == nullptr || sub->typ != 1 || d < sub->np) return false;
            for (int p = 1; p <= sub->np; p++)
                if (sub->ptyp[p] != 1) return false;
            s.kind = (unsigned char)FS_CALL;
            e.calls = true;
            s.var = code - EX_USER;
            s.op = (unsigned char)sub->np;
            d += 1 - sub->np;
            i++;
        } else if (code >= EX_FN && code < EX_USER && fe_plain_fn(code - EX_FN)) {
            if (d < 1) return false;
            int fn = code - EX_FN;
            s.kind = (unsigned char)(fn == FN_SIN ? FS_SIN : fn == FN_COS ? FS_COS
                                     : fn == FN_SQRT ? FS_SQRT : fn == FN_ABS ? FS_ABS
                                     : fn == FN_MINUS ? FS_MINUS : FS_FN);
            s.op = (unsigned char)fn;
            i++;
        } else {
            return false;
        }
        if (d > depth) depth = d;
        n++;
    }
    e.nsteps = n;
    return d == 1 && depth <= FE_DEPTH;
}

bool eval_decode(eval_code *code, const pcell *pcode, int c, int ncells, int *end) {
    if (c < 0 || c + 1 >= ncells || pcode[c] != EX_BLOCK) return false;
    int n = pcode[c + 1];
    if (n <= 0 || n > ncells - c - 2) return false;
    *end = c + 2 + n;
    return fe_decode(*code, pcode, c + 2, c + 2 + n);
}

const int &eval_top = ev.nstk;

// A local variable's number; with no local area, var_get says so.
static const double *const *const fe_area = var_local_values();
// The string slots of the local stack: numbers only.
static char *fe_nostr[FE_DEPTH + 2];

static inline double fe_local(const eval_step &s) {
    if (const double *a = *fe_area) return a[s.var - VAR_LOCAL_BASE];
    double v;
    var_get(s.var, &v);
    return v;
}

// The binary steps of one second operand (FETCH, then POP to drop it).
#define FE_BIN_CASES(SRC, FETCH, POP)                                               \
    case FS_BIN + SRC * FB_N + FB_ADD: { double b = FETCH; POP; acc += b; break; }  \
    case FS_BIN + SRC * FB_N + FB_SUB: { double b = FETCH; POP; acc -= b; break; }  \
    case FS_BIN + SRC * FB_N + FB_MUL: { double b = FETCH; POP; acc *= b; break; }  \
    case FS_BIN + SRC * FB_N + FB_DIV: {                                            \
        double b = FETCH; POP;                                                      \
        acc = num_binop(OP_DIV, acc, b);                                            \
        break;                                                                      \
    }                                                                               \
    case FS_BIN + SRC * FB_N + FB_OTHER: {                                          \
        double b = FETCH; POP;                                                      \
        acc = num_binop(s.op, acc, b);                                              \
        break;                                                                      \
    }

// The top value is held in acc, the ones below it in st[1 .. top-1].
double eval_run(const eval_code &e) {
    double st[FE_DEPTH + 2];
    double acc = 0;
    int top = 0;
    for (int k = 0; k < e.nsteps; k++) {
        const eval_step &s = e.steps[k];
        switch (s.kind) {
        case FS_NUM: st[top++] = acc; acc = s.num; break;
        case FS_GVAR: st[top++] = acc; acc = *s.at; break;
        case FS_LVAR: st[top++] = acc; acc = fe_local(s); break;
        case FS_VAR: {
            st[top++] = acc;
            double v;
            var_get(s.var, &v);
            acc = v;
            break;
        }
        FE_BIN_CASES(FB_STK, acc, acc = st[--top])
        FE_BIN_CASES(FB_NUM, s.num, (void)0)
        FE_BIN_CASES(FB_GVAR, *s.at, (void)0)
        FE_BIN_CASES(FB_LVAR, fe_local(s), (void)0)
        case FS_SIN: acc = std::sin(acc); break;
        case FS_COS: acc = std::cos(acc); break;
        case FS_SQRT: acc = std::sqrt(acc); break;
        case FS_ABS: acc = std::fabs(acc); break;
        case FS_MINUS: acc = -acc; break;
        case FS_CALL: {
            // The arguments are the top values, st[top] the last. The body
            // runs with the stack index where the item loop would have it:
            // above the values held here, less the arguments.
            st[top] = acc;
            int base = ev.nstk, t = 1, n = top;
            ev.nstk = base + top - s.op;
            sub_call(s.var, st, fe_nostr, &n, &t);  // takes the arguments, gives one
            ev.nstk = base;
            top = n;
            acc = st[top];
            break;
        }
        default: {
            double &x = acc;
            switch (s.op) {
            case FN_ATN: x = std::atan(x); break;
            case FN_EXP: x = std::exp(x); break;
            case FN_LOG: x = std::log(x); break;
            case FN_LOG10: x = std::log10(x); break;
            case FN_TAN: x = std::tan(x); break;
            case FN_ACOS: x = std::acos(x); break;
            case FN_ASIN: x = std::asin(x); break;
            case FN_FIX: x = std::floor(x); break;
            case FN_INT: x = std::trunc(x); break;
            case FN_SQR: x = x * x; break;
            case FN_SGN: x = x < 0 ? -1 : 1; break;
            case FN_NOT: x = (x == 0) ? 1 : 0; break;
            default: break;  // unary plus
            }
        }
        }
    }
    return acc;
}
#undef FE_BIN_CASES

// The decoded form of the block at pcode + c of ncells cells (header
// included), or nullptr when it is to go through the item loop.
static const fe_entry *fe_find(const pcell *pcode, int c, int ncells) {
    const pcell *at = pcode + c;
    size_t slot = ((uintptr_t)at >> 2) % FE_SLOTS;
    fe_entry &e = fe_table[slot];
    pcell *cells = fe_cells[slot];
    if (e.at == at && e.ncells == ncells) {
        if (e.state == 1 && e.line && e.gen == fe_gen && fe_in_line(at)) return &e;
        if (e.busy) return nullptr;  // left as it is while it runs
        bool same = true;
        for (int k = 0; k < ncells && same; k++) same = cells[k] == at[k];
        if (e.state != 0 && !same) e.state = 0;
        else if (e.state == 1) return &e;
        else if (e.state == 2) return nullptr;
        // Met a second time: decode it.
        std::memcpy(cells, at, sizeof(pcell) * ncells);
        e.state = fe_decode(fe_code[slot], pcode, c + 2, c + ncells) ? 1 : 2;
        e.line = fe_in_line(at);
        e.gen = fe_gen;
        return e.state == 1 ? &e : nullptr;
    }
    if (ncells > FE_CELLS || e.busy) return nullptr;
    e.at = at;
    e.ncells = ncells;
    e.state = 0;
    return nullptr;
}

void eval_n(const pcell *pcode, int ncells, int *cp, double *value, char *string, int *type) {
    int c = *cp;
    if (c < 0 || c >= ncells) {
        gprint("PCODE, Expecting expression, v=%ld cp=%d \n", 0L, c);
        return;
    }
    if (pcode[c] == EX_INT) {
        *value = pc_int_to_num(c + 1 < ncells ? pcode[c + 1] : 0);
        *cp = c + 2;
        return;
    }
    if (pcode[c] != EX_BLOCK || c + 1 >= ncells) {
        gprint("PCODE, Expecting expression, v=%ld cp=%d \n", (long)pcode[c], c);
        return;
    }
    int n = pcode[c + 1];
    if (n > 1000) gprint("Expression is suspiciously long %d \n", n);
    if (n < 0) n = 0;
    int end = c + 2 + n;
    if (end > ncells) {
        gprint("Expression runs past the end of its line (%d cells) \n", ncells);
        end = ncells;
    }
    bool dbg = (qov_debug & 2) != 0;
    if (n > 0 && eval_code_usable()) {
        if (fe_entry *e = const_cast<fe_entry *>(fe_find(pcode, c, end - c))) {
            const eval_code &code = fe_code[e - fe_table];
            if (code.calls) {
                e->busy++;
                *value = eval_run(code);
                e->busy--;
            } else {
                *value = eval_run(code);
            }
            string[0] = 0;
            *type = 1;
            *cp = c + 2 + n;
            return;
        }
    }
    if (dbg) {
        gprint("%%EXP-START, Current point in eval %d %d \n", c, n);
        for (int i = c; i < c + 10 && i < ncells; i++) gprint("%ld ", (long)pcode[i]);
        gprint("\n");
        int dcp = c;
        debug_polish(pcode, &dcp);
    }

    ev_run r{ev.nstk, false};
    int rtype = 1;
    eval_block(pcode, c + 2, end, r, &rtype);

    *value = 0;
    string[0] = 0;
    if (!r.failed && ev.nstk > r.base) {
        *value = ev.stk[ev.nstk];
        if (rtype == 2 && ev.stk_str[ev.nstk] != nullptr) ncpy(string, ev.stk_str[ev.nstk], EVAL_STRMAX - 1);
        if (dbg) gprint("RESULT ISa ==== %d [1] %f   [nstk] %f \n", ev.nstk, ev.stk[1], ev.stk[ev.nstk]);
    } else if (!r.failed && n > 0) {
        gprint("Stack stuffed up in EVAL %d \n", ev.nstk - r.base - 1);
    }
    ev.nstk = r.base;
    *type = rtype;
    if (dbg) {
        gprint("oval %g \n", *value);
        if (rtype == 2) gprint("Evaluated string = {%s} \n", string);
    }
    *cp = c + 2 + n;
}

void eval(pcell *pcode, int *cp, double *value, char *string, int *type) {
    // The block's own length bounds it.
    int c = *cp;
    int ncells = c + 2;
    if (pcode[c] == EX_INT) ncells = c + 2;
    else if (pcode[c] == EX_BLOCK) ncells = c + 2 + (pcode[c + 1] > 0 ? pcode[c + 1] : 0);
    else ncells = c + 1;
    eval_n(pcode, ncells, cp, value, string, type);
}

// ---------------------------------------------------------------------------
// The item loop
// ---------------------------------------------------------------------------

enum { EV_MAXARGS = 128 };   // nested argument blocks tracked at once

static void eval_block(const pcell *pcode, int i, int end, ev_run &r, int *rtype) {
    double *stk = ev.stk;
    char **sstk = ev.stk_str;
    int &nstk = ev.nstk;
    bool dbg = (qov_debug & 2) != 0;
    char buf[EVAL_STRMAX];

    // Ends of the nested argument blocks met so far (innermost on top): a
    // function cell standing exactly where one ends has an argument.
    int arg_end[EV_MAXARGS];
    int narg_end = 0;

    auto fail = [&](const char *msg) {
        if (msg) gprint("%s", msg);
        r.failed = true;
    };
    // Slots above the base the next item may use.
    auto have = [&](int k) {
        if (nstk - r.base >= k) return true;
        gprint("Stack stuffed up in EVAL %d \n", nstk - r.base);
        r.failed = true;
        return false;
    };
    auto room = [&]() {
        if (nstk + 1 < EVAL_STACK) return true;
        gprint("Expression too deep for the evaluation stack (%d values) \n", EVAL_STACK - 1);
        r.failed = true;
        return false;
    };
    auto push_num = [&](double v) {
        if (!room()) return;
        nstk++;
        stk[nstk] = v;
        setdstr(&sstk[nstk], nullptr);
    };
    auto set_str = [&](int slot, const char *s, size_t n) {
        if (n > (size_t)EVAL_STRMAX - 1) {
            gprint("String too long, cut to %d characters \n", EVAL_STRMAX - 1);
            n = EVAL_STRMAX - 1;
        }
        std::string t(s, n);
        setdstr(&sstk[slot], t.c_str());
        stk[slot] = 0;
    };
    auto push_str = [&](const char *s, size_t n) {
        if (!room()) return;
        nstk++;
        set_str(nstk, s, n);
    };
    auto str_at = [&](int slot) -> const char * { return sstk[slot] ? sstk[slot] : ""; };
    // Replace the top argument (when there is one) or push: the query
    // functions with an optional argument.
    auto query = [&](bool has_arg, double v) {
        if (has_arg) {
            if (!have(1)) return;
            stk[nstk] = v;
            setdstr(&sstk[nstk], nullptr);
        } else {
            push_num(v);
        }
    };

    while (i < end && !r.failed) {
        bool has_arg = false;
        while (narg_end > 0 && arg_end[narg_end - 1] <= i) {
            if (arg_end[narg_end - 1] == i) has_arg = true;
            narg_end--;
        }
        int code = pcode[i];
        if (dbg) gprint(" c=%d ", code);

        if (code == EX_BLOCK) {
            if (i + 1 >= end) { fail("Expression block cut short \n"); break; }
            int m = pcode[i + 1] < 0 ? 0 : pcode[i + 1];
            if (narg_end < EV_MAXARGS) arg_end[narg_end++] = i + 2 + m;
            i += 2;
            continue;
        }
        if (code == EX_NUM) {
            if (i + 2 >= end) { fail("Expression block cut short \n"); break; }
            double v = pc_get_double(pcode + i + 1);
            if (dbg) gprint("Got float %f %d %f \n", v, nstk + 1, v);
            push_num(v);
            *rtype = 1;
            i += 3;
            continue;
        }
        if (code == EX_VAR) {
            if (i + 1 >= end) { fail("Expression block cut short \n"); break; }
            double v;
            var_get(pcode[i + 1], &v);
            if (dbg) gprint("Got variable value %ld %f \n", (long)pcode[i + 1], v);
            push_num(v);
            *rtype = 1;
            i += 2;
            continue;
        }
        if (code == EX_STRVAR) {
            if (i + 1 >= end) { fail("Expression block cut short \n"); break; }
            buf[0] = 0;
            var_getstr(pcode[i + 1], buf);
            push_str(buf, std::strlen(buf));
            *rtype = 2;
            i += 2;
            continue;
        }
        if (code == EX_STR) {
            int k = text_len(pcode, i + 1, end);
            push_str(pc_text(pcode + i + 1), (size_t)k);
            *rtype = 2;
            i += 1 + pc_text_cells((size_t)k);
            continue;
        }
        i++;

        // Numeric binary operators.
        if (code > EX_OP && code <= EX_OP + OP_LAST) {
            if (!have(2)) break;
            double v = num_binop(code - EX_OP, stk[nstk - 1], stk[nstk]);
            nstk--;
            stk[nstk] = v;
            setdstr(&sstk[nstk], nullptr);
            continue;
        }
        // String binary operators.
        if (code > EX_STROP && code <= EX_STROP + OP_LAST) {
            if (!have(2)) break;
            const char *a = str_at(nstk - 1), *b = str_at(nstk);
            int op = code - EX_STROP;
            if (op == OP_ADD) {
                std::string s = std::string(a) + b;
                nstk--;
                set_str(nstk, s.data(), s.size());
                *rtype = 2;
                continue;
            }
            if (op >= OP_SUB && op <= OP_POW) {
                gprint("Operator {%s} is not defined for strings \n", op_name[op]);
                nstk--;
                *rtype = 2;
                continue;
            }
            int c = std::strcmp(a, b);   // byte-wise (unsigned char) order
            double v = 0;
            switch (op) {
            case OP_EQ: v = c == 0; break;
            case OP_LT: v = c < 0; break;
            case OP_LE: v = c <= 0; break;
            case OP_GT: v = c > 0; break;
            case OP_GE: v = c >= 0; break;
            case OP_NE: v = c != 0; break;
            case OP_AND: v = (a[0] != 0 && b[0] != 0); break;
            case OP_OR: v = (a[0] != 0 || b[0] != 0); break;
            }
            nstk--;
            stk[nstk] = v;
            setdstr(&sstk[nstk], nullptr);
            *rtype = 1;
            continue;
        }
        if (code > EX_USER) {
            int t = 1;
            sub_call(code - EX_USER, stk, sstk, &nstk, &t);
            if (nstk < r.base) {   // the call took more than this block gave it
                nstk = r.base;
                fail(nullptr);
                break;
            }
            *rtype = t;
            continue;
        }

        // Unary items and built-in functions.
        double *x = &stk[nstk];
        switch (code - EX_FN) {
        case FN_PLUS:
            have(1);
            break;
        case FN_MINUS:
            if (have(1)) *x = -*x;
            break;
        case FN_ABS: if (have(1)) *x = std::fabs(*x); break;
        case FN_ATN: if (have(1)) *x = std::atan(*x); break;
        case FN_COS: if (have(1)) *x = std::cos(*x); break;
        case FN_EXP: if (have(1)) *x = std::exp(*x); break;
        case FN_LOG: if (have(1)) *x = std::log(*x); break;
        case FN_LOG10: if (have(1)) *x = std::log10(*x); break;
        case FN_SIN: if (have(1)) *x = std::sin(*x); break;
        case FN_SQRT: if (have(1)) *x = std::sqrt(*x); break;
        case FN_TAN: if (have(1)) *x = std::tan(*x); break;
        case FN_ACOS: if (have(1)) *x = std::acos(*x); break;
        case FN_ASIN: if (have(1)) *x = std::asin(*x); break;
        case FN_FIX: if (have(1)) *x = std::floor(*x); break;
        case FN_INT: if (have(1)) *x = std::trunc(*x); break;
        case FN_SQR: if (have(1)) *x = *x * *x; break;
        case FN_SGN: if (have(1)) *x = *x < 0 ? -1 : 1; break;
        case FN_NOT: if (have(1)) *x = (*x == 0) ? 1 : 0; break;
        case FN_RND: if (have(1)) *x = rnd_next() * *x; break;
        case FN_VAL:
            if (have(1)) {
                double v = std::strtod(str_at(nstk), nullptr);
                setdstr(&sstk[nstk], nullptr);
                *x = v;
                *rtype = 1;
            }
            break;
        case FN_DATE:
            date_text(buf, sizeof buf);
            push_str(buf, std::strlen(buf));
            *rtype = 2;
            break;
        case FN_TIME:
            time_text(buf, sizeof buf);
            push_str(buf, std::strlen(buf));
            *rtype = 2;
            break;
        case FN_DEVICE: {
            const char *s = hook_device_type();
            if (s == nullptr) s = "";
            push_str(s, std::strlen(s));
            *rtype = 2;
            break;
        }
        case FN_LEFT:
            if (have(2)) {
                std::string s = str_at(nstk - 1);
                int32_t n = to_int(stk[nstk]);
                if (n < 0) n = 0;
                if ((size_t)n < s.size()) s.resize((size_t)n);
                nstk--;
                set_str(nstk, s.data(), s.size());
                *rtype = 2;
            }
            break;
        case FN_RIGHT:
            if (have(2)) {
                std::string s = str_at(nstk - 1);
                int32_t n = to_int(stk[nstk]);
                if (n < 1) n = 1;
                s = (size_t)n - 1 < s.size() ? s.substr((size_t)n - 1) : std::string();
                nstk--;
                set_str(nstk, s.data(), s.size());
                *rtype = 2;
            }
            break;
        case FN_SEG:
            if (have(3)) {
                std::string s = str_at(nstk - 2);
                int32_t a = to_int(stk[nstk - 1]), b = to_int(stk[nstk]);
                if (a < 1) a = 1;
                if (b > (int32_t)s.size()) b = (int32_t)s.size();
                s = b >= a ? s.substr((size_t)a - 1, (size_t)(b - a + 1)) : std::string();
                nstk -= 2;
                set_str(nstk, s.data(), s.size());
                *rtype = 2;
            }
            break;
        case FN_LEN:
            if (have(1)) {
                double v = (double)std::strlen(str_at(nstk));
                setdstr(&sstk[nstk], nullptr);
                *x = v;
                *rtype = 1;
            }
            break;
        case FN_POS:
            if (have(3)) {
                std::string s = str_at(nstk - 2), t = str_at(nstk - 1);
                int32_t n = to_int(stk[nstk]);
                if (n < 1) n = 1;
                double v = 0;
                if ((size_t)n - 1 <= s.size()) {
                    size_t f = s.find(t, (size_t)n - 1);
                    if (f != std::string::npos) v = (double)(f + 1);
                }
                nstk -= 2;
                stk[nstk] = v;
                setdstr(&sstk[nstk], nullptr);
                *rtype = 1;
            }
            break;
        case FN_NUM:
        case FN_NUM1:
            if (have(1)) {
                std::snprintf(buf, sizeof buf, code - EX_FN == FN_NUM ? "%g " : "%g", *x);
                set_str(nstk, buf, std::strlen(buf));
                *rtype = 2;
            }
            break;
        case FN_CHR:
            if (have(1)) {
                char ch = (char)(unsigned char)(to_int(*x) & 0xff);
                set_str(nstk, &ch, ch ? 1 : 0);
                *rtype = 2;
            }
            break;
        case FN_TWIDTH:
        case FN_THEIGHT:
        case FN_TDEPTH:
            if (have(1)) {
                std::string s = str_at(nstk);
                double v = hook_picture_value(code - EX_FN, 0, s.c_str());
                setdstr(&sstk[nstk], nullptr);
                stk[nstk] = v;
                *rtype = 1;
            }
            break;
        case FN_XPOS:
        case FN_YPOS:
        case FN_XEND:
        case FN_YEND:
        case FN_HEIGHT:
        case FN_WIDTH:
        case FN_PAGEWIDTH:
        case FN_PAGEHEIGHT:
        case FN_XMIN:
        case FN_XMAX:
        case FN_YMIN:
        case FN_YMAX: query(has_arg, hook_picture_value(code - EX_FN, 0, "")); *rtype = 1; break;
        case FN_XGRAPH:
        case FN_YGRAPH: if (have(1)) *x = hook_picture_value(code - EX_FN, *x, ""); *rtype = 1; break;
        case FN_CVTGREY:
            if (have(1)) {
                int32_t c = to_int(std::floor(*x * 255)) & 0xff;
                *x = pc_int_to_num(0x01000000 | c << 16 | c << 8 | c);
            }
            break;
        case FN_CVTRGB:
            if (have(3)) {
                int32_t rr = to_int(std::floor(stk[nstk - 2] * 255)) & 0xff;
                int32_t g = to_int(std::floor(stk[nstk - 1] * 255)) & 0xff;
                int32_t b = to_int(std::floor(stk[nstk] * 255)) & 0xff;
                nstk -= 2;
                stk[nstk] = pc_int_to_num(0x01000000 | rr << 16 | g << 8 | b);
                setdstr(&sstk[nstk], nullptr);
            }
            break;
        case FN_CVTINT:
            if (have(1)) *x = pc_int_to_num(to_int(std::floor(*x)));
            *rtype = 1;
            break;
        case FN_CVTMARKER:
        case FN_CVTCOLOR:
        case FN_CVTFONT:
            if (have(1)) {
                std::string s = str_at(nstk);
                upper(s);
                int f = code - EX_FN;
                int32_t v = 0;
                if (f == FN_CVTMARKER) v = pass_marker(s.c_str());
                else if (f == FN_CVTFONT) v = hook_font_number(s.c_str());
                else if (s.find('$') != std::string::npos) gprint("Error in color name {%s} \n", s.c_str());
                else v = pass_color(s.c_str());
                // The named lookups may evaluate expressions of their own;
                // they leave the index where they found it.
                setdstr(&sstk[nstk], nullptr);
                stk[nstk] = pc_int_to_num(v);
                *rtype = 1;
            }
            break;
        case FN_EOF:
            if (have(1)) *x = f_eof(to_int(*x)) ? 1 : 0;
            break;
        default:
            gprint("Unrecognised pcode exp prim %d at position=%d \n", code, i - 1);
            break;
        }
    }
    if (dbg && !r.failed && nstk > r.base)
        gprint("RESULT ISb ==== %d [1] %f   [nstk] %f \n", nstk, stk[1], stk[nstk]);
}
