// passt.cpp: the command compiler.
//
// One call compiles one script line. Cell 0 is the command number; the cells
// after it follow the layout of each command (the switch in passt below, in
// command-number order), which the executor (interp/exec.cpp,
// interp/draw.cpp) reads back in the same order. Argument encodings:
//   E      an expression block (polish, expected type number)
//   E$     an expression block with expected type string
//   plain  one cell: variable index, subroutine number, flag or value
//   area   a qualifier area (frontend/qualifiers.h)
//   text   raw characters, NUL-terminated and padded to whole cells
//
// Between lines the compiler keeps the block state that must be known while
// compiling: the text-block mode (lines of graph, key, table and text blocks
// are stored as raw text) and the subroutine being defined.
#include "frontend/passt.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "frontend/keywords.h"
#include "frontend/polish.h"
#include "frontend/qualifiers.h"
#include "frontend/token.h"
#include "base/hooks.h"
#include "base/options.h"

// Compile-time state, kept between the lines of one compile.
static struct {
    int cur_mode;   // 0, or the block type of the text block being read
    int in_sub;     // 1 between a sub line and its end sub line
    int sdx;        // number of the subroutine being defined
    int sub_start;  // compiled line number of its sub line
    int sub_end;    // compiled line number of its end sub line
    int v, vtyp;    // variable of the last for / fopen / fread compiled
    int vidx, vtype;// target of the last assignment
    int last_line;  // highest line number compiled so far
} ps;

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

// Word i of tk[1..ntk], or the empty word past the end.
static const char *word_at(char **tk, int ntk, int i) {
    if (i < 1 || i > ntk || tk == nullptr || tk[i] == nullptr) return "";
    return tk[i];
}

int pass_expr(const char *word, int type, pcell *pcode, int *plen) {
    int t = type;
    polish(word ? word : "", pcode, plen, &t);
    return t;
}

// Store v into cell idx when that cell was actually appended.
static void set_cell(pcell *pcode, int plen, int idx, int32_t v) {
    if (idx >= 0 && idx < plen && idx < PCODE_MAX) pcode[idx] = v;
}

// "Expecting {want} found {got} pos" unless word pos is want; answers 1 on a match.
static int expect_word(const char *want, char **tk, int ntk, int pos) {
    const char *w = word_at(tk, ntk, pos);
    if (std::strcmp(w, want) == 0) return 1;
    gprint("Expecting {%s} found {%s} %d \n", want, w, pos);
    return 0;
}

// Report words left over after the last argument of a checked command.
static void check_end(char **tk, int ntk, int pos) {
    if (pos <= ntk) gprint("Unexpected text on end of command {%s}\n", word_at(tk, ntk, pos));
}

// Compile n numeric expressions from word *pos on.
static void exprs(int n, int *pos, char **tk, int ntk, pcell *pcode, int *plen) {
    for (int i = 0; i < n; i++) {
        pass_expr(word_at(tk, ntk, *pos), 1, pcode, plen);
        (*pos)++;
    }
}

// The text NAME(a,b,...) of a statement call: name, then words from first on.
static std::string call_text(const char *name, char **tk, int ntk, int first) {
    std::string s = name;
    s += '(';
    for (int i = first; i <= ntk; i++) {
        if (i > first) s += ',';
        s += word_at(tk, ntk, i);
    }
    s += ')';
    return s;
}

// Groups of 49, variable index, variable type for words first..ntk (fread).
static void var_groups(int first, char **tk, int ntk, pcell *pcode, int *plen) {
    for (int i = first; i <= ntk; i++) {
        int idx = 0, typ = 1;
        hook_var_findadd(word_at(tk, ntk, i), &idx, &typ);
        add_i(pcode, plen, CMD_WRITE);
        add_i(pcode, plen, idx);
        add_i(pcode, plen, typ);
        ps.v = idx;
        ps.vtyp = typ;
    }
}

