// texmacro.cpp: character classes, control-sequence and argument readers,
// the tables of user definitions (macros, math characters, active
// characters, math families and math codes), the macro pass that expands a
// text before it is compiled, and the saved definitions file inittex.ini.
#include "text/tex.h"

#include "console/console.h"
#include "console/scriptbuf.h"
#include "base/hooks.h"
#include "base/options.h"
#include "base/memory.h"
#include "platform/instdir.h"
#include "platform/outfile.h"
#include "text/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Expands user definitions in markup by text substitution, ahead of the compile done by
// text_topcode. text_tomacro drives the pass: at an escape byte it takes a name with cmd_token,
// looks it up, has cmd_param locate the arguments and tex_replace build the new text, then scans
// that text again. The readers go by chr_code, so tex_init has to run before them. do_prim writes
// to the same tables while compiling, so a \def acts on texts expanded after it. Saving and
// loading carry the definitions between runs, but not the character classes.
unsigned char chr_code[256];
short chr_val[256];
// Indexed by byte, but only entries 0 to 127 are written to inittex.ini and read back.
short chr_mathcode[256];
short chr_init;
// Indexed by family, then slot: 0 for text, 1 for a script, 2 for a script inside a script.
// pp_mathchar takes the slot from the nesting level and stops at 2.
short fontfam[16][4];
double fontfamsz[16][4];

// END_MARK closes a record list in the saved file. It must stay outside the bucket range 0 to
// HASHSIZE - 1, because it stands where a record has its bucket number.
enum { HASHSIZE = 101, MAXEXPAND = 300, MAXARGS = 10, END_MARK = 4095 };

// The definition tables: hashed macro and math-character chains and the
// active-character strings, all owned here.
static struct {
    def_table_struct *def_hashtab[HASHSIZE];
    mdef_table_struct *mdef_hashtab[HASHSIZE];
    // Null means the character is not active. tex_chardef stores null for an empty text too, so a
    // plain null test is enough.
    char *cdeftable[256];
} tm;

static bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Base 31 hash kept to 16 bits, then reduced to a bucket. For "ab" it is 97 * 31 + 98 = 3105, and
// 3105 % 101 gives bucket 75. The signed char cast gives bytes above 127 the same bucket whether
// plain char is signed or not.
int hash_str(const char *s) {
    uint16_t h = 0;
    for (; *s; s++) h = (uint16_t)(h * 31 + (signed char)*s);
    return h % HASHSIZE;
}

// ---------------------------------------------------------------------------
// Readers
// ---------------------------------------------------------------------------
void cmd_token(const char **s, char *buf) {
    const unsigned char *p = (const unsigned char *)*s;
    int n = 0;
    // At the end of the text this branch gives an empty name and leaves the position on the NUL. A
    // word is cut at TEX_NAME letters, with the rest left in the text, so buf needs at least
    // TEX_NAME + 1 bytes.
    if (*p == 0 || is_letter(*p)) {
        while (*p && chr_code[*p] == 1 && n < TEX_NAME) buf[n++] = (char)*p++;
        buf[n] = 0;
        // blanks after a control word end the name (the NUL ends the text)
        if (n > 0 && is_letter((unsigned char)buf[n - 1]))
            while (*p && chr_code[*p] == 2) p++;
    } else {
        // one byte, or one UTF-8 character
        uint32_t cp;
        int k = utf8_seq((const char *)p, &cp);
        // No UTF-8 character starts here, so the raw byte is the name. Blanks after such a
        // one-character name stay in the text.
        if (k == 0) k = 1;
        memcpy(buf, p, k);
        buf[k] = 0;
        p += k;
    }
    *s = (const char *)p;
}

// Bytes of the character at p: a UTF-8 character is one, as is any byte.
static int char_len(const unsigned char *p) {
    uint32_t cp;
    int k = utf8_seq((const char *)p, &cp);
    return k > 0 ? k : 1;
}

