// graph.cpp: the `begin graph` ... `end graph` block. The block's lines are
// stored as source text; begin_graph reads them one by one, records what
// they say in the graph state `gr`, and at the block's end draw_graph works
// out the window and draws frame, fills, bars, lines, error bars, markers,
// axes and key, in that order, then frees the graph's memory.
#include "graph/graph.h"
#include "graph/graph_internal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "frontend/polish.h"
#include "frontend/qualifiers.h"
#include "frontend/token.h"
#include "graph/plot.h"
#include "interp/lines.h"
#include "base/options.h"
#include "interp/eval.h"
#include "base/memory.h"
#include "platform/memfree.h"
#include "text/font.h"
#include "text/tex.h"

// Turns the words of each graph line into settings in one shared state, `gr`, then uses them up in
// a single drawing pass. graph_start must come first, since it frees old memory and builds the
// defaults, including dataset record 0, the template that later datasets are copied from.
// graph_line then picks a parser by the line's first word, and the parsers only store what they
// read: sizes, options, LET text and bar or fill records. draw_graph runs last, because the stored
// LET lines, the window and the final box depend on the whole block. Texts, datasets, bars and
// fills hang from `gr` as heap memory, and graph_free releases them at both ends of a block.
graph_state gr;

// The reference is to the live state, so its contents change with each graph line. graph_free
// releases memory and clears counts but leaves the axes box numbers, so these can still be read
// after a block has ended.
const graph_state &graph_view(void) { return gr; }

void graph_set_axes_box(double xbl, double ybl, double xlength, double ylength) {
    gr.xbl = xbl;
    gr.ybl = ybl;
    gr.xlength = xlength;
    gr.ylength = ylength;
}

void graph_set_base_hei(double h) { gr.g_fontsz = h; }

// Valid numbers are 1 for x, 2 for y, 3 for x2 and 4 for y2, the same numbering as axis_type. Any
// other number gives nullptr, so the caller has to test the result.
axis_struct *graph_axis(int t) { return t >= 1 && t <= 4 ? &gr.xx[t] : nullptr; }

// ---------------------------------------------------------------------------
// Small helpers
// ---------------------------------------------------------------------------

static const char *tok(char **tk, int ntk, int i) { return (i >= 1 && i <= ntk) ? tk[i] : ""; }

