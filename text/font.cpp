// font.cpp: the font table (font.dat), metric files, ligatures and kerning.
#include "text/font.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/hooks.h"
#include "console/console.h"
#include "console/scriptbuf.h"
#include "base/options.h"
#include "base/memory.h"
#include "platform/instdir.h"
#include "platform/memfree.h"
#include "frontend/polish.h"
#include "interp/eval.h"
#include "text/tex.h"

// The font table and the module's state around it.
static struct {
    font_table fnt[FONT_MAX + 1];   // entry 0 is never a valid font
    int nfnt = 0;                   // highest number read; 0 = not loaded
    int smallf = 0;                 // simple fonts (font_simple)
    std::string dir;        // font folder set by font_set_dir ("" = fontdir)
    std::string path;       // last result of font_path
    // Set after a successful read as well. need_table tests it together with nfnt == 0, so a
    // missing or empty font.dat is read and complained about once, not at each lookup; font_reset
    // clears it.
    int tried;              // font.dat was looked for (and is missing)
    int depth;              // nesting of pass_font through cvtfont
} fs;

// Hands out the entry as it stands, without reading font.dat or any metrics, so its fields may
// still be null. Index 0 is accepted here although valid_font rejects it.
const font_table *font_entry(int f) { return f >= 0 && f <= FONT_MAX ? &fs.fnt[f] : nullptr; }
int font_count(void) { return fs.nfnt; }

// Callers count on zeroed memory: the closing zero of the lig and kern lists and the null list
// pointers in a new chrx array are not written anywhere else.
static void *fn_alloc(size_t n) { return myallocz((long)(n ? n : 1)); }
static void fn_free(void *p) { myfrees(p, "font"); }

static char *fn_dup(const char *s) {
    size_t n = std::strlen(s);
    char *p = (char *)fn_alloc(n + 1);
    std::memcpy(p, s, n + 1);
    return p;
}

static void set_str(char **field, const char *s) {
    // The copy is made before the old string is freed because s may be the field itself:
    // font_load_metric passes font 1's file_metric as the source even when f is 1.
    char *copy = s ? fn_dup(s) : nullptr;
    fn_free(*field);
    *field = copy;
}

// Affects paths built from now on; a table or metrics already loaded stay as they are.
void font_set_dir(const char *dir) {
    fs.dir = dir ? dir : "";
}

// With a folder set, the result points into fs.path and holds only until the next call. Folder "a"
// and file "font.dat" give "a/font.dat"; a folder already ending in a slash gets no second one.
const char *font_path(const char *file) {
    if (!file) file = "";
    if (fs.dir.empty()) return fontdir(file);
    fs.path = fs.dir;
    if (fs.path.back() != '/') fs.path += '/';
    fs.path += file;
    return fs.path.c_str();
}

static bool valid_font(int f) { return f >= 1 && f <= FONT_MAX; }

// Only font_load looks at this flag, so it must be set before the table is read. font_reset clears
// it again.
void font_simple(void) { fs.smallf = 1; }

// Drops the metrics but keeps the name and file names, so the next call of metrics() for this font
// reads the file again. Pointers into chr or chrx are dead afterwards.
void freefont(int f) {
    if (f < 0 || f > FONT_MAX) return;
    font_table *t = &fs.fnt[f];
    if (!t->chr || !t->chrx) return;
    // The lists hang off chrx, so they have to go before the array that holds their pointers.
    for (int c = 0; c < 256; c++) {
        fn_free(t->chrx[c].kern);
        fn_free(t->chrx[c].lig);
        fn_free(t->chrx[c].lrep);
        fn_free(t->chrx[c].krep);
    }
    fn_free(t->chr);
    fn_free(t->chrx);
    t->chr = nullptr;
    t->chrx = nullptr;
}

// Returns the table to its unloaded state, so the next need_table reads font.dat afresh. The
// folder from font_set_dir is kept.
void font_reset(void) {
    for (int f = 0; f <= FONT_MAX; f++) {
        freefont(f);
        font_table *t = &fs.fnt[f];
        fn_free(t->name);
        fn_free(t->full_name);
        fn_free(t->file_metric);
        fn_free(t->file_vector);
        fn_free(t->file_bitmap);
        // Clears the pointers just freed, which set_str would otherwise free a second time on the
        // next load.
        std::memset(t, 0, sizeof *t);
    }
    fs.nfnt = 0;
    fs.smallf = 0;
    fs.tried = 0;
    fs.depth = 0;
}