// Groups of 49, expression type, expression for words first..ntk (write).
static void expr_groups(int first, char **tk, int ntk, pcell *pcode, int *plen) {
    for (int i = first; i <= ntk; i++) {
        add_i(pcode, plen, CMD_WRITE);
        int at = *plen;
        add_i(pcode, plen, 0);
        int type = pass_expr(word_at(tk, ntk, i), 0, pcode, plen);
        set_cell(pcode, *plen, at, type);
    }
}

// The text after the command word and the one character that follows it,
// case kept (text, textdef).
static const char *text_after_keyword(const char *source, const char *keyword) {
    const char *p = source ? source : "";
    while (*p == ' ' || *p == '\t') p++;
    size_t n = std::strlen(keyword);
    for (size_t i = 0; i < n && *p; i++) p++;
    if (*p) p++;
    return p;
}

// The second word of the source line as typed (case kept), quotes removed:
// file names are case sensitive here, and the tokenizer upper-cases words.
static std::string source_word2(const char *source) {
    const char *p = source ? source : "";
    while (*p == ' ' || *p == '\t') p++;
    while (*p && *p != ' ' && *p != '\t') p++;
    while (*p == ' ' || *p == '\t') p++;
    std::string w;
    if (*p == '"') {
        p++;
        while (*p && *p != '"') w += *p++;
    } else {
        while (*p && *p != ' ' && *p != '\t' && *p != '!') w += *p++;
    }
    return w;
}

// ---------------------------------------------------------------------------
// Lines that do not start with a keyword: @calls and assignments
// ---------------------------------------------------------------------------
static void pass_nonkeyword(char **tk, int ntk, pcell *pcode, int *plen) {
    const char *w1 = word_at(tk, ntk, 1);
    if (w1[0] == '@') {
        add_i(pcode, plen, CMD_CALL);
        pass_expr(call_text(w1 + 1, tk, ntk, 2).c_str(), 0, pcode, plen);
        return;
    }
    if (std::strcmp(word_at(tk, ntk, 2), "=") == 0 && w1[0] != 0) {
        int idx = 0, typ = 1;
        hook_var_findadd(w1, &idx, &typ);
        ps.vidx = idx;
        ps.vtype = typ;
        add_i(pcode, plen, CMD_ASSIGN);
        add_i(pcode, plen, idx);
        pass_expr(word_at(tk, ntk, 3), typ, pcode, plen);
        if (ntk >= 4) gprint("Remove spaces from expression \n");
        return;
    }
    const char *eq = std::strchr(w1, '=');
    if (eq != nullptr && eq != w1) {
        std::string name(w1, eq - w1);
        int idx = 0, typ = 1;
        hook_var_findadd(name.c_str(), &idx, &typ);
        ps.vidx = idx;
        ps.vtype = typ;
        add_i(pcode, plen, CMD_ASSIGN);
        add_i(pcode, plen, idx);
        pass_expr(eq + 1, typ, pcode, plen);
        if (ntk >= 2) gprint("No spaces in expressions\n");
        return;
    }
    gprint("Unrecognised command verb {%s}   %d \n", w1, 0);
    add_i(pcode, plen, 0);
}