// A word argument with its quotes removed.
static std::string unq(const char *w) {
    // The buffer is as long as the quoted word plus its terminator, which assumes un_quote never
    // writes more than it reads. The resize then cuts the string at the terminator, so its length
    // matches the text.
    std::string out(std::strlen(w) + 1, '\0');
    un_quote(w, out.data());
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Copy a line style or error-bar word (at most 8 characters).
static void set_word(char *dst, const char *w) {
    // snprintf cuts a longer word to GR_STYLE - 1 characters and still terminates it, so dst must
    // have room for GR_STYLE bytes.
    std::snprintf(dst, GR_STYLE, "%s", w);
}

static char *copy_text(const char *s) { return sdup(s); }

// Setting the pointer to null makes a second call harmless, and lets a command given twice replace
// its text without leaking the first one.
static void free_text(char **p) {
    if (*p) myfrees(*p, "graph text");
    *p = nullptr;
}

// Evaluate one word as an expression (no blanks inside it).
static double eval_word(const char *w) {
    // A missing argument arrives here as the empty text from tok and counts as 0, as does a word
    // that polish gives no type or no code for.
    if (*w == 0) return 0;
    pcell pc[PCODE_MAX];
    int plen = 0, type = 0;
    polish(w, pc, &plen, &type);
    if (type == 0 || plen == 0) return 0;
    double v = 0;
    char s[EVAL_STRMAX];
    s[0] = 0;
    // t starts as 1 for a number. When eval_n leaves 2, the result is text in s, so an expression
    // that yields the text 3.5 still gives the number 3.5.
    int t = 1, cp = 0;
    eval_n(pc, plen, &cp, &v, s, &t);
    if (t == 2) return std::atof(s);
    return v;
}

// Moves ct on before reading, so on entry ct must stand on the word before the value, and on
// return it stands on the value itself. A loop that then does ct++ goes on with the next option.
// If the line ends early the result is 0 and ct lies beyond ntk, which also ends the caller's
// loop.
double get_next_exp(char **tk, int ntk, int *ct) {
    (*ct)++;
    return eval_word(tok(tk, ntk, *ct));
}

// Steps over one token only, and only if it is exactly a single blank.
void doskip(char **tk, int ntk, int *ct) {
    if (std::strcmp(tok(tk, ntk, *ct), " ") == 0) (*ct)++;
}

// The next word (after a lone blank).
static const char *next_word(char **tk, int ntk, int *ct) {
    (*ct)++;
    doskip(tk, ntk, ct);
    return tok(tk, ntk, *ct);
}

// Leaves ct on the colour word, as get_next_exp does with a value, so the option loops can treat
// both kinds of argument alike.
static colortyp next_color(char **tk, int ntk, int *ct) {
    colortyp c{pass_color(next_word(tk, ntk, ct))};
    return c;
}

static int next_font(char **tk, int ntk, int *ct) { return pass_font(next_word(tk, ntk, ct)); }

static int eq(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

// Number after the first letter of a word (D3 -> 3), 0 when none.
static int num_after_letter(const char *w) {
    // The empty word is tested first because w + 1 would point past its terminator. A word such as
    // D-2 gives -2, so callers that use the number as an index must check for negatives too.
    if (*w == 0) return 0;
    return std::atoi(w + 1);
}

void zzzz(const char *step) {
    if (qov_debug & 0x40) gprint("graph module %s done line %d \n", step, gr.done_line);
}

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

void graph_init(void) {
    // Each range starts inside out, with the low end at 1e30 and the high end at -1e30, so it
    // holds no value until real limits are put in.
    gr.range_x1 = gr.range_y1 = gr.range2_x1 = gr.range2_y1 = 1e30;
    gr.range_x2 = gr.range_y2 = gr.range2_x2 = gr.range2_y2 = -1e30;
    gr.xside = 1;
    gr.yside = 2;
    gr.ndata = gr.nfd = gr.g_nbar = 0;
}

// Centres the axes box in the graph area, which starts at the current point. With a width of 10
// and a scale of 0.7 the box is 7 wide and begins 1.5 right of x0; a box 7 high gives a base
// height of 7/23, about 0.30. It must run again whenever the size, a scale or the current point
// changes, because xbl, ybl and the lengths are stored results.
void set_sizelength(void) {
    double x0, y0;
    g_get_xy(&x0, &y0);
    // A scale of 0 would give a box without extent, so it is replaced by the default of 0.7.
    if (gr.g_hscale == 0) gr.g_hscale = 0.7;
    if (gr.g_vscale == 0) gr.g_vscale = 0.7;
    gr.xlength = gr.g_xsize * gr.g_hscale;
    gr.ylength = gr.g_ysize * gr.g_vscale;
    gr.xbl = x0 + (gr.g_xsize - gr.xlength) / 2;
    gr.ybl = y0 + (gr.g_ysize - gr.ylength) / 2;
    gr.g_fontsz = gr.ylength / 23;
}

// Gives dataset d the options set so far for all datasets. It does nothing if d is out of range or
// if either record does not exist yet.
void copy_default(int d) {
    if (d <= 0 || d > GR_MAXDATA || !gr.dp[d] || !gr.dp[0]) return;
    *gr.dp[d] = *gr.dp[0];
    // The struct copy also copied the template's pointers. They are cleared because each record
    // owns its texts and arrays; with shared pointers graph_free would release the same memory
    // twice.
    gr.dp[d]->key_name = nullptr;
    gr.dp[d]->bigfile = nullptr;
    gr.dp[d]->xv = gr.dp[d]->yv = nullptr;
    gr.dp[d]->miss = nullptr;
    gr.dp[d]->np = 0;
}

// Call this before touching gr.dp[d]. It creates a missing record as a copy of the template and
// returns 1, or reports the problem and returns 0, in which case the record must not be used.
int graph_need_dataset(int d) {
    if (d < 1 || d > GR_MAXDATA) {
        gprint("Dataset number %d out of range, datasets are D1 to D%d \n", d, GR_MAXDATA);
        return 0;
    }
    if (!gr.dp[d]) {
        gr.dp[d] = (data_struct *)myallocz(sizeof(data_struct));
        if (!gr.dp[d]) {
            gprint("Memory allocation error, graph dataset \n");
            return 0;
        }
        copy_default(d);
    }
    // ndata is the highest dataset number in use, not a count: asking for D5 alone makes it 5,
    // with gaps below that loops must test for.
    if (d > gr.ndata) gr.ndata = d;
    return 1;
}

// Finds the k-th dataset number that has no x values yet, counting gaps up to ndata first and then
// the numbers after it. With ndata 3 and only D2 empty, k = 1 gives 2, and k = 2 gives 2 + 3 - 1 =
// 4. The result is not checked against GR_MAXDATA; graph_need_dataset does that.
int freedataset(int k) {
    int found = 0;
    for (int i = 1; i <= gr.ndata; i++) {
        if (!gr.dp[i] || !gr.dp[i]->xv) {
            found++;
            if (found == k) return i;
        }
    }
    return k + gr.ndata - found;
}

int axis_type(const char *w) {
    // The two-character tests come first, since X2AXIS also begins with X and would otherwise be
    // taken for axis 1.
    if (std::strncmp(w, "X2", 2) == 0) return 3;
    if (std::strncmp(w, "Y2", 2) == 0) return 4;
    if (w[0] == 'X') return 1;
    if (w[0] == 'Y') return 2;
    gprint("axis type did not match {%s} assuming xaxis \n", w);
    return 1;
}

// Releases the bulky part only: bars, fills and the number arrays. Dataset records stay with their
// key names and styles, because draw_graph calls this before it draws the key. Every pointer is
// cleared, so graph_free can call it again afterwards.
void graph_freedata(void) {
    for (int i = 1; i <= GR_MAXBAR; i++) {
        if (gr.br[i]) myfrees(gr.br[i], "graph bar");
        gr.br[i] = nullptr;
    }
    for (int i = 1; i <= GR_MAXFILL; i++) {
        if (gr.fd[i]) myfrees(gr.fd[i], "graph fill");
        gr.fd[i] = nullptr;
    }
    // Starts at 0 to include the template record, unlike the bar and fill tables, which are filled
    // from 1.
    for (int i = 0; i <= GR_MAXDATA; i++) {
        data_struct *d = gr.dp[i];
        if (!d) continue;
        if (d->xv) myfrees(d->xv, "dataset x");
        if (d->yv) myfrees(d->yv, "dataset y");
        if (d->miss) myfrees(d->miss, "dataset miss");
        d->xv = d->yv = nullptr;
        d->miss = nullptr;
    }
    free_temp();
}

// Releases everything that hangs from gr. The arrays have to go first, through graph_freedata,
// because they are reached through the dataset records freed in the next loop.
void graph_free(void) {
    graph_freedata();
    for (int i = 0; i <= GR_MAXDATA; i++) {
        data_struct *d = gr.dp[i];
        if (!d) continue;
        free_text(&d->key_name);
        free_text(&d->bigfile);
        myfrees(d, "graph dataset");
        gr.dp[i] = nullptr;
    }
    for (int t = 1; t <= 4; t++) {
        axis_struct &a = gr.xx[t];
        free_text(&a.title);
        // Runs over the whole table rather than up to nnam; unused entries are null and free_text
        // skips them.
        for (int i = 0; i <= GR_MAXNAMES; i++) free_text(&a.names[i]);
        a.nnam = 0;
    }
    for (int i = 1; i <= GR_MAXLET; i++) free_text(&gr.letstr[i]);
    gr.nlet = 0;
    gr.ndata = gr.nfd = gr.g_nbar = 0;
}

void graph_reset(void) {
    graph_free();
    graph_unpublish();
}

void graph_start(void) {
    graph_free();   // anything a previous block left (it normally left nothing)
    gr.nlet = 0;
    gr.koffsetx = gr.koffsety = gr.khei = 0;
    gr.kpos[0] = 0;
    gr.knobox = 0;
    gr.g_nobox = 0;
    gr.done_line = 0;
    gr.data_unopened = 0;
    // When less than 50000 is reported free, a font is given up before the new graph starts to
    // allocate.
    if (plat_free_memory() < 50000) freeafont();
    gr.g_hscale = gr.g_vscale = 0.7;
    for (int t = 1; t <= 4; t++) {
        gr.xxgrid[t] = 0;
        vinit_axis(t);
    }
    graph_init();
    // Without a SIZE line the graph fills the user area of the page. The box is worked out here
    // already because TITLE takes its default heights from the base height.
    g_get_usersize(&gr.g_xsize, &gr.g_ysize);
    set_sizelength();
    // The template must be made after graph_free, which releases record 0 as well. Its memory
    // starts zeroed except for lwidth, and the -1 set there passes to every dataset created later.
    gr.dp[0] = (data_struct *)myallocz(sizeof(data_struct));
    gr.dp[0]->lwidth = -1;
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

static void do_title(char **tk, int ntk) {
    // The graph title is kept as the title of axis 3, the top x axis. An X2TITLE line writes the
    // same fields, so the later of the two lines wins.
    axis_struct &a = gr.xx[3];
    free_text(&a.title);
    a.title = copy_text(unq(tok(tk, ntk, 2)).c_str());
    // The defaults come from the base height at this moment, so a SIZE line further down does not
    // change them. For a box 7 high they are about 0.46 for the height and 0.21 for the distance.
    a.title_hei = 1.5 * gr.g_fontsz;
    a.title_dist = 0.7 * gr.g_fontsz;
    for (int ct = 3; ct <= ntk; ct++) {
        const char *w = tk[ct];
        if (eq(w, "HEI")) a.title_hei = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "OFF")) a.title_off = 1;
        else if (eq(w, "COLOR")) a.title_color = next_color(tk, ntk, &ct);
        else if (eq(w, "FONT")) a.title_font = next_font(tk, ntk, &ct);
        else if (eq(w, "DIST")) a.title_dist = get_next_exp(tk, ntk, &ct);
        else gprint("Expecting TITLE sub command, found {%s} pos %d\n", w, ct);
    }
}

static void do_key(char **tk, int ntk) {
    for (int ct = 2; ct <= ntk; ct++) {
        const char *w = tk[ct];
        if (eq(w, "POS") || eq(w, "POSITION")) {
            const char *p = next_word(tk, ntk, &ct);
            // A position that does not fit is refused rather than cut, and the earlier one stays.
            // If none was ever stored, draw_graph uses TR.
            if (std::strlen(p) >= GR_KPOS)
                gprint("Key position {%s} too long, at most %d characters \n", p, GR_KPOS - 1);
            else
                std::snprintf(gr.kpos, GR_KPOS, "%s", p);
        } else if (eq(w, "HEI")) gr.khei = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "NOBOX")) gr.knobox = 1;
        else if (eq(w, "OFFSET")) {
            // Two separate statements keep the order of the arguments: each call moves ct on by
            // one word, so x is read before y.
            gr.koffsetx = get_next_exp(tk, ntk, &ct);
            gr.koffsety = get_next_exp(tk, ntk, &ct);
        } else
            gprint("Unrecognised GRAPH KEY sub command {%s} %d \nExpected  KEY POS BL,TL,BR,TR "
                   "HEI .6 NOBOX OFFSET 2 3 \n",
                   w, ct);
    }
}

