// vchar.cpp: draws characters from their vector programs (.fve files).
//
// One vector file is resident at a time; recently used character programs
// are kept as private copies in a cache of 79 slots with use counts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text/font.h"
#include "console/console.h"
#include "console/scriptbuf.h"
#include "graphics/graphics.h"
#include "graphics/marker.h"
#include "base/memory.h"

// Module state: the resident vector file and the character cache.
static struct {
    uint16_t my_pnt[256];       // offsets; entry 0 the length of the data
    unsigned char *my_buff;     // the data (my_pnt[0] + 10 bytes, zeroed)
    int my_len;                 // bytes of data actually present
    int my_curfont;             // font whose file is loaded; 0 = none
    unsigned char my_name[MY_SLOTS + 1];
    int16_t my_font[MY_SLOTS + 1];
    int16_t my_ref[MY_SLOTS + 1];
    unsigned char *my_code[MY_SLOTS + 1];
    int loads;                  // vector files read (diagnostics)
    int last_hit;               // slot of the last program found, 0 = none
    unsigned gen;               // changes whenever a slot's program is replaced or freed
} vc;

// The outline of the last character drawn from the cache, made for one
// height: drawn again while the same character at the same height comes back
// and no program in the cache was replaced since (a run of markers), so its
// program is decoded and scaled once.
static struct {
    int font = 0, ch = -1;                 // the character it was made from
    unsigned gen = 0;                      // vc.gen at the time
    double scale = 0;                      // drawing units per font unit
    std::vector<double> steps;             // the outline (graphics/marker.h)
} last_outline;

static void myfrees_v(void *p) { myfrees(p, "vector font"); }

static const int REF_CAP = 30000;   // use counts stop here (they are 16-bit)

// Length of one coordinate at p: one byte, or three with the 127 escape.
static int coord_len(const unsigned char *p) { return p[0] == 127 ? 3 : 1; }

static int coords_of(int code) {
    switch (code) {
    case 1: case 2: return 2;
    case 3: return 6;
    case 8: return 1;
    default: return 0;
    }
}

// Length of the program at prog, at most avail bytes long: up to but not
// including a final code 15, a final code 0 counted. An instruction cut
// short by the end of the data is not counted.
static int plen_bounded(const unsigned char *prog, int avail) {
    int i = 0;
    while (i < avail) {
        int code = prog[i];
        if (code == 15) return i;
        if (code == 0) return i + 1;
        if (code > 8) {
            gprint("Error in mychar pcode %d \n", code);
            return i;
        }
        int j = i + 1;
        for (int k = coords_of(code); k > 0; k--) {
            if (j >= avail || (prog[j] == 127 && j + 3 > avail)) return i;
            j += coord_len(prog + j);
        }
        if (j > avail) return i;
        i = j;
    }
    return i;
}

int char_plen(const unsigned char *prog) {
    return plen_bounded(prog, 1 << 30);
}

void freeavec(void) {
    myfrees_v(vc.my_buff);
    vc.my_buff = nullptr;
    vc.my_len = 0;
    vc.my_curfont = 0;
}

void my_reset(void) {
    freeavec();
    for (int s = 0; s <= MY_SLOTS; s++) {
        myfrees_v(vc.my_code[s]);
        vc.my_code[s] = nullptr;
        vc.my_name[s] = 0;
        vc.gen++;
        vc.my_font[s] = 0;
        vc.my_ref[s] = 0;
    }
    std::memset(vc.my_pnt, 0, sizeof vc.my_pnt);
    vc.loads = 0;
}

void my_cache_slot(int slot, int *font, int *ch, int *ref) {
    *font = *ch = *ref = 0;
    if (slot < 1 || slot > MY_SLOTS || !vc.my_code[slot]) return;
    *font = vc.my_font[slot];
    *ch = vc.my_name[slot];
    *ref = vc.my_ref[slot];
}

int my_loaded_font(void) { return vc.my_curfont; }
int my_load_count(void) { return vc.loads; }

static FILE *open_vector(int f, std::string *path) {
    char name[256];
    font_file_vector(f, name, sizeof name);
    *path = font_path(name);
    return name[0] ? std::fopen(path->c_str(), "rb") : nullptr;
}

void my_load_font(int f) {
    std::string path;
    FILE *fp = open_vector(f, &path);
    if (!fp) {
        gprint("(Warning) can't find vector file {%s} replacing it.\n", path.c_str());
        font_replace_vector(f);
        fp = open_vector(f, &path);
        if (!fp) {
            qov_abort("Font vector texcmr.fve not found\n");
            return;
        }
    }
    vc.loads++;
    unsigned char head[512] = {0};
    size_t got = std::fread(head, 1, sizeof head, fp);
    if (got < sizeof head) {
        gprint("Vector file too short (%d bytes) {%s} \n", (int)got, path.c_str());
        std::memset(head, 0, sizeof head);
    }
    for (int c = 0; c < 256; c++) vc.my_pnt[c] = (uint16_t)(head[2 * c] | (head[2 * c + 1] << 8));
    myfrees_v(vc.my_buff);
    vc.my_buff = (unsigned char *)myallocz((long)(size_t)vc.my_pnt[0] + 10);
    if (!vc.my_buff) {
        gprint("Memory allocation failure MY_BUFF , in myfont \n");
        vc.my_len = 0;
        vc.my_curfont = 0;
        std::fclose(fp);
        return;
    }
    size_t want = vc.my_pnt[0];
    got = std::fread(vc.my_buff, 1, want, fp);
    vc.my_len = (int)got;
    if (got < want) {
        gprint("Vector file has %d data bytes, its length entry says %d {%s} \n", (int)got, (int)want,
               path.c_str());
    } else if (std::fgetc(fp) != EOF) {
        gprint("Vector file longer than its length entry (%d) {%s} \n", (int)want, path.c_str());
    }
    std::fclose(fp);
    vc.my_curfont = f;
}