// Finds n arguments without copying: each pointer goes into the source text, is not
// NUL-terminated, and holds only while that text is unchanged. Blanks are not skipped, so a blank
// can itself be an argument. Once the text has ended, the remaining arguments get length 0.
void cmd_param(const char **s, const char **ptrs, int *lens, int n) {
    const unsigned char *p = (const unsigned char *)*s;
    for (int i = 0; i < n; i++) {
        if (*p == 0) {
            ptrs[i] = (const char *)p;
            lens[i] = 0;
        } else if (chr_code[*p] == 7) {
            // The outer braces are left out and inner ones kept: "{a{b}c}d" gives "a{b}c", length
            // 5, and reading goes on at d. A group that is never closed runs to the end of the
            // text, where there is no brace to step over.
            const unsigned char *start = ++p;
            int depth = 1;
            while (*p) {
                if (chr_code[*p] == 7) depth++;
                else if (chr_code[*p] == 8 && --depth == 0) break;
                p++;
            }
            ptrs[i] = (const char *)start;
            lens[i] = (int)(p - start);
            if (*p) p++;
        } else if (chr_code[*p] == 6) {
            // The argument is the name without its backslash. do_supsub's caller and box_arg step
            // back one byte when they need the backslash as well.
            const unsigned char *start = ++p;
            if (is_letter(*p)) {
                while (*p && chr_code[*p] == 1) p++;
            } else if (*p) {
                p += char_len(p);
            }
            ptrs[i] = (const char *)start;
            lens[i] = (int)(p - start);
        } else {
            ptrs[i] = (const char *)p;
            lens[i] = char_len(p);
            p += lens[i];
        }
    }
    *s = (const char *)p;
}

// Cuts an argument to bsize - 1 bytes without a message, so that the result is terminated whatever
// its length.
static void copy_arg(char *dst, const char *src, int len, int bsize) {
    if (bsize <= 0) return;
    if (len > bsize - 1) len = bsize - 1;
    memcpy(dst, src, len);
    dst[len] = 0;
}

void cmd_param1(const char **s, char *a, int bsize) {
    const char *p[1];
    int l[1];
    cmd_param(s, p, l, 1);
    copy_arg(a, p[0], l[0], bsize);
}

void cmd_param2(const char **s, char *a, char *b, int bsize) {
    const char *p[2];
    int l[2];
    cmd_param(s, p, l, 2);
    copy_arg(a, p[0], l[0], bsize);
    copy_arg(b, p[1], l[1], bsize);
}

void cmd_param3(const char **s, char *a, char *b, char *c, int bsize) {
    const char *p[3];
    int l[3];
    cmd_param(s, p, l, 3);
    copy_arg(a, p[0], l[0], bsize);
    copy_arg(b, p[1], l[1], bsize);
    copy_arg(c, p[2], l[2], bsize);
}

// ---------------------------------------------------------------------------
// Definition tables
// ---------------------------------------------------------------------------
def_table_struct *tex_finddef(const char *name) {
    for (def_table_struct *d = tm.def_hashtab[hash_str(name)]; d; d = d->next)
        if (strcmp(d->name, name) == 0) return d;
    return nullptr;
}

// Redefining keeps the entry and its place in the chain, so a name occurs once. The old body is
// freed before the new one is copied: defn must not point into the entry being replaced.
def_table_struct *tex_def(const char *name, const char *defn, int npm) {
    if (npm < 0) npm = 0;
    if (npm > MAXARGS) npm = MAXARGS;
    def_table_struct *d = tex_finddef(name);
    if (d) {
        myfrees(d->defn, "texdefn");
        d->defn = sdup(defn);
        d->npm = npm;
        return d;
    }
    int b = hash_str(name);
    d = (def_table_struct *)myallocz(sizeof *d);
    d->name = sdup(name);
    d->defn = sdup(defn);
    d->npm = npm;
    d->next = tm.def_hashtab[b];
    tm.def_hashtab[b] = d;
    return d;
}

// Returns the address of the stored value, which lets tex_mathdef overwrite it in place and keeps
// a defined value of 0 distinct from an undefined name (null). The address holds until
// tex_reset_tables.
int *tex_findmathdef(const char *name) {
    for (mdef_table_struct *d = tm.mdef_hashtab[hash_str(name)]; d; d = d->next)
        if (strcmp(d->name, name) == 0) return &d->defn;
    return nullptr;
}