// Split a word at commas. A comma inside brackets belongs to its piece, so
// a colour list can hold colour expressions: RED,CVTRGB(0.6,0,0),GREY50.
static int split_commas(const char *w, std::string *parts, int max) {
    // depth counts open brackets and only a comma at depth 0 splits, so RED,CVTRGB(0.6,0,0),GREY50
    // gives three pieces. A stray closing bracket does not take depth below 0. An empty word still
    // gives one empty piece, so callers test for empty pieces.
    int n = 0, depth = 0;
    std::string cur;
    for (const char *p = w;; p++) {
        if (*p == '(') depth++;
        if (*p == ')' && depth > 0) depth--;
        if ((*p == ',' && depth == 0) || *p == 0) {
            // Pieces beyond max are counted but not stored, and the result is capped at max, so
            // the caller can use it as a loop limit over parts.
            if (n < max) parts[n] = cur;
            n++;
            cur.clear();
            if (*p == 0) break;
        } else {
            cur += *p;
        }
    }
    return n < max ? n : max;
}

static void do_bar(char **tk, int ntk) {
    if (gr.g_nbar >= GR_MAXBAR) {
        gprint("Too many BAR commands in one graph, at most %d \n", GR_MAXBAR);
        return;
    }
    bar_struct *b = (bar_struct *)myallocz(sizeof(bar_struct));
    // The record enters the table before its options are read, so graph_freedata will release it
    // whatever the rest of the line holds.
    gr.br[++gr.g_nbar] = b;
    // One slot more than the number of groups allowed, so that one dataset too many is seen below
    // and reported instead of being dropped silently.
    std::string parts[GR_MAXGRP + 1];
    int n = split_commas(tok(tk, ntk, 2), parts, GR_MAXGRP + 1);
    for (int i = 0; i < n; i++) {
        if (parts[i].empty() || parts[i][0] != 'D') continue;
        if (b->ngrp >= GR_MAXGRP) {
            gprint("Too many datasets in bar command {%s}, at most %d \n", tok(tk, ntk, 2),
                   GR_MAXGRP);
            break;
        }
        int d = num_after_letter(parts[i].c_str());
        if (d == 0 || d > 99) gprint("Error in bar command {%s}  token number %d \n", tok(tk, ntk, 2), 2);
        // The bad entry still takes up a group as dataset 0. The groups after it keep their
        // places, and the colour and FROM lists are matched to groups by place.
        if (d < 0 || d > GR_MAXDATA) d = 0;   // no dataset: nothing is drawn for it
        b->to[b->ngrp++] = d;
    }
    // Defaults of every group: black outline, a ramp of greys, from y = 0.
    for (int k = 0; k < b->ngrp; k++) {
        b->color[k].l = G_BLACK;
        // The ramp leaves out both ends: three groups get 0.75, 0.5 and 0.25.
        b->fill[k] = g_get_grey(1.0 - (k + 1.0) / (b->ngrp + 1.0));
        b->from[k] = 0;
        b->lwidth[k] = g_get_line_width();
        set_word(b->lstyle[k], "1");
    }
    for (int ct = 3; ct <= ntk; ct++) {
        const char *w = tk[ct];
        if (eq(w, "DIST")) b->dist = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "WIDTH")) b->width = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "3D")) {
            b->x3d = get_next_exp(tk, ntk, &ct);
            b->y3d = get_next_exp(tk, ntk, &ct);
        } else if (eq(w, "NOTOP")) b->notop = 1;
        else if (eq(w, "LSTYLE")) set_word(b->lstyle[0], next_word(tk, ntk, &ct));
        else if (eq(w, "FROM")) {
            std::string p[GR_MAXGRP];
            int m = split_commas(next_word(tk, ntk, &ct), p, GR_MAXGRP);
            // k moves only for pieces that start with D, so other pieces are skipped without using
            // up a group. Groups beyond the end of the list keep 0 and start from y = 0.
            int k = 0;
            for (int i = 0; i < m && k < GR_MAXGRP; i++) {
                if (p[i].empty() || p[i][0] != 'D') continue;
                int d = num_after_letter(p[i].c_str());
                if (d < 0 || d > GR_MAXDATA) {
                    gprint("Error in bar command {%s}  token number %d \n", tk[ct], ct);
                    d = 0;
                }
                b->from[k++] = d;
            }
        } else if (eq(w, "COLOR") || eq(w, "SIDE") || eq(w, "TOP") || eq(w, "FILL")) {
            // The four options share one list format and differ only in the array they fill.
            // Entries go to groups by place, and a list shorter than the number of groups leaves
            // the others as they were.
            colortyp *dst = eq(w, "COLOR") ? b->color : eq(w, "SIDE") ? b->side
                            : eq(w, "TOP") ? b->top : b->fill;
            std::string p[GR_MAXGRP];
            int m = split_commas(next_word(tk, ntk, &ct), p, GR_MAXGRP);
            for (int i = 0; i < m; i++) dst[i].l = pass_color(p[i].c_str());
        } else
            gprint("Unrecognised GRAPH BAR sub command {%s} %d \n ", w, ct);
    }
}

