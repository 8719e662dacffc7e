// vars.cpp: global and local variables, local areas per call, and the
// subroutine table.
#include "interp/vars.h"
#include "base/hooks.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/util.h"
#include "console/console.h"
#include "interp/channels.h"
#include "interp/lines.h"
#include "base/options.h"
#include "interp/eval.h"
#include "base/memory.h"

// One saved local area: values and strings of the locals of one call.
struct var_area {
    double *val;   // VAR_MAX_LOCAL numbers
    char **str;    // VAR_MAX_LOCAL heap strings or null
    int str_hi;    // strings may be held below this slot only
    int val_hi;    // numbers may be other than 0 below this slot only
};

// Variable state of one run.
static struct {
    char *names[VAR_MAX_GLOBAL];    // global names (heap)
    int type[VAR_MAX_GLOBAL];       // 1 number, 2 string
    double val[VAR_MAX_GLOBAL];     // numeric values
    char *str[VAR_MAX_GLOBAL];      // string values (heap) or null
    int nvar;                       // globals defined
    // The first global of each name (keys point at names[i]).
    std::unordered_map<std::string_view, int> byname;
    char *lnames[VAR_MAX_LOCAL];    // local names being compiled
    int ltype[VAR_MAX_LOCAL];
    int nlvar;
    var_area cur;                   // current local area (val null: none)
    std::vector<var_area> saved;    // areas of the calls below this one
    std::vector<var_area> spare;    // zeroed areas kept for the next calls
    int local;                      // 1 while new names are local
} vs;

// Subroutine state: records from index 1 (sb[0] unused).
static struct {
    std::vector<sub_st *> sb{nullptr};
    std::unordered_map<std::string, int> byname;  // the number each name finds
    int depth;          // nested calls running
    int refused;        // a too-deep call was reported at this outer call
    double return_value;  // set by the `return` command, pushed by sub_call
} ss;

static int name_type(const char *name) {
    size_t n = std::strlen(name);
    return (n > 0 && name[n - 1] == '$') ? 2 : 1;
}

// ---------------------------------------------------------------------------
// Variables
// ---------------------------------------------------------------------------

void var_find(const char *name, int *index, int *type) {
    for (int i = 0; i < vs.nlvar; i++)
        if (std::strcmp(vs.lnames[i], name) == 0) {
            *index = VAR_LOCAL_BASE + i;
            *type = vs.ltype[i];
            return;
        }
    auto it = vs.byname.find(std::string_view(name));
    if (it != vs.byname.end()) {
        *index = it->second;
        *type = vs.type[it->second];
        return;
    }
    *index = -1;
}

void var_add(const char *name, int *index, int *type) {
    *type = name_type(name);
    if (vs.local) {
        if (vs.nlvar >= VAR_WARN_AT) gprint("Too many local variables \n");
        if (vs.nlvar >= VAR_MAX_LOCAL) {
            gprint("No room for local variable {%s}, at most %d \n", name, VAR_MAX_LOCAL);
            *index = -1;
            return;
        }
        vs.lnames[vs.nlvar] = nullptr;
        mystrcpy(&vs.lnames[vs.nlvar], name);
        vs.ltype[vs.nlvar] = *type;
        *index = VAR_LOCAL_BASE + vs.nlvar++;
        return;
    }
    if (vs.nvar >= VAR_WARN_AT) gprint("Too many global variables \n");
    if (vs.nvar >= VAR_MAX_GLOBAL) {
        gprint("No room for global variable {%s}, at most %d \n", name, VAR_MAX_GLOBAL);
        *index = -1;
        return;
    }
    int i = vs.nvar++;
    vs.names[i] = nullptr;
    mystrcpy(&vs.names[i], name);
    vs.byname.emplace(std::string_view(vs.names[i]), i);
    vs.type[i] = *type;
    vs.val[i] = 0;
    vs.str[i] = nullptr;
    *index = i;
}

void var_findadd(const char *name, int *index, int *type) {
    var_find(name, index, type);
    if (*index == -1) var_add(name, index, type);
}

void var_def(const char *name, double value) {
    int idx, type;
    var_findadd(name, &idx, &type);
    if (idx >= 0) var_set(idx, value);
}

