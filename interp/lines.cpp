// The compiled lines and where each came from.
#include "interp/lines.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/hooks.h"
#include "base/memory.h"
#include "base/message.h"
#include "console/scriptbuf.h"

pcell **gpcode = nullptr;
int *gplen = nullptr;
int ngpcode = 0;
int gpcode_cap = 0;

// The table's size, the cells of the compiled lines, and the source text
// and place of every compiled line.
static struct {
    int alloc;  // entries allocated in gpcode/gplen
    // Compiled lines lie back to back in blocks of PC_BLOCK cells (a longer
    // line has a block of its own); in_block[n] says line n is in one.
    std::vector<pcell *> blocks;
    size_t block_left;  // cells free at the end of the last block
    std::vector<bool> in_block;
    // Source text of every compiled line, as compiled (an included line, or
    // a line joined with its continuation), so that messages and traces quote
    // the line they are about; index = compiled line number. A line as it
    // stands in the script is not copied: src_at[n] is then SRC_SCRIPT plus
    // its script line number. Other texts lie back to back in src_chars,
    // each ended by a NUL, and src_at[n] is where the text of line n starts
    // (0, an empty text, for a line never noted).
    std::vector<char> src_chars{'\0'};
    std::vector<uint32_t> src_at;
    // Where each compiled line came from: an index into src_files (the
    // script and the files it includes, 1-based) and the line number there.
    std::vector<std::string> src_files;
    std::vector<std::pair<uint32_t, int>> src_where;  // 0 in .first: never noted
    size_t src_file_last;  // index of the name the last noted line came from
} tl;

// Cells of a block of compiled lines (36 KB, under the size the allocator
// reports as a lot of memory).
static constexpr size_t PC_BLOCK = 9000;
static constexpr uint32_t SRC_SCRIPT = 0x80000000u;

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
    if (base_hooks.lines_freed != nullptr) base_hooks.lines_freed();
    for (int i = 1; i <= ngpcode && gpcode != nullptr; i++) {
        bool in_block = (size_t)i < tl.in_block.size() && tl.in_block[(size_t)i];
        if (gpcode[i] != nullptr && !in_block) myfrees(gpcode[i], "gpcode");
        gpcode[i] = nullptr;
        gplen[i] = 0;
    }
    for (pcell *b : tl.blocks) myfrees(b, "gpcode block");
    tl.blocks.clear();
    tl.block_left = 0;
    tl.in_block.clear();
    ngpcode = 0;
    tl.src_chars.assign(1, '\0');
    tl.src_at.clear();
    tl.src_where.clear();
    tl.src_files.clear();
    tl.src_file_last = 0;
    if (gpcode != nullptr) {
        myfrees(gpcode, "gpcode2");
        myfrees(gplen, "gplen");
    }
    gpcode = nullptr;
    gplen = nullptr;
    tl.alloc = 0;
    gpcode_cap = 0;
}

void lines_store(const pcell *cells, int plen) {
    int n = ngpcode + 1;
    if (n >= tl.alloc) {
        // Growing the table may report a large request; that is no fault of
        // the script and must not make the driver ask whether to give up.
        int errors = ngerror();
        expand_pcode(n + n / 4 + 16, &gpcode_cap);
        set_ngerror(errors);
    }
    pcell *p;
    bool in_block = (size_t)plen <= PC_BLOCK / 16;
    if (in_block) {
        if (tl.block_left < (size_t)plen) {
            tl.blocks.push_back((pcell *)myalloc((long)(PC_BLOCK * sizeof(pcell))));
            tl.block_left = PC_BLOCK;
        }
        p = tl.blocks.back() + (PC_BLOCK - tl.block_left);
        tl.block_left -= (size_t)plen;
    } else {
        p = (pcell *)myallocn(plen, (long)sizeof(pcell));
    }
    if (tl.in_block.size() <= (size_t)n) tl.in_block.resize((size_t)n + 1);
    tl.in_block[(size_t)n] = in_block;
    std::memcpy(p, cells, sizeof(pcell) * (size_t)plen);
    gpcode[n] = p;
    gplen[n] = plen;
    ngpcode = n;
}

void lines_note(int n, const char *text, const char *file, int line_no) {
    if (n < 1) return;
    // Where the line came from: the file's index in src_files and its line.
    if (tl.src_where.size() <= (size_t)n) tl.src_where.resize((size_t)n + 1 + (size_t)n / 4, {0, 0});
    if (tl.src_file_last >= tl.src_files.size() || tl.src_files[tl.src_file_last] != file) {
        size_t i = 0;
        while (i < tl.src_files.size() && tl.src_files[i] != file) i++;
        if (i == tl.src_files.size()) tl.src_files.push_back(file);
        tl.src_file_last = i;
    }
    tl.src_where[(size_t)n] = {(uint32_t)(tl.src_file_last + 1), line_no};
    if (tl.src_at.size() <= (size_t)n) {
        // grown by a quarter, not doubled: a table entry for every line
        if (tl.src_at.capacity() <= (size_t)n) tl.src_at.reserve((size_t)n + 1 + (size_t)n / 4);
        tl.src_at.resize((size_t)n + 1, 0);
    }
    // A line noted again (a refused line, every line of a bigfile) replaces
    // its text when that is the last one kept.
    uint32_t at = tl.src_at[(size_t)n];
    if (at != 0 && !(at & SRC_SCRIPT) && std::strlen(&tl.src_chars[at]) + 1 + at == tl.src_chars.size())
        tl.src_chars.resize(at);
    tl.src_at[(size_t)n] = 0;
    // The line as the script holds it: its number is enough.
    int k = line_no;
    if (std::strcmp(file, input_file()) == 0 && k >= 1 && k <= ngtxt() && (uint32_t)k < SRC_SCRIPT &&
        std::strcmp(line(k), text) == 0) {
        tl.src_at[(size_t)n] = SRC_SCRIPT | (uint32_t)k;
        return;
    }
    size_t len = std::strlen(text) + 1;
    if (tl.src_chars.size() + len >= SRC_SCRIPT) return;  // 2 GB of other texts: no more are kept
    tl.src_at[(size_t)n] = (uint32_t)tl.src_chars.size();
    tl.src_chars.insert(tl.src_chars.end(), text, text + len);
}

void dr_line_where(int n, const char **file, int *line_no) {
    if (n >= 1 && (size_t)n < tl.src_where.size() && tl.src_where[(size_t)n].first != 0) {
        *file = tl.src_files[tl.src_where[(size_t)n].first - 1].c_str();
        *line_no = tl.src_where[(size_t)n].second;
    } else {
        *file = input_file();
        *line_no = n;
    }
}

const char *dr_line_text(int n) {
    if (n >= 1 && (size_t)n < tl.src_at.size()) {
        uint32_t at = tl.src_at[(size_t)n];
        return (at & SRC_SCRIPT) ? line((int)(at & ~SRC_SCRIPT)) : &tl.src_chars[at];
    }
    return line(n);
}

// A message quotes the line it is about.
static const bool lines_hooked = (base_hooks.line_text = dr_line_text, true);