static void do_fill(char **tk, int ntk) {
    if (gr.nfd >= GR_MAXFILL) {
        gprint("Too many FILL commands in one graph, at most %d \n", GR_MAXFILL);
        return;
    }
    fill_data *f = (fill_data *)myallocz(sizeof(fill_data));
    // As with bars, the record is entered before it is checked. A refused fill therefore keeps its
    // place in the table and counts towards GR_MAXFILL.
    gr.fd[++gr.nfd] = f;
    const char *arg = tok(tk, ntk, 2);
    std::string parts[3];
    split_commas(arg, parts, 3);
    const std::string &a = parts[0], &b = parts[1];
    // Drops the first letter and reads the number, so D3 gives 3. It would also turn X2 into 2,
    // which is why the X1 and X2 forms are matched by name before the D1,D2 form.
    auto num = [](const std::string &s) { return s.empty() ? 0 : std::atoi(s.c_str() + 1); };
    // The four forms are X1,D1 as type 1, D2,X2 as type 2, D1,D2 as type 3 and D1 alone as type 4.
    // Only type 3 uses db; in the others it stays 0 from the zeroed record.
    if (a == "X1") {
        f->type = 1;
        f->da = num(b);
        if (f->da == 0) { gprint("Not a valid fill option {%s} wanted FILL X1,D1 \n", arg); return; }
    } else if (b == "X2") {
        f->type = 2;
        f->da = num(a);
        if (f->da == 0) { gprint("Not a valid fill option {%s} wanted FILL D2,X2 \n", arg); return; }
    } else if (b.empty()) {
        if (a.empty() || a[0] != 'D') {
            gprint("Invalid fill option, wanted d1,d2 or x1,d1 or d1,x2 or d1 \n");
            return;
        }
        f->type = 4;
        f->da = num(a);
        if (f->da == 0) { gprint("Expecting FILL d1 found {%s} \n", arg); return; }
    } else {
        f->type = 3;
        f->da = num(a);
        f->db = num(b);
        if (f->da == 0 || f->db == 0) { gprint("Expecting FILL D1,D2  found {%s}\n", arg); return; }
    }
    if (f->da < 0 || f->da > GR_MAXDATA || f->db < 0 || f->db > GR_MAXDATA) {
        gprint("Dataset number out of range in fill {%s} \n", arg);
        f->da = f->db = 0;
        return;
    }
    // Each further fill is a step darker: 0.9 for the first, 0.8 for the second.
    f->color = g_get_grey(1 - 0.1 * gr.nfd);
    // Limits this wide leave the fill unbounded until XMIN, XMAX, YMIN or YMAX narrows it.
    f->xmin = f->ymin = -1e30;
    f->xmax = f->ymax = 1e30;
    for (int ct = 3; ct <= ntk; ct++) {
        const char *w = tk[ct];
        if (eq(w, "COLOR")) f->color = next_color(tk, ntk, &ct);
        else if (eq(w, "XMIN")) f->xmin = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "XMAX")) f->xmax = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "YMIN")) f->ymin = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "YMAX")) f->ymax = get_next_exp(tk, ntk, &ct);
        else
            gprint("Unrecognised GRAPH FILL sub command {%s} %d (Note: CQOV syntax change\n  "
                   "Expected COLOR,XMIN,XMAX,YMIN,YMAX \n ",
                   w, ct);
    }
}

static void do_let_line(const char *src) {
    if (gr.nlet >= GR_MAXLET) {
        gprint("Too many LET lines in one graph, at most %d \n", GR_MAXLET);
        return;
    }
    // Only the text is stored, and draw_graph runs it once the block has been read. It has to be a
    // copy, because src belongs to a string that begin_graph discards after each line.
    gr.letstr[++gr.nlet] = copy_text(src);
}

