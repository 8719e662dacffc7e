// qualifiers.h: command arguments given by name or as optional qualifiers.
//
// Many commands take, after their positional arguments, qualifiers in any
// order ("box 2 1 fill red justify cc name b1"), and many arguments are names
// (colours, fill patterns, markers, justifications, joins, caps, block types).
// This module holds the name tables and compiles these words into the cells
// the executor reads back.
//
// Qualifier area: a table of r rows whose highest slot number is m occupies r
// cells; the first m are slots (0 = qualifier not given), the rest stay 0.
// Arguments of qualifiers are appended after the area in the order they
// appear. A slot holding an offset finds its argument at
// (position of the slot) + (slot value).
#pragma once

#include <cstdint>

#include "frontend/pcode.h"

// One row of a name table; a table ends with a row whose typ is 0.
struct op_key {
    const char *name;   // qualifier or name, upper case
    int16_t typ;        // qualifier type (OPK_...), 4 for plain name tables
    int16_t pos;        // slot number (1-based) in the qualifier area
    int32_t idx;        // the value a type 4 row stands for
};

// Qualifier types
enum {
    OPK_NUM = 1,        // one numeric expression; slot = offset
    OPK_STR = 3,        // one string expression; slot = offset
    OPK_FLAG = 4,       // no argument; slot = idx
    OPK_COLOR = 6,      // one colour or fill argument; slot = offset
    OPK_JUST = 9,       // one justification name; slot = its value
    OPK_ARROW = 10      // one arrow name; slot = its value
};

// Qualifier tables
extern const op_key op_box[];        // box: JUSTIFY JUST NOSTROKE NOBORDER NOBOX FILL NAME
extern const op_key op_circle[];     // circle: JUSTIFY JUST NOSTROKE FILL NAME
extern const op_key op_fill[];       // pie: FILL
extern const op_key op_step[];       // for: STEP
extern const op_key op_textblock[];  // begin text: WIDTH DEPTH
extern const op_key op_pathblock[];  // begin path: STROKE FILL CLIP
extern const op_key op_boxblock[];   // begin box: ADD FILL NOSTROKE NOBORDER NOBOX NAME
extern const op_key op_line[];       // aline, rline: ARROW
extern const op_key op_size[];       // size: BOX

// Plain name tables (typ 4, slot 1, value idx)
extern const op_key op_begin[];      // block types of begin/end (22 rows)
extern const op_key op_set[];        // set items (13 rows)
extern const op_key op_arrow[];      // START END BOTH
extern const op_key op_joinsep[];    // join separators -> <- <-> -
extern const op_key op_linejoin[];   // MITRE ROUND BEVEL
extern const op_key op_linecap[];    // BUTT ROUND SQUARE
extern const op_key op_justify[];    // 30 justification names
extern const op_key op_color[];      // 48 colours and fill patterns

// Block type numbers (op_begin values)
enum {
    BLK_PATH = 1, BLK_BOX = 2, BLK_SCALE = 3, BLK_ROTATE = 4, BLK_TRANSLATE = 5,
    BLK_IF = 6, BLK_SUB = 7, BLK_NAME = 8, BLK_TEXT = 9, BLK_GRAPH = 10,
    BLK_XAXIS = 11, BLK_YAXIS = 12, BLK_X2AXIS = 13, BLK_Y2AXIS = 14,
    BLK_CURVE = 15, BLK_KEY = 16, BLK_ORIGIN = 17, BLK_TABLE = 18,
    BLK_CLIP = 19, BLK_UNTIL = 20
};

// Set item numbers (op_set values); the compiled group starts with 500 + item
enum {
    SET_HEI = 1, SET_FONT = 2, SET_JUSTIFY = 3, SET_COLOR = 4, SET_DASHLEN = 5,
    SET_LSTYLE = 6, SET_LWIDTH = 7, SET_JOIN = 8, SET_CAP = 9, SET_FONTLWIDTH = 10
};

// Number of rows of a table (up to its end row).
int gt_count(const op_key *table);

// Compile words pos and pos+1 as two numeric expressions (pos advances by 2).
void gt_xy(int *pos, char **tk, int *ntk, pcell *pcode, int *plen);
// gt_ ("get from table"): the lookups in a qualifier table.
// The idx of the row named by word pos (pos advances by one in any case);
// no match prints the list of names and answers 0.
int gt_first(const op_key *table, int *pos, char **tk, int *ntk, pcell *pcode, int *plen);
// The same lookup for a string, with its own list message.
int gt_firstval(const op_key *table, const char *name);
// The idx of the first row named name, or 0, without messages.
int gt_index(const op_key *table, const char *name);
// Compile a qualifier area for the words from pos to the end; answers the
// value of the last type 4 qualifier seen (0 if none).
int gt_optional(const op_key *table, int *pos, char **tk, int *ntk, pcell *pcode, int *plen);

// Append a colour or fill argument for word pos and advance pos.
void get_color(char **tk, int *ntk, int *pos, pcell *pcode, int *plen);
void get_fill(char **tk, int *ntk, int *pos, pcell *pcode, int *plen);
// Append a marker argument for word pos and advance pos.
void get_marker(char **tk, int *ntk, int *pos, pcell *pcode, int *plen);
// Append the table value of word pos as one plain cell; answer it.
int get_justify(char **tk, int *ntk, int *pos, pcell *pcode, int *plen);
int get_join(char **tk, int *ntk, int *pos, pcell *pcode, int *plen);
int get_cap(char **tk, int *ntk, int *pos, pcell *pcode, int *plen);

// Run-time conversions of names given as strings.
int pass_color(const char *name);    // colour integer of a name or expression
int pass_justify(const char *name);  // justification value (gt_firstval)
int pass_marker(const char *name);   // marker number; 0 (with a message) when unknown

// Reset the marker tables at the start of a run.
void mark_clear(void);
