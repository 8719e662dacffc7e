// exec.cpp: the command executor: dispatch, skipping, conditionals, loops,
// subroutine lines, assignment, calls, file channels and the opening of the
// device. Drawing, state and block commands are in draw.cpp.
//
// Control flow is resolved at run time. A false `if` sets if_findelse and
// the lines up to its `else` or `end if` are consumed unexecuted; a true
// branch that meets `else` sets if_findendif up to the `end if`. A finished
// loop sets for_skip up to its `next`. While skipping, nested `if` and
// `for`/`until` lines are counted so that the inner ends do not end the
// outer skip. `next` jumps back by setting the caller's line number to the
// loop line - 1 and raising for_loop, which tells the loop line that it is
// being returned to rather than entered.
#include "interp/exec.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "console/console.h"
#include "frontend/keywords.h"
#include "graphics/graphics.h"
#include "interp/bigfile.h"
#include "interp/channels.h"
#include "interp/draw.h"
#include "base/options.h"
#include "interp/eval.h"
#include "interp/lines.h"
#include "interp/vars.h"
#include "frontend/qualifiers.h"
#include "text/font.h"
#include "text/tex.h"

// A textdef ran before the page opened (its character definitions are kept
// when the page opens and resets them).
static int chardefs_before_open;

// Control state, kept across lines for the whole run.
static struct {
    int if_findelse;    // skipping a false if up to its else / end if
    int if_findendif;   // skipping the else branch of a true if
    int if_level;       // if lines met while skipping
    int for_skip;       // skipping the body of a finished loop
    int for_level;      // for/until lines met while skipping
    int for_loop;       // the next loop line executed is a return from next
    int nloop;          // active loops, entries 1..nloop
    std::vector<int> loopadr;       // per loop: its for/until line
    std::vector<double> loopstep;   // per loop: its step
    int init_run_done;  // the device type has been asked
    int done_open;      // the device has been opened in this run
} ex;

int exec_page_open(void) { return ex.done_open; }
void exec_set_page_open(void) { ex.done_open = 1; }
void exec_reset_page(void) { ex.done_open = 0; }

void for_init(void) {
    chardefs_before_open = 0;
    ex.for_loop = 0;
    ex.for_level = 0;
    ex.for_skip = 0;
    ex.if_findelse = 0;
    ex.if_findendif = 0;
    ex.if_level = 0;
    // A run that ended inside loops leaves stale entries; start clean.
    ex.nloop = 0;
    draw_init();
}

// ---------------------------------------------------------------------------
// Evaluation helpers
// ---------------------------------------------------------------------------

double exec_num(pcell *cells, int ncells, int *cp, int *type) {
    double v = 0;
    char s[EVAL_STRMAX];
    s[0] = 0;
    int t = 1;
    if (*cp >= ncells) {
        *cp = ncells;
        if (type) *type = 1;
        return 0;
    }
    eval_n(cells, ncells, cp, &v, s, &t);
    if (type) *type = t;
    return v;
}

int exec_write_item(pcell *cells, int ncells, int *cp, double *v, char *s, int *t) {
    if (*cp >= ncells) return 0;
    if (cells[*cp] != CMD_WRITE) {
        gprint("WRITE, PCODE ERROR, %d  cp %d plen %d\n", cells[*cp], *cp, ncells);
        return 0;
    }
    *cp += 2;
    *v = 0;
    s[0] = 0;
    *t = 1;
    eval_n(cells, ncells, cp, v, s, t);
    return 1;
}

static std::string ev_string(pcell *cells, int ncells, int *cp) {
    double v = 0;
    char s[EVAL_STRMAX];
    s[0] = 0;
    int t = 2;
    if (*cp >= ncells) {
        *cp = ncells;
        return "";
    }
    eval_n(cells, ncells, cp, &v, s, &t);
    s[EVAL_STRMAX - 1] = 0;
    return s;
}

static int cell_at(pcell *cells, int ncells, int i) {
    return (i >= 0 && i < ncells) ? cells[i] : 0;
}