// Options of a dataset command for one dataset; report unknown words.
static void do_dataset(data_struct *d, char **tk, int ntk, int report, const char *src) {
    for (int ct = 2; ct <= ntk; ct++) {
        const char *w = tk[ct];
        if (eq(w, "LINE")) d->line = 1;
        else if (eq(w, "LSTYLE")) set_word(d->lstyle, next_word(tk, ntk, &ct));
        else if (eq(w, "LWIDTH")) d->lwidth = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "MARKER")) d->marker = pass_marker(next_word(tk, ntk, &ct));
        else if (eq(w, "MDATA")) d->mdata = num_after_letter(next_word(tk, ntk, &ct));
        else if (eq(w, "COLOR")) d->color = next_color(tk, ntk, &ct);
        else if (eq(w, "KEYFILL")) d->key_fill = next_color(tk, ntk, &ct);
        else if (eq(w, "MSIZE")) d->msize = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "MSCALE")) d->mscale = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "KEY")) {
            // The record owns its key text, so when one command is applied to all datasets each
            // gets a copy of its own to free.
            free_text(&d->key_name);
            d->key_name = copy_text(unq(next_word(tk, ntk, &ct)).c_str());
        } else if (eq(w, "AUTOSCALE") || eq(w, "AUTO")) d->autoscale = 1;
        else if (eq(w, "X2AXIS")) d->xaxis2 = 1;
        else if (eq(w, "Y2AXIS")) d->yaxis2 = 1;
        else if (eq(w, "NOMISS") || eq(w, "NOMISSING")) d->nomiss = 1;
        else if (eq(w, "BIGFILE")) {
            free_text(&d->bigfile);
            const char *word = next_word(tk, ntk, &ct);
            // as_written takes the file name from the source line instead of using the token
            // directly, so src must be the line that tk was cut from.
            d->bigfile = copy_text(unq(as_written(src, word, "BIGFILE").c_str()).c_str());
        } else if (eq(w, "SMOOTH")) { d->smooth = 1; d->smoothm = 0; d->line = 1; }
        else if (eq(w, "SMOOTHM")) { d->smooth = 1; d->smoothm = 1; d->line = 1; }
        else if (eq(w, "XMIN")) d->xmin = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "XMAX")) d->xmax = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "YMIN")) d->ymin = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "YMAX")) d->ymax = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "ERR")) {
            const char *v = next_word(tk, ntk, &ct);
            // ERR is short for ERRUP and ERRDOWN with the same word; a later ERRUP or ERRDOWN on
            // the line changes just one side. HERR works the same way for the horizontal bars.
            set_word(d->errup, v);
            set_word(d->errdown, v);
        } else if (eq(w, "ERRUP")) set_word(d->errup, next_word(tk, ntk, &ct));
        else if (eq(w, "ERRDOWN")) set_word(d->errdown, next_word(tk, ntk, &ct));
        else if (eq(w, "ERRWIDTH")) d->errwidth = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "HERR")) {
            const char *v = next_word(tk, ntk, &ct);
            set_word(d->herrup, v);
            set_word(d->herrdown, v);
        } else if (eq(w, "HERRLEFT")) set_word(d->herrup, next_word(tk, ntk, &ct));
        else if (eq(w, "HERRRIGHT")) set_word(d->herrdown, next_word(tk, ntk, &ct));
        else if (eq(w, "HERRWIDTH")) d->herrwidth = get_next_exp(tk, ntk, &ct);
        else {
            // The loop goes on after an unknown word, so one misspelt option does not lose the
            // options that follow it.
            if (report) gprint("Unrecognised GRAPH DN sub command {%s} \n ", w);
            // the argument of an option given as text keeps its place
        }
    }
}

static void dataset_cmd(char **tk, int ntk, const char *src) {
    const char *w = tk[1];
    // A word without a number, such as DN, gives 0 just as D0 does, and 0 stands for all datasets.
    int n = num_after_letter(w);
    if (n < 0 || n > GR_MAXDATA) {
        gprint("Dataset number %d out of range, datasets are D1 to D%d {%s} \n", n, GR_MAXDATA, w);
        return;
    }
    if (n != 0) {
        if (!graph_need_dataset(n)) return;
        do_dataset(gr.dp[n], tk, ntk, 1, src);
        return;
    }
    int report = 1;
    // Starts at the template, so the options reach datasets that exist now and, through
    // copy_default, those created later. An option given for D3 alone is overwritten if a line for
    // all datasets repeats it afterwards.
    for (int i = 0; i <= GR_MAXDATA; i++) {
        if (!gr.dp[i]) continue;
        do_dataset(gr.dp[i], tk, ntk, report, src);
        // All records read the same words, so unknown ones are reported for the first record only.
        report = 0;
    }
}

// --- axis option parsers -------------------------------------------------

static int blank_tok(const char *w) { return w[0] == ' '; }

