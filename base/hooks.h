// The calls that go up. A layer that must reach a service of a layer above
// it calls through one of these hooks; the layer above sets it when its
// objects are linked in (a static registration in its .cpp), so every
// program and test made of those layers has it. An unset hook does the plain
// thing noted beside it.
#pragma once

#include <cstdint>

struct base_hooks_t {
    // console: show one finished message line (unset: the line is printed
    // through the message funnel, base/msgout.h)
    void (*show_message)(const char *line);
    // driver: the source text of compiled line n, quoted above the first
    // message about it (unset: nothing is quoted)
    const char *(*line_text)(int n);
    // text: release the font caches when the heap is short (unset: nothing)
    void (*release_memory)(void);
    // graphics: the device's last words before a fatal stop (unset: nothing)
    void (*abort_tidy)(void);
    // driver: the end of a fatal stop: the picture kept, the script saved,
    // the screen given back (unset: the message is printed)
    void (*abort_finish)(const char *message);
    // driver: a file the run opens for reading, noted for the watch mode
    // (unset: nothing)
    void (*note_read)(const char *name);
    // driver: data was lost or input refused: the program ends with status 1
    // (unset: nothing)
    void (*run_fail)(void);
    // driver: stop the run at the next poll, as the abort key does (unset:
    // nothing)
    void (*run_stop)(void);
    // driver: the compiler met an include line: read that file next (unset:
    // nothing is included)
    void (*include_file)(const char *name);
    // executor: run one compiled line (a line of a subroutine the variable
    // tables call); the arguments are do_pcode's (unset: nothing is run)
    void (*run_line)(int *line, int32_t *cells, int ncells, int *end_position);
    // evaluator: the compiled lines are freed: forget what was decoded from
    // them (unset: nothing)
    void (*lines_freed)(void);
    // executor: the value of a query function about the picture (XPOS, XEND,
    // HEIGHT, TWIDTH, XGRAPH, ...: fn is its FN_ number, frontend/keywords.h)
    // for the evaluator; arg is its number argument, text its string
    // (unset: 0)
    double (*picture_value)(int fn, double arg, const char *text);
    // graphics: the device's capability string (unset: "")
    const char *(*device_type)(void);
    // text: the number of a font name, any case (unset: 1, the first font)
    int (*font_number)(const char *name);
    // evaluator: evaluate the expression block at cell *cp of code (ncells
    // cells), as eval_n does, for the compiler's constant qualifiers (unset:
    // *value 0, *type 1)
    void (*eval_block)(const int32_t *code, int ncells, int *cp, double *value, char *string,
                       int *type);
    // Text, for graphics (each unset: nothing, or 0):
    // make sure the metrics of font f are loaded (set font)
    void (*font_load)(int f);
    // the encoding of font f (below 3: a font the path-code file cannot hold)
    int (*font_encoding)(int f);
    // the bounding box of character c of font f, at height 1
    void (*char_box)(int f, int c, double *x1, double *y1, double *x2, double *y2);
    // draw character c of font f at the current point, in strokes
    void (*draw_char)(int f, int c);
    // the plotter fonts are used (a page opened without device fonts)
    void (*plotter_fonts)(void);
    // the picture was cleared: the text layout starts again
    void (*text_clear)(void);
    // lay out and draw a text block (width 0: one line) with justification
    void (*draw_text)(const char *text, double width, int just);
    // The compiler (frontend) enters what a line names in the tables above it
    // (each unset: nothing; a lookup finds nothing, index -1).
    // variables (interp/vars.h): find a name, add it, find or add it
    void (*var_find)(const char *name, int *index, int *type);
    void (*var_add)(const char *name, int *index, int *type);
    void (*var_findadd)(const char *name, int *index, int *type);
    // new names are local (the local list emptied) / global again; the
    // local name list emptied
    void (*var_set_local)(void);
    void (*var_set_global)(void);
    void (*var_clear_local)(void);
    // subroutines: define one (its number), a parameter, its lines, find one
    int (*sub_def)(const char *name);
    void (*sub_param)(int number, const char *name);
    void (*sub_set_startend)(int number, int start, int end);
    void (*sub_find)(const char *name, int *number, int *typ, int *np, const int **ptyp);
    // markers (graphics/marker.h): a character marker, a subroutine marker,
    // a name's number (0 when unknown), forget every defined marker
    void (*marker_define)(const char *name, const char *font_name, int ch, double rx, double ry,
                          double scl, int centre);
    void (*marker_sub)(const char *name, const char *sub_name);
    int (*marker_find)(const char *name);
    void (*marker_reset)(void);
    // text: the compiled form of a font name for set font (text/font.h)
    void (*font_code)(const char *name, int32_t *pcode, int *plen, int max);
};
// The one writable table the layers share on purpose: each layer above fills
// its entries from a static registration before main, and every hook call
// reads its entry inline. A plain zero-initialised aggregate is filled in
// before any of those registrations runs, whatever their order.
extern base_hooks_t base_hooks;

