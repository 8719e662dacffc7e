// qovfont: builds the installation's font set (.fmt metric files, .fve
// vector files and font.dat) from Type 1 fonts with AFM metrics, from
// Hershey stroke fonts and, for the marker font, from geometry.
//
//   qovfont build OUTDIR LMAFM LMPFB LMENC URWDIR HERSHEYDIR
//       the whole font set (see the table `fonts` below)
//   qovfont outline OUTBASE PFB AFM ENC [-texlig] [-encoding N]
//       one outline font; ENC is a .enc file, "text" (our text layout)
//       or "builtin" (the codes of the AFM file)
//   qovfont stroke OUTBASE JHF       one stroke font
//   qovfont marker OUTBASE           the marker font
//   qovfont points PFB GLYPH         prints a glyph's outline points
//
// Units: 1000 per text height. Metrics come from the AFM file (widths,
// boxes, L ligature entries, KPX kerning pairs); outlines through FreeType.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Ends the program with status 1. std::exit does not unwind the stack, so destructors of locals
// such as ft_font do not run on this path. The noreturn mark lets main end in a call to it without
// returning a value.
[[noreturn]] void die(const std::string &msg) {
    std::fprintf(stderr, "qovfont: %s\n", msg.c_str());
    std::exit(1);
}

// Binary mode keeps carriage returns, so the line-based readers strip them themselves. An empty
// file comes back as an empty string, and each parser then stops with its own message because it
// finds no characters, vector or glyphs.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot read " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// ---------------------------------------------------------------- layouts

// Our text layout: ASCII as in the standard PostScript encoding (39 and 96
// are the closing and opening quotes), the TeX text ligatures and accents
// at 11..31, further punctuation at 129..156 and ISO Latin-1 from 160.
// Code 0 stays empty (a vector file cannot hold a program for it).
std::vector<std::string> text_layout() {
    std::vector<std::string> e(256, ".notdef");
    // These 31 names land on codes 1..31, one above their index: Delta at 1, Omega at 10, ff at
    // 11, ffl at 15 and Oslash at 31. Adding or removing a name shifts the ones after it, and the
    // loop count below must change with it.
    const char *low[] = {"Delta", "Theta", "Lambda", "Xi", "Pi", "Sigma", "Upsilon", "Phi", "Psi", "Omega",
                         "ff", "fi", "fl", "ffi", "ffl", "dotlessi", "dotlessj", "grave", "acute", "caron",
                         "breve", "macron", "ring", "cedilla", "germandbls", "ae", "oe", "oslash", "AE",
                         "OE", "Oslash"};
    for (int i = 0; i < 31; i++) e[1 + i] = low[i];
    const char *ascii[] = {
        "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright",
        "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one",
        "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less",
        "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",
        "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash",
        "bracketright", "asciicircum", "underscore", "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h",
        "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
        "braceleft", "bar", "braceright", "asciitilde", "dieresis"};
    for (int i = 0; i < 96; i++) e[32 + i] = ascii[i];
    // Gamma comes before Delta in the Greek capitals but would fall on code 0, so it goes to 128.
    // That is the same slot read_enc uses for the glyph of code 0.
    e[128] = "Gamma";
    // Fills 129..159 in order: endash at 129, emdash at 130, Ydieresis at 156 and minus at 159,
    // directly below the Latin-1 block.
    const char *mid[] = {"endash", "emdash", "quotedblleft", "quotedblright", "quotesingle", "circumflex",
                         "tilde", "hungarumlaut", "dotaccent", "ogonek", "quotesinglbase", "quotedblbase",
                         "guilsinglleft", "guilsinglright", "ellipsis", "dagger", "daggerdbl", "bullet",
                         "perthousand", "trademark", "fraction", "Lslash", "lslash", "Scaron", "scaron",
                         "Zcaron", "zcaron", "Ydieresis", "florin", "Euro", "minus"};
    for (int i = 0; i < 31; i++) e[129 + i] = mid[i];
    // Several names here already have a lower code: space is at 32 and 160, hyphen at 45 and 173,
    // ae at 26 and 230. build_outline expects such repeats and keeps a list of codes for each
    // name, lowest first.
    const char *latin1[] = {
        "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section", "dieresis",
        "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron",
        "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered",
        "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf",
        "threequarters", "questiondown", "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring",
        "AE", "Ccedilla", "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex",
        "Idieresis", "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",
        "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls", "agrave",
        "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla", "egrave", "eacute",
        "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis", "eth", "ntilde",
        "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide", "oslash", "ugrave", "uacute",
        "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis"};
    for (int i = 0; i < 96; i++) e[160 + i] = latin1[i];
    return e;
}

// A dvips encoding file: /Name [ /g0 /g1 ... ] def
std::vector<std::string> read_enc(const std::string &path) {
    // Comments are cut off before the brackets are searched for, since a bracket inside a comment
    // would otherwise be taken for the vector's. The newline is put back after each line so that
    // the last name of one line and the first of the next stay separate words.
    std::string s = read_file(path), clean;
    std::istringstream lines(s);
    std::string line;
    while (std::getline(lines, line)) {
        size_t pc = line.find('%');
        if (pc != std::string::npos) line.resize(pc);
        clean += line + "\n";
    }
    size_t open = clean.find('['), close = clean.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        die("no encoding vector in " + path);
    // The words are split at white space, and those without a leading slash are skipped. Glyph
    // names therefore need white space between them; the position of a name in the list is its
    // code.
    std::istringstream words(clean.substr(open + 1, close - open - 1));
    std::vector<std::string> e;
    std::string w;
    while (words >> w)
        if (w[0] == '/') e.push_back(w.substr(1));
    if (e.size() > 256) die("encoding " + path + " has more than 256 entries");
    // A shorter vector is filled up with .notdef, so callers can index the result with any code
    // from 0 to 255.
    e.resize(256, ".notdef");
    // A program for code 0 cannot be stored: its glyph is also placed at 128.
    if (e[0] != ".notdef" && e[128] == ".notdef") e[128] = e[0];
    return e;
}

// ---------------------------------------------------------------- AFM

struct afm_char {
    // The AFM format marks a glyph outside the font's built-in encoding with -1. Such a glyph is
    // still found by name, but the "builtin" layout gives it no code.
    int code = -1;
    double wx = 0;
    // Left, bottom, right and top, in the order of the AFM's B field and in AFM units.
    // build_outline copies them in the same order after dividing by 1000.
    double box[4] = {0, 0, 0, 0};
    std::vector<std::pair<std::string, std::string>> lig;  // partner, result
};