// ---------------------------------------------------------------------------
// Loops
// ---------------------------------------------------------------------------

// Open a loop entry for the loop line `line`.
static void loop_push(int line, double step) {
    ex.nloop++;
    if ((int)ex.loopadr.size() <= ex.nloop) {
        ex.loopadr.resize(ex.nloop + 16, 0);
        ex.loopstep.resize(ex.nloop + 16, 1.0);
    }
    ex.loopadr[ex.nloop] = line;
    ex.loopstep[ex.nloop] = step;
}

// One step of the innermost loop: its variable idx goes on by the loop's
// step; 1 while it has not passed limit (0 too when it is not a number).
static int for_step(int idx, double limit) {
    double step = ex.loopstep[ex.nloop];
    double v = 0;
    var_get(idx, &v);
    v += step;
    var_set(idx, v);
    if (qov_debug & 16) gprint("got back %f \n", v);
    return !((v > limit && step >= 0) || (v < limit && step <= 0) || std::isnan(v));
}

// for: variable index, E from, E limit, step area (1 slot) and its argument.
static void do_for(int *line, pcell *cells, int ncells, int *cp) {
    int idx = cell_at(cells, ncells, (*cp)++);
    if (ex.for_loop == 0 || ex.nloop == 0) {
        double from = exec_num(cells, ncells, cp);
        exec_num(cells, ncells, cp);  // the limit is read again on every return
        int area = *cp;
        double step = 1;
        int slot = cell_at(cells, ncells, area);
        *cp = area + 1;
        if (slot != 0) {
            int at = area + slot;
            step = exec_num(cells, ncells, &at);
            *cp = at;
        }
        loop_push(*line, step);
        var_set(idx, from);
    } else {
        exec_num(cells, ncells, cp);  // from: evaluated and ignored
        double limit = exec_num(cells, ncells, cp);
        if (!for_step(idx, limit)) {
            ex.for_skip = 1;
            ex.for_level = 0;
            ex.nloop--;
        }
        *cp = ncells;
    }
    ex.for_loop = 0;
}

// The cell after the argument item at cp (an expression block or EX_INT).
static int item_end(const pcell *cells, int ncells, int cp) {
    if (cp >= ncells) return ncells;
    if (cells[cp] == EX_INT) return cp + 2;
    if (cells[cp] == EX_BLOCK && cp + 1 < ncells) return cp + 2 + (cells[cp + 1] > 0 ? cells[cp + 1] : 0);
    return cp + 1;
}

// next of a for loop: the step and the test of the loop's for line, done
// here (the start value is not evaluated again). 1 when the body runs again.
static int for_next(int for_line, pcell *cells, int ncells) {
    int idx = cell_at(cells, ncells, 1);
    int cp = item_end(cells, ncells, 2);
    int was = this_line();
    set_this_line(for_line);  // messages of the limit name the for line
    double limit = exec_num(cells, ncells, &cp);
    set_this_line(was);
    if (!for_step(idx, limit)) {
        ex.nloop--;
        return 0;
    }
    return 1;
}

// until: E condition, tested before every pass of the body.
static void do_until(int *line, pcell *cells, int ncells, int *cp) {
    double c = exec_num(cells, ncells, cp);
    if (ex.for_loop == 0 || ex.nloop == 0) loop_push(*line, 1);
    if (c != 0) {
        ex.for_skip = 1;
        ex.for_level = 0;
        ex.nloop--;
    }
    // The body runs with the flag down, so that a loop nested in the body is
    // entered afresh rather than taken for a return from next.
    ex.for_loop = 0;
}

