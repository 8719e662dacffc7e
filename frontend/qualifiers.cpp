// qualifiers.cpp: name tables and the compilers of optional qualifiers,
// colour, fill, marker, font, justification, join and cap arguments.
//
// Every function that reads words takes the caller's word array tk[1..ntk];
// a position past the last word reads as the empty word, so a qualifier
// missing its argument compiles an empty expression (which says so) instead
// of reading outside the array. Cells go through the add_ helpers of
// frontend/pcode.h and never past the caller's buffer.
#include "frontend/qualifiers.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "console/console.h"
#include "frontend/passt.h"
#include "frontend/polish.h"
#include "base/options.h"

// ---------------------------------------------------------------------------
// Qualifier tables: name, type, slot[, value]
// ---------------------------------------------------------------------------
const op_key op_box[] = {
    {"JUSTIFY", OPK_JUST, 1, 0}, {"JUST", OPK_JUST, 1, 0},
    {"NOSTROKE", OPK_FLAG, 2, 1}, {"NOBORDER", OPK_FLAG, 2, 1}, {"NOBOX", OPK_FLAG, 2, 1},
    {"FILL", OPK_COLOR, 3, 0}, {"NAME", OPK_STR, 4, 0}, {nullptr, 0, 0, 0}};
// Five rows but four slots: JUSTIFY and JUST share slot 1, so the area takes five cells and the
// last one stays 0. Slot numbers agree with op_box, but NOBORDER and NOBOX are not accepted here.
const op_key op_circle[] = {
    {"JUSTIFY", OPK_JUST, 1, 0}, {"JUST", OPK_JUST, 1, 0}, {"NOSTROKE", OPK_FLAG, 2, 1},
    {"FILL", OPK_COLOR, 3, 0}, {"NAME", OPK_STR, 4, 0}, {nullptr, 0, 0, 0}};
const op_key op_fill[] = {{"FILL", OPK_COLOR, 1, 0}, {nullptr, 0, 0, 0}};
// A one-cell area. For STEP 2 the argument starts right behind it, so the slot holds offset 1; a
// slot of 0 means no step was given.
const op_key op_step[] = {{"STEP", OPK_NUM, 1, 0}, {nullptr, 0, 0, 0}};
const op_key op_textblock[] = {
    {"WIDTH", OPK_NUM, 1, 0}, {"DEPTH", OPK_NUM, 2, 0}, {nullptr, 0, 0, 0}};
// Rows and slots are both three here, so no spare cells follow. Stroking is asked for by a flag,
// where the box tables have flags that turn it off.
const op_key op_pathblock[] = {
    {"STROKE", OPK_FLAG, 1, 1}, {"FILL", OPK_COLOR, 2, 0}, {"CLIP", OPK_FLAG, 3, 1},
    {nullptr, 0, 0, 0}};
// The slots differ from op_box: FILL is slot 2 here and 3 there, so code reading one area cannot
// be reused for the other. Six rows over four slots leave cells 5 and 6 at 0.
const op_key op_boxblock[] = {
    {"ADD", OPK_NUM, 1, 0}, {"FILL", OPK_COLOR, 2, 0}, {"NOSTROKE", OPK_FLAG, 3, 1},
    {"NOBORDER", OPK_FLAG, 3, 1}, {"NOBOX", OPK_FLAG, 3, 1}, {"NAME", OPK_STR, 4, 0},
    {nullptr, 0, 0, 0}};
// The arrow name is looked up in op_arrow and its value stored directly: ARROW BOTH leaves 3 in
// the slot, with no argument cells behind the area.
const op_key op_line[] = {{"ARROW", OPK_ARROW, 1, 0}, {nullptr, 0, 0, 0}};
const op_key op_size[] = {{"BOX", OPK_FLAG, 1, 1}, {nullptr, 0, 0, 0}};