// Values stay as they stand in the file: lengths in thousandths of the text height, the TFM
// dimensions in the same unit as the design size. build_outline does the conversion, dividing the
// first by 1000 and the second by the design size.
struct afm_font {
    std::map<std::string, afm_char> chars;
    std::vector<std::pair<std::pair<std::string, std::string>, double>> kerns;
    double bbox[4] = {0, 0, 0, 0};
    double cap = 0, xh = 0, desc = 0, asc = 0, upos = 0, uthick = 0, angle = 0;
    // TeX numbers its font dimensions from 1, and dimen uses the same numbers, so element 0 stays
    // unused and the array needs eight places. The design size of 10 holds when the file names
    // none.
    double design = 10, dimen[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    bool have_dimen = false;
    bool fixed = false;
};

// Each line is judged by its first word alone, without following the sections of the file; lines
// with other keys are passed over. Ligatures and kerning pairs are kept by glyph name here,
// because codes are not known until build_outline has chosen a layout.
afm_font read_afm(const std::string &path) {
    afm_font a;
    std::istringstream in(read_file(path));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream ls(line);
        std::string key;
        ls >> key;
        if (key == "C") {
            afm_char c;
            std::string name, tok;
            ls >> c.code;
            // Fields are separated by semicolons.
            std::string rest;
            // For "C 102 ; WX 306 ; N f ; L i fi ;" the code 102 is already read, so the rest
            // starts with a semicolon. The first field is then blank and matches no key; the
            // following ones set the width 306, the name f and the ligature pair i, fi.
            std::getline(ls, rest);
            std::istringstream fs(rest);
            std::string field;
            while (std::getline(fs, field, ';')) {
                std::istringstream f(field);
                std::string k;
                f >> k;
                if (k == "WX") f >> c.wx;
                else if (k == "N") f >> name;
                else if (k == "B") f >> c.box[0] >> c.box[1] >> c.box[2] >> c.box[3];
                else if (k == "L") {
                    std::string p, r;
                    f >> p >> r;
                    c.lig.push_back({p, r});
                }
            }
            // The name is known only after all fields are read, so the record is stored last. A
            // line without a name is dropped, and a repeated name replaces the earlier record.
            if (!name.empty()) a.chars[name] = c;
        } else if (key == "KPX") {
            std::string l, r;
            double v;
            ls >> l >> r >> v;
            a.kerns.push_back({{l, r}, v});
        } else if (key == "FontBBox") ls >> a.bbox[0] >> a.bbox[1] >> a.bbox[2] >> a.bbox[3];
        else if (key == "CapHeight") ls >> a.cap;
        else if (key == "XHeight") ls >> a.xh;
        else if (key == "Descender") ls >> a.desc;
        else if (key == "Ascender") ls >> a.asc;
        else if (key == "UnderlinePosition") ls >> a.upos;
        else if (key == "UnderlineThickness") ls >> a.uthick;
        else if (key == "ItalicAngle") ls >> a.angle;
        else if (key == "IsFixedPitch") {
            std::string v;
            ls >> v;
            a.fixed = v == "true";
        } else if (key == "Comment") {
            std::string w1, w2;
            ls >> w1 >> w2;
            if (w1 == "TFM" && w2 == "designsize:") ls >> a.design;
            else if (w1 == "TFM" && w2 == "fontdimen") {
                int n;
                // Takes up the colon after the number, as in "Comment TFM fontdimen 2: 3.33",
                // which stores 3.33 in dimen[2]. The range test below keeps a higher dimension
                // number from being written outside the array.
                char colon;
                double v;
                ls >> n >> colon >> v;
                if (n >= 1 && n <= 7) {
                    a.dimen[n] = v;
                    a.have_dimen = true;
                }
            }
        }
    }
    if (a.chars.empty()) die("no characters in " + path);
    return a;
}

// ---------------------------------------------------------------- output

struct glyph {
    // Width and box are in text heights (1.0 is the full height), while the coordinates inside
    // prog are whole thousandths of it.
    double wx = 0, box[4] = {0, 0, 0, 0};
    std::vector<uint8_t> prog;      // empty: no program (just the end code)
    // lig and lrep run in parallel: character lig[i] after this one gives character lrep[i]. kern
    // and krep are paired in the same way. write_fmt stores one count for each pair of lists, so
    // they must be kept equally long.
    std::vector<uint8_t> lig, lrep, kern;
    std::vector<float> krep;
};

struct font_out {
    int encoding = 3;
    // Order: space, stretch and shrink (both as tenths), a constant 1, slant, underline position
    // and thickness, the four sides of the font box, capital height, x height, descender,
    // ascender. The three builders fill it by position, so a change of order must be made in each
    // of them.
    float head[15] = {0};           // space .. ascender
    glyph g[256];
};

// Low byte first, whatever the byte order of the machine. putf does the same with the bits of a
// float, which it copies into an integer because reading them through a cast pointer would be
// undefined.
void put16(std::vector<uint8_t> &b, int v) {
    b.push_back((uint8_t)(v & 255));
    b.push_back((uint8_t)((v >> 8) & 255));
}
void putf(std::vector<uint8_t> &b, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; i++) b.push_back((uint8_t)(u >> (8 * i)));
}

void write_bytes(const std::string &path, const std::vector<uint8_t> &b) {
    // Closing is part of the test because buffered bytes may reach the disk only then, so a full
    // disk can first show up as a failing fclose.
    FILE *fp = std::fopen(path.c_str(), "wb");
    if (!fp || std::fwrite(b.data(), 1, b.size(), fp) != b.size() || std::fclose(fp) != 0)
        die("cannot write " + path);
}

// The fixed part is 64 bytes of header (2 for the encoding, 60 for fifteen floats, 2 zero bytes)
// and 256 records of six floats, 6144 bytes, so the ligature and kerning lists start at offset
// 6208. Code 0 has a record too, which keeps the record of code c at 64 + 24 * c.
void write_fmt(const std::string &path, const font_out &f) {
    std::vector<uint8_t> b;
    put16(b, f.encoding);
    for (float v : f.head) putf(b, v);
    put16(b, 0);
    for (const glyph &g : f.g) {
        putf(b, (float)g.wx);
        putf(b, 0);
        for (double v : g.box) putf(b, (float)v);
    }
    // Each entry starts with its character code, and a zero byte in that place ends the lists.
    // Code 0 can therefore have no entry, and characters with neither ligatures nor kerning are
    // left out.
    for (int c = 1; c < 256; c++) {
        const glyph &g = f.g[c];
        if (g.lig.empty() && g.kern.empty()) continue;
        b.push_back((uint8_t)c);
        // The count has to fit one byte; add_lig and the kerning loop of build_outline stop at 255
        // entries for that reason.
        b.push_back((uint8_t)g.lig.size());
        b.insert(b.end(), g.lig.begin(), g.lig.end());
        b.insert(b.end(), g.lrep.begin(), g.lrep.end());
        b.push_back((uint8_t)g.kern.size());
        b.insert(b.end(), g.kern.begin(), g.kern.end());
        for (float k : g.krep) {
            putf(b, k);
            putf(b, 0);
        }
    }
    b.push_back(0);
    write_bytes(path, b);
}