// The index to use for a get or set: bad indexes are reported and replaced
// (1 for an invalid index, 0 for a local index without a local area).
static int var_check(int index) {
    if (index < 0 || index > VAR_INDEX_MAX) {
        gprint("Variable index is wrong %d \n", index);
        index = 1;
    }
    if (index >= VAR_LOCAL_BASE && vs.cur.val == nullptr) {
        gprint("No local variables assigned \n");
        index = 0;
    }
    return index;
}

void var_set(int index, double value) {
    index = var_check(index);
    if (index >= VAR_LOCAL_BASE) {
        int slot = index - VAR_LOCAL_BASE;
        vs.cur.val[slot] = value;
        if (slot >= vs.cur.val_hi) vs.cur.val_hi = slot + 1;
    }
    else vs.val[index] = value;
}

void var_get(int index, double *value) {
    index = var_check(index);
    if (index >= VAR_LOCAL_BASE) *value = vs.cur.val[index - VAR_LOCAL_BASE];
    else *value = vs.val[index];
}

double *var_global_slot(int index) {
    return index >= 0 && index < VAR_LOCAL_BASE ? &vs.val[index] : nullptr;
}

const double *const *var_local_values(void) { return &vs.cur.val; }

void var_setstr(int index, const char *s) {
    index = var_check(index);
    if (index >= VAR_LOCAL_BASE) {
        int slot = index - VAR_LOCAL_BASE;
        mystrcpy(&vs.cur.str[slot], s);
        if (slot >= vs.cur.str_hi) vs.cur.str_hi = slot + 1;
    }
    else mystrcpy(&vs.str[index], s);
}

void var_getstr_n(int index, char *buffer, int size) {
    index = var_check(index);
    const char *s;
    if (index >= VAR_LOCAL_BASE) {
        s = vs.cur.str[index - VAR_LOCAL_BASE];
        if (s == nullptr) {
            gprint("ERROR, variable not defined\n");
            return;
        }
    } else {
        s = vs.str[index];
        if (s == nullptr) {
            gprint("String Variable not defined %d \n", index);
            s = "";
        }
    }
    if (size <= 0) return;
    ncpy(buffer, s, size - 1);
}

void var_getstr(int index, char *buffer) { var_getstr_n(index, buffer, EVAL_STRMAX); }

void var_set_local(void) {
    var_clear_local();
    vs.local = 1;
}

void var_set_global(void) { vs.local = 0; }

void var_clear_local(void) {
    for (int i = 0; i < vs.nlvar; i++) myfrees(vs.lnames[i], "lvar_name");
    vs.nlvar = 0;
}

// A fresh zeroed area. Areas of finished calls are kept zeroed in `spare`
// and handed out again, so a call costs no allocation once the deepest
// nesting has been reached.
static var_area area_new(void) {
    if (!vs.spare.empty()) {
        var_area a = vs.spare.back();
        vs.spare.pop_back();
        return a;
    }
    var_area a;
    a.val = (double *)myallocn(VAR_MAX_LOCAL, sizeof(double));
    a.str = (char **)myallocn(VAR_MAX_LOCAL, sizeof(char *));
    a.str_hi = 0;
    a.val_hi = 0;
    return a;
}

static void area_clear_strings(var_area *a) {
    for (int i = 0; i < a->str_hi; i++)
        if (a->str[i] != nullptr) {
            myfrees(a->str[i], "lvar_str");
            a->str[i] = nullptr;
        }
    a->str_hi = 0;
}

static void area_free(var_area *a) {
    if (a->val == nullptr) return;
    area_clear_strings(a);
    myfrees(a->str, "lvar_str");
    myfrees(a->val, "lvar_val");
    a->val = nullptr;
    a->val_hi = 0;
    a->str = nullptr;
}

// Zero the area and keep it for the next call.
static void area_recycle(var_area *a) {
    if (a->val == nullptr) return;
    area_clear_strings(a);
    std::memset(a->val, 0, (size_t)a->val_hi * sizeof(double));
    // Made afresh rather than copied: a copy reads back the counts just
    // written, a stall on every call.
    vs.spare.push_back(var_area{a->val, a->str, 0, 0});
    a->val_hi = 0;
    a->val = nullptr;
    a->str = nullptr;
}

void var_alloc_local(void) {
    vs.saved.push_back(vs.cur);
    vs.cur = area_new();
}