// ---------------------------------------------------------------------------
// Plain name tables: every row type 4, slot 1
// ---------------------------------------------------------------------------
#define NK(n, v) {n, OPK_FLAG, 1, (int32_t)(v)}
// The loops over a table test typ before touching name, so the null name of this end row is never
// read.
#define NEND {nullptr, 0, 0, 0}

// The values must stay equal to the BLK_ numbers in the header. ROT and TRAN are short forms that
// give the same block types as ROTATE and TRANSLATE.
const op_key op_begin[] = {
    NK("PATH", 1), NK("BOX", 2), NK("SCALE", 3), NK("ROTATE", 4), NK("TRANSLATE", 5),
    NK("ROT", 4), NK("TRAN", 5), NK("IF", 6), NK("SUB", 7), NK("NAME", 8),
    NK("TEXT", 9), NK("GRAPH", 10), NK("XAXIS", 11), NK("YAXIS", 12), NK("X2AXIS", 13),
    NK("Y2AXIS", 14), NK("CURVE", 15), NK("KEY", 16), NK("ORIGIN", 17), NK("TABLE", 18),
    NK("CLIP", 19), NK("UNTIL", 20), NEND};

// The values must stay equal to the SET_ numbers. Three pairs share a value: JUSTIFY and JUST,
// DASHLEN and LDIST, DASH and LSTYLE.
const op_key op_set[] = {
    NK("HEI", 1), NK("FONT", 2), NK("JUSTIFY", 3), NK("JUST", 3), NK("COLOR", 4),
    NK("DASHLEN", 5), NK("DASH", 6), NK("LDIST", 5), NK("LSTYLE", 6), NK("LWIDTH", 7),
    NK("JOIN", 8), NK("CAP", 9), NK("FONTLWIDTH", 10), NEND};

// Values start at 1, so a 0 in the ARROW slot can mean that no arrow was given.
const op_key op_arrow[] = {NK("START", 1), NK("END", 2), NK("BOTH", 3), NEND};
const op_key op_joinsep[] = {NK("->", 1), NK("<-", 2), NK("<->", 3), NK("-", 4), NEND};
// MITRE is 0, which is also what gt_first answers when nothing matches; the printed list of names
// is what tells the two apart.
const op_key op_linejoin[] = {NK("MITRE", 0), NK("ROUND", 1), NK("BEVEL", 2), NEND};
const op_key op_linecap[] = {NK("BUTT", 0), NK("ROUND", 1), NK("SQUARE", 2), NEND};

// Justification: bits 4..7 horizontal (0 left, 1 centre, 2 right), bits 0..3
// vertical (0 bottom, 1 centre, 2 top); 0x100 keeps the baseline; the codes
// from 0x1000 up are the join points of named objects.
const op_key op_justify[] = {
    NK("LEFT", 0x100), NK("CENT", 0x110), NK("CENTER", 0x110), NK("CENTRE", 0x110),
    NK("RIGHT", 0x120), NK("LT", 0x02), NK("TL", 0x02), NK("CL", 0x01), NK("LC", 0x01),
    NK("BL", 0x00), NK("LB", 0x00), NK("CB", 0x10), NK("BC", 0x10), NK("RB", 0x20),
    NK("BR", 0x20), NK("CR", 0x21), NK("RC", 0x21), NK("TR", 0x22), NK("RT", 0x22),
    NK("TC", 0x12), NK("CT", 0x12), NK("CC", 0x11), NK("CI", 0x1011), NK("C", 0x1011),
    NK("VI", 0x2000), NK("V", 0x2000), NK("HO", 0x3000), NK("H", 0x3000),
    NK("BOX", 0x5011), NK("BO", 0x5011), NEND};

