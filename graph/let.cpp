// let.cpp: datasets made from expressions (LET lines of a graph block).
//
//   LET D3 = SIN(X) FROM 0 TO 10 STEP 0.1   a function of x sampled over a range
//   LET D3 = D1*2+D2                         point by point over other datasets
//
// The expression is one word (no blanks). It is compiled in a local variable
// scope, so X and D1..D99 are variables of this line only. The lines run at
// draw time, in order, before the data window is worked out.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "frontend/pcode.h"
#include "frontend/polish.h"
#include "frontend/token.h"
#include "graph/graph.h"
#include "graph/graph_internal.h"
#include "graph/plot.h"
#include "interp/eval.h"
#include "interp/vars.h"

// Points one LET line may make.
static const long LET_MAX_POINTS = 10000000L;

int checktok(const char *token, const char *word) {
    if (token && std::strcmp(token, word) == 0) return 1;
    gprint("Found token {%s} Wanted {%s} \n", token ? token : "", word);
    return 0;
}

// Make X and every word D<number> of the expression local variables before
// it is compiled, so that a global variable of the same name is neither used
// nor changed by the line.
static void let_locals(const char *expr) {
    const char *p = expr;
    while (*p) {
        if (*p == '"') {
            p++;
            while (*p && *p != '"') p++;
            if (*p) p++;
            continue;
        }
        if (std::isalpha((unsigned char)*p)) {
            const char *s = p;
            while (std::isalnum((unsigned char)*p) || *p == '_' || *p == '$') p++;
            std::string w(s, p);
            if (*p == '(') continue;   // a function name
            bool dn = w.size() >= 2 && w[0] == 'D';
            for (size_t i = 1; dn && i < w.size(); i++)
                if (!std::isdigit((unsigned char)w[i])) dn = false;
            if (w == "X" || dn) {
                int idx, type;
                var_find(w.c_str(), &idx, &type);
                if (idx < VAR_LOCAL_BASE) var_add(w.c_str(), &idx, &type);
            }
            continue;
        }
        p++;
    }
}

static double let_eval(const std::vector<pcell> &code, int len) {
    static char str[EVAL_STRMAX];
    double value = 0;
    int cp = 0, type = 1;
    eval_n(code.data(), len, &cp, &value, str, &type);
    return value;
}

// Store the points made into dataset d.
static void let_store(int d, const std::vector<double> &xs, const std::vector<double> &ys) {
    if (!graph_need_dataset(d)) return;
    data_struct *p = gr.dp[d];
    if (!p) return;
    if (p->xv) gprint("Over writing dataset %d \n", d);
    int n = (int)xs.size();
    gr_dataset_alloc(d, n);
    p = gr.dp[d];
    if (!p || (n > 0 && (!p->xv || !p->yv))) return;
    for (int i = 0; i < n; i++) {
        p->xv[i] = xs[i];
        p->yv[i] = ys[i];
        if (p->miss) p->miss[i] = 0;
        setrange(xs[i], ys[i], 0);
    }
    p->np = n;
}