// ---------------------------------------------------------------------------
// Lines run from a decoded form
// ---------------------------------------------------------------------------
// A compiled script line met a second time that assigns a numeric
// expression, returns one, or is the next of a for loop is decoded into what
// running it takes (the variable's place, the expression's steps, the for
// line), found by its line number; what it does and says is what the general
// path below does. The decoded forms hold until the compiled lines are freed.
enum { FX_SLOTS = 256 };
enum : unsigned char { FX_SEEN, FX_SLOW, FX_ASSIGN, FX_RETURN, FX_NEXT };
struct ex_fast {
    const pcell *cells;  // the compiled line, nullptr for a free slot
    int line;
    unsigned gen;        // ln_generation() then
    unsigned char kind;
    int busy;            // runs under way (a subroutine called from it runs)
    int var;             // the variable assigned, or the loop's
    double *slot;        // its number when global (else var_get / var_set)
    int for_line;        // next: the loop's for line
    int end;             // assign, return: the cell after the expression
};
static ex_fast fx_table[FX_SLOTS];
static eval_code fx_code[FX_SLOTS];  // the value, or the loop's limit

// Decode line `line` of ncells cells, met again, into slot k.
static void fx_make(int k, int cmd, int line, const pcell *cells, int ncells) {
    ex_fast &f = fx_table[k];
    f.kind = FX_SLOW;
    if (cmd == CMD_ASSIGN) {
        f.var = cell_at((pcell *)cells, ncells, 1);
        if (eval_decode(&fx_code[k], cells, 2, ncells, &f.end)) f.kind = FX_ASSIGN;
    } else if (cmd == CMD_RETURN) {
        if (eval_decode(&fx_code[k], cells, 1, ncells, &f.end)) f.kind = FX_RETURN;
    } else if (cmd == CMD_NEXT && ex.nloop > 0) {
        int fl = ex.loopadr[ex.nloop], fn = ln_len(fl);
        const pcell *fc = ln_pcode(fl);
        if (fn <= 0 || fc[0] != CMD_FOR || cells != ln_pcode(line)) return;
        f.var = cell_at((pcell *)fc, fn, 1);
        f.for_line = fl;
        int end;
        if (eval_decode(&fx_code[k], fc, item_end(fc, fn, 2), fn, &end)) f.kind = FX_NEXT;
    }
    if (f.kind != FX_SLOW && f.kind != FX_RETURN) f.slot = var_global_slot(f.var);
}

// Run line *line from slot k; false when it is to take the general path.
static double fx_value(ex_fast &f, const eval_code &code) {
    if (!code.calls) return eval_run(code);
    f.busy++;
    double v = eval_run(code);
    f.busy--;
    return v;
}

static bool fx_run(int k, int *line, int ncells, int *end_position) {
    ex_fast &f = fx_table[k];
    const eval_code &code = fx_code[k];
    switch (f.kind) {
    case FX_ASSIGN: {
        double v = fx_value(f, code);
        if (f.slot) *f.slot = v;
        else var_set(f.var, v);
        *end_position = f.end;
        return true;
    }
    case FX_RETURN:
        sub_set_return(fx_value(f, code));
        *end_position = f.end;
        return true;
    case FX_NEXT: {
        if (ex.nloop == 0 || ex.loopadr[ex.nloop] != f.for_line) return false;
        double limit;
        if (code.divides) {  // a message of the limit names the for line
            int was = this_line();
            set_this_line(f.for_line);
            limit = fx_value(f, code);
            set_this_line(was);
        } else {
            limit = fx_value(f, code);
        }
        double step = ex.loopstep[ex.nloop];
        double v;
        if (f.slot) v = *f.slot;
        else var_get(f.var, &v);
        v += step;
        if (f.slot) *f.slot = v;
        else var_set(f.var, v);
        if (qov_debug & 16) gprint("got back %f \n", v);
        if ((v > limit && step >= 0) || (v < limit && step <= 0) || std::isnan(v)) ex.nloop--;
        else *line = f.for_line;
        *end_position = ncells;
        return true;
    }
    default:
        return false;
    }
}

