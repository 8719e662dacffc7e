// key.cpp: the key of a graph and begin key blocks.
//
// A key is a boxed list of entries, one row each: a marker, a sample of the
// line style, a small filled square and a text. A graph builds its entries
// from the datasets that have a KEY text; a `begin key` block describes them
// line by line. Both are drawn by draw_key.
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "frontend/polish.h"
#include "frontend/qualifiers.h"
#include "frontend/token.h"
#include "graph/graph.h"
#include "graph/graph_internal.h"
#include "graph/plot.h"
#include "graphics/marker.h"
#include "base/memory.h"
#include "text/tex.h"

// The comparison ignores case in a alone: a is folded to upper case and b is taken as it stands,
// so b must be written in capitals. "tl" matches "TL", but nothing typed would match a "tl" passed
// as b.
static bool same(const char *a, const char *b) {
    for (; *a && *b; a++, b++) {
        char x = (*a >= 'a' && *a <= 'z') ? (char)(*a - 32) : *a;
        if (x != *b) return false;
    }
    return *a == 0 && *b == 0;
}

// Cuts src to 8 characters so that it fits a GR_STYLE field, and ends dst with a NUL; a null src
// gives an empty style.
static void copy_style(char *dst, const char *src) {
    int i = 0;
    for (; src && src[i] && i < GR_STYLE - 1; i++) dst[i] = src[i];
    dst[i] = 0;
}

// The next word after token *ct, past a lone blank token; null at the end
// of the line. *ct is left on the word.
static const char *next_word(char **tk, int ntk, int *ct) {
    int k = *ct + 1;
    if (k <= ntk && std::strcmp(tk[k], " ") == 0) k++;
    if (k > ntk) {
        *ct = ntk;
        return nullptr;
    }
    *ct = k;
    return tk[k];
}

// The entry has to start zeroed: draw_key reads a zero field as "not given", and begin_key frees
// descrip when it is not null.
static key_struct *new_entry(void) {
    key_struct *e = (key_struct *)myallocz(sizeof(key_struct));
    return e;
}

// Slot 0 of the table is a null placeholder, hence the null test. The text is owned by its entry
// and must go first, while the entry can still be read.
static void free_entries(std::vector<key_struct *> &kd) {
    for (key_struct *e : kd) {
        if (!e) continue;
        if (e->descrip) myfrees(e->descrip, "key text");
        myfrees(e, "key entry");
    }
    kd.clear();
}

// Lower-left corner of a key W by H from a position word and the plot
// region of the last graph.
static void key_place(const char *pos, double w, double h, double *x, double *y) {
    double graph_x1, graph_y1, graph_x2, graph_y2;
    graph_last_box(&graph_x1, &graph_y1, &graph_x2, &graph_y2);
    double cx = (graph_x1 + graph_x2) / 2, cy = (graph_y1 + graph_y2) / 2;
    struct place { const char *name; int hx, vy; };  // hx 0 left, 1 centre, 2 right; vy alike
    static const place places[] = {{"TL", 0, 2}, {"BL", 0, 0}, {"BR", 2, 0}, {"TR", 2, 2},
                                   {"TC", 1, 2}, {"BC", 1, 0}, {"RC", 2, 1}, {"LC", 0, 1},
                                   {"CC", 1, 1}};
    // Top right stands when pos is empty or unknown; an empty one gives no message.
    int hx = 2, vy = 2;
    bool found = false;
    for (const place &p : places) {
        if (same(pos, p.name)) {
            hx = p.hx;
            vy = p.vy;
            found = true;
            break;
        }
    }
    if (!found && pos[0]) gprint("Expecting POS BL,BR,TR or TL \n");
    *x = hx == 0 ? graph_x1 : hx == 1 ? cx - w / 2 : graph_x2 - w;
    *y = vy == 0 ? graph_y1 : vy == 1 ? cy - h / 2 : graph_y2 - h;
}