void var_free_local(void) {
    if (vs.saved.empty()) {
        gprint("Cannot free local as none saved \n");
        return;
    }
    area_recycle(&vs.cur);
    vs.cur = vs.saved.back();
    vs.saved.pop_back();
}

void var_find_dn(int *index_array, int *number_array, int *count) {
    *count = 0;
    for (int i = 0; i < vs.nlvar && *count < VAR_DN_MAX; i++) {
        const char *n = vs.lnames[i];
        if (n[0] != 'D' || n[1] < '0' || n[1] > '9') continue;
        char *end;
        long d = std::strtol(n + 1, &end, 10);
        if (*end != 0 || d < 1 || d > 99) continue;
        index_array[*count] = VAR_LOCAL_BASE + i;
        number_array[*count] = (int)d;
        (*count)++;
    }
}

void var_clear(void) {
    vs.byname.clear();
    for (int i = 0; i < vs.nvar; i++) {
        myfrees(vs.names[i], "var_name");
        if (vs.str[i] != nullptr) myfrees(vs.str[i], "var_str");
        vs.names[i] = vs.str[i] = nullptr;
    }
    vs.nvar = 0;
    var_clear_local();
    area_free(&vs.cur);
    while (!vs.saved.empty()) {
        area_free(&vs.saved.back());
        vs.saved.pop_back();
    }
    while (!vs.spare.empty()) {
        area_free(&vs.spare.back());
        vs.spare.pop_back();
    }
    vs.local = 0;
}

int var_count(void) { return vs.nvar; }

void tables_reset(void) {
    free_pcode();
    var_clear();
    sub_clear();
    f_init();
}

// ---------------------------------------------------------------------------
// Subroutines
// ---------------------------------------------------------------------------

static int nsb(void) { return (int)ss.sb.size() - 1; }

static void sub_free(sub_st *s) {
    if (s->name) myfrees(s->name, "sub_name");
    for (int p = 1; p <= SUB_MAX_PARAM; p++)
        if (s->pname[p]) myfrees(s->pname[p], "sub_pname");
    myfrees(s, "sub_st");
}

void sub_clear(void) {
    for (int i = 1; i <= nsb(); i++) sub_free(ss.sb[i]);
    ss.sb.assign(1, nullptr);
    ss.byname.clear();
    ss.depth = 0;
    ss.refused = 0;
    ss.return_value = 0;
}

int sub_def(const char *name) {
    // An earlier subroutine of the same name can no longer be found by name;
    // calls already compiled to its number still reach it.
    // The names are found through byname, so that defining and finding
    // stay quick with thousands of subroutines.
    auto was = ss.byname.find(name);
    if (was != ss.byname.end()) {
        int i = was->second;
        mystrcpy(&ss.sb[i]->name, "^");
        auto hat = ss.byname.find("^");
        if (hat == ss.byname.end() || hat->second > i) ss.byname["^"] = i;
    }
    sub_st *s = (sub_st *)myallocz(sizeof(sub_st));
    mystrcpy(&s->name, name);
    s->typ = 1;
    ss.sb.push_back(s);
    ss.byname[name] = nsb();
    return nsb();
}

const sub_st *sub_get(int number) {
    if (number < 1 || number > nsb()) return nullptr;
    return ss.sb[number];
}

int sub_count(void) { return nsb(); }

void sub_param(int number, const char *name) {
    if (number < 1 || number > nsb()) {
        gprint("idx is out of range \n");
        return;
    }
    sub_st *s = ss.sb[number];
    if (s->np >= SUB_MAX_PARAM) {
        gprint("Too many parameters for subroutine {%s}, at most %d \n", s->name, SUB_MAX_PARAM);
        return;
    }
    s->np++;
    mystrcpy(&s->pname[s->np], name);
    int idx, type;
    var_add(name, &idx, &type);
    s->ptyp[s->np] = type;
}

void sub_set_startend(int number, int start, int end) {
    if (number < 1 || number > nsb()) {
        gprint("idx is out of range \n");
        return;
    }
    ss.sb[number]->start = start;
    ss.sb[number]->end = end;
}

void sub_get_startend(int number, int *start, int *end) {
    const sub_st *s = sub_get(number);
    *start = s ? s->start : 0;
    *end = s ? s->end : 0;
}