// Run the line from its decoded form when it has one; note a compiled
// script line met for the first time. True when the line has been run.
static inline bool fx_line(int cmd, int *line, const pcell *cells, int ncells, int *end_position) {
    int k = (unsigned)*line % FX_SLOTS;
    ex_fast &f = fx_table[k];
    if (f.cells == cells && f.line == *line && f.gen == ln_generation()) {
        if (f.kind == FX_SLOW || !eval_code_usable()) return false;
        if (f.kind == FX_SEEN) fx_make(k, cmd, *line, cells, ncells);
        return fx_run(k, line, ncells, end_position);
    }
    if (f.busy == 0 && cells == ln_pcode(*line)) {  // (a busy slot is left as it is)
        f.cells = cells;
        f.line = *line;
        f.gen = ln_generation();
        f.kind = FX_SEEN;
    }
    return false;
}

// ---------------------------------------------------------------------------
// File channels
// ---------------------------------------------------------------------------

static void do_fopen(pcell *cells, int ncells, int *cp) {
    std::string name = ev_string(cells, ncells, cp);
    int idx = cell_at(cells, ncells, (*cp)++);
    int access = cell_at(cells, ncells, (*cp)++);
    int chan = f_open(name.c_str(), access, idx);
    var_set(idx, chan);
    *cp = ncells;
}

static void do_fread(int cmd, pcell *cells, int ncells, int *cp) {
    if (cell_at(cells, ncells, *cp) != CMD_WRITE) {
        gprint("FREAD, PCODE ERROR, %d  cp %d plen %d\n", cell_at(cells, ncells, *cp), *cp, ncells);
        return;
    }
    double cv = 0;
    var_get(cell_at(cells, ncells, *cp + 1), &cv);
    *cp += 3;
    // A channel value that is no small number is an invalid channel (the
    // conversion of NaN or a huge value to int is undefined).
    int c = f_testchan(std::isfinite(cv) && std::fabs(cv) < 1e6 ? (int)cv : -1);
    if (cmd == CMD_FREAD && *cp >= ncells) gprint("FREAD requires at least two parameters\n");
    while (*cp < ncells) {
        if (cells[*cp] != CMD_WRITE) {
            gprint("FREAD2, PCODE ERROR, %d  cp %d plen %d\n", cells[*cp], *cp, ncells);
            break;
        }
        int idx = cell_at(cells, ncells, *cp + 1);
        int typ = cell_at(cells, ncells, *cp + 2);
        *cp += 3;
        if (typ == 2)
            var_setstr(idx, f_read_string(c));
        else
            var_set(idx, f_read_number(c));
    }
    if (cmd == CMD_FREADLN) f_read_end(c);
}

static void do_fwrite(int cmd, pcell *cells, int ncells, int *cp) {
    if (cell_at(cells, ncells, *cp) != CMD_WRITE) {
        gprint("WRITE, PCODE ERROR, %d  cp %d plen %d\n", cell_at(cells, ncells, *cp), *cp, ncells);
        return;
    }
    *cp += 2;
    int c = f_write_begin(exec_num(cells, ncells, cp));
    double v;
    char s[EVAL_STRMAX];
    int t;
    while (exec_write_item(cells, ncells, cp, &v, s, &t)) {
        if (t == 2)
            f_write_string(c, s);
        else
            f_write_number(c, v);
    }
    f_write_end(c, cmd == CMD_FWRITELN);
}

// ---------------------------------------------------------------------------
// do_pcode
// ---------------------------------------------------------------------------

// Consume the line while a skip is running; answers 1 when it did.
static int skip_line(int cmd, pcell *cells, int ncells) {
    int end_type = (cmd == CMD_END) ? cell_at(cells, ncells, 1) : -1;
    if (ex.if_findelse) {
        if (qov_debug & 16) gprint("SKIP in skip findelse \n");
        if (cmd == CMD_ELSE) {
            if (ex.if_level == 0) ex.if_findelse = 0;
        } else if (cmd == CMD_END && end_type == 6) {
            if (ex.if_level == 0)
                ex.if_findelse = 0;
            else
                ex.if_level--;
        } else if (cmd == CMD_IF) {
            ex.if_level++;
        }
        return 1;
    }
    if (ex.if_findendif) {
        if (qov_debug & 16) gprint("SKIP, findendif \n");
        if (cmd == CMD_END && end_type == 6) {
            if (ex.if_level == 0)
                ex.if_findendif = 0;
            else
                ex.if_level--;
        } else if (cmd == CMD_END) {
            gprint("Wrong end %d \n", end_type);
        } else if (cmd == CMD_IF) {
            ex.if_level++;
        }
        return 1;
    }
    if (ex.for_skip) {
        if (cmd == CMD_FOR || cmd == CMD_UNTIL) {
            ex.for_level++;
        } else if (cmd == CMD_NEXT) {
            if (ex.for_level == 0)
                ex.for_skip = 0;
            else
                ex.for_level--;
        }
        return 1;
    }
    return 0;
}