// ---------------------------------------------------------------------------
// begin TYPE ... and end TYPE
// ---------------------------------------------------------------------------
static void pass_begin(char **tk, int ntk, pcell *pcode, int *plen) {
    int pos = 2;
    int type = gt_first(op_begin, &pos, tk, &ntk, pcode, plen);
    add_i(pcode, plen, type);
    switch (type) {
    case BLK_PATH: gt_optional(op_pathblock, &pos, tk, &ntk, pcode, plen); break;
    case BLK_BOX: gt_optional(op_boxblock, &pos, tk, &ntk, pcode, plen); break;
    case BLK_SCALE:
    case BLK_TRANSLATE:
        gt_xy(&pos, tk, &ntk, pcode, plen);
        check_end(tk, ntk, pos);
        break;
    case BLK_ROTATE:
        exprs(1, &pos, tk, ntk, pcode, plen);
        check_end(tk, ntk, pos);
        break;
    case BLK_SUB: gprint("Not a valid begin option\n"); break;
    case BLK_NAME:
        pass_expr(word_at(tk, ntk, pos), 2, pcode, plen);
        pos++;
        break;
    case BLK_TEXT:
        gt_optional(op_textblock, &pos, tk, &ntk, pcode, plen);
        add_i(pcode, plen, 0);
        ps.cur_mode = type;
        break;
    case BLK_GRAPH: case BLK_XAXIS: case BLK_YAXIS: case BLK_X2AXIS: case BLK_Y2AXIS:
    case BLK_KEY: case BLK_TABLE:
        add_i(pcode, plen, 0);
        ps.cur_mode = type;
        break;
    default:  // IF, CURVE, ORIGIN, CLIP, UNTIL and unknown (0): nothing more
        break;
    }
}

static void pass_end(int line_number, char **tk, int ntk, pcell *pcode, int *plen) {
    int pos = 2;
    int area = *plen;
    gt_optional(op_begin, &pos, tk, &ntk, pcode, plen);
    int type = (area < *plen) ? pcode[area] : 0;
    if (type == 0) {
        gprint("Type of END missing, e.g. end if, end sub\n");
        return;
    }
    if (type == BLK_SUB) {
        if (!ps.in_sub) {
            // Closing a definition that was never opened would overwrite the
            // line range of the last subroutine defined.
            gprint("END SUB without a SUB line \n");
            return;
        }
        ps.sub_end = line_number;
        hook_sub_set_startend(ps.sdx, ps.sub_start, ps.sub_end);
        hook_var_clear_local();
        ps.in_sub = 0;
    }
}

// ---------------------------------------------------------------------------
// for var = from to limit [step s]
// ---------------------------------------------------------------------------
static void pass_for(char **tk, int ntk, pcell *pcode, int *plen) {
    const char *w2 = word_at(tk, ntk, 2);
    const char *eq = std::strchr(w2, '=');
    std::string name, from;
    int pos;
    if (eq != nullptr) {
        name.assign(w2, eq - w2);
        from = eq + 1;
        expect_word("TO", tk, ntk, 3);
        pos = 4;
    } else {
        name = w2;
        expect_word("=", tk, ntk, 3);
        from = word_at(tk, ntk, 4);
        expect_word("TO", tk, ntk, 5);
        pos = 6;
    }
    int idx = 0, typ = 1;
    hook_var_findadd(name.c_str(), &idx, &typ);
    ps.v = idx;
    ps.vtyp = typ;
    add_i(pcode, plen, idx);
    pass_expr(from.c_str(), 1, pcode, plen);
    pass_expr(word_at(tk, ntk, pos), 1, pcode, plen);
    pos++;
    gt_optional(op_step, &pos, tk, &ntk, pcode, plen);
}

// ---------------------------------------------------------------------------
// sub name p1 p2 ...
// ---------------------------------------------------------------------------
static void pass_sub(int line_number, char **tk, int ntk, pcell *pcode, int *plen) {
    if (ps.in_sub) {
        gprint("Cannot define a subroutine within a sub \n");
        return;
    }
    ps.in_sub = 1;
    // Defined all the same, so that its end sub line still matches.
    if (ntk < 2) gprint("Expecting the name of the subroutine \n");
    ps.sdx = hook_sub_def(word_at(tk, ntk, 2));
    hook_var_set_local();
    for (int i = 3; i <= ntk; i++) {
        // A parameter named like a built-in function could never be read
        // (the name calls the function): refused here, where it is written.
        const char *w = word_at(tk, ntk, i);
        int code = 0, ret = 0, np = 0;
        const int16_t *bp = nullptr;
        find_un(w, &code, &ret, &np, &bp);
        if (code > 0) {
            gprint("Subroutine parameter {%s} is the name of a built-in function, choose another name \n", w);
            continue;
        }
        hook_sub_param(ps.sdx, w);
    }
    add_i(pcode, plen, ps.sdx);
    ps.sub_start = line_number;
    hook_var_set_global();
}