void tex_mathdef(const char *name, int value) {
    int *v = tex_findmathdef(name);
    if (v) {
        *v = value;
        return;
    }
    int b = hash_str(name);
    mdef_table_struct *d = (mdef_table_struct *)myallocz(sizeof *d);
    d->name = sdup(name);
    d->defn = value;
    d->next = tm.mdef_hashtab[b];
    tm.mdef_hashtab[b] = d;
}

// A null or empty text removes the definition. Codes outside 0 to 255 are ignored.
void tex_chardef(int c, const char *text) {
    if (c < 0 || c > 255) return;
    if (tm.cdeftable[c]) myfrees(tm.cdeftable[c], "texcdef");
    tm.cdeftable[c] = (text && *text) ? sdup(text) : nullptr;
}

const char *tex_findchardef(int c) {
    if (c < 0 || c > 255) return nullptr;
    return tm.cdeftable[c];
}

// Until inittex.ini says otherwise every family sets font 1.
static void set_family_defaults() {
    for (int f = 0; f < 16; f++) {
        for (int s = 0; s < 4; s++) fontfam[f][s] = 1;
        fontfamsz[f][0] = 1.0;
        fontfamsz[f][1] = 0.7;
        fontfamsz[f][2] = 0.5;
        fontfamsz[f][3] = 0;
    }
}

void tex_reset_tables() {
    for (int b = 0; b < HASHSIZE; b++) {
        // The head moves on before its entry is freed, so the chain never leads to released
        // memory.
        while (def_table_struct *d = tm.def_hashtab[b]) {
            tm.def_hashtab[b] = d->next;
            myfrees(d->name, "texdef");
            myfrees(d->defn, "texdefn");
            myfrees(d, "texdef");
        }
        while (mdef_table_struct *d = tm.mdef_hashtab[b]) {
            tm.mdef_hashtab[b] = d->next;
            myfrees(d->name, "texmdef");
            myfrees(d, "texmdef");
        }
    }
    for (int c = 0; c < 256; c++) tex_chardef(c, nullptr);
    memset(chr_mathcode, 0, sizeof chr_mathcode);
    set_family_defaults();
}

// ---------------------------------------------------------------------------
// Initialisation and picture clear
// ---------------------------------------------------------------------------
static void set_classes() {
    for (int c = 0; c < 256; c++) {
        chr_code[c] = is_letter(c) ? 1 : 10;
        chr_val[c] = (short)c;
    }
    // NUL counts as a blank, so a loop that skips blanks must test for the end of the text as
    // well, or it would run past it.
    chr_code[0] = chr_code[9] = chr_code[10] = chr_code[32] = 2;
    chr_code[(unsigned char)'\\'] = 6;
    chr_code[(unsigned char)'{'] = 7;
    chr_code[(unsigned char)'}'] = 8;
    // Class 11 is the one compile_run turns into a paragraph break.
    chr_code[255] = 11;
}

// Runs once, guarded by chr_init. The family defaults come before the load because a failed load
// leaves the tables as they are; the control symbols come after it, so they win over entries of
// the same name in the file.
void tex_init() {
    if (chr_init) return;
    set_classes();
    chr_init = 1;
    set_family_defaults();
    tex_preload();
    tex_def(" ", "\\movexy{1sp}{}", 0);
    tex_def("\\", "\\newline ", 0);
    tex_def("{", "\\char{123}", 0);
    tex_def("}", "\\char{125}", 0);
    tex_def("_", "\\char{95}", 0);
    tex_def("$", "\\char{36}", 0);
}

void tex_clear() {
    tex_reset_reports();
    // This also drops active characters that came from inittex.ini. Macros and math characters
    // stay.
    for (int c = 1; c <= 254; c++) tex_chardef(c, nullptr);
    // The blank after the word ends the name: "x^a" becomes "x\sup a", where without it the name
    // would be read as "supa".
    tex_chardef('^', "\\sup ");
    tex_chardef('_', "\\sub ");
}