// own is 1 for the axis named on the line and 0 when the same line is passed on to the opposite
// axis.
static void parse_axis(int t, char **tk, int ntk, int own) {
    axis_struct &a = gr.xx[t];
    for (int ct = 2; ct <= ntk; ct++) {
        const char *w = tk[ct];
        if (eq(w, "BASE")) a.base = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "COLOR")) a.color = pass_color(next_word(tk, ntk, &ct));
        else if (eq(w, "DSUBTICKS")) a.dsubticks = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "DTICKS")) a.dticks = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "DPOINTS")) a.decimal = (int)get_next_exp(tk, ntk, &ct);
        else if (eq(w, "SHIFT")) a.shift = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "GRID")) gr.xxgrid[t] = 1;
        else if (eq(w, "FONT")) a.label_font = next_font(tk, ntk, &ct);
        else if (eq(w, "LOG")) a.log = 1;
        else if (eq(w, "LSTYLE")) set_word(a.side_lstyle, next_word(tk, ntk, &ct));
        else if (eq(w, "LWIDTH")) a.side_lwidth = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "MIN")) {
            a.min = get_next_exp(tk, ntk, &ct);
            a.minset = 1;
            // The own_ fields record limits written for this very axis, so they can be told apart
            // from min and max values passed on from the opposite axis.
            if (own) a.own_min = a.min, a.own_minset = 1;
        } else if (eq(w, "MAX")) {
            a.max = get_next_exp(tk, ntk, &ct);
            a.maxset = 1;
            if (own) a.own_max = a.max, a.own_maxset = 1;
        }
        else if (eq(w, "HEI")) a.label_hei = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "NOLAST")) a.nolast = 1;
        else if (eq(w, "LAST")) a.nolast = 0;
        else if (eq(w, "FIRST")) a.nofirst = 0;
        else if (eq(w, "NOFIRST")) a.nofirst = 1;
        else if (eq(w, "NSUBTICKS")) a.nsubticks = (int)get_next_exp(tk, ntk, &ct);
        else if (eq(w, "NTICKS")) a.nticks = (int)get_next_exp(tk, ntk, &ct);
        else if (eq(w, "ON")) a.off = 0;
        else if (eq(w, "OFF")) a.off = 1;
        else gprint("Unrecognised GRAPH %%AXIS sub command {%s} %d\n", w, ct);
    }
}

// Also run over whole AXIS lines with report 0. There it picks out the words it knows and passes
// silently over the rest, including the arguments of options meant for other parsers.
static void parse_labels(int t, char **tk, int ntk, int report) {
    axis_struct &a = gr.xx[t];
    for (int ct = 2; ct <= ntk; ct++) {
        const char *w = tk[ct];
        if (blank_tok(w)) continue;
        if (eq(w, "HEI")) a.label_hei = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "OFF")) a.label_off = a.label_set = 1;
        else if (eq(w, "ON")) { a.label_off = 0; a.label_set = 1; }
        else if (eq(w, "COLOR")) a.label_color = next_color(tk, ntk, &ct);
        else if (eq(w, "FONT")) a.label_font = next_font(tk, ntk, &ct);
        else if (eq(w, "DIST")) a.label_dist = get_next_exp(tk, ntk, &ct);
        else if (report) gprint("Expecting LABELS sub command, found {%s} pos %d \n", w, ct);
    }
}

static void parse_side(int t, char **tk, int ntk, int report) {
    axis_struct &a = gr.xx[t];
    for (int ct = 2; ct <= ntk; ct++) {
        const char *w = tk[ct];
        if (blank_tok(w)) continue;
        if (eq(w, "OFF")) a.side_off = 1;
        else if (eq(w, "ON")) a.side_off = 0;
        else if (eq(w, "COLOR")) a.side_color = next_color(tk, ntk, &ct);
        else if (eq(w, "LWIDTH")) a.side_lwidth = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "LSTYLE")) set_word(a.side_lstyle, next_word(tk, ntk, &ct));
        else if (report) gprint("Expecting SIDE sub command, found {%s} pos %d \n", w, ct);
    }
}

// ON, OFF and COLOR act on the subticks as well, so a SUBTICKS line that is to differ must come
// after the TICKS line. LENGTH, LWIDTH and LSTYLE affect the main ticks only.
static void parse_ticks(int t, char **tk, int ntk, int report) {
    axis_struct &a = gr.xx[t];
    for (int ct = 2; ct <= ntk; ct++) {
        const char *w = tk[ct];
        if (blank_tok(w)) continue;
        if (eq(w, "LENGTH")) a.ticks_length = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "OFF")) a.ticks_off = a.subticks_off = 1;
        else if (eq(w, "ON")) a.ticks_off = a.subticks_off = 0;
        else if (eq(w, "COLOR")) a.ticks_color = a.subticks_color = next_color(tk, ntk, &ct);
        else if (eq(w, "LWIDTH")) a.ticks_lwidth = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "LSTYLE")) set_word(a.ticks_lstyle, next_word(tk, ntk, &ct));
        else if (report) gprint("Expecting TICKS sub command, found {%s} pos %d \n", w, ct);
    }
}

static void parse_subticks(int t, char **tk, int ntk, int report) {
    axis_struct &a = gr.xx[t];
    for (int ct = 2; ct <= ntk; ct++) {
        const char *w = tk[ct];
        if (blank_tok(w)) continue;
        if (eq(w, "LENGTH")) a.subticks_length = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "OFF")) a.subticks_off = 1;
        else if (eq(w, "ON")) a.subticks_off = 0;
        else if (eq(w, "COLOR")) a.subticks_color = next_color(tk, ntk, &ct);
        else if (eq(w, "LWIDTH")) a.subticks_lwidth = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "LSTYLE")) set_word(a.subticks_lstyle, next_word(tk, ntk, &ct));
        else if (report) gprint("Expecting SUBTICKS sub command, found {%s} pos %d \n", w, ct);
    }
}

static void run_axis_kind(int t, int kind, char **tk, int ntk, int report) {
    switch (kind) {
    case 1:
        // An AXIS line goes through four parsers, so XAXIS COLOR RED colours the axis, labels,
        // side and ticks, and OFF switches each of them off. A later XLABELS ON brings back the
        // labels alone. Arguments are evaluated afresh in every pass, so an expression here may be
        // worked out several times.
        parse_axis(t, tk, ntk, report);
        parse_labels(t, tk, ntk, 0);
        parse_side(t, tk, ntk, 0);
        parse_ticks(t, tk, ntk, 0);
        break;
    case 2: parse_labels(t, tk, ntk, report); break;
    case 3: parse_side(t, tk, ntk, report); break;
    case 4: parse_ticks(t, tk, ntk, report); break;
    case 5: parse_subticks(t, tk, ntk, report); break;
    }
}

static void axis_cmd(int kind, char **tk, int ntk) {
    int t = axis_type(tk[1]);
    run_axis_kind(t, kind, tk, ntk, 1);
    // A line for x or y is applied to the opposite axis too, 1 to 3 and 2 to 4. Settings for X2 or
    // Y2 must therefore come after the matching X or Y line, or they are overwritten. Report is 0
    // this time because the first pass has already seen the words.
    if (t <= 2) run_axis_kind(t + 2, kind, tk, ntk, 0);
}