void do_let(const char *line) {
    if (!line) return;
    std::string src(line);
    std::vector<char> buf(src.begin(), src.end());
    buf.push_back(0);
    static char *tk[TOKEN_MAXTK];
    static char tokbuf[TOKEN_BUFSIZE];
    int ntk = 0;
    token_space();
    token(buf.data(), tk, &ntk, tokbuf);
    auto word = [&](int i) -> const char * { return i >= 1 && i <= ntk ? tk[i] : ""; };

    int d = std::atoi(word(2)[0] ? word(2) + 1 : "");
    if (std::strcmp(word(3), "=") != 0) {
        gprint("%s\n", line);
        gprint("Found {%s} When expecting {=} at token %d \n", word(3), 3);
        return;
    }
    const char *expr = word(4);

    // FROM a TO b [STEP c]
    bool ranged = false;
    double from = 0, to = 0, step = 0;
    for (int ct = 5; ct <= ntk; ct++) {
        if (std::strcmp(tk[ct], "FROM") != 0) continue;
        ranged = true;
        from = get_next_exp(tk, ntk, &ct);
        ct++;
        if (!checktok(word(ct), "TO")) return;
        to = get_next_exp(tk, ntk, &ct);
        if (std::strcmp(word(ct + 1), "STEP") == 0) {
            ct++;
            step = get_next_exp(tk, ntk, &ct);
        } else {
            step = (to - from) / 100;
        }
        break;
    }

    // Compile in a scope of its own.
    var_set_local();
    let_locals(expr);
    std::vector<pcell> code(PCODE_MAX, 0);
    int len = 0, type = 1;
    polish(expr, code.data(), &len, &type);
    int dn_idx[VAR_DN_MAX], dn_var[VAR_DN_MAX], ndn = 0;
    var_find_dn(dn_idx, dn_var, &ndn);
    int xidx = -1, xtype = 0;
    var_find("X", &xidx, &xtype);
    if (xidx < VAR_LOCAL_BASE) xidx = -1;
    var_set_global();
    auto done = [&]() { var_clear_local(); };
    if (type == 0 || len < 2) {
        done();
        return;
    }

    std::vector<double> xs, ys;
    if (!ranged) {
        if (ndn == 0) {
            gprint("Expecting    FROM exp TO exp [ STEP exp] \n");
            gprint("or expression containing Dataset d1,d2 etc\n");
            gprint("But only got {%s}\n", line);
            done();
            let_store(d, xs, ys);
            return;
        }
        // Point by point over the datasets named; the first is the base.
        const data_struct *b = (dn_var[0] >= 0 && dn_var[0] <= GR_MAXDATA) ? gr.dp[dn_var[0]]
                                                                            : nullptr;
        int n = (b && b->xv && b->yv) ? b->np : 0;
        if (!b) gprint("Dataset not defined {%d} \n", dn_var[0]);
        for (int j = 1; j < ndn; j++) {
            const data_struct *r = gr.dp[dn_var[j]];
            if (!r) {
                gprint("Dataset not defined {%d} \n", dn_var[j]);
                continue;
            }
            int rn = r->yv ? r->np : 0;
            if (rn < n) {
                gprint("Dataset %d has only %d points, dataset %d has %d: LET D%d stops there \n",
                       dn_var[j], rn, dn_var[0], n, d);
                n = rn;
            }
        }
        var_alloc_local();
        for (int i = 0; i < n; i++) {
            if (xidx >= 0) var_set(xidx, b->xv[i]);
            for (int j = 0; j < ndn; j++) {
                const data_struct *r = gr.dp[dn_var[j]];
                if (r && r->yv) var_set(dn_idx[j], r->yv[i]);
            }
            double v = let_eval(code, len);
            if (b->miss && b->miss[i]) continue;
            xs.push_back(b->xv[i]);
            ys.push_back(v);
        }
        var_free_local();
        done();
        let_store(d, xs, ys);
        return;
    }

    // A function of X sampled from FROM to TO.
    bool logx = gr.xx[1].log != 0;
    double f = 0, n;
    if (logx) {
        if (from <= 0 || to <= 0) {
            gprint("LOG xaxis needs FROM and TO above zero {%s} \n", line);
            done();
            return;
        }
        if (step < 9 || step > 300) {
            gprint("Due to LOG xaxis stepsize is taken as number of steps (set to 60)\n");
            step = 60;
        }
        n = std::floor(2 * step);
        step = step / 3;
        f = (std::log10(to) - std::log10(from)) / step + 1;
    } else {
        n = step != 0 ? std::floor((to - from) / step + 1) : NAN;
        if (!std::isfinite(n) || n < 0) {
            gprint("LET STEP must lead from FROM to TO {%s} \n", line);
            done();
            return;
        }
    }
    if (n > (double)LET_MAX_POINTS) {
        gprint("Too many points in LET (%.0f), at most %ld are made \n", n, LET_MAX_POINTS);
        n = (double)LET_MAX_POINTS;
    }
    long nmax = (long)n;
    var_alloc_local();
    double x = from;
    // Values are taken at FROM + i*STEP, so that a long run of steps does
    // not drift past TO; the tolerance keeps a last point that rounding
    // would put just beyond it.
    double tol = std::fabs(step) * 1e-9;
    for (long i = 0; i < nmax; i++) {
        if (!logx) x = from + (double)i * step;
        if (x > to + tol) break;
        if (x > to) x = to;
        if (xidx >= 0) var_set(xidx, x);
        double v = let_eval(code, len);
        xs.push_back(x);
        ys.push_back(v);
        if (logx) {
            if (x >= to) break;
            x *= f;
            if (x > to) x = to;
        }
    }
    var_free_local();
    done();
    let_store(d, xs, ys);
}