// ---------------------------------------------------------------------------
// Macro pass
// ---------------------------------------------------------------------------
int tex_replace(const char *defn, const char **args, const int *lens, int npm, char *out) {
    const int max = TEX_REPLACE - 1;
    int n = 0, cut = 0;
    auto put = [&](const char *s, int len) {
        // Once one piece is cut, n equals max and later pieces add nothing, so out is never
        // written beyond TEX_REPLACE bytes.
        if (n + len > max) {
            len = max - n;
            cut = 1;
        }
        memcpy(out + n, s, len);
        n += len;
    };
    if (!strchr(defn, '#')) {
        put(defn, (int)strlen(defn));
    } else {
        for (const char *p = defn; *p; p++) {
            if (*p != '#') {
                put(p, 1);
                continue;
            }
            if (p[1] == 0) break;   // a # at the very end is dropped
            int d = p[1] - '0';
            // A number above npm puts in nothing: with one argument "xy", the body "a#1b#3" gives
            // "axyb". A doubled # gives nothing either, since the second one is not a digit.
            if (d >= 1 && d <= npm && d <= MAXARGS) put(args[d - 1], lens[d - 1]);
            p++;   // the byte after # goes with it
        }
    }
    out[n] = 0;
    return cut ? -1 : 0;
}

// Works on a growing copy of src. After a replacement p stays where it was, so definitions inside
// the new text are expanded in turn. Returns -1 when dst could not take the whole result.
int text_tomacro(const char *src, char *dst, int dstsize) {
    if (dstsize <= 0) return -1;
    std::string t = src ? src : "";
    size_t p = 0;
    int count = 0;
    char name[TEX_NAME + 2];
    char repl[TEX_REPLACE];
    if (qov_debug & 0x400) gprint("MACOR IN {%s} \n", t.c_str());
    while (p < t.size()) {
        // Macros and active characters share this count. It catches a definition that brings
        // itself back, which would otherwise keep the scan at the same place for good.
        if (count > MAXEXPAND) qov_abort("Loop in text macros\n");
        unsigned char c = (unsigned char)t[p];
        if (chr_code[c] == 6) {
            const char *base = t.c_str();
            const char *q = base + p + 1;
            cmd_token(&q, name);
            def_table_struct *d = tex_finddef(name);
            if (!d) {
                // No user macro has this name, so it stays in the text for do_prim. Only the
                // backslash is passed over; the name is scanned next like other characters.
                p++;
                continue;
            }
            if (qov_debug & 0x400) gprint("Found macro {%s} \n", name);
            count++;
            const char *ptrs[MAXARGS];
            int lens[MAXARGS];
            cmd_param(&q, ptrs, lens, d->npm);
            if (tex_replace(d->defn, ptrs, lens, d->npm, repl) < 0)
                gprint("Macro {%s} gives more than %d bytes, cut \n", name, TEX_REPLACE - 1);
            // q and ptrs point into t, and the replace below may move its storage. That is why the
            // new text is built in repl first and the end is turned into an offset here.
            size_t end = (size_t)(q - base);
            // With \v defined as "[#1]" and one argument, "\v{a}b" becomes "[a]b" and the scan
            // goes on at the bracket.
            t.replace(p, end - p, repl);
        } else if (c >= 0x80 && char_len((const unsigned char *)t.c_str() + p) > 1) {
            // a UTF-8 character is one character, never active bytes
            p += char_len((const unsigned char *)t.c_str() + p);
        } else if (tm.cdeftable[c]) {
            if (qov_debug & 0x400) gprint("Found char definition %d  {%s} \n", c, tm.cdeftable[c]);
            count++;
            t.replace(p, 1, tm.cdeftable[c]);
        } else {
            p++;
        }
    }
    if (qov_debug & 0x400) gprint("MACOR CODE {%s} \n", t.c_str());
    if (t.size() > (size_t)dstsize - 1) {
        gprint("Text too long after macro expansion (more than %d bytes), cut \n", dstsize - 1);
        memcpy(dst, t.data(), dstsize - 1);
        dst[dstsize - 1] = 0;
        return -1;
    }
    memcpy(dst, t.c_str(), t.size() + 1);
    return 0;
}

// ---------------------------------------------------------------------------
// inittex.ini
// ---------------------------------------------------------------------------
static void put16(std::vector<unsigned char> &b, int v) {
    // Low byte first: 300 is stored as 44, 1. Only 16 bits are kept; get16 restores the sign, so
    // -2 goes out as 254, 255 and comes back as -2.
    b.push_back((unsigned char)(v & 255));
    b.push_back((unsigned char)((v >> 8) & 255));
}