// One line of font.dat split into fields. `start` keeps where each field
// began in the line so that the fifth field can take the rest of the line.
struct dat_fields {
    int n = 0;
    std::string f[5];
    size_t start[5] = {0, 0, 0, 0, 0};
};

// Runs of separators count as one, so a field cannot be left empty: "rm,,1" has two fields, not
// three.
static bool is_sep(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

// Splits off up to five fields; fewer are returned as found, with n telling how many. For "rm 1
// a.fmt a.fve b c" the first pass stores "b" as the fifth field, and the step after the loop
// widens it to "b c".
static dat_fields split_fields(const std::string &line) {
    dat_fields d;
    size_t i = 0;
    while (i < line.size() && d.n < 5) {
        while (i < line.size() && is_sep(line[i])) i++;
        if (i >= line.size()) break;
        size_t b = i;
        while (i < line.size() && !is_sep(line[i])) i++;
        d.start[d.n] = b;
        d.f[d.n] = line.substr(b, i - b);
        d.n++;
    }
    if (d.n == 5) {
        // The bitmap field runs to the end of the line.
        std::string rest = line.substr(d.start[4]);
        while (!rest.empty() && is_sep(rest.back())) rest.pop_back();
        d.f[4] = rest;
    }
    return d;
}

// Reads one line of at most 200 characters; a longer line is cut there and
// its rest skipped. Returns false at the end of the file.
static bool read_dat_line(FILE *fp, std::string *line) {
    line->clear();
    int ch;
    // Tells an empty line, which returns true with no text, from the end of the file. A last line
    // without a newline still counts.
    bool any = false;
    while ((ch = std::fgetc(fp)) != EOF) {
        any = true;
        if (ch == '\n') break;
        if (line->size() < 200) line->push_back((char)ch);
    }
    return any;
}

// Fills the table from lines of name, number, metric file, vector file and bitmap field. Bad lines
// are reported and skipped, and the rest still load. When a number comes up again, the later line
// wins, but fields it lacks keep the earlier line's values.
void font_load(void) {
    const char *path = font_path("font.dat");
    FILE *fp = std::fopen(path, "r");
    if (!fp) {
        // Saved at once, since the first gprint may change errno before the reason is printed.
        int err = errno;
        gprint("Unable to open font.dat file {%s} \n", path);
        gprint("Reason %s \n", std::strerror(err));
        fs.tried = 1;
        return;
    }
    std::string keep_path = path;
    std::string line;
    int lineno = 0;
    while (read_dat_line(fp, &line)) {
        lineno++;
        // An exclamation mark starts a comment wherever it stands, even inside the bitmap field.
        size_t bang = line.find('!');
        if (bang != std::string::npos) line.resize(bang);
        dat_fields d = split_fields(line);
        if (d.n == 0) continue;
        if (d.n < 2) {
            gprint("font.dat line %d: font {%s} has no number \n", lineno, d.f[0].c_str());
            continue;
        }
        char *end = nullptr;
        errno = 0;
        long n = std::strtol(d.f[1].c_str(), &end, 10);
        // The whole field has to be a number: "3x" stops at the x and is refused, and errno
        // catches values too large for a long.
        if (end == d.f[1].c_str() || *end != 0 || errno || n < 1 || n > FONT_MAX) {
            gprint("font.dat line %d: font number {%s} of {%s} is not between 1 and %d \n",
                   lineno, d.f[1].c_str(), d.f[0].c_str(), FONT_MAX);
            continue;
        }
        font_table *t = &fs.fnt[n];
        std::string name = d.f[0].substr(0, 30);
        // find_font compares exactly against text folded by upper90, so stored names must be in
        // upper case.
        for (char &c : name) c = (char)std::toupper((unsigned char)c);
        if (t->name && (qov_debug & 0x20))
            gprint("font.dat line %d: font %ld {%s} replaces {%s} \n", lineno, n, name.c_str(), t->name);
        set_str(&t->name, name.c_str());
        // In simple mode pstr.fmt is only a default that a third field overrides, whereas plsr.fve
        // below takes precedence over the fourth field.
        if (fs.smallf) set_str(&t->file_metric, "pstr.fmt");
        if (d.n >= 3) set_str(&t->file_metric, d.f[2].c_str());
        if (fs.smallf) set_str(&t->file_vector, "plsr.fve");
        else if (d.n >= 4) set_str(&t->file_vector, d.f[3].c_str());
        if (d.n >= 5) set_str(&t->file_bitmap, d.f[4].c_str());
        // The highest number, not a count: with fonts 1 and 5 defined nfnt is 5, and the entries
        // between have a null name that loops over the table must skip.
        if (n > fs.nfnt) fs.nfnt = (int)n;
        if (qov_debug & 0x20) gprint("Load font number %ld \n", n);
    }
    std::fclose(fp);
    fs.tried = 1;
    if (fs.nfnt == 0) gprint("No fonts defined in {%s} \n", keep_path.c_str());
    if (qov_debug & 0x20) gprint("Have loaded font.dat \n");
}

static void need_table(void) {
    if (fs.nfnt == 0 && !fs.tried) font_load();
}

// Puts the value together byte by byte, lowest first, so the result does not depend on the host's
// byte order. Bytes 00 00 80 3F make 0x3F800000, which is 1.0.
static float le_float(const unsigned char *p) {
    uint32_t u = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
    float v;
    std::memcpy(&v, &u, 4);
    // A broken file must not hand NaN or infinity to the layout code.
    if (!std::isfinite(v)) v = 0;
    return v;
}

// Reads the character extras until the closing zero byte or the end of the
// file; a record cut short by the end of the file is dropped.
static void read_extras(FILE *fp, font_table *t, const char *path) {
    // One record is the character code, a count n, n following characters, n replacements, a count
    // m, m following characters and m pairs of floats. Code 0 closes the table, so character 0
    // cannot have extras.
    for (;;) {
        int c = std::fgetc(fp);
        if (c == EOF) {
            gprint("Metric file ends inside its ligature table {%s} \n", path);
            return;
        }
        if (c == 0) return;
        // Counts are single bytes, so at most 255; the ligature part needs 510 bytes at most and
        // the kerning amounts 255 * 8.
        unsigned char buf[255 * 8];
        int n = std::fgetc(fp);
        if (n == EOF || std::fread(buf, 1, (size_t)n * 2, fp) != (size_t)n * 2) {
            gprint("Metric file ends inside its ligature table {%s} \n", path);
            return;
        }
        char_datax *x = &t->chrx[c];
        // A second record for the same character replaces the first, so the old lists are released
        // here.
        fn_free(x->lig);
        fn_free(x->lrep);
        x->lig = x->lrep = nullptr;
        if (n > 0) {
            // The extra byte stays zero and ends the list for the walk in char_lig.
            x->lig = (unsigned char *)fn_alloc((size_t)n + 1);
            x->lrep = (unsigned char *)fn_alloc((size_t)n + 1);
            std::memcpy(x->lig, buf, (size_t)n);
            std::memcpy(x->lrep, buf + n, (size_t)n);
        }
        int m = std::fgetc(fp);
        if (m == EOF || std::fread(buf, 1, (size_t)m, fp) != (size_t)m) {
            gprint("Metric file ends inside its ligature table {%s} \n", path);
            return;
        }
        fn_free(x->kern);
        fn_free(x->krep);
        x->kern = nullptr;
        x->krep = nullptr;
        if (m > 0) {
            x->kern = (unsigned char *)fn_alloc((size_t)m + 1);
            std::memcpy(x->kern, buf, (size_t)m);
            x->krep = (xypair *)fn_alloc(sizeof(xypair) * (size_t)m);
            unsigned char amt[255 * 8];
            if (std::fread(amt, 1, (size_t)m * 8, fp) != (size_t)m * 8) {
                gprint("Metric file ends inside its ligature table {%s} \n", path);
                // Both go together: char_kern tests only kern and then indexes krep, so a list
                // without its amounts would be read through a null pointer.
                fn_free(x->kern);
                fn_free(x->krep);
                x->kern = nullptr;
                x->krep = nullptr;
                return;
            }
            for (int i = 0; i < m; i++) {
                x->krep[i].x = le_float(amt + i * 8);
                x->krep[i].y = le_float(amt + i * 8 + 4);
            }
        }
    }
}

// Reads a font's metrics once; later calls return at the chr test until freefont drops them. A
// missing file falls back to font 1's metrics, and only if that fails too does the run abort.
void font_load_metric(int f) {
    if (f == 0) {
        gprint("There is no zero font, errorloading font \n");
        return;
    }
    if (!valid_font(f)) {
        gprint("There is no font %d, errorloading font \n", f);
        return;
    }
    font_table *t = &fs.fnt[f];
    if (t->chr) return;
    need_table();
    // Makes room before the new arrays are allocated. Font f has nothing loaded yet, so it cannot
    // be a victim here.
    if (plat_free_memory() < 60000) freeafont();
    if (qov_debug & 0x20) gprint("Loading metrics now \n");

    FILE *fp = nullptr;
    if (t->file_metric && *t->file_metric) fp = std::fopen(font_path(t->file_metric), "rb");
    if (!fp) {
        gprint("(Warning) Font Metric not found [%d] (%s), Spacing wrong \n", f,
               t->file_metric ? t->file_metric : "");
        // The substitute name is stored in the entry, so a reload after freefont opens it directly
        // without repeating the warning.
        set_str(&t->file_metric, fs.fnt[1].file_metric);
        if (t->file_metric && *t->file_metric) fp = std::fopen(font_path(t->file_metric), "rb");
        if (!fp) {
            gprint("Couldn't open {%s} \n", font_path(t->file_metric));
            qov_abort("Can't open font file \n");
            return;
        }
    }
    std::string path = font_path(t->file_metric);
    // Allocated before anything is read: even a file that proves too short leaves the font marked
    // as loaded, and it is not opened again at every character.
    t->chr = (char_data *)fn_alloc(sizeof(char_data) * 256);
    t->chrx = (char_datax *)fn_alloc(sizeof(char_datax) * 256);

    unsigned char head[64] = {0};
    size_t got = std::fread(head, 1, 64, fp);
    t->encoding = (int16_t)(head[0] | (head[1] << 8));
    float *hv[15] = {&t->space, &t->space_stretch, &t->space_shrink, &t->scale, &t->slant,
                     &t->uposition, &t->uthickness, &t->fx1, &t->fy1, &t->fx2, &t->fy2,
                     &t->caphei, &t->xhei, &t->descender, &t->ascender};
    // Offsets run from 2 to 58 in steps of 4, so the last float ends at byte 61 and the two filler
    // bytes at 62 complete the 64-byte header. A short read leaves zeros from the initialiser.
    for (int i = 0; i < 15; i++) *hv[i] = le_float(head + 2 + 4 * i);
    std::memcpy(&t->fillerbug, head + 62, 2);
    if (got < 64) {
        gprint("Metric file too short (%d bytes) {%s} \n", (int)got, path.c_str());
        std::fclose(fp);
        return;
    }
    // Static to keep 6144 bytes off the stack, which means it still holds the previous font's
    // records when the next one is read.
    static unsigned char recs[256 * 24];
    got = std::fread(recs, 1, sizeof recs, fp);
    if (got < sizeof recs) {
        // Without this the missing characters would take on the boxes of the font loaded before.
        std::memset(recs + got, 0, sizeof recs - got);
        gprint("Metric file too short (%d bytes) {%s} \n", (int)(64 + got), path.c_str());
    }
    for (int c = 0; c < 256; c++) {
        // Six floats of four bytes per character: character 65 starts at byte 65 * 24 = 1560.
        const unsigned char *p = recs + c * 24;
        char_data *d = &t->chr[c];
        d->wx = le_float(p);
        d->wy = le_float(p + 4);
        d->x1 = le_float(p + 8);
        d->y1 = le_float(p + 12);
        d->x2 = le_float(p + 16);
        d->y2 = le_float(p + 20);
    }
    // Extras follow the full set of records, so after a short read there is nothing left to parse.
    if (got == sizeof recs) read_extras(fp, t, path.c_str());
    std::fclose(fp);
    if (qov_debug & 0x20)
        gprint("Encoding %d  slant %f,  box %f %f %f %f \n", t->encoding, t->slant, t->fx1, t->fy1,
               t->fx2, t->fy2);
}

// Does nothing while more than 75000 is free. Below that the vector cache goes first, then metrics
// one font at a time until more than 60000 is free. Counting down makes font 1, the fallback for
// others, the last to go.
void freeafont(void) {
    if (plat_free_memory() > 75000) return;
    freeavec();
    if (plat_free_memory() > 60000) return;
    for (int f = FONT_MAX; f >= 1; f--) {
        if (fs.fnt[f].chr) {
            freefont(f);
            if (plat_free_memory() > 60000) return;
        }
    }
}

// A heap that runs short is given the font caches first; the evaluator's
// CVTFONT, the compiler's set font and graphics (which lie below text) look
// fonts up, measure and draw characters, and hand text blocks to the layout
// through these.
static const bool font_hooked =
    (base_hooks.release_memory = freeafont, base_hooks.font_number = pass_font,
     base_hooks.font_load = font_load_metric, base_hooks.font_encoding = font_get_encoding,
     base_hooks.char_box = char_bbox, base_hooks.draw_char = my_char,
     base_hooks.plotter_fonts = plotter_fonts, base_hooks.text_clear = tex_clear,
     base_hooks.draw_text = text_block, base_hooks.font_code = get_font, true);

// Loaded metrics of f, or null (after the loader's message).
static font_table *metrics(int f) {
    if (!valid_font(f)) {
        // Called only for its message; the loader returns without touching the table for such a
        // number.
        font_load_metric(f);
        return nullptr;
    }
    if (!fs.fnt[f].chr) font_load_metric(f);
    return fs.fnt[f].chr ? &fs.fnt[f] : nullptr;
}

// The box is zero when the metrics cannot be had. Codes are reduced to their low eight bits, so
// 321 reads character 65.
void char_bbox(int f, int c, double *x1, double *y1, double *x2, double *y2) {
    *x1 = *y1 = *x2 = *y2 = 0;
    font_table *t = metrics(f);
    if (!t) return;
    const char_data *d = &t->chr[c & 255];
    *x1 = d->x1;
    *y1 = d->y1;
    *x2 = d->x2;
    *y2 = d->y2;
}

double font_char_wx(int f, int c) {
    font_table *t = metrics(f);
    return t ? t->chr[c & 255].wx : 0.0;
}

// Metrics carry no flag for absent characters; a record with no width and an empty box counts as
// absent. A blank that has only a width is present.
int font_has_char(int f, int c) {
    font_table *t = metrics(f);
    if (!t) return 0;
    const char_data *d = &t->chr[c & 255];
    return d->wx != 0 || d->x1 != d->x2 || d->y1 != d->y2;
}

double font_slant(int f) {
    font_table *t = metrics(f);
    return t ? t->slant : 0.0;
}

double font_rule_thickness(int f) {
    font_table *t = metrics(f);
    return t ? t->uthickness : 0.0;
}

void font_get_space(int f, double *space, double *stretch, double *shrink) {
    *space = *stretch = *shrink = 0;
    font_table *t = metrics(f);
    if (!t) return;
    *space = t->space;
    *stretch = t->space_stretch;
    *shrink = t->space_shrink;
}

// Looks only at metrics already in memory and reports no ligature otherwise. On a match *c becomes
// the replacement, which can be passed in again with the following character; on 0 it is
// unchanged. A next of 0 is refused because zero ends the list.
int char_lig(int f, int *c, int next) {
    if (!valid_font(f) || !fs.fnt[f].chrx || next <= 0 || next > 255) return 0;
    const char_datax *x = &fs.fnt[f].chrx[*c & 255];
    if (!x->lig) return 0;
    for (int i = 0; x->lig[i]; i++) {
        if (x->lig[i] == next) {
            if (qov_debug & 0x20) gprint("font p_fnt %d Lig pos %d \n ", f, i);
            *c = x->lrep[i];
            return 1;
        }
    }
    return 0;
}

// Follows the same rules as char_lig, with 0 for a pair not listed. Only the horizontal part of
// the stored pair is returned.
void char_kern(int f, int c, int next, float *k) {
    *k = 0;
    if (!valid_font(f) || !fs.fnt[f].chrx || next <= 0 || next > 255) return;
    const char_datax *x = &fs.fnt[f].chrx[c & 255];
    if (!x->kern) return;
    for (int i = 0; x->kern[i]; i++) {
        if (x->kern[i] == next) {
            *k = x->krep[i].x;
            return;
        }
    }
}

int font_get_encoding(int f) {
    font_table *t = metrics(f);
    return t ? t->encoding : 0;
}

// Too long a name is cut to fit and still terminated; an unknown font or one without a vector file
// gives an empty string. With size 0 or less buf is not touched.
void font_file_vector(int f, char *buf, int size) {
    if (size <= 0) return;
    buf[0] = 0;
    if (!valid_font(f)) return;
    need_table();
    const char *s = fs.fnt[f].file_vector ? fs.fnt[f].file_vector : "";
    std::snprintf(buf, (size_t)size, "%s", s);
}

// Font 1 supplies the substitute, so it has none for itself.
void font_replace_vector(int f) {
    if (!valid_font(f) || f == 1) return;
    set_str(&fs.fnt[f].file_vector, fs.fnt[1].file_vector);
}

void plotter_fonts(void) {
    // The table has to be read first; loading it later would overwrite the names set below.
    need_table();
    for (int f = 1; f <= 8; f++) {
        // Metrics read from the former file would otherwise stay in use, since the loader skips a
        // font that has chr set.
        freefont(f);
        set_str(&fs.fnt[f].file_metric, "plsr.fmt");
        set_str(&fs.fnt[f].file_vector, "plsr.fve");
    }
    for (int f = 82; f <= 85; f++) {
        set_str(&fs.fnt[f].file_metric, "plsr.fmt");
        set_str(&fs.fnt[f].file_vector, "plsr.fve");
    }
}

// Prints every defined name, four to a line.
static void list_fonts(void) {
    int k = 0;
    for (int f = 1; f <= fs.nfnt; f++) {
        if (!fs.fnt[f].name) continue;
        // Counts printed names, not font numbers, so gaps do not upset the rows. With five names
        // the line breaks after the fourth and the final newline closes the second row.
        k++;
        if (k % 4 == 0) gprint("  {%s} \n", fs.fnt[f].name);
        else gprint("  {%s} ", fs.fnt[f].name);
    }
    if (k % 4 != 0) gprint("\n");
}

// Expects upper-case text. If two numbers share a name the lowest is found; 0 means none.
static int find_font(const std::string &up) {
    for (int f = 1; f <= fs.nfnt; f++)
        if (fs.fnt[f].name && up == fs.fnt[f].name) return f;
    return 0;
}

static std::string upper90(const char *name) {
    std::string up(name ? name : "");
    if (up.size() > 90) up.resize(90);
    for (char &c : up) c = (char)std::toupper((unsigned char)c);
    return up;
}

// A leading quote or a dollar sign anywhere marks text to be evaluated rather than looked up.
static bool is_expression(const std::string &s) {
    return (!s.empty() && s[0] == '"') || s.find('$') != std::string::npos;
}

// The quiet lookup: 0 for an unknown name, with no message and no evaluation of expressions.
int font_find(const char *name) {
    need_table();
    return find_font(upper90(name));
}

// Returns a usable font number whatever the text, falling back to 1. An expression is wrapped in
// CVTFONT and evaluated, which can come back here through the font_number hook; fs.depth admits
// five levels before the name is refused.
int pass_font(const char *name) {
    need_table();
    std::string up = upper90(name);
    if (is_expression(up)) {
        // A string expression: its value is the name.
        if (fs.depth > 4) {
            gprint("Invalid font name {%s} \n", up.c_str());
            return 1;
        }
        fs.depth++;
        std::string ex = "CVTFONT(" + up + ")";
        static int32_t pc[2000];
        int plen = 0, type = 0;
        polish(ex.c_str(), pc, &plen, &type);
        int result = 1;
        // Text that did not compile to anything leaves the result at font 1.
        if (type != 0 && plen > 0) {
            int cp = 0;
            double v = 0;
            static char sbuf[512];
            sbuf[0] = 0;
            eval(pc, &cp, &v, sbuf, &type);
            int32_t i;
            // The number is taken as an integer from the first four bytes of v, not as a double's
            // value, so a plain cast would not yield it.
            std::memcpy(&i, &v, 4);
            result = valid_font(i) ? i : 1;
        }
        fs.depth--;
        return result;
    }
    int f = find_font(up);
    if (f) return f;
    gprint("Invalid font name {%s}, NFNT %d expecting one of: \n\t", up.c_str(), fs.nfnt);
    list_fonts();
    return 1;
}

// Compile-time counterpart of pass_font: a plain name is settled now and stored as a constant,
// while an expression becomes code that finds the font when the script runs.
void get_font(const char *name, int32_t *pcode, int *plen, int max) {
    need_table();
    std::string up = upper90(name);
    if (is_expression(up)) {
        // Uses the text as written, since up has been cut to 90 characters and put in upper case.
        std::string ex = "CVTFONT(" + std::string(name ? name : "") + ")";
        int type = 1;
        polish(ex.c_str(), pcode, plen, &type);
        return;
    }
    int f = find_font(up);
    if (!f) {
        gprint("Invalid font name {%s}, expecting one of: \n\t", up.c_str());
        list_fonts();
        // Compilation goes on with font 1 after the message.
        f = 1;
    }
    // The constant takes two words, code 8 and the font number. Without room for both nothing is
    // added and *plen stays put.
    if (*plen + 2 > max) return;
    pcode[(*plen)++] = 8;
    pcode[(*plen)++] = f;
}