static void names_cmd(char **tk, int ntk) {
    // Names, places and axis titles go to the named axis only and are not passed on to the
    // opposite one.
    axis_struct &a = gr.xx[axis_type(tk[1])];
    for (int ct = 2; ct <= ntk; ct++) {
        if (blank_tok(tk[ct])) continue;
        if (a.nnam >= GR_MAXNAMES) {
            gprint("Too many axis names, at most %d, {%s} and after ignored \n", GR_MAXNAMES, tk[ct]);
            return;
        }
        // Names are numbered from 1 and added to those of earlier lines, so a long list may be
        // spread over several NAMES lines.
        a.names[++a.nnam] = copy_text(unq(tk[ct]).c_str());
    }
}

static void places_cmd(char **tk, int ntk) {
    axis_struct &a = gr.xx[axis_type(tk[1])];
    // ct trails one word behind because get_next_exp moves on before it reads. For XPLACES 1 5, ct
    // = 1 reads word 2 and ct = 2 reads word 3; then ct equals ntk and the loop ends.
    for (int ct = 1; ct < ntk;) {
        if (blank_tok(tk[ct + 1])) { ct++; continue; }
        if (a.nplaces >= GR_MAXNAMES) {
            gprint("Too many axis places, at most %d, {%s} and after ignored \n", GR_MAXNAMES,
                   tk[ct + 1]);
            return;
        }
        a.places[++a.nplaces] = get_next_exp(tk, ntk, &ct);
    }
}

static void axis_title_cmd(char **tk, int ntk) {
    axis_struct &a = gr.xx[axis_type(tk[1])];
    free_text(&a.title);
    // The new text is copied after the old one is freed, and a line without a title word stores an
    // empty title.
    a.title = copy_text(unq(tok(tk, ntk, 2)).c_str());
    for (int ct = 3; ct <= ntk; ct++) {
        const char *w = tk[ct];
        if (eq(w, "HEI")) a.title_hei = get_next_exp(tk, ntk, &ct);
        else if (eq(w, "OFF")) a.title_off = 1;
        else if (eq(w, "ROT") || eq(w, "ROTATE")) a.title_rot = 1;
        else if (eq(w, "COLOR")) a.title_color = next_color(tk, ntk, &ct);
        else if (eq(w, "FONT")) a.title_font = next_font(tk, ntk, &ct);
        else if (eq(w, "DIST")) a.title_dist = get_next_exp(tk, ntk, &ct);
        else gprint("Expecting axis TITLE sub command, found {%s} pos %d\n", w, ct);
    }
}

// Picks the parser from the first word, and the order of the tests matters. Whole words come
// first, so TITLE and DATA are not caught by the looser tests for an axis title or a leading D.
// SUBTICKS is tested before TICKS, which it contains. EXTRACT and comment lines are accepted and
// do nothing. HSCALE, VSCALE and FULLSIZE only store scales, which take effect at the next
// set_sizelength.
void graph_line(char **tk, int ntk, const char *src) {
    if (ntk < 1) return;
    const char *w = tk[1];
    if (eq(w, "BAR")) do_bar(tk, ntk);
    else if (eq(w, "DATA")) graph_data(tk, ntk, src);
    else if (eq(w, "EXTRACT")) {}
    else if (eq(w, "FILL")) do_fill(tk, ntk);
    else if (eq(w, "HSCALE")) { int ct = 1; gr.g_hscale = get_next_exp(tk, ntk, &ct); }
    else if (eq(w, "VSCALE")) { int ct = 1; gr.g_vscale = get_next_exp(tk, ntk, &ct); }
    else if (eq(w, "LET")) do_let_line(src);
    else if (eq(w, "NOBOX") || eq(w, "NOBORDER")) gr.g_nobox = 1;
    else if (eq(w, "SIZE")) {
        // ct starts on the command word so that the first get_next_exp reads word 2.
        int ct = 1;
        gr.g_xsize = get_next_exp(tk, ntk, &ct);
        gr.g_ysize = get_next_exp(tk, ntk, &ct);
        // The box is refreshed at once so that a TITLE line after SIZE takes its default heights
        // from the new size.
        set_sizelength();
    } else if (eq(w, "KEY")) do_key(tk, ntk);
    else if (eq(w, "FULLSIZE")) { gr.g_hscale = gr.g_vscale = 1; gr.g_nobox = 1; }
    else if (eq(w, "TITLE")) do_title(tk, ntk);
    else if (eq(w, "!")) {}
    else if (std::strstr(w, "AXIS")) axis_cmd(1, tk, ntk);
    else if (std::strstr(w, "LABELS")) axis_cmd(2, tk, ntk);
    else if (std::strstr(w, "SIDE")) axis_cmd(3, tk, ntk);
    else if (std::strstr(w, "SUBTICKS")) axis_cmd(5, tk, ntk);
    else if (std::strstr(w, "TICKS")) axis_cmd(4, tk, ntk);
    else if (std::strstr(w, "NAMES")) names_cmd(tk, ntk);
    else if (std::strstr(w, "PLACES")) places_cmd(tk, ntk);
    else if (std::strstr(w, "TITLE")) axis_title_cmd(tk, ntk);
    else if (w[0] == 'D') dataset_cmd(tk, ntk, src);
    else gprint("Unrecognised graph sub command {%s} %d \n ", w, 1);
}

// ---------------------------------------------------------------------------
// The block
// ---------------------------------------------------------------------------