// The program of character c (0-255) of font f when it is in the slot of
// the last one found, its use counted; null otherwise. A character is in at
// most one slot, and the last one found comes back most.
static inline unsigned char *last_hit_pcode(int f, int c) {
    int h = vc.last_hit;
    if (h > 0 && vc.my_code[h] && vc.my_name[h] == c && vc.my_font[h] == f) {
        if (vc.my_ref[h] < REF_CAP) vc.my_ref[h]++;
        return vc.my_code[h];
    }
    return nullptr;
}

void get_char_pcode(int f, int c, unsigned char **prog) {
    static unsigned char empty[1] = {0};
    c &= 255;
    if (unsigned char *hit = last_hit_pcode(f, c)) {
        *prog = hit;
        return;
    }
    for (int s = 1; s <= MY_SLOTS; s++) {
        if (vc.my_code[s] && vc.my_name[s] == c && vc.my_font[s] == f) {
            vc.last_hit = s;
            if (vc.my_ref[s] < REF_CAP) vc.my_ref[s]++;
            *prog = vc.my_code[s];
            return;
        }
    }
    if (f != vc.my_curfont || !vc.my_buff) my_load_font(f);

    int victim = 1, best = REF_CAP;
    for (int s = 1; s <= MY_SLOTS; s++) {
        int ref = vc.my_code[s] ? vc.my_ref[s] : 0;
        if (ref < best) {
            best = ref;
            victim = s;
        }
    }

    // The program must lie inside the data that was read.
    int off = c == 0 ? vc.my_len : vc.my_pnt[c];
    int avail = vc.my_buff && off < vc.my_len ? vc.my_len - off : 0;
    if (c != 0 && off >= vc.my_len && vc.my_len > 0)
        gprint("Character %d of font %d lies outside its vector data \n", c, f);
    const unsigned char *src = avail > 0 ? vc.my_buff + off : empty;
    int len = plen_bounded(src, avail);

    myfrees_v(vc.my_code[victim]);
    vc.gen++;
    vc.my_code[victim] = (unsigned char *)myallocz((long)(size_t)len + 1);
    if (!vc.my_code[victim]) {
        gprint("Memory allocation failure, in myfont \n");
        *prog = empty;
        return;
    }
    std::memcpy(vc.my_code[victim], src, (size_t)len);
    vc.my_code[victim][len] = 0;
    vc.my_name[victim] = (unsigned char)c;
    vc.my_font[victim] = (int16_t)f;
    vc.my_ref[victim] = 1;
    *prog = vc.my_code[victim];
}

// Reads one coordinate, scaled to drawing units.
static double coord(const unsigned char **p, double scale) {
    const unsigned char *q = *p;
    int v;
    if (q[0] == 127) {
        v = (int16_t)(q[1] | (q[2] << 8));
        *p = q + 3;
    } else {
        v = (signed char)q[0];
        *p = q + 1;
    }
    return v * scale;
}

// The drawing units of one font unit at the current height. A height of 0
// is reported and set to 1.
static double glyph_scale() {
    double hei = g_get_hei();
    if (hei == 0) {
        gprint("Font size is zero ***\n");
        g_set_hei(1.0);
        hei = 1.0;
    }
    return hei / 1000.0;
}

// The outline (graphics/marker.h) of the program at prog, its offsets scaled
// by s, into *out; answers the bytes of the program read. A code that is not
// an instruction ends the outline with a step that reports it when drawn.
static int glyph_outline(const unsigned char *prog, double s, std::vector<double> *out) {
    out->clear();
    const unsigned char *p = prog;
    for (;;) {
        int code = *p++;
        switch (code) {
        case 0:
        case 15:
            out->push_back(GO_END);
            return (int)(p - prog);
        case 1:
        case 2:
        case 3:
        case 8: {
            out->push_back(code);
            int n = code == 3 ? 6 : code == 8 ? 1 : 2;
            for (int k = 0; k < n; k++) out->push_back(coord(&p, s));
            break;
        }
        case 4:
        case 5:
        case 6:
        case 7:
            out->push_back(code);
            break;
        default:
            out->push_back(GO_BAD);
            out->push_back(code);
            out->push_back(GO_END);
            return (int)(p - prog);
        }
    }
}

int draw_char_pcode(const unsigned char *prog) {
    double s = glyph_scale();
    std::vector<double> steps;
    int n = glyph_outline(prog, s, &steps);
    g_outline(steps.data());
    return n;
}

void my_char(int f, int c) {
    unsigned char *prog = last_hit_pcode(f, c & 255);
    if (!prog) get_char_pcode(f, c, &prog);
    if (!prog) return;
    double s = glyph_scale();
    if (f != last_outline.font || c != last_outline.ch || vc.gen != last_outline.gen ||
        std::memcmp(&s, &last_outline.scale, sizeof s) != 0 || last_outline.steps.empty()) {
        glyph_outline(prog, s, &last_outline.steps);
        last_outline.font = f;
        last_outline.ch = c;
        last_outline.gen = vc.gen;
        last_outline.scale = s;
    }
    g_outline(last_outline.steps.data());
}