// Colours 01 RR GG BB, CLEAR FF 00 00 00, hatch patterns 02..06 (kind in the
// top byte, pattern parameters below).
const op_key op_color[] = {
    NK("CLEAR", 0xFF000000u), NK("BLACK", 0x01000000), NK("WHITE", 0x01FFFFFF),
    NK("RED", 0x01FF0000), NK("VIOLET", 0x012F00FF), NK("ORANGE", 0x01FF7F10),
    NK("PURPLE", 0x0130107F), NK("BROWN", 0x013F1F24), NK("GREEN", 0x0100FF00),
    NK("CYAN", 0x0100FFFF), NK("PINK", 0x01FF7F0F), NK("BLUE", 0x010000FF),
    NK("MAGENTA", 0x01FF00FF), NK("YELLOW", 0x01FFFF00), NK("GREY", 0x017F7F7F),
    NK("GREY90", 0x01060606), NK("GREY80", 0x01191919), NK("GREY70", 0x01323232),
    NK("GREY60", 0x014B4B4B), NK("GREY50", 0x01646464), NK("GREY40", 0x017D7D7D),
    NK("GREY30", 0x01969696), NK("GREY20", 0x01AFAFAF), NK("GREY10", 0x01C8C8C8),
    NK("GREY5", 0x01F0F0F0), NK("GREY1", 0x01FDFDFD), NK("GRID", 0x02002020),
    NK("RED_GRID", 0x03002020), NK("GREEN_GRID", 0x04002020), NK("BLUE_GRID", 0x05002020),
    NK("YELLOW_GRID", 0x06002020), NK("GRID1", 0x02040F0F), NK("GRID2", 0x02001010),
    NK("GRID3", 0x02052020), NK("GRID4", 0x02104040), NK("GRID5", 0x02206060),
    NK("SHADE", 0x02000020), NK("SHADE1", 0x0204000C), NK("SHADE2", 0x02000010),
    NK("SHADE3", 0x02050020), NK("SHADE4", 0x02100040), NK("SHADE5", 0x02200060),
    NK("RSHADE", 0x02002000), NK("RSHADE1", 0x02040C00), NK("RSHADE2", 0x02001000),
    NK("RSHADE3", 0x02052000), NK("RSHADE4", 0x02104000), NK("RSHADE5", 0x02206000),
    NEND};

#undef NK
#undef NEND

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// Word i of tk[1..ntk], or the empty word past the end.
static const char *word_at(char **tk, int ntk, int i) {
    // The range is tested before tk[i] is read, and index 0 is refused because words are numbered
    // from 1.
    if (i < 1 || i > ntk || tk == nullptr || tk[i] == nullptr) return "";
    return tk[i];
}

// Store v into cell idx when that cell was actually appended (a full buffer
// drops cells; a slot that was dropped is not written).
static void set_cell(pcell *pcode, int plen, int idx, int32_t v) {
    if (idx >= 0 && idx < plen && idx < PCODE_MAX) pcode[idx] = v;
}

// Aliases count as rows too, and gt_optional sizes its area by this number. Adding an alias to a
// qualifier table therefore lengthens the compiled area even when no slot is added.
int gt_count(const op_key *table) {
    int n = 0;
    while (table[n].typ != 0) n++;
    return n;
}

// The comparison is exact, which works because the names are upper case and the tokenizer
// upper-cases text outside quotes. The first character is compared first to skip most strcmp
// calls. An empty word matches no row. The answer for no match is -1, since 0 is a valid row.
static int gt_find_row(const op_key *table, const char *name) {
    for (int i = 0; table[i].typ != 0; i++)
        if (table[i].name[0] == name[0] && std::strcmp(table[i].name, name) == 0) return i;
    return -1;
}

// "Found {w} (pos) expecting one of:" list of a qualifier table.
static void gt_list_rows(const op_key *table) {
    for (int i = 0; table[i].typ != 0; i++) gprint("\t\t%s \n", table[i].name);
}

// Compile text (built from one word) as an expression of the given type.
static int compile_built(const std::string &text, int type, pcell *pcode, int *plen) {
    return pass_expr(text.c_str(), type, pcode, plen);
}

// ---------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------