static void putstr(std::vector<unsigned char> &b, const char *s) {
    size_t n = s ? strlen(s) : 0;
    if (n > 255) n = 255;
    b.push_back((unsigned char)n);
    b.insert(b.end(), s, s + n);
}

// The order here is the file format, and tex_preload_file must read the same one: 64 fonts, 64
// sizes, 128 math codes, the macros and an end mark, the math characters and an end mark, then 256
// counted strings.
int tex_presave_file(const char *path) {
    std::vector<unsigned char> b;
    for (int f = 0; f < 16; f++)
        for (int s = 0; s < 4; s++) put16(b, fontfam[f][s]);
    for (int f = 0; f < 16; f++)
        for (int s = 0; s < 4; s++) {
            unsigned char raw[8];
            // Sizes are stored as the raw bytes of the double, in the byte order of the machine.
            memcpy(raw, &fontfamsz[f][s], 8);
            b.insert(b.end(), raw, raw + 8);
        }
    for (int c = 0; c < 128; c++) put16(b, chr_mathcode[c]);
    for (int k = 0; k < HASHSIZE; k++)
        for (def_table_struct *d = tm.def_hashtab[k]; d; d = d->next) {
            // A counted string holds 255 bytes: longer ones cannot be kept.
            if (strlen(d->name) > 255 || strlen(d->defn) > 255) {
                gprint("Macro {%.40s} is longer than 255 bytes, not saved \n", d->name);
                // The whole record is left out, since a shortened body would load as a different
                // macro.
                continue;
            }
            put16(b, k);
            put16(b, d->npm);
            putstr(b, d->name);
            putstr(b, d->defn);
        }
    put16(b, END_MARK);
    for (int k = 0; k < HASHSIZE; k++)
        for (mdef_table_struct *d = tm.mdef_hashtab[k]; d; d = d->next) {
            if (strlen(d->name) > 255) {
                gprint("Math character {%.40s} has a name longer than 255 bytes, not saved \n",
                       d->name);
                continue;
            }
            put16(b, k);
            put16(b, d->defn);
            putstr(b, d->name);
        }
    put16(b, END_MARK);
    for (int c = 0; c < 256; c++) {
        const char *s = tm.cdeftable[c];
        if (s && strlen(s) > 255) {
            gprint("Definition of character %d is longer than 255 bytes, not saved \n", c);
            // An empty string still has to be written: the reader tells these 256 strings apart by
            // position alone.
            s = nullptr;
        }
        putstr(b, s);
    }

    // The old file is replaced only by a whole new one: a file cut short
    // (a full disk) would take the saved definitions from every later run.
    of_file of;
    int e = of_open(&of, path);
    if (e) {
        gprint("Could not open inittex.ini file \n");
        hook_run_fail();
        return -1;
    }
    if (fwrite(b.data(), 1, b.size(), of.f) != b.size()) {
        // errno is taken before of_discard can change it. EIO stands in when it is zero, so that a
        // short write cannot pass as success below.
        e = errno ? errno : EIO;
        of_discard(&of);
    } else {
        e = of_commit(&of);
    }
    if (e) {
        // The path is left out: the message has room for the reason.
        gprint("Could not write inittex.ini (%s), it is unchanged \n", of_strerror(e));
        hook_run_fail();
        return -1;
    }
    return 0;
}

int tex_presave() { return tex_presave_file(qovdir("inittex.ini")); }

// A bounds-checked reader over the file image.
struct ini_reader {
    const std::vector<unsigned char> &b;
    size_t pos;
    // Set on a read past the end and never cleared here. Later reads stay within bounds, so a
    // caller can read several fields and test once.
    bool bad;
    int get16() {
        if (pos + 2 > b.size()) {
            bad = true;
            return 0;
        }
        int v = (int16_t)(b[pos] | (b[pos + 1] << 8));
        pos += 2;
        return v;
    }
    std::string getstr() {
        if (pos + 1 > b.size()) {
            bad = true;
            return {};
        }
        size_t n = b[pos++];
        if (pos + n > b.size()) {
            bad = true;
            return {};
        }
        std::string s((const char *)b.data() + pos, n);
        pos += n;
        return s;
    }
};

