// The compiled lines and where each came from.
#include "interp/lines.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/hooks.h"
#include "base/memory.h"
#include "console/scriptbuf.h"

pcell **gpcode = nullptr;
int *gplen = nullptr;
int ngpcode = 0;
int gpcode_cap = 0;

// The table's size, and the source text of every compiled line, as compiled
// (an included line, or a line joined with its continuation), so that
// messages and traces quote the line they are about; index = compiled line
// number.
static struct {
    int alloc;  // entries allocated in gpcode/gplen
    std::vector<std::string> src_text;
    std::vector<std::pair<std::string, int>> src_where;  // file and line of each
} tl;

int lines_allocated(void) { return tl.alloc; }

void expand_pcode(int n, int *capacity) {
    if (n < 1) n = 1;
    int entries = n + 10;
    if (entries <= tl.alloc) {
        *capacity = n + 1;
        return;
    }
    pcell **np = (pcell **)myallocn(entries, (long)sizeof(pcell *));
    int *nl = (int *)myallocn(entries, (long)sizeof(int));
    if (gpcode != nullptr) {
        std::memcpy(np, gpcode, sizeof(pcell *) * (size_t)tl.alloc);
        std::memcpy(nl, gplen, sizeof(int) * (size_t)tl.alloc);
        myfrees(gpcode, "gpcode2");
        myfrees(gplen, "gplen");
    }
    gpcode = np;
    gplen = nl;
    tl.alloc = entries;
    *capacity = n + 1;
}

void free_pcode(void) {
    for (int i = 1; i <= ngpcode && gpcode != nullptr; i++) {
        if (gpcode[i] != nullptr) myfrees(gpcode[i], "gpcode");
        gpcode[i] = nullptr;
        gplen[i] = 0;
    }
    ngpcode = 0;
    tl.src_text.clear();
    tl.src_where.clear();
    if (gpcode != nullptr) {
        myfrees(gpcode, "gpcode2");
        myfrees(gplen, "gplen");
    }
    gpcode = nullptr;
    gplen = nullptr;
    tl.alloc = 0;
    gpcode_cap = 0;
}

void lines_note(int n, const char *text, const char *file, int line_no) {
    if (n < 1) return;
    if ((int)tl.src_text.size() <= n) tl.src_text.resize((size_t)n + 1);
    tl.src_text[(size_t)n] = text;
    if ((int)tl.src_where.size() <= n) tl.src_where.resize((size_t)n + 1);
    tl.src_where[(size_t)n] = {file, line_no};
}

void dr_line_where(int n, const char **file, int *line_no) {
    if (n >= 1 && n < (int)tl.src_where.size() && !tl.src_where[(size_t)n].first.empty()) {
        *file = tl.src_where[(size_t)n].first.c_str();
        *line_no = tl.src_where[(size_t)n].second;
    } else {
        *file = input_file;
        *line_no = n;
    }
}

const char *dr_line_text(int n) {
    if (n >= 1 && n < (int)tl.src_text.size()) return tl.src_text[(size_t)n].c_str();
    return line(n);
}

// A message quotes the line it is about.
static const bool lines_hooked = (base_hooks.line_text = dr_line_text, true);