// ---------------------------------------------------------------------------
// set item value [item value ...]
// ---------------------------------------------------------------------------
static void pass_set(char **tk, int ntk, pcell *pcode, int *plen) {
    int pos = 2;
    while (pos <= ntk) {
        if (qov_debug & 8) gprint(" set ntok= %d  curtok= %d \n", ntk, pos);
        int item = gt_first(op_set, &pos, tk, &ntk, pcode, plen);
        add_i(pcode, plen, 500 + item);
        switch (item) {
        case SET_HEI: case SET_DASHLEN: case SET_LSTYLE: case SET_LWIDTH: case SET_FONTLWIDTH:
            exprs(1, &pos, tk, ntk, pcode, plen);
            break;
        case SET_FONT:
            hook_font_code(word_at(tk, ntk, pos), pcode, plen, PCODE_MAX);
            pos++;
            break;
        case SET_JUSTIFY: get_justify(tk, &ntk, &pos, pcode, plen); break;
        case SET_COLOR: get_color(tk, &ntk, &pos, pcode, plen); break;
        case SET_JOIN: get_join(tk, &ntk, &pos, pcode, plen); break;
        case SET_CAP: get_cap(tk, &ntk, &pos, pcode, plen); break;
        default:
            pos++;  // an unknown item: pass over its value too
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// passt
// ---------------------------------------------------------------------------
void passt(int line_number, const char *source, char **tk, int ntk, pcell *pcode, int *plen) {
    set_this_line(line_number);
    if (line_number > ps.last_line) ps.last_line = line_number;
    if (ntk < 0) ntk = 0;

    // Inside a text block every line is data, up to the matching end line.
    if (ps.cur_mode != 0) {
        add_i(pcode, plen, CMD_BEGIN);
        if (std::strcmp(word_at(tk, ntk, 1), "END") == 0 &&
            gt_index(op_begin, word_at(tk, ntk, 2)) == ps.cur_mode) {
            add_i(pcode, plen, 0);
            ps.cur_mode = 0;
        } else {
            add_i(pcode, plen, ps.cur_mode);
            add_text(pcode, plen, source ? source : "");
        }
        goto done;
    }

    if (qov_debug & 8) {
        for (int i = 1; i <= ntk; i++)
            gprint("{%s}%d ", word_at(tk, ntk, i), (int)std::strlen(word_at(tk, ntk, i)));
        gprint("\n");
    }

    if (ntk == 0) {
        add_i(pcode, plen, 0);
        goto done;
    }

    {
        int cmd = 0;
        find_mkey(word_at(tk, ntk, 1), &cmd);
        if (cmd == 0) {
            pass_nonkeyword(tk, ntk, pcode, plen);
            goto done;
        }
        add_i(pcode, plen, cmd);
        int pos = 2;
        switch (cmd) {
        case CMD_ALINE:
        case CMD_RLINE:
            gt_xy(&pos, tk, &ntk, pcode, plen);
            gt_optional(op_line, &pos, tk, &ntk, pcode, plen);
            break;
        case CMD_AMOVE:
            gt_xy(&pos, tk, &ntk, pcode, plen);
            break;
        case CMD_ICON:
        case CMD_RMOVE:
        case CMD_SCALE:
        case CMD_TRANSLATE:
            gt_xy(&pos, tk, &ntk, pcode, plen);
            check_end(tk, ntk, pos);
            break;
        case CMD_ARC:
        case CMD_NARC:
            exprs(3, &pos, tk, ntk, pcode, plen);
            check_end(tk, ntk, pos);
            break;
        case CMD_ARCTO:
            exprs(5, &pos, tk, ntk, pcode, plen);
            check_end(tk, ntk, pos);
            break;
        case CMD_BEGIN:
            pass_begin(tk, ntk, pcode, plen);
            break;
        case CMD_BEZIER:
        case CMD_PRINT:
        case CMD_RBEZIER:
            exprs(6, &pos, tk, ntk, pcode, plen);
            check_end(tk, ntk, pos);
            break;
        case CMD_BOX:
            exprs(2, &pos, tk, ntk, pcode, plen);
            gt_optional(op_box, &pos, tk, &ntk, pcode, plen);
            break;
        case CMD_CIRCLE:
            exprs(1, &pos, tk, ntk, pcode, plen);
            gt_optional(op_circle, &pos, tk, &ntk, pcode, plen);
            break;
        case CMD_CLOSEPATH: case CMD_ELSE: case CMD_FILL: case CMD_GSAVE: case CMD_NEWPATH:
        case CMD_REVERSE: case CMD_STROKE: case CMD_GRESTORE:
            check_end(tk, ntk, pos);
            break;
        case CMD_CURVE:
            for (; pos + 1 <= ntk; pos += 2) {
                add_i(pcode, plen, 111);
                pass_expr(word_at(tk, ntk, pos), 1, pcode, plen);
                pass_expr(word_at(tk, ntk, pos + 1), 1, pcode, plen);
            }
            add_i(pcode, plen, 999);
            break;
        case CMD_DEFINE:
            if (expect_word("MARKER", tk, ntk, 2))
                hook_marker_sub(word_at(tk, ntk, 3), word_at(tk, ntk, 4));
            check_end(tk, ntk, 5);
            break;
        case CMD_DFONT:
            add_text(pcode, plen, source ? source : "");
            break;
        case CMD_END:
            pass_end(line_number, tk, ntk, pcode, plen);
            break;
        case CMD_FCLOSE:
            exprs(1, &pos, tk, ntk, pcode, plen);
            break;
        case CMD_FOPEN: {
            pass_expr(word_at(tk, ntk, 2), 2, pcode, plen);
            int idx = 0, typ = 1;
            hook_var_findadd(word_at(tk, ntk, 3), &idx, &typ);
            ps.v = idx;
            ps.vtyp = typ;
            add_i(pcode, plen, idx);
            const char *mode = word_at(tk, ntk, 4);
            if (std::strcmp(mode, "WRITE") == 0) {
                add_i(pcode, plen, 1);
            } else {
                add_i(pcode, plen, 0);
                expect_word("READ", tk, ntk, 4);
            }
            var_groups(5, tk, ntk, pcode, plen);
            break;
        }
        case CMD_FOR:
            pass_for(tk, ntk, pcode, plen);
            break;
        case CMD_GOTO:
            gprint("Goto IS NOT implemented, being kept or a future release.\n");
            break;
        case CMD_IF:
            exprs(1, &pos, tk, ntk, pcode, plen);
            expect_word("THEN", tk, ntk, 3);
            check_end(tk, ntk, 4);
            break;
        case CMD_INCLUDE: {
            std::string name = source_word2(source);
            if (name.empty()) name = word_at(tk, ntk, 2);
            if (name.empty())
                gprint("Expecting the name of a file to include \n");
            else
                hook_include_file(name.c_str());
            check_end(tk, ntk, 3);
            break;
        }
        case CMD_INPUT:
        case CMD_JOIN: {
            pass_expr(word_at(tk, ntk, 2), 2, pcode, plen);
            pos = 3;
            int sep = gt_first(op_joinsep, &pos, tk, &ntk, pcode, plen);
            add_i(pcode, plen, sep);
            pass_expr(word_at(tk, ntk, 4), 2, pcode, plen);
            break;
        }
        case CMD_MARKER:
            get_marker(tk, &ntk, &pos, pcode, plen);
            if (pos <= ntk)
                exprs(1, &pos, tk, ntk, pcode, plen);
            else
                add_i(pcode, plen, 0);
            break;
        case CMD_MOVE:
        case CMD_SAVE:
        case CMD_DRAW:
        case CMD_BIGFILE:
            pass_expr(word_at(tk, ntk, 2), 2, pcode, plen);
            check_end(tk, ntk, 3);
            break;
        case CMD_NEXT:
            if (ntk >= 2) exprs(1, &pos, tk, ntk, pcode, plen);
            check_end(tk, ntk, pos);
            break;
        case CMD_PIE:
            exprs(3, &pos, tk, ntk, pcode, plen);
            gt_optional(op_fill, &pos, tk, &ntk, pcode, plen);
            break;
        case CMD_REGION:
            gprint("Region IS NOT implemented, complain to your local MP   \n");
            break;
        case CMD_ROTATE:
            exprs(1, &pos, tk, ntk, pcode, plen);
            check_end(tk, ntk, pos);
            break;
        case CMD_SET:
            pass_set(tk, ntk, pcode, plen);
            break;
        case CMD_SIZE:
            exprs(2, &pos, tk, ntk, pcode, plen);
            gt_optional(op_size, &pos, tk, &ntk, pcode, plen);
            break;
        case CMD_SUB:
            pass_sub(line_number, tk, ntk, pcode, plen);
            break;
        case CMD_TEXT:
        case CMD_TEXTDEF:
            add_text(pcode, plen, text_after_keyword(source, word_at(tk, ntk, 1)));
            break;
        case CMD_UNTIL:
        case CMD_RETURN:
            exprs(1, &pos, tk, ntk, pcode, plen);
            break;
        case CMD_WHILE:
            gprint("While IS NOT implemented, complain to your local MP   \n");
            break;
        case CMD_WRITE:
        case CMD_FWRITE:
        case CMD_FWRITELN:
            expr_groups(2, tk, ntk, pcode, plen);
            break;
        case CMD_CALL:
            pass_expr(call_text(word_at(tk, ntk, 2), tk, ntk, 3).c_str(), 0, pcode, plen);
            break;
        case CMD_POSTSCRIPT:
            pass_expr(word_at(tk, ntk, 2), 2, pcode, plen);
            pos = 3;
            exprs(2, &pos, tk, ntk, pcode, plen);
            check_end(tk, ntk, pos);
            break;
        case CMD_PLOTTER:
            expect_word("FONTS", tk, ntk, 2);
            check_end(tk, ntk, 3);
            break;
        case CMD_DEFMARKER:
            hook_marker_define(word_at(tk, ntk, 2), word_at(tk, ntk, 3),
                        (int)std::strtol(word_at(tk, ntk, 4), nullptr, 10),
                        std::strtod(word_at(tk, ntk, 6), nullptr),
                        std::strtod(word_at(tk, ntk, 7), nullptr),
                        std::strtod(word_at(tk, ntk, 5), nullptr), 1);
            break;
        case CMD_FREAD:
        case CMD_FREADLN:
            var_groups(2, tk, ntk, pcode, plen);
            break;
        default:  // "!" and the forms never produced from source
            break;
        }
    }

done:
    if (pcode_overflowed()) {
        gprint("Line too long to compile, more than %d cells \n", (int)PCODE_MAX);
        pcode_overflow_clear();
    }
}

void pass_checkmode(void) {
    if (ps.cur_mode != 0) gprint("END OF FILE while in block type %d \n", ps.cur_mode);
    ps.cur_mode = 0;
    if (ps.in_sub) {
        // A subroutine left open would make its sub line jump to line 0 at
        // run time; close it after the last line instead.
        gprint("END OF FILE while defining a subroutine, END SUB missing \n");
        hook_sub_set_startend(ps.sdx, ps.sub_start, ps.last_line + 1);
        hook_var_clear_local();
        ps.in_sub = 0;
    }
    ps.last_line = 0;
}

void pass_init(void) {
    ps = {};
}

void frontend_reset(void) {
    pass_init();
    token_space();
}