// The vector file: an empty program (one end code) at offset 0 serves every
// code without a glyph; identical programs are stored once.
// The character data are kept within 39990 bytes so that the drawer's buffer
// stays below the size the memory manager reports as a large request; when
// a font needs more, its highest codes are left out (and named).
const size_t FVE_BUDGET = 39990;

// Size of the character data if codes 1 to last were stored. It must count as write_fve lays them
// out: one byte for the shared empty program, then each distinct program plus its end code. Two
// codes sharing a program of 50 bytes and a third with one of 30 give 1 + 51 + 31 = 83.
size_t fve_size(const font_out &f, int last) {
    std::map<std::vector<uint8_t>, int> seen;
    size_t n = 1;
    for (int c = 1; c <= last; c++) {
        const std::vector<uint8_t> &p = f.g[c].prog;
        if (p.empty() || seen.count(p)) continue;
        seen[p] = 1;
        n += p.size() + 1;
    }
    return n;
}

// Takes the font by value because it clears the programs that do not fit, and the caller's copy
// must keep them. The file is a table of 256 offsets (512 bytes) followed by the character data
// the offsets count from.
void write_fve(const std::string &path, font_out f) {
    // Size does not fall as codes are added, so going down from 255 finds the highest code at
    // which the data still fit. Every program above it goes, even one that repeats a program
    // stored lower down.
    int last = 255;
    while (last > 0 && fve_size(f, last) > FVE_BUDGET) last--;
    if (last < 255) {
        std::string dropped;
        for (int c = last + 1; c < 256; c++)
            if (!f.g[c].prog.empty()) {
                dropped += " " + std::to_string(c);
                f.g[c].prog.clear();
            }
        if (!dropped.empty()) std::fprintf(stderr, "qovfont: %s: no outlines for codes%s\n", path.c_str(), dropped.c_str());
    }
    // The braces make a vector with one element, the end code that is the empty program. The
    // offsets in pnt start at 0, so a code that is skipped below already points at it.
    std::vector<uint8_t> data{0};
    uint16_t pnt[256] = {0};
    std::map<std::vector<uint8_t>, int> seen;
    for (int c = 1; c < 256; c++) {
        const std::vector<uint8_t> &p = f.g[c].prog;
        if (p.empty()) continue;
        auto it = seen.find(p);
        if (it != seen.end()) {
            pnt[c] = (uint16_t)it->second;
            continue;
        }
        // An offset is stored in 16 bits, so this is checked before the program is appended.
        if (data.size() + p.size() + 1 > 65535)
            die("character data of " + path + " exceed 65535 bytes (at code " + std::to_string(c) + ")");
        seen[p] = (int)data.size();
        pnt[c] = (uint16_t)data.size();
        data.insert(data.end(), p.begin(), p.end());
        data.push_back(0);
    }
    // Code 0 has no program, so its place in the table carries the total length of the character
    // data instead of an offset.
    pnt[0] = (uint16_t)data.size();
    std::vector<uint8_t> b;
    for (uint16_t v : pnt) put16(b, v);
    b.insert(b.end(), data.begin(), data.end());
    write_bytes(path, b);
}

// One coordinate: a signed byte, or the escape 127 and an int16.
void put_coord(std::vector<uint8_t> &p, long v) {
    // The value 127 marks the long form, so a coordinate of 127 must use that form as well, as 127
    // 127 0. A step of 126 takes one byte, and a step of 300 takes three: 127, 44, 1 (300 = 256 +
    // 44).
    if (v >= -128 && v <= 126) {
        p.push_back((uint8_t)(int8_t)v);
    } else {
        if (v < -32768 || v > 32767) die("coordinate out of range");
        p.push_back(127);
        put16(p, (int)v);
    }
}

// Builds a program from absolute points (design units), keeping the pen
// in whole units so that relative steps add up exactly.
struct prog_writer {
    std::vector<uint8_t> p;
    // The pen as a reader of the program will have it, rounded. Steps are taken from here and not
    // from the exact points: x values 10.4, 20.8 and 31.2 round to 10, 21 and 31 and give steps of
    // 11 and 10, where rounding the steps themselves would end at 30.
    long px = 0, py = 0;
    bool any = false;
    static long r(double v) { return std::lround(v); }
    // The operands of a move are absolute, unlike those of line and curve, so each contour starts
    // without any rounding left over from the one before.
    void move(double x, double y) {
        px = r(x);
        py = r(y);
        p.push_back(1);
        put_coord(p, px);
        put_coord(p, py);
        any = true;
    }
    void line(double x, double y) {
        long nx = r(x), ny = r(y);
        // A step that rounds to nothing is left out; the pen is already there, so the next step is
        // unaffected.
        if (nx == px && ny == py) return;
        p.push_back(2);
        put_coord(p, nx - px);
        put_coord(p, ny - py);
        px = nx;
        py = ny;
    }
    void curve(double x1, double y1, double x2, double y2, double x3, double y3) {
        long a = r(x1), b = r(y1), c = r(x2), d = r(y2), e = r(x3), f = r(y3);
        p.push_back(3);
        // Each point is given relative to the one before it, control points included. From (0,0),
        // a curve by (10,0) and (20,10) to (20,20) is stored as 3, then 10 0, 10 10, 0 10.
        put_coord(p, a - px);
        put_coord(p, b - py);
        put_coord(p, c - a);
        put_coord(p, d - b);
        put_coord(p, e - c);
        put_coord(p, f - d);
        px = e;
        py = f;
    }
    // For operations without operands. The builders use 4 after a closed contour, 5 to fill, 6 to
    // stroke and 7 in the white markers. The end code 0 is not written here: write_fve adds it,
    // and an empty program has to stay empty to be recognised as no glyph.
    void code(int c) { p.push_back((uint8_t)c); }
};

// ---------------------------------------------------------------- outlines

struct ft_ctx {
    prog_writer *w;
    double scale;
    // Kept unscaled because ft_conic computes in font units and leaves the scaling to ft_cubic.
    double lx, ly;      // last point, font units
    bool open;
};