// Entries are kd[1..count]; kd[0] is not read. One pass over them finds the columns and the widest
// text, which fix the size of the box, and a second pass draws the rows.
void draw_key(int count, key_struct **kd, double offx, double offy, const char *pos,
              double hei, int nobox) {
    if (count <= 0 || !kd) return;
    if (!pos) pos = "";
    double x0, y0;
    g_get_xy(&x0, &y0);
    if (hei == 0) hei = g_get_hei();
    // The height must be set before the texts are measured below, or the box would be sized for
    // another height.
    g_set_hei(hei);
    // Row pitch, and the unit of the column widths and margins.
    double r = 1.2 * hei;

    // A column exists for the whole key as soon as one entry needs it, so that the texts of the
    // rows line up.
    bool col_line = false, col_mark = false, col_fill = false;
    double tw = 0;
    for (int i = 1; i <= count; i++) {
        key_struct *e = kd[i];
        // A width without a style still asks for a line sample, so style 1 is filled in here; the
        // drawing pass looks at the style alone.
        if (!e->lstyle[0] && e->lwidth > 0) copy_style(e->lstyle, "1");
        if (e->lstyle[0] || e->lwidth > 0) col_line = true;
        if (e->marker) col_mark = true;
        if (e->fill) col_fill = true;
        if (e->descrip && e->descrip[0]) {
            double l, rr, u, d;
            g_measure(e->descrip, &l, &rr, &u, &d);
            if (rr > tw) tw = rr;
        }
    }
    // The last term is a margin of 0.6 r on each side. With hei 0.5, r is 0.6; a line and a marker
    // column and a text 2 wide give 1.2 + 0.9 + 2 + 0.72 = 4.82.
    double w = (col_line ? 2.0 * r : 0) + (col_mark ? 1.5 * r : 0) + (col_fill ? 1.3 * r : 0) +
               tw + 1.2 * r;
    double h = count * r + 1.2 * r - 0.3 * hei;
    double x, y;
    // Two zero offsets mean that pos decides the place. Otherwise pos is ignored and the corner is
    // measured from the current point at the call.
    if (offx == 0 && offy == 0) {
        key_place(pos, w, h, &x, &y);
    } else {
        x = x0 + offx;
        y = y0 + offy;
    }
    // The background goes down before the rows, which it would otherwise cover; the outline is
    // stroked after them.
    if (!nobox) {
        g_set_fill(colortyp{0x01FFFFFF});
        g_box_fill(x, y, x + w, y + h);
    }
    colortyp color0 = g_get_color();
    int just0 = g_get_just();
    for (int i = 1; i <= count; i++) {
        key_struct *e = kd[i];
        // Rows are counted from the bottom, so entry 1 comes out on top: with three entries its
        // base is 0.6 r + 2 r above the corner, and that of entry 3 is 0.6 r.
        double rx = x + 0.6 * r, ry = y + 0.6 * r + (count - i) * r;
        if (e->color) g_set_color(colortyp{e->color});
        if (col_mark) {
            if (e->marker) {
                g_move(rx + r / 2, ry + 0.35 * hei);
                g_marker(e->marker, e->msize != 0 ? e->msize : hei);
            }
            // The column is stepped over even when this entry has no marker, which keeps the later
            // columns aligned.
            rx += 1.5 * r;
        }
        if (col_line) {
            if (e->lstyle[0]) {
                double w0 = g_get_line_width();
                g_set_line_style(e->lstyle);
                g_set_line_width(e->lwidth);
                g_move(rx, ry + 0.3 * r);
                g_line(rx + 1.5 * r, ry + 0.3 * r);
                g_set_line_style("1");
                g_set_line_width(w0);
            }
            rx += 2.0 * r;
        }
        if (col_fill) {
            if (e->fill) {
                g_set_fill(colortyp{e->fill});
                g_box_fill(rx, ry, rx + 0.7 * r, ry + 0.66 * r);
                g_box_stroke(rx, ry, rx + 0.7 * r, ry + 0.66 * r);
            }
            rx += 1.3 * r;
        }
        // The entry's colour covers its marker, line sample and square outline; the text is
        // written in the caller's colour.
        if (e->color) g_set_color(color0);
        g_move(rx, ry);
        if (e->descrip && e->descrip[0]) {
            g_set_just(0x100);
            g_text(e->descrip);
            g_set_just(just0);
        }
    }
    if (!nobox) g_box_stroke(x, y, x + w, y + h);
    g_move(x0, y0);
}

// Entries follow dataset number order, and datasets without a key text are skipped. If none has
// one, the count is 0 and draw_key returns without drawing.
void gdraw_key(double offx, double offy, const char *pos, double hei, int nobox) {
    // The null in slot 0 makes the entries start at index 1, as draw_key expects.
    std::vector<key_struct *> kd(1, nullptr);
    for (int d = 1; d <= gr.ndata && d <= GR_MAXDATA; d++) {
        const data_struct *p = gr.dp[d];
        if (!p || !p->key_name) continue;
        key_struct *e = new_entry();
        e->fill = p->key_fill.l;
        e->color = p->color.l;
        e->lwidth = p->lwidth;
        e->marker = p->marker;
        e->msize = p->msize;
        // The dataset's own style wins over the plain line flag. With neither, the style stays
        // empty and draw_key shows a sample only for a positive width.
        if (p->lstyle[0])
            copy_style(e->lstyle, p->lstyle);
        else if (p->line == 1)
            copy_style(e->lstyle, "1");
        // A copy is needed because free_entries frees the text, while the dataset keeps its own.
        e->descrip = sdup(p->key_name);
        kd.push_back(e);
    }
    draw_key((int)kd.size() - 1, kd.data(), offx, offy, pos, hei, nobox);
    free_entries(kd);
}

// ---------------------------------------------------------------------------
// begin key ... end key
// ---------------------------------------------------------------------------