struct ini_macro {
    int npm;
    std::string name, defn;
};
struct ini_math {
    int value;
    std::string name;
};

// Returns -1 with the tables untouched when the file cannot be opened or fails a check. A good
// file is merged in: definitions it does not mention remain.
int tex_preload_file(const char *path) {
    FILE *f = fopen(path, "rb");
    if (!f) {
        gprint("Could not open inittex.ini file \n");
        return -1;
    }
    std::vector<unsigned char> b;
    unsigned char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) b.insert(b.end(), chunk, chunk + n);
    fclose(f);

    // Read everything first and install it only when the whole file is sound,
    // so a damaged file leaves the tables as they were.
    ini_reader r{b, 0, false};
    short fam[16][4];
    double famsz[16][4];
    short mcode[128];
    for (int i = 0; i < 16; i++)
        for (int s = 0; s < 4; s++) {
            fam[i][s] = (short)r.get16();
            if (fam[i][s] < 0 || fam[i][s] > 99) r.bad = true;
        }
    // The sizes are copied straight from the image and not through the reader, so their 64 * 8 =
    // 512 bytes are checked here.
    if (r.pos + 512 > b.size()) r.bad = true;
    if (!r.bad) {
        for (int i = 0; i < 16; i++)
            for (int s = 0; s < 4; s++) {
                memcpy(&famsz[i][s], b.data() + r.pos, 8);
                r.pos += 8;
                if (!(famsz[i][s] > -1e6 && famsz[i][s] < 1e6)) r.bad = true;   // NaN too
            }
    }
    for (int c = 0; c < 128 && !r.bad; c++) mcode[c] = (short)r.get16();
    std::vector<ini_macro> macros;
    std::vector<ini_math> maths;
    while (!r.bad) {
        int k = r.get16();
        if (r.bad || k == END_MARK) break;
        ini_macro m;
        m.npm = r.get16();
        m.name = r.getstr();
        m.defn = r.getstr();
        // The bucket number is only checked for range, as tex_def hashes the name afresh. A NUL
        // inside a string is refused because the tables hold C strings, which would end there.
        if (k < 0 || k >= HASHSIZE || m.npm < 0 || m.npm > MAXARGS || m.name.empty() ||
            m.name.find('\0') != std::string::npos || m.defn.find('\0') != std::string::npos)
            r.bad = true;
        else
            macros.push_back(m);
    }
    while (!r.bad) {
        int k = r.get16();
        if (r.bad || k == END_MARK) break;
        ini_math m;
        m.value = r.get16();
        m.name = r.getstr();
        if (k < 0 || k >= HASHSIZE || m.name.empty() || m.name.find('\0') != std::string::npos)
            r.bad = true;
        else
            maths.push_back(m);
    }
    std::vector<std::string> cdefs(256);
    for (int c = 0; c < 256 && !r.bad; c++) {
        cdefs[c] = r.getstr();
        if (cdefs[c].find('\0') != std::string::npos) r.bad = true;
    }
    if (r.bad) {
        gprint("The file inittex.ini is damaged or cut short {%s}, not loaded \n", path);
        return -1;
    }

    memcpy(fontfam, fam, sizeof fam);
    memcpy(fontfamsz, famsz, sizeof famsz);
    // The size is that of mcode, 128 entries; the codes for bytes 128 to 255 keep their values.
    memcpy(chr_mathcode, mcode, sizeof mcode);
    // Each entry goes in at the head of its chain, so chains may come back in another order than
    // they were saved. Lookup does not depend on it, as names are unique.
    for (const ini_macro &m : macros) tex_def(m.name.c_str(), m.defn.c_str(), m.npm);
    for (const ini_math &m : maths) tex_mathdef(m.name.c_str(), m.value);
    // An empty string means the character had no definition when saved; a current one is then left
    // in place.
    for (int c = 0; c < 256; c++)
        if (!cdefs[c].empty()) tex_chardef(c, cdefs[c].c_str());
    return 0;
}

int tex_preload() { return tex_preload_file(qovdir("inittex.ini")); }