void sub_find(const char *name, int *number, int *typ, int *np, const int **ptyp) {
    if (ss.byname.empty()) {   // no subroutine: no key to make
        *number = 0;
        return;
    }
    auto at = ss.byname.find(name);
    if (at != ss.byname.end()) {
        sub_st *s = ss.sb[at->second];
        *number = at->second;
        if (typ) *typ = s->typ;
        if (np) *np = s->np;
        if (ptyp) *ptyp = &s->ptyp[1];
        return;
    }
    *number = 0;
}

void sub_set_return(double value) { ss.return_value = value; }

int sub_depth(void) { return ss.depth; }

static void dump_stack(const double *stack, int nstk) {
    for (int i = 1; i <= 4 && i < EVAL_STACK; i++)
        gprint("STACK IN SUBCALL, (%d) = %f \n", i, i <= nstk ? stack[i] : 0.0);
}

void sub_call(int number, double *stack, char **string_stack, int *nstk, int *type) {
    const sub_st *s = sub_get(number);
    *type = 1;
    if (s == nullptr) {
        gprint("Subroutine number %d is not defined \n", number);
        if (*nstk + 1 < EVAL_STACK) stack[++*nstk] = 0;
        return;
    }
    // Arguments are taken off the stack in any case so that it stays
    // balanced, also for a call that is refused for being too deep.
    if (*nstk < s->np) gprint("parameters in sub_call, not enough **\n");
    if (ss.depth >= SUB_MAX_DEPTH) {
        if (!ss.refused)
            gprint("Subroutine calls nested too deeply (more than %d) in {%s} \n",
                   SUB_MAX_DEPTH, s->name);
        ss.refused = 1;
        *nstk -= s->np;
        if (*nstk < 0) *nstk = 0;
        if (*nstk + 1 < EVAL_STACK) stack[++*nstk] = ss.return_value;
        return;
    }
    if (qov_debug & 0x80) dump_stack(stack, *nstk);

    double saved_return = ss.return_value;
    var_alloc_local();
    for (int p = s->np; p >= 1; p--) {
        if (*nstk < 1) break;
        if (s->ptyp[p] == 1) var_set(VAR_LOCAL_BASE - 1 + p, stack[*nstk]);
        else var_setstr(VAR_LOCAL_BASE - 1 + p, string_stack[*nstk] ? string_stack[*nstk] : "");
        (*nstk)--;
    }

    ss.depth++;
    int start = s->start, end = s->end;
    if (qov_debug & 0x80) gprint("SUB CALL ----- startline %d   end %d \n", start, end);
    // The abort key (Escape, Ctrl-C) also stops a body that loops for ever.
    unsigned poll = 0;  // the keyboard every 256 lines, a signal's flag at once
    for (int line = start + 1; line < end && line >= 1 && line <= ln_count(); line++) {
        if (abort_flag() || ((++poll & 255) == 0 && abort_key())) break;
        if (qov_debug & 0x80) gprint("=Call do pcode, line %d ", line);
        int cp = 0;
        if (base_hooks.run_line != nullptr) base_hooks.run_line(&line, ln_pcode(line), ln_len(line), &cp);
        if (qov_debug & 0x80) gprint("AFTER DO_PCODE I = %d \n", line);
    }
    ss.depth--;
    if (ss.depth == 0) ss.refused = 0;
    if (qov_debug & 0x80) gprint("FINISHED CALL ------\n");

    if (*nstk + 1 < EVAL_STACK) stack[++*nstk] = ss.return_value;
    else gprint("Expression stack full, result of {%s} lost \n", s->name);
    ss.return_value = saved_return;
    var_free_local();
    *type = s->typ;
    if (qov_debug & 0x80) dump_stack(stack, *nstk);
}

// The compiler, which lies below the tables, enters names through these.
static const bool vars_hooked =
    (base_hooks.var_find = var_find, base_hooks.var_add = var_add,
     base_hooks.var_findadd = var_findadd, base_hooks.var_set_local = var_set_local,
     base_hooks.var_set_global = var_set_global, base_hooks.var_clear_local = var_clear_local,
     base_hooks.sub_def = sub_def, base_hooks.sub_param = sub_param,
     base_hooks.sub_set_startend = sub_set_startend, base_hooks.sub_find = sub_find, true);