void gt_xy(int *pos, char **tk, int *ntk, pcell *pcode, int *plen) {
    // The message does not stop the work: the empty word is still compiled and pos still moves, so
    // the caller finds pos advanced by 2 whatever the line held.
    if (*pos > *ntk) gprint("Expecting x expression on end of line\n");
    pass_expr(word_at(tk, *ntk, *pos), 1, pcode, plen);
    (*pos)++;
    if (*pos > *ntk) gprint("Expecting y expression on end of line\n");
    pass_expr(word_at(tk, *ntk, *pos), 1, pcode, plen);
    (*pos)++;
}

// Nothing is appended here, hence the two unnamed parameters; the caller decides whether the value
// goes into a slot or a new cell.
int gt_first(const op_key *table, int *pos, char **tk, int *ntk, pcell *, int *) {
    const char *w = word_at(tk, *ntk, *pos);
    (*pos)++;
    // pos has already moved past the word, so an unknown name is consumed as well and a calling
    // loop cannot stall on it.
    int row = gt_find_row(table, w);
    if (row >= 0) return table[row].idx;
    gprint("Found {%s} expecting one of: \n", w);
    gprint("\t\t");
    for (int i = 0; table[i].typ != 0; i++) {
        gprint("%s, ", table[i].name);
        // Breaks the list after three names, at i = 2, 5, 8 and so on.
        if (i % 3 == 2) gprint("\n\t\t");
    }
    gprint("\n");
    return 0;
}

int gt_firstval(const op_key *table, const char *name) {
    int row = gt_find_row(table, name);
    if (row >= 0) {
        // Bit 8 of qov_debug switches on the trace messages of this module.
        if (qov_debug & 8) gprint("Got match {%s} \n", name);
        return table[row].idx;
    }
    gprint("Found {%s} expecting one of: \n", name);
    gt_list_rows(table);
    return 0;
}

// A row may itself stand for 0, as BUTT does in op_linecap, so 0 proves a missing name only for
// tables whose values start at 1.
int gt_index(const op_key *table, const char *name) {
    int row = gt_find_row(table, name);
    return row >= 0 ? table[row].idx : 0;
}

// ---------------------------------------------------------------------------
// Qualifier areas
// ---------------------------------------------------------------------------