void open_page(double width, double height) {
    if (ex.done_open) return;
    std::vector<std::string> keep;
    if (chardefs_before_open) {
        keep.resize(256);
        for (int c = 1; c <= 254; c++) {
            const char *d = tex_findchardef(c);
            if (d) keep[c] = d;
        }
    }
    g_open(width, height);
    ex.done_open = 1;
    if (chardefs_before_open)
        for (int c = 1; c <= 254; c++)
            if (!keep[c].empty()) tex_chardef(c, keep[c].c_str());
    chardefs_before_open = 0;
}

void note_textdef_before_open(void) {
    if (!ex.done_open) chardefs_before_open = 1;
}

// Whether a command needs the page: drawing, graphics state, text and
// blocks do; assignments, control flow, subroutine and text definitions,
// file channels, include and print do not, so a size after them still sets
// the page.
static int needs_page(int cmd, const pcell *cells, int ncells) {
    switch (cmd) {
    case CMD_NONE: case CMD_COMMENT: case CMD_SIZE:
    case CMD_ASSIGN: case CMD_IF: case CMD_ELSE: case CMD_FOR: case CMD_UNTIL: case CMD_NEXT:
    case CMD_WHILE: case CMD_GOTO: case CMD_SUB: case CMD_RETURN: case CMD_CALL:
    case CMD_DEFINE: case CMD_DEFMARKER: case CMD_TEXTDEF:
    case CMD_FOPEN: case CMD_FCLOSE: case CMD_FREAD: case CMD_FREADLN: case CMD_FWRITE:
    case CMD_FWRITELN: case CMD_INCLUDE: case CMD_BIGFILE: case CMD_PRINT:
        return 0;
    case CMD_END: {
        int type = ncells > 1 ? cells[1] : 0;
        return type != BLK_IF && type != BLK_SUB && type != BLK_UNTIL;
    }
    default:
        return 1;
    }
}