// The calls, for the layers below the one that sets each hook.
inline void hook_note_read(const char *name) {
    if (base_hooks.note_read != nullptr) base_hooks.note_read(name);
}
inline void hook_run_fail(void) {
    if (base_hooks.run_fail != nullptr) base_hooks.run_fail();
}
inline void hook_run_stop(void) {
    if (base_hooks.run_stop != nullptr) base_hooks.run_stop();
}
inline double hook_picture_value(int fn, double arg, const char *text) {
    return base_hooks.picture_value != nullptr ? base_hooks.picture_value(fn, arg, text) : 0;
}
inline const char *hook_device_type(void) {
    return base_hooks.device_type != nullptr ? base_hooks.device_type() : "";
}
inline int hook_font_number(const char *name) {
    return base_hooks.font_number != nullptr ? base_hooks.font_number(name) : 1;
}
inline void hook_eval_block(const int32_t *code, int ncells, int *cp, double *value, char *string,
                            int *type) {
    if (base_hooks.eval_block != nullptr) {
        base_hooks.eval_block(code, ncells, cp, value, string, type);
    } else {
        *value = 0;
        *type = 1;
    }
}
inline void hook_release_memory(void) {
    if (base_hooks.release_memory != nullptr) base_hooks.release_memory();
}
inline void hook_font_load(int f) {
    if (base_hooks.font_load != nullptr) base_hooks.font_load(f);
}
inline int hook_font_encoding(int f) {
    return base_hooks.font_encoding != nullptr ? base_hooks.font_encoding(f) : 0;
}
inline void hook_char_box(int f, int c, double *x1, double *y1, double *x2, double *y2) {
    if (base_hooks.char_box != nullptr) {
        base_hooks.char_box(f, c, x1, y1, x2, y2);
    } else {
        *x1 = *y1 = *x2 = *y2 = 0;
    }
}
inline void hook_draw_char(int f, int c) {
    if (base_hooks.draw_char != nullptr) base_hooks.draw_char(f, c);
}
inline void hook_plotter_fonts(void) {
    if (base_hooks.plotter_fonts != nullptr) base_hooks.plotter_fonts();
}
inline void hook_text_clear(void) {
    if (base_hooks.text_clear != nullptr) base_hooks.text_clear();
}
inline void hook_draw_text(const char *text, double width, int just) {
    if (base_hooks.draw_text != nullptr) base_hooks.draw_text(text, width, just);
}
inline void hook_var_find(const char *name, int *index, int *type) {
    if (base_hooks.var_find != nullptr) base_hooks.var_find(name, index, type);
    else *index = -1;
}
inline void hook_var_add(const char *name, int *index, int *type) {
    if (base_hooks.var_add != nullptr) base_hooks.var_add(name, index, type);
    else *index = -1;
}
inline void hook_var_findadd(const char *name, int *index, int *type) {
    if (base_hooks.var_findadd != nullptr) base_hooks.var_findadd(name, index, type);
    else *index = -1;
}
inline void hook_var_set_local(void) {
    if (base_hooks.var_set_local != nullptr) base_hooks.var_set_local();
}
inline void hook_var_set_global(void) {
    if (base_hooks.var_set_global != nullptr) base_hooks.var_set_global();
}
inline void hook_var_clear_local(void) {
    if (base_hooks.var_clear_local != nullptr) base_hooks.var_clear_local();
}
inline int hook_sub_def(const char *name) {
    return base_hooks.sub_def != nullptr ? base_hooks.sub_def(name) : 0;
}
inline void hook_sub_param(int number, const char *name) {
    if (base_hooks.sub_param != nullptr) base_hooks.sub_param(number, name);
}
inline void hook_sub_set_startend(int number, int start, int end) {
    if (base_hooks.sub_set_startend != nullptr) base_hooks.sub_set_startend(number, start, end);
}
inline void hook_sub_find(const char *name, int *number, int *typ, int *np, const int **ptyp) {
    if (base_hooks.sub_find != nullptr) base_hooks.sub_find(name, number, typ, np, ptyp);
    else *number = -1;
}
inline void hook_marker_define(const char *name, const char *font_name, int ch, double rx,
                               double ry, double scl, int centre) {
    if (base_hooks.marker_define != nullptr)
        base_hooks.marker_define(name, font_name, ch, rx, ry, scl, centre);
}
inline void hook_marker_sub(const char *name, const char *sub_name) {
    if (base_hooks.marker_sub != nullptr) base_hooks.marker_sub(name, sub_name);
}
inline int hook_marker_find(const char *name) {
    return base_hooks.marker_find != nullptr ? base_hooks.marker_find(name) : 0;
}
inline void hook_marker_reset(void) {
    if (base_hooks.marker_reset != nullptr) base_hooks.marker_reset();
}
inline void hook_font_code(const char *name, int32_t *pcode, int *plen, int max) {
    if (base_hooks.font_code != nullptr) base_hooks.font_code(name, pcode, plen, max);
}
inline void hook_include_file(const char *name) {
    if (base_hooks.include_file != nullptr) base_hooks.include_file(name);
}