int gt_optional(const op_key *table, int *pos, char **tk, int *ntk, pcell *pcode, int *plen) {
    // The area is laid down whole before any word is read, so slots have fixed places and
    // arguments can follow in the order typed. Example with op_box at cell 10: seven rows take
    // cells 10 to 16. FILL RED uses slot 10 + 3 - 1 = 12 and its argument starts at cell 17, so
    // cell 12 gets 5, and a reader finds the argument at 12 + 5.
    int r = gt_count(table);
    int area = *plen;
    for (int i = 0; i < r; i++) add_i(pcode, plen, 0);  // slots and unused cells
    if (qov_debug & 8)
        gprint("The number of flags %d first token {%s} %d \n", r, word_at(tk, *ntk, *pos), *pos);
    // Changed by OPK_FLAG rows alone; arguments, justification and arrow values do not affect it.
    int answer = 0;
    while (*pos <= *ntk) {
        const char *w = word_at(tk, *ntk, *pos);
        int row = gt_find_row(table, w);
        // An unknown word ends the compilation with answer 0, even if a flag was seen before. pos
        // stays on that word, and the cells appended so far remain.
        if (row < 0) {
            gprint("Found {%s} (%d) expecting one of: \n", w, *pos);
            gt_list_rows(table);
            return 0;
        }
        (*pos)++;
        const op_key &k = table[row];
        int slot = area + k.pos - 1;
        // Read before the slot is overwritten, because a value other than 0 shows that the slot
        // was already filled, by the same qualifier or by an alias. The bound keeps a slot that
        // was dropped from a full buffer from being read.
        int32_t old = (slot < *plen) ? pcode[slot] : 0;
        switch (k.typ) {
        case OPK_NUM:
        case OPK_STR: {
            // A duplicate is reported but still compiled: the slot is then pointed at the newer
            // argument, and the cells of the older one stay in the block with no slot leading to
            // them.
            if (old != 0) {
                if (k.typ == OPK_NUM)
                    gprint("Duplicate or illegal combination of qualifiers \n");
                else
                    gprint("Duplicate or illegal combination of qualifiers %ld %p \n", (long)old,
                           (void *)&pcode[slot]);
            }
            // The offset must be taken before the argument is compiled, while *plen is still the
            // argument's first cell. It cannot be 0, since the argument lies behind the area.
            set_cell(pcode, *plen, slot, *plen - slot);
            int type = pass_expr(word_at(tk, *ntk, *pos), k.typ == OPK_NUM ? 1 : 2, pcode, plen);
            (*pos)++;
            if (qov_debug & 8)
                gprint("val Returned,  curtok=%d prest=%d type %d \n", *pos, *plen, type);
            break;
        }
        case OPK_FLAG:
            if (old != 0) gprint("Duplicate or illegal combination of qualifiers \n");
            // The value is the row's idx and no further word is consumed, so pos already stands on
            // the next qualifier.
            set_cell(pcode, *plen, slot, k.idx);
            answer = k.idx;
            break;
        case OPK_COLOR:
            if (old != 0) gprint("Duplicate or illegal combination of qualifiers \n");
            set_cell(pcode, *plen, slot, *plen - slot);
            // get_fill moves pos past the argument itself, unlike pass_expr above, which leaves
            // that to the caller.
            get_fill(tk, ntk, pos, pcode, plen);
            break;
        case OPK_JUST: {
            if (old != 0) gprint("Duplicate or illegal combination of qualifiers \n");
            int j = gt_first(op_justify, pos, tk, ntk, pcode, plen);
            // The justification value is stored in the slot, not an offset: JUSTIFY CC leaves 0x11
            // there.
            set_cell(pcode, *plen, slot, j);
            if (qov_debug & 8) gprint("setting justify flag %d \n", j);
            break;
        }
        case OPK_ARROW:
            set_cell(pcode, *plen, slot, gt_first(op_arrow, pos, tk, ntk, pcode, plen));
            break;
        default:
            break;
        }
    }
    return answer;
}

// ---------------------------------------------------------------------------
// Colour, fill, marker and font arguments
// ---------------------------------------------------------------------------

void get_fill(char **tk, int *ntk, int *pos, pcell *pcode, int *plen) {
    const char *w = word_at(tk, *ntk, *pos);
    // This test comes first because such a word may also contain a $ or start with a bracket, and
    // would then be wrapped in another conversion. The word is compiled as it stands.
    if (std::strstr(w, "CVTRGB") != nullptr) {
        pass_expr(w, 1, pcode, plen);
    } else if (w[0] == '(' || (w[0] >= '0' && w[0] <= '9')) {
        // A number or bracketed expression is taken as a grey level: the word 0.5 is compiled as
        // CVTGREY(0.5).
        compile_built("CVTGREY(" + std::string(w) + ")", 1, pcode, plen);
    } else if (std::strchr(w, '$') != nullptr) {
        // A string variable has no known value at compile time, so the name lookup is put off to
        // run time: C$ becomes CVTCOLOR(C$).
        compile_built("CVTCOLOR(" + std::string(w) + ")", 1, pcode, plen);
    } else {
        // A plain name is resolved now and stored as two cells, EX_INT and the colour, so readers
        // find an expression argument in each branch. The early return is needed because gt_first
        // has already advanced pos; falling through would skip a word.
        int v = gt_first(op_color, pos, tk, ntk, pcode, plen);  // advances pos
        add_i(pcode, plen, EX_INT);
        add_i(pcode, plen, v);
        return;
    }
    (*pos)++;
}

void get_color(char **tk, int *ntk, int *pos, pcell *pcode, int *plen) {
    get_fill(tk, ntk, pos, pcode, plen);
}