void begin_key(int *line, int32_t *pcode, int *cell) {
    static char *tk[TOKEN_MAXTK];
    static char buf[TEX_BLOCKLINE];
    static char tokbuf[TOKEN_BUFSIZE];
    begin_init(tk);
    int *pc = pcode;
    int c = cell ? *cell : 0;
    int ntk = 0;
    // Height at the start of the block, the base for MSCALE; a HEI line does not change it.
    double hei0 = g_get_hei();
    double offx = 0, offy = 0, hei = 0;
    char pos[GR_KPOS] = "";
    int nobox = 0;
    std::vector<key_struct *> kd(1, nullptr);
    key_struct *cur = nullptr;   // entry the options apply to; null: none, or refused
    bool refused = false;        // the entry table is full

    while (begin_token(&pc, &c, line, buf, tk, &ntk, tokbuf)) {
        bool first = true;
        for (int ct = 1; ct <= ntk; ct++) {
            const char *w = tk[ct];
            // A blank token leaves first alone, so the word after leading blanks still counts as
            // the start of the line.
            if (std::strcmp(w, " ") == 0) continue;
            bool at_start = first;
            first = false;
            // Settings of the whole key are handled before the entry step, so a line that begins
            // with one adds no row.
            if (same(w, "OFFSET")) {
                offx = get_next_exp(tk, ntk, &ct);
                offy = get_next_exp(tk, ntk, &ct);
                continue;
            }
            if (same(w, "NOBOX")) {
                nobox = 1;
                continue;
            }
            if (same(w, "HEI")) {
                hei = get_next_exp(tk, ntk, &ct);
                continue;
            }
            if (same(w, "POSITION") || same(w, "POS") || same(w, "JUSTIFY")) {
                if (const char *a = next_word(tk, ntk, &ct)) {
                    std::strncpy(pos, a, GR_KPOS - 1);
                    pos[GR_KPOS - 1] = 0;
                }
                continue;
            }
            // A new row is made only by an entry option that is the first word of its line. In
            // "NOBOX TEXT a" TEXT is not first, so it goes to the entry of an earlier line.
            if (at_start) {
                if ((int)kd.size() - 1 >= KEY_MAX) {
                    if (!refused)
                        gprint("Too many KEY entries, at most %d are drawn \n", (int)KEY_MAX);
                    refused = true;
                    // Without this, the options of a refused line would overwrite the last
                    // accepted entry.
                    cur = nullptr;
                } else {
                    cur = new_entry();
                    kd.push_back(cur);
                }
            }
            // An entry option: applied to the current entry; with no entry
            // (none yet, or the table is full) its value is read and dropped.
            key_struct dummy{};
            // The dummy lets a value be read as usual, so ct moves past it and it is not taken for
            // the next option.
            key_struct *e = cur ? cur : &dummy;
            if (!cur && !refused)
                gprint("KEY sub command {%s} %d comes before any entry, ignored \n", w, ct);
            if (same(w, "TEXT")) {
                if (const char *a = next_word(tk, ntk, &ct)) {
                    std::string t(std::strlen(a) + 1, '\0');
                    un_quote(a, t.data());
                    // The dummy gets no text, as nothing would free its copy.
                    if (cur) {
                        // A second TEXT for the same entry replaces the first.
                        if (cur->descrip) myfrees(cur->descrip, "key text");
                        cur->descrip = sdup(t.c_str());
                    }
                }
            } else if (same(w, "MARKER")) {
                if (const char *a = next_word(tk, ntk, &ct)) e->marker = pass_marker(a);
            } else if (same(w, "MSIZE")) {
                e->msize = get_next_exp(tk, ntk, &ct);
            } else if (same(w, "MSCALE")) {
                // MSIZE and MSCALE share one field, so the later one counts. MSCALE 2 with a
                // starting height of 0.5 gives 1; a result of 0 falls back to the key's height in
                // draw_key.
                e->msize = get_next_exp(tk, ntk, &ct) * hei0;
            } else if (same(w, "COLOR")) {
                if (const char *a = next_word(tk, ntk, &ct)) e->color = pass_color(a);
            } else if (same(w, "FILL")) {
                if (const char *a = next_word(tk, ntk, &ct)) e->fill = pass_color(a);
            } else if (same(w, "LSTYLE")) {
                if (const char *a = next_word(tk, ntk, &ct)) copy_style(e->lstyle, a);
            } else if (same(w, "LINE")) {
                copy_style(e->lstyle, "1");
            } else if (same(w, "LWIDTH")) {
                e->lwidth = get_next_exp(tk, ntk, &ct);
            } else {
                gprint("Unrecognised KEY sub command {%s} %d \n ", w, ct);
            }
        }
    }
    // Slot 0 is not an entry, hence the 1 taken off the size.
    draw_key((int)kd.size() - 1, kd.data(), offx, offy, pos, hei, nobox);
    free_entries(kd);
}