void begin_graph(int *line, int32_t *, int *) {
    // The buffers are static, so they are shared by all calls: tk points to words that last only
    // until the next line is read, and texts to be kept must be copied.
    static char *tk[TOKEN_MAXTK];
    static char tokbuf[TOKEN_BUFSIZE];
    static char buf[TEX_BLOCKLINE];
    begin_init(tk);
    zzzz("begin");
    graph_start();
    int *pc = nullptr, cell = 0, ntk = 0;
    while (begin_token(&pc, &cell, line, buf, tk, &ntk, tokbuf)) {
        set_this_line(*line);
        // the whole source line (LET keeps it; the tokenizer cut buf)
        std::string src;
        // The text starts after the first two cells of the stored line and may end before its last
        // cell is full. strnlen therefore stops at the terminator or at the end of the line,
        // whichever comes first: a line of 7 cells holds at most 5 * 4 = 20 characters.
        if (pc && ln_len(*line) > 2) {
            const char *t = (const char *)(pc + 2);
            size_t max = (size_t)(ln_len(*line) - 2) * sizeof(int32_t);
            src.assign(t, strnlen(t, max));
        }
        if (trace_on) {
            gprint("Graph   | %s %d \n", src.c_str(), ntk);
            for (int i = 1; i <= ntk; i++) gprint("{%s} ", tk[i]);
            gprint("\n");
        }
        graph_line(tk, ntk, src.c_str());
    }
    draw_graph();
}

void draw_graph(void) {
    gr.done_line = 0;
    // The product is 0 when either side is 0, so one missing side is enough to take both from the
    // page.
    if (gr.g_xsize * gr.g_ysize == 0) g_get_usersize(&gr.g_xsize, &gr.g_ysize);
    if (gr.g_xsize * gr.g_ysize == 0) gr.g_xsize = gr.g_ysize = 10;   // a page without size
    // LET lines run in the order written, after all DATA lines have been read and before the
    // ranges and the window are worked out.
    for (int i = 1; i <= gr.nlet; i++)
        if (gr.letstr[i]) do_let(gr.letstr[i]);
    split_ranges();
    preview_big();
    window_set();

    double x0, y0;
    g_get_xy(&x0, &y0);
    g_gsave();
    gr.g_fontsz = g_get_hei();
    // Repeated here because HSCALE, VSCALE and FULLSIZE change the scales without updating the
    // box.
    set_sizelength();
    zzzz("step1 ");
    for (int t = 1; t <= 2; t++) {
        if (!gr.xxgrid[t]) continue;
        double len = (t == 1) ? gr.ylength : gr.xlength;
        // Grid lines are simply ticks as long as the box: x ticks take its height and y ticks its
        // width. This replaces any length given by a TICKS line. The opposite axis gets ticks of
        // almost no length, and subticks are switched off on both.
        gr.xx[t].ticks_length = gr.xx[t].subticks_length = len;
        gr.xx[t].subticks_off = 1;
        gr.xx[t + 2].ticks_length = gr.xx[t + 2].subticks_length = 1e-7;
        gr.xx[t + 2].subticks_off = 1;
    }
    // The final base height follows the shorter side of the box, so a tall narrow graph gets small
    // text: a box 4.6 by 7 gives 0.2.
    gr.g_fontsz = std::fmin(gr.xlength, gr.ylength) / 23;
    g_set_hei(gr.g_fontsz);
    if (!gr.g_nobox) {
        // The border goes round the whole graph area, starting at x0, y0, not round the smaller
        // axes box.
        g_move(x0, y0);
        g_line(x0 + gr.g_xsize, y0);
        g_line(x0 + gr.g_xsize, y0 + gr.g_ysize);
        g_line(x0, y0 + gr.g_ysize);
        g_line(x0, y0);
    }
    graph_publish();
    gr_thrownomiss();

    int aborted = 0;
    // Every drawing pass starts from the corner of the graph area, because the pass before it may
    // have moved the current point. Later passes paint over earlier ones, which is why fills come
    // first and markers last.
    g_move(x0, y0);
    draw_fills();
    zzzz("step2 ");
    g_move(x0, y0);
    draw_bars();
    zzzz("step3 ");
    g_move(x0, y0);
    draw_lines();
    zzzz("step4 ");
    g_move(x0, y0);
    draw_err();
    zzzz("step5 ");
    g_move(x0, y0);
    draw_markers();
    if (!abort_key()) {
        zzzz("step56");
        // done_line was cleared at the start of draw_graph, so 0 here means that no drawing pass
        // has set it. The hint is held back when data_unopened is set.
        if (gr.done_line == 0 && !gr.data_unopened) {
            g_hint("You must specify in a DN command wether to draw LINES, or MARKERS");
            g_hint("e.g.   D3 LINE    or    D2 MARKER TRIANGLE");
        }
        // The number arrays can go once the markers are drawn. The dataset records must stay,
        // since the key comes last.
        graph_freedata();
        for (int t = 1; t <= 4; t++) {
            if (gr.xx[t].base == 0) gr.xx[t].base = gr.g_fontsz;
            gr.xx[t].length = (t == 1 || t == 3) ? gr.xlength : gr.ylength;
        }
        gr.xx[3].type = 3;
        gr.xx[4].type = 4;
        // Starting corners by axis number, with entry 0 unused: x and y start at the lower left of
        // the box, x2 at the upper left and y2 at the lower right.
        const double sx[5] = {0, gr.xbl, gr.xbl, gr.xbl, gr.xbl + gr.xlength};
        const double sy[5] = {0, gr.ybl, gr.ybl, gr.ybl + gr.ylength, gr.ybl};
        int all = 1;
        for (int t = 1; t <= 4; t++) {
            // An abort was tested just before this block, so the test starts with the second axis.
            // Stopping here skips the remaining axes and the key, but the cleanup below still
            // runs.
            if (t > 1 && abort_key()) { all = 0; break; }
            g_move(sx[t], sy[t]);
            draw_axis(&gr.xx[t]);
        }
        if (all) {
            // Values the KEY line left out are filled in only now, when the final base height is
            // known.
            if (gr.kpos[0] == 0) std::snprintf(gr.kpos, GR_KPOS, "TR");
            if (gr.khei == 0) gr.khei = gr.g_fontsz;
            g_move(x0, y0);
            gdraw_key(gr.koffsetx, gr.koffsety, gr.kpos, gr.khei, gr.knobox);
        }
    } else {
        aborted = 1;
    }
    if (aborted) graph_freedata();
    g_move(x0, y0);
    // Reached after an abort as well, so the block leaves no graph memory behind. The g_grestore
    // that follows pairs with the g_gsave above and must stay on this common path.
    graph_free();
    g_grestore();
}