void get_marker(char **tk, int *ntk, int *pos, pcell *pcode, int *plen) {
    std::string w = word_at(tk, *ntk, *pos);
    (*pos)++;
    // Numbers and brackets are tested before $, so a bracketed word that contains a string
    // variable goes to CVTINT.
    if (!w.empty() && (w[0] == '(' || (w[0] >= '0' && w[0] <= '9'))) {
        compile_built("CVTINT(" + w + ")", 1, pcode, plen);
    } else if (w.find('$') != std::string::npos) {
        compile_built("CVTMARKER(" + w + ")", 1, pcode, plen);
    } else {
        add_i(pcode, plen, EX_INT);
        // A marker name is looked up while compiling. An unknown one is reported by pass_marker
        // and stored as 0.
        add_i(pcode, plen, pass_marker(w.c_str()));
    }
}

// The value is appended as a bare cell without EX_INT in front, so its reader must take one cell
// and not evaluate an expression.
static int get_table_value(const op_key *table, char **tk, int *ntk, int *pos, pcell *pcode,
                           int *plen) {
    int v = gt_first(table, pos, tk, ntk, pcode, plen);
    add_i(pcode, plen, v);
    return v;
}

int get_justify(char **tk, int *ntk, int *pos, pcell *pcode, int *plen) {
    return get_table_value(op_justify, tk, ntk, pos, pcode, plen);
}
int get_join(char **tk, int *ntk, int *pos, pcell *pcode, int *plen) {
    return get_table_value(op_linejoin, tk, ntk, pos, pcode, plen);
}
int get_cap(char **tk, int *ntk, int *pos, pcell *pcode, int *plen) {
    return get_table_value(op_linecap, tk, ntk, pos, pcode, plen);
}

// ---------------------------------------------------------------------------
// Run-time conversions
// ---------------------------------------------------------------------------

// Compile text as a numeric expression into a private buffer and evaluate it
// at once; answers the integer carried in the result (0 when the expression
// could not be compiled).
static int polish_eval_int(const std::string &text) {
    // polish expects room for PCODE_MAX cells. The private buffer keeps this evaluation out of the
    // block the caller may be compiling.
    std::vector<pcell> buf(PCODE_MAX, 0);
    int len = 0, type = 1;
    polish(text.c_str(), buf.data(), &len, &type);
    // Type 0 means polish gave up and kept nothing, so there is no block to evaluate.
    if (type == 0 || len < 2) return 0;
    double value = 0;
    std::vector<char> s(EVAL_STRMAX, 0);
    // Evaluation starts at cell 0, where polish put the block. The string buffer is passed along
    // although a numeric result is expected.
    int cp = 0;
    hook_eval_block(buf.data(), len, &cp, &value, s.data(), &type);
    // The integer is unpacked from the double by this helper, so a plain cast should not replace
    // it.
    return pc_num_to_int(value);
}

// Run-time counterpart of get_fill: it makes the same kinds of choice but evaluates at once and
// answers the colour integer. A null name is treated as empty, which matches no colour and gives
// the list and 0.
int pass_color(const char *name) {
    std::string w = name ? name : "";
    if (w.find("CVTRGB") != std::string::npos) return polish_eval_int(w);
    if (!w.empty() && (w[0] == '(' || w[0] == '.' || (w[0] >= '0' && w[0] <= '9')))
        return polish_eval_int("CVTGREY(" + w + ")");
    if (w.find('$') != std::string::npos) return polish_eval_int("CVTCOLOR(" + w + ")");
    return gt_firstval(op_color, w.c_str());
}

// An unknown name gives 0, the same value as BL and LB, with the printed list as the difference.
int pass_justify(const char *name) { return gt_firstval(op_justify, name ? name : ""); }

int pass_marker(const char *name) {
    // The hook's 0 stands for not found and is passed on after the message, so callers must be
    // ready for it.
    int n = hook_marker_find(name ? name : "");
    if (n == 0) gprint("Invalid marker name {%s} \n", name ? name : "");
    return n;
}

void mark_clear(void) { hook_marker_reset(); }