void do_pcode(int *line, pcell *cells, int ncells, int *end_position) {
    if (!ex.init_run_done) {
        const char *type = g_get_type();
        set_can_fillpath(type != nullptr && std::strstr(type, "FILLPATH") != nullptr);
        ex.init_run_done = 1;
    }
    set_this_line(*line);
    int cp = 0;
    if (ncells <= 0 || cells == nullptr) {
        *end_position = 0;
        return;
    }
    int cmd = cells[0];
    cp = 1;
    // The command's name for the executor trace and the device's source
    // hook. The path-code device ignores the hook, so the text (a keyword
    // search and a format, a good part of the cost of a short line) is only
    // made while the trace is on.
    if (qov_debug & 16) {
        char *name = nullptr;
        cmd_name(cmd, &name);
        char ss[255];
        std::snprintf(ss, sizeof ss, "Command %d {%s} \n", cmd, name ? name : "");
        gprint("%s", ss);
        g_source(ss);
    }

    if (skip_line(cmd, cells, ncells)) {
        *end_position = cp;
        return;
    }

    // The device opens at the first command that needs the page; the
    // command that opened it is then executed as usual.
    if (!ex.done_open && needs_page(cmd, cells, ncells)) {
        gprint("No SIZE command at top of graph, assuming 10cm by 10cm\n");
        open_page(10, 10);
    }

    if ((cmd == CMD_ASSIGN || cmd == CMD_NEXT || cmd == CMD_RETURN) &&
        fx_line(cmd, line, cells, ncells, end_position))
        return;

    switch (cmd) {
    case CMD_NONE:
    case CMD_COMMENT:
        break;
    case CMD_IF: {
        double v = exec_num(cells, ncells, &cp);
        if (qov_debug & 16) gprint("If expression = %f \n", v);
        if (v == 0) {
            ex.if_findelse = 1;
            ex.if_level = 0;
        }
        break;
    }
    case CMD_ELSE:
        ex.if_findendif = 1;
        ex.if_level = 0;
        break;
    case CMD_FOR:
        do_for(line, cells, ncells, &cp);
        break;
    case CMD_UNTIL:
        do_until(line, cells, ncells, &cp);
        break;
    case CMD_NEXT:
        if (ex.nloop == 0) {
            gprint("Next without for\n");
        } else if (int fl = ex.loopadr[ex.nloop], fn = ln_len(fl);
                   cells == ln_pcode(*line) && cells != nullptr && fn > 0 && ln_pcode(fl)[0] == CMD_FOR) {
            // A for loop of the script: its test at once; the body again, or
            // on after next. (A next of a bigfile line, a copy, goes back.)
            if (for_next(fl, ln_pcode(fl), fn)) *line = fl;
        } else {
            *line = ex.loopadr[ex.nloop] - 1;
            ex.for_loop = 1;
            if (qov_debug & 16)
                gprint("%%FOR   Setting line back to %d  nloop %d \n ", *line, ex.nloop);
        }
        cp = ncells;
        break;
    case CMD_SUB:
        // Met in normal flow: continue after its end sub line.
        if (ncells >= 2) {
            int start = 0, end = 0;
            sub_get_startend(cells[1], &start, &end);
            if (end > *line) *line = end;
            cp = 2;
        }
        break;
    case CMD_RETURN:
        sub_set_return(exec_num(cells, ncells, &cp));
        break;
    case CMD_ASSIGN: {
        int idx = cell_at(cells, ncells, 1);
        cp = 2;
        double v = 0;
        char s[EVAL_STRMAX];
        s[0] = 0;
        int t = 0;
        if (cp < ncells) eval_n(cells, ncells, &cp, &v, s, &t);
        if (t == 1)
            var_set(idx, v);
        else if (t == 2)
            var_setstr(idx, s);
        break;
    }
    case CMD_CALL:
        exec_num(cells, ncells, &cp);
        break;
    case CMD_DEFINE: case CMD_ICON: case CMD_INCLUDE: case CMD_REGION: case CMD_WHILE:
    case CMD_DEFMARKER: case CMD_GOTO: case CMD_PIE: case CMD_PRINT:
        cp = ncells;  // done while compiling, or not implemented (said then)
        break;
    case CMD_DRAW:
        gprint("Not a recognized command \n");
        break;
    case CMD_PLOTTER:
        plotter_fonts();
        break;
    case CMD_BIGFILE: {
        std::string name = ev_string(cells, ncells, &cp);
        for (char &ch : name) ch = (char)std::tolower((unsigned char)ch);
        run_bigfile(name.c_str());
        break;
    }
    case CMD_FOPEN:
        do_fopen(cells, ncells, &cp);
        break;
    case CMD_FCLOSE:
        f_close(exec_num(cells, ncells, &cp));
        break;
    case CMD_FREAD:
    case CMD_FREADLN:
        do_fread(cmd, cells, ncells, &cp);
        break;
    case CMD_FWRITE:
    case CMD_FWRITELN:
        do_fwrite(cmd, cells, ncells, &cp);
        break;
    default:
        if (cmd < 0 || cmd >= CMD_COUNT || !draw_command(cmd, line, cells, ncells, &cp))
            gprint("Not a recognized command \n");
        break;
    }
    *end_position = cp;
}

// The variable tables run a subroutine's lines through the executor.
static const bool exec_hooked = (base_hooks.run_line = do_pcode, true);