// FreeType reports where a contour begins but not where it ends, so a contour is closed when the
// next one starts. The last one has no successor and is closed by outline_program. Returning 0
// tells FreeType to go on; another value would stop the decomposition.
int ft_move(const FT_Vector *to, void *u) {
    ft_ctx *c = (ft_ctx *)u;
    if (c->open) c->w->code(4);
    c->w->move(to->x * c->scale, to->y * c->scale);
    c->lx = to->x;
    c->ly = to->y;
    c->open = true;
    return 0;
}
int ft_line(const FT_Vector *to, void *u) {
    ft_ctx *c = (ft_ctx *)u;
    c->w->line(to->x * c->scale, to->y * c->scale);
    c->lx = to->x;
    c->ly = to->y;
    return 0;
}
int ft_cubic(const FT_Vector *a, const FT_Vector *b, const FT_Vector *to, void *u) {
    ft_ctx *c = (ft_ctx *)u;
    double s = c->scale;
    c->w->curve(a->x * s, a->y * s, b->x * s, b->y * s, to->x * s, to->y * s);
    c->lx = to->x;
    c->ly = to->y;
    return 0;
}
int ft_conic(const FT_Vector *q, const FT_Vector *to, void *u) {
    ft_ctx *c = (ft_ctx *)u;
    // A quadratic segment as the equivalent cubic.
    FT_Vector a, b;
    // The cubic's control points lie two thirds of the way from each end point to the quadratic's
    // single control point. In x, a segment from 0 over 300 to 600 gets the control points 200 and
    // 400.
    a.x = (FT_Pos)(c->lx + 2.0 / 3.0 * (q->x - c->lx));
    a.y = (FT_Pos)(c->ly + 2.0 / 3.0 * (q->y - c->ly));
    b.x = (FT_Pos)(to->x + 2.0 / 3.0 * (q->x - to->x));
    b.y = (FT_Pos)(to->y + 2.0 / 3.0 * (q->y - to->y));
    return ft_cubic(&a, &b, to, u);
}

// Owns the library handle and the face and frees them in the destructor, the face first because it
// belongs to the library. Pass it by reference, as outline_program does; a copy would free both a
// second time.
struct ft_font {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    double scale = 1;
    explicit ft_font(const std::string &path) {
        if (FT_Init_FreeType(&lib)) die("FreeType does not start");
        if (FT_New_Face(lib, path.c_str(), 0, &face)) die("FreeType cannot read " + path);
        // Brings font units to 1000 per text height: 1 for a font of 1000 units per em, about
        // 0.488 for one of 2048. A face that reports 0 units is treated as having 1000, which
        // avoids a division by zero.
        scale = 1000.0 / (face->units_per_EM ? face->units_per_EM : 1000);
    }
    ~ft_font() {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    // Returns the outline in font units, or null when the name is unknown or the glyph is not an
    // outline. It lies in the glyph slot of the face, so the next load overwrites it; use it
    // before calling again. Index 0 is FreeType's answer for a missing name.
    FT_Outline *load(const std::string &name) {
        FT_UInt idx = FT_Get_Name_Index(face, (FT_String *)name.c_str());
        if (idx == 0) return nullptr;
        if (FT_Load_Glyph(face, idx, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING)) return nullptr;
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
        return &face->glyph->outline;
    }
};

// The outline of a glyph as a fill program; empty when it has no contours.
std::vector<uint8_t> outline_program(ft_font &ft, const std::string &name) {
    FT_Outline *o = ft.load(name);
    // A missing glyph and a blank one such as the space both give an empty program. The caller has
    // set the metrics beforehand, so a blank glyph still advances.
    if (!o || o->n_contours == 0) return {};
    prog_writer w;
    ft_ctx c{&w, ft.scale, 0, 0, false};
    FT_Outline_Funcs fn{};
    fn.move_to = ft_move;
    fn.line_to = ft_line;
    fn.conic_to = ft_conic;
    fn.cubic_to = ft_cubic;
    if (FT_Outline_Decompose(o, &fn, &c)) die("cannot decompose glyph " + name);
    if (c.open) w.code(4);
    w.code(5);
    return w.p;
}

// ---------------------------------------------------------------- builders

// Adds a ligature or kerning entry, keeping at most 255 per character.
void add_lig(glyph &g, int partner, int result) {
    // The first entry for a partner wins. The ligatures of the AFM file are added before TeX's, so
    // a font's own choice is not overridden.
    for (uint8_t p : g.lig)
        if (p == partner) return;
    if (g.lig.size() >= 255) return;
    g.lig.push_back((uint8_t)partner);
    g.lrep.push_back((uint8_t)result);
}

struct outline_opts {
    std::string enc;    // .enc file, "text" or "builtin"
    bool texlig = false;
    int encoding = 3;
};

// The steps depend on their order: the layout gives each code a glyph name, the glyph loop fills
// widths and outlines, and only then can first_code tell which glyphs exist for the ligatures.
// Glyphs are matched by name between the AFM and the font file, so the two must belong together.
font_out build_outline(const std::string &pfb, const std::string &afmpath, const outline_opts &o) {
    afm_font a = read_afm(afmpath);
    ft_font ft(pfb);
    std::vector<std::string> enc;
    if (o.enc == "text") enc = text_layout();
    else if (o.enc == "builtin") {
        // Code 0 is left out along with the unencoded -1, because neither output file can hold a
        // character there.
        enc.assign(256, ".notdef");
        for (auto &kv : a.chars)
            if (kv.second.code > 0 && kv.second.code < 256) enc[kv.second.code] = kv.first;
    } else enc = read_enc(o.enc);

    // In the text layout "hyphen" maps to 45 and 173, so both codes get its ligatures and kerning.
    // The loop runs upwards, which makes the first element the lowest code.
    std::map<std::string, std::vector<int>> codes;  // glyph name -> its codes
    for (int c = 1; c < 256; c++)
        if (enc[c] != ".notdef") codes[enc[c]].push_back(c);

    font_out f;
    f.encoding = o.encoding;
    for (int c = 1; c < 256; c++) {
        const std::string &n = enc[c];
        if (n == ".notdef") continue;
        auto it = a.chars.find(n);
        // The code keeps a width of 0 and no program. A zero width is the sign, here and in
        // first_code, that the font lacks the character.
        if (it == a.chars.end()) continue;     // not in this font
        glyph &g = f.g[c];
        g.wx = it->second.wx / 1000.0;
        for (int i = 0; i < 4; i++) g.box[i] = it->second.box[i] / 1000.0;
        g.prog = outline_program(ft, n);
    }
    // The lowest code of a glyph name, or 0 if the layout has no place for it or its width is 0.
    // Zero can stand for "none" since code 0 is never assigned.
    auto first_code = [&](const std::string &n) -> int {
        auto it = codes.find(n);
        return it == codes.end() || f.g[it->second[0]].wx == 0 ? 0 : it->second[0];
    };
    // Ligatures from the L entries, then TeX's text ligatures.
    for (auto &kv : a.chars) {
        auto self = codes.find(kv.first);
        if (self == codes.end()) continue;
        // With the text layout, the entry "L i fi" of the glyph f makes character 102 followed by
        // 105 become 12. Every code of the left glyph is joined with every code of the partner,
        // while the result is the lowest code of its glyph.
        for (auto &l : kv.second.lig) {
            int r = first_code(l.second);
            auto pc = codes.find(l.first);
            if (!r || pc == codes.end()) continue;
            for (int c : self->second)
                for (int p : pc->second) add_lig(f.g[c], p, r);
        }
    }
    if (o.texlig) {
        const char *tl[][3] = {{"hyphen", "hyphen", "endash"},        {"endash", "hyphen", "emdash"},
                               {"quoteleft", "quoteleft", "quotedblleft"},
                               {"quoteright", "quoteright", "quotedblright"},
                               {"exclam", "quoteleft", "exclamdown"}, {"question", "quoteleft", "questiondown"}};
        // The dashes work in two stages: 45 followed by 45 gives the en dash 129, and 129 followed
        // by 45 gives the em dash 130. A row is skipped when the font lacks one of its three
        // glyphs.
        for (auto &t : tl) {
            int c = first_code(t[0]), p = first_code(t[1]), r = first_code(t[2]);
            if (c && p && r) add_lig(f.g[c], p, r);
        }
    }
    // Kerning pairs; a character keeps its 255 largest.
    std::map<int, std::vector<std::pair<int, double>>> kp;
    // Amounts go from thousandths to text heights. Pairs are spread over all codes of both glyphs,
    // so a list can grow longer than the AFM's and is cut down below.
    for (auto &k : a.kerns) {
        auto l = codes.find(k.first.first), r = codes.find(k.first.second);
        if (l == codes.end() || r == codes.end() || k.second == 0) continue;
        for (int c : l->second)
            for (int p : r->second) kp[c].push_back({p, k.second / 1000.0});
    }
    for (auto &kv : kp) {
        auto &v = kv.second;
        // Largest amounts first, whatever their sign, so the limit drops the least visible pairs.
        // For a partner listed twice the larger amount comes first and the later one is skipped as
        // a duplicate; equal amounts keep the order of the file.
        std::stable_sort(v.begin(), v.end(), [](auto &x, auto &y) { return std::fabs(x.second) > std::fabs(y.second); });
        glyph &g = f.g[kv.first];
        for (auto &e : v) {
            if (g.kern.size() >= 255) break;
            bool dup = false;
            for (uint8_t q : g.kern) dup = dup || q == e.first;
            if (dup) continue;
            g.kern.push_back((uint8_t)e.first);
            g.krep.push_back((float)e.second);
        }
    }
    // Space: TeX's font dimensions when the AFM carries them, else the width
    // of the space glyph with half of it to stretch and a third to shrink.
    // Stretch and shrink are stored as a tenth: the typesetter scales them by 10.
    double space, stretch, shrink, slant;
    if (a.have_dimen && a.dimen[2] > 0) {
        // The dimensions share the unit of the design size, so 3.33 at a design size of 10 becomes
        // 0.333 of the text height. The slant in dimen[1] is already a ratio and is not divided.
        space = a.dimen[2] / a.design;
        stretch = a.dimen[3] / a.design;
        shrink = a.dimen[4] / a.design;
        slant = a.dimen[1];
    } else {
        auto sp = a.chars.find("space");
        // A space glyph of 250 gives 0.25, with 0.125 to stretch and 0.083 to shrink. Fonts of
        // fixed pitch get neither, since that would break their columns. Without a usable space
        // glyph, a third of the text height is taken.
        space = sp != a.chars.end() && sp->second.wx > 0 ? sp->second.wx / 1000.0 : 1.0 / 3.0;
        stretch = a.fixed ? 0 : space / 2;
        shrink = a.fixed ? 0 : space / 3;
        // ItalicAngle counts counter-clockwise from the vertical and is negative for letters
        // leaning right, hence the minus sign: -12 degrees gives a slant of about 0.213.
        slant = -std::tan(a.angle * M_PI / 180.0);
    }
    float head[15] = {(float)space, (float)(stretch / 10), (float)(shrink / 10), 1.0f, (float)slant,
                      (float)(a.upos / 1000), (float)(a.uthick / 1000), (float)(a.bbox[0] / 1000),
                      (float)(a.bbox[1] / 1000), (float)(a.bbox[2] / 1000), (float)(a.bbox[3] / 1000),
                      (float)(a.cap / 1000), (float)(a.xh / 1000), (float)(a.desc / 1000),
                      (float)(a.asc / 1000)};
    std::memcpy(f.head, head, sizeof head);
    // A space with no glyph of its own still advances.
    if (f.g[32].wx == 0) f.g[32].wx = space;
    return f;
}

// Hershey stroke fonts (.jhf): each glyph is a number (5 columns), a count
// of coordinate pairs (3 columns), the left and right bounds and the pairs,
// letters offset from 'R', y downwards, " R" lifting the pen. The glyphs of a
// file stand for the codes 32, 33, ... in order.
font_out build_stroke(const std::string &path) {
    // Carriage returns are removed from the whole text first, so that the column counts below have
    // to deal with newlines alone.
    std::string s = read_file(path), t;
    for (char ch : s)
        if (ch != '\r') t += ch;
    const double unit = 1000.0 / 30.0;  // 21 units of capital height = 0.7
    font_out f;
    f.encoding = 3;
    size_t i = 0;
    int code = 32;
    double maxw = 0;
    while (i < t.size() && code < 256) {
        while (i < t.size() && t[i] == '\n') i++;
        // Fewer than eight characters cannot hold a glyph's number and count, so what is left at
        // the end of the file is ignored.
        if (i + 8 > t.size()) break;
        int count = std::atoi(t.substr(i + 5, 3).c_str());
        i += 8;
        std::string pairs;
        // A long glyph runs over several lines, so newlines are skipped until the promised number
        // of characters is gathered. A blank is data here, being half of the pair that lifts the
        // pen.
        while ((int)pairs.size() < 2 * count && i < t.size()) {
            if (t[i] != '\n') pairs += t[i];
            i++;
        }
        if ((int)pairs.size() < 2 * count || count < 1) die("broken glyph in " + path);
        // The first pair holds the bounds and is included in the count, so a glyph with a count of
        // 1 has a width and no strokes, as a space does. The bounds J and Z mean -8 and 8: a width
        // of 16 units, or 0.533 of the text height.
        int left = pairs[0] - 'R', right = pairs[1] - 'R';
        prog_writer w;
        bool pen = false;
        double x1 = 1e9, y1 = 1e9, x2 = -1e9, y2 = -1e9;
        for (int k = 1; k < count; k++) {
            if (pairs[2 * k] == ' ' && pairs[2 * k + 1] == 'R') {
                pen = false;
                continue;
            }
            double x = (pairs[2 * k] - 'R' - left) * unit;
            // Turns the y axis upwards and puts the baseline 9 units below R. The letter [ (9
            // below R) gives 0, and F (12 above it) gives 21 units, which is 700.
            double y = (9 - (pairs[2 * k + 1] - 'R')) * unit;
            // The pen starts up, so the first point of a glyph and the first after a lift begin a
            // new stroke; the others continue the current one.
            if (pen) w.line(x, y);
            else w.move(x, y);
            pen = true;
            x1 = std::min(x1, x);
            x2 = std::max(x2, x);
            y1 = std::min(y1, y);
            y2 = std::max(y2, y);
        }
        glyph &g = f.g[code];
        g.wx = (right - left) * unit / 1000.0;
        maxw = std::max(maxw, g.wx);
        // Without a point the box limits still hold their starting values of 1e9 and -1e9, so box
        // and program are left at their empty defaults.
        if (w.any) {
            w.code(6);
            g.prog = w.p;
            double b[4] = {x1 / 1000, y1 / 1000, x2 / 1000, y2 / 1000};
            std::memcpy(g.box, b, sizeof b);
        }
        code++;
    }
    if (code == 32) die("no glyphs in " + path);
    // Half of the space to stretch and a third to shrink, as in build_outline, are 1/20 and 1/30
    // of it once stored as tenths. The heights are fixed for the files' common scale; only the
    // width of the font box is measured, as the widest advance.
    double space = f.g[32].wx;
    float head[15] = {(float)space, (float)(space / 20), (float)(space / 30), 1.0f, 0, -0.1f, 0.033f,
                      0, -0.3f, (float)maxw, 0.9f, 0.7f, 0.467f, -0.233f, 0.7f};
    std::memcpy(f.head, head, sizeof head);
    return f;
}

// The marker font, drawn from geometry in a unit box (1000 units): codes
// 1..12 triangle, square, diamond, filled circle, filled triangle, filled
// square, filled diamond, white circle, white triangle, white square, white
// diamond, circle. Outline markers are rings of width `ring`; white ones
// first erase their inside.
font_out build_marker() {
    font_out f;
    f.encoding = 3;
    // k is the usual factor for drawing a quarter circle as one cubic: the control points lie k
    // times the radius from the arc's ends, along the tangents.
    const double ring = 80, k = 0.5522847498;
    typedef std::vector<std::pair<double, double>> poly;
    auto tri = [](double in) {
        // Equilateral, side 1000, base on y = 0, shrunk by `in` towards its centre.
        double cx = 500, cy = 866.0254 / 3, s = 1 - in * 3 / 866.0254;
        poly p{{0, 0}, {1000, 0}, {500, 866.0254}};
        for (auto &q : p) q = {cx + (q.first - cx) * s, cy + (q.second - cy) * s};
        return p;
    };
    auto sq = [](double in) { return poly{{in, in}, {1000 - in, in}, {1000 - in, 1000 - in}, {in, 1000 - in}}; };
    auto dia = [](double in) {
        double s = in * 1.2207;  // along the axes for a ring of width `in`
        return poly{{500, s}, {1000 - s * 0.714, 700}, {500, 1400 - s}, {s * 0.714, 700}};
    };
    auto put_poly = [](prog_writer &w, const poly &p, bool rev) {
        int n = (int)p.size();
        w.move(p[rev ? 0 : 0].first, p[0].second);
        // The reversed contour starts at the same corner and visits the others backwards: 0, 3, 2,
        // 1 for a square. An inner contour running against the outer one leaves a hole under both
        // the nonzero and the even-odd fill rule.
        for (int i = 1; i < n; i++) {
            int j = rev ? n - i : i;
            w.line(p[j].first, p[j].second);
        }
        w.code(4);
    };
    auto put_circle = [k](prog_writer &w, double r, bool rev) {
        double cx = 500, cy = 500, d = r * k;
        w.move(cx + r, cy);
        // Both directions start at the rightmost point and take four quarter arcs,
        // counter-clockwise first, clockwise when reversed. The last arc ends on the start point,
        // so closing adds no visible line.
        if (!rev) {
            w.curve(cx + r, cy + d, cx + d, cy + r, cx, cy + r);
            w.curve(cx - d, cy + r, cx - r, cy + d, cx - r, cy);
            w.curve(cx - r, cy - d, cx - d, cy - r, cx, cy - r);
            w.curve(cx + d, cy - r, cx + r, cy - d, cx + r, cy);
        } else {
            w.curve(cx + r, cy - d, cx + d, cy - r, cx, cy - r);
            w.curve(cx - d, cy - r, cx - r, cy - d, cx - r, cy);
            w.curve(cx - r, cy + d, cx - d, cy + r, cx, cy + r);
            w.curve(cx + d, cy + r, cx + r, cy + d, cx + r, cy);
        }
        w.code(4);
    };
    // kind: 0 ring, 1 filled, 2 white (erased inside, then the ring)
    auto shape = [&](int code, int which, int kind) {
        prog_writer w;
        auto outer = [&](bool rev) {
            if (which == 0) put_circle(w, 500, rev);
            else put_poly(w, which == 1 ? tri(0) : which == 2 ? sq(0) : dia(0), rev);
        };
        auto inner = [&](bool rev) {
            if (which == 0) put_circle(w, 500 - ring, rev);
            else put_poly(w, which == 1 ? tri(ring) : which == 2 ? sq(ring) : dia(ring), rev);
        };
        // The outer contour is written once, also for white markers. After code 7 the inner
        // contour simply follows and the final fill needs both, so the program relies on code 7
        // leaving the path in place.
        outer(false);
        if (kind == 2) w.code(7);
        if (kind != 1) inner(true);
        w.code(5);
        glyph &g = f.g[code];
        g.prog = w.p;
        g.wx = 1.0;
        // A triangle of side 1 is 0.866 high and the diamond is 1.4 high; the other shapes fill a
        // square of side 1. The advance is 1 for every marker.
        double top = which == 1 ? 0.866 : which == 3 ? 1.4 : 1.0;
        double b[4] = {0, 0, 1, top};
        std::memcpy(g.box, b, sizeof b);
    };
    // which: 0 circle, 1 triangle, 2 square, 3 diamond
    shape(1, 1, 0);
    shape(2, 2, 0);
    shape(3, 3, 0);
    shape(4, 0, 1);
    shape(5, 1, 1);
    shape(6, 2, 1);
    shape(7, 3, 1);
    shape(8, 0, 2);
    shape(9, 1, 2);
    shape(10, 2, 2);
    shape(11, 3, 2);
    shape(12, 0, 0);
    f.g[32].wx = 0.5;
    float head[15] = {0.5f, 0.025f, 0.0167f, 1, 0, 0, 0, 0, 0, 1, 1.4f, 1, 1, 0, 1};
    std::memcpy(f.head, head, sizeof head);
    return f;
}

// Both files must agree on which codes exist, so the limit is found here with the same loop as in
// write_fve and the metrics are cleared before either file is written. A change to one loop has to
// be made in the other.
void write_font(const std::string &base, font_out f) {
    // A code whose outline does not fit gets no metrics either, so that the
    // typesetter knows the font lacks it (and builds an accented letter
    // from its letter and accent instead of setting nothing).
    int last = 255;
    while (last > 0 && fve_size(f, last) > FVE_BUDGET) last--;
    // A code above the limit that has no outline anyway keeps its metrics, so a space at 160 still
    // advances.
    for (int c = last + 1; c < 256; c++)
        if (!f.g[c].prog.empty()) {
            f.g[c].wx = 0;
            for (double &v : f.g[c].box) v = 0;
        }
    write_fmt(base + ".fmt", f);
    write_fve(base + ".fve", f);
}

// ---------------------------------------------------------------- the set

enum src_kind { LM, LMMATH, URW, HERSHEY, MARKER };

// One row of the font set. The kind selects the builder in cmd_build and with it the meaning of
// the source and enc fields; stroke and marker fonts leave enc empty because their builders assign
// the codes themselves.
struct font_def {
    int number;
    const char *name;
    const char *file;       // base name of the .fmt/.fve files
    src_kind kind;
    const char *source;     // font file base name in its package
    const char *enc;        // "text", "builtin" or an .enc file of lmodern
    int texlig;
    int encoding;
};

// Encoding classes written into the metric files (all 3 and above, so that
// the device draws every font with its own outlines).
enum { ENC_TEXT = 3, ENC_TT = 4, ENC_MATHIT = 5, ENC_MATHSY = 6, ENC_MATHEX = 7, ENC_SYMBOL = 8,
       ENC_DINGBAT = 9, ENC_STROKE = 10, ENC_MARKER = 11 };

// The order of the rows is the order of the lines in font.dat, while the number is the one a font
// is known by and may leave gaps. cmd_build passes the texlig field on for the two Latin Modern
// kinds only, so it has no effect in other rows.
const font_def fonts[] = {
    {1, "RM", "texcmr", LM, "lmr10", "text", 1, ENC_TEXT},
    {2, "RMI", "rmi", LM, "lmri10", "text", 1, ENC_TEXT},
    {3, "RMB", "rmb", LM, "lmbx10", "text", 1, ENC_TEXT},
    {4, "RMBI", "rmbi", LM, "lmbxi10", "text", 1, ENC_TEXT},
    {5, "SS", "ss", LM, "lmss10", "text", 1, ENC_TEXT},
    {6, "SSB", "ssb", LM, "lmssbx10", "text", 1, ENC_TEXT},
    {7, "SSI", "ssi", LM, "lmsso10", "text", 1, ENC_TEXT},
    {8, "TT", "tt", LM, "lmtt10", "text", 0, ENC_TT},
    {9, "TTB", "ttb", LM, "lmtk10", "text", 0, ENC_TT},
    {10, "TTI", "tti", LM, "lmtti10", "text", 0, ENC_TT},
    {11, "RMSC", "rmsc", LM, "lmcsc10", "text", 1, ENC_TEXT},
    {12, "RMSL", "rmsl", LM, "lmro10", "text", 1, ENC_TEXT},
    {15, "TEXMI", "texmi", LMMATH, "lmmi10", "lm-mathit.enc", 0, ENC_MATHIT},
    {16, "TEXSY", "texsy", LMMATH, "lmsy10", "lm-mathsy.enc", 0, ENC_MATHSY},
    {17, "TEXEX", "texex", LMMATH, "lmex10", "lm-mathex.enc", 0, ENC_MATHEX},
    {18, "TEXMIB", "texmib", LMMATH, "lmmib10", "lm-mathit.enc", 0, ENC_MATHIT},
    {19, "TEXSYB", "texsyb", LMMATH, "lmbsy10", "lm-mathsy.enc", 0, ENC_MATHSY},
    {21, "PSTR", "pstr", URW, "NimbusRoman-Regular", "text", 0, ENC_TEXT},
    {22, "PSTI", "psti", URW, "NimbusRoman-Italic", "text", 0, ENC_TEXT},
    {23, "PSTB", "pstb", URW, "NimbusRoman-Bold", "text", 0, ENC_TEXT},
    {24, "PSTBI", "pstbi", URW, "NimbusRoman-BoldItalic", "text", 0, ENC_TEXT},
    {25, "PSH", "psh", URW, "NimbusSans-Regular", "text", 0, ENC_TEXT},
    {26, "PSHO", "psho", URW, "NimbusSans-Italic", "text", 0, ENC_TEXT},
    {27, "PSHB", "pshb", URW, "NimbusSans-Bold", "text", 0, ENC_TEXT},
    {28, "PSHBO", "pshbo", URW, "NimbusSans-BoldItalic", "text", 0, ENC_TEXT},
    {29, "PSHN", "pshn", URW, "NimbusSansNarrow-Regular", "text", 0, ENC_TEXT},
    {30, "PSHNB", "pshnb", URW, "NimbusSansNarrow-Bold", "text", 0, ENC_TEXT},
    {31, "PSC", "psc", URW, "NimbusMonoPS-Regular", "text", 0, ENC_TT},
    {32, "PSCO", "psco", URW, "NimbusMonoPS-Italic", "text", 0, ENC_TT},
    {33, "PSCB", "pscb", URW, "NimbusMonoPS-Bold", "text", 0, ENC_TT},
    {34, "PSCBO", "pscbo", URW, "NimbusMonoPS-BoldItalic", "text", 0, ENC_TT},
    {35, "PSNR", "psnr", URW, "C059-Roman", "text", 0, ENC_TEXT},
    {36, "PSNI", "psni", URW, "C059-Italic", "text", 0, ENC_TEXT},
    {37, "PSNB", "psnb", URW, "C059-Bold", "text", 0, ENC_TEXT},
    {38, "PSPR", "pspr", URW, "P052-Roman", "text", 0, ENC_TEXT},
    {39, "PSPI", "pspi", URW, "P052-Italic", "text", 0, ENC_TEXT},
    {40, "PSPB", "pspb", URW, "P052-Bold", "text", 0, ENC_TEXT},
    {41, "PSBL", "psbl", URW, "URWBookman-Light", "text", 0, ENC_TEXT},
    {42, "PSBD", "psbd", URW, "URWBookman-Demi", "text", 0, ENC_TEXT},
    {43, "PSAB", "psab", URW, "URWGothic-Book", "text", 0, ENC_TEXT},
    {44, "PSAD", "psad", URW, "URWGothic-Demi", "text", 0, ENC_TEXT},
    {45, "PSZC", "pszc", URW, "Z003-MediumItalic", "text", 0, ENC_TEXT},
    {46, "PSSYM", "pssym", URW, "StandardSymbolsPS", "builtin", 0, ENC_SYMBOL},
    {47, "PSZD", "pszd", URW, "D050000L", "builtin", 0, ENC_DINGBAT},
    {61, "PLSR", "plsr", HERSHEY, "rowmans", "", 0, ENC_STROKE},
    {62, "PLDR", "pldr", HERSHEY, "rowmand", "", 0, ENC_STROKE},
    {63, "PLTR", "pltr", HERSHEY, "rowmant", "", 0, ENC_STROKE},
    {64, "PLCR", "plcr", HERSHEY, "timesr", "", 0, ENC_STROKE},
    {65, "PLCI", "plci", HERSHEY, "timesi", "", 0, ENC_STROKE},
    {66, "PLSS", "plss", HERSHEY, "futural", "", 0, ENC_STROKE},
    {67, "PLDS", "plds", HERSHEY, "futuram", "", 0, ENC_STROKE},
    {68, "PLSC", "plsc", HERSHEY, "scripts", "", 0, ENC_STROKE},
    {69, "PLCC", "plcc", HERSHEY, "scriptc", "", 0, ENC_STROKE},
    {70, "PLSG", "plsg", HERSHEY, "greeks", "", 0, ENC_STROKE},
    {71, "PLGE", "plge", HERSHEY, "gothiceng", "", 0, ENC_STROKE},
    {90, "QOVMARK", "qovmark", MARKER, "", "", 0, ENC_MARKER},
};

int cmd_build(int argc, char **argv) {
    if (argc != 8) die("usage: qovfont build OUTDIR LMAFM LMPFB LMENC URWDIR HERSHEYDIR");
    std::string out = argv[2], lmafm = argv[3], lmpfb = argv[4], lmenc = argv[5], urw = argv[6],
                hershey = argv[7];
    std::string dat =
        "! font.dat: the installed fonts. Fields: name, number, metric file,\n"
        "! vector file. Made by qovfont from the Latin Modern, URW base 35 and\n"
        "! Hershey fonts; QOVMARK is drawn from geometry.\n";
    for (const font_def &d : fonts) {
        font_out f;
        if (d.kind == LM || d.kind == LMMATH) {
            outline_opts o;
            // For the math fonts enc names a file in the LMENC folder and needs the path; for the
            // text fonts it is the word "text", which build_outline compares as it stands.
            o.enc = d.kind == LMMATH ? lmenc + "/" + d.enc : d.enc;
            o.texlig = d.texlig;
            o.encoding = d.encoding;
            f = build_outline(lmpfb + "/" + d.source + ".pfb", lmafm + "/" + d.source + ".afm", o);
        } else if (d.kind == URW) {
            outline_opts o;
            o.enc = d.enc;
            o.encoding = d.encoding;
            f = build_outline(urw + "/" + d.source + ".t1", urw + "/" + d.source + ".afm", o);
        } else if (d.kind == HERSHEY) {
            f = build_stroke(hershey + "/" + d.source + ".jhf");
            f.encoding = d.encoding;
        } else {
            f = build_marker();
        }
        // Covers every kind, including the marker font, whose builder sets the text class 3. It
        // must come before write_font, which puts the class into the metric file.
        f.encoding = d.encoding;
        write_font(out + "/" + d.file, f);
        char line[200];
        std::snprintf(line, sizeof line, "%-10s %3d  %s.fmt  %s.fve\n", d.name, d.number, d.file, d.file);
        dat += line;
    }
    // Written after all fonts have been built. A font that fails ends the program earlier, and a
    // font.dat from a previous run is then left untouched.
    FILE *fp = std::fopen((out + "/font.dat").c_str(), "w");
    if (!fp || std::fputs(dat.c_str(), fp) < 0 || std::fclose(fp) != 0) die("cannot write font.dat");
    return 0;
}

int cmd_points(int argc, char **argv) {
    if (argc != 4) die("usage: qovfont points PFB GLYPH");
    ft_font ft(argv[2]);
    FT_Outline *o = ft.load(argv[3]);
    if (!o) die(std::string("no glyph ") + argv[3]);
    // Every on-curve and control point in outline order, in design units.
    int start = 0;
    for (int c = 0; c < o->n_contours; c++) {
        std::printf("contour\n");
        // contours[c] is the index of the contour's last point, not a count, so the loop includes
        // it and the next contour starts one further on. The low two bits of a tag are 1 for a
        // point on the curve; both kinds of control point print 0.
        for (int i = start; i <= o->contours[c]; i++)
            std::printf("%ld %ld %d\n", std::lround(o->points[i].x * ft.scale), std::lround(o->points[i].y * ft.scale),
                        (o->tags[i] & 3) == 1 ? 1 : 0);
        start = o->contours[c] + 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) die("usage: qovfont build|outline|stroke|marker|points ...");
    std::string cmd = argv[1];
    if (cmd == "build") return cmd_build(argc, argv);
    if (cmd == "points") return cmd_points(argc, argv);
    if (cmd == "marker") {
        if (argc != 3) die("usage: qovfont marker OUTBASE");
        write_font(argv[2], build_marker());
        return 0;
    }
    if (cmd == "stroke") {
        if (argc != 4) die("usage: qovfont stroke OUTBASE JHF");
        font_out f = build_stroke(argv[3]);
        // The builder has set the plain text class, so the stroke class is put in before the
        // metric file is written, as cmd_build does from its table.
        f.encoding = ENC_STROKE;
        write_font(argv[2], f);
        return 0;
    }
    if (cmd == "outline") {
        if (argc < 6) die("usage: qovfont outline OUTBASE PFB AFM ENC [-texlig] [-encoding N]");
        outline_opts o;
        o.enc = argv[5];
        for (int i = 6; i < argc; i++) {
            std::string a = argv[i];
            // Options are read from left to right, so the last -encoding wins. One without a
            // number after it fails this test and is reported as an unknown option.
            if (a == "-texlig") o.texlig = true;
            else if (a == "-encoding" && i + 1 < argc) o.encoding = std::atoi(argv[++i]);
            else die("unknown option " + a);
        }
        write_font(argv[2], build_outline(argv[3], argv[4], o));
        return 0;
    }
    die("unknown command " + cmd);
}
