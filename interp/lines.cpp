// The compiled lines and where each came from.
#include "interp/lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/hooks.h"
#include "base/memory.h"
#include "base/message.h"
#include "console/scriptbuf.h"

// Cells of a block of compiled lines (36 KB, under the size the allocator
// reports as a lot of memory); a line is never split between blocks, and
// every line fits in one (PCODE_MAX cells).
static constexpr size_t PC_BLOCK = 9000;
static constexpr unsigned PC_SHIFT = LN_SHIFT;
static_assert(PC_BLOCK <= (1u << PC_SHIFT) && PCODE_MAX <= (int)PC_BLOCK && PC_BLOCK <= UINT16_MAX);

// Where a run of compiled lines came from. A segment covers compiled lines
// first.. up to the next segment's first (the last one up to the last line
// noted), read from one file, compiled line n from its line line0 + (n -
// first); file is the index of the file's name in src_files plus 1 (0 for
// lines never noted, whose text is empty). The text of a line of a segment of
// script lines (text == SRC_SCRIPT) is the script buffer's; the lines of any
// other segment (lines of an included file, a line joined with its
// continuation) have their own texts, at src_chars[other_at[text + (n -
// first)]].
struct ln_seg {
    uint32_t first;
    uint32_t file;
    int32_t line0;
    uint32_t text;
};

static constexpr uint32_t SRC_SCRIPT = 0xFFFFFFFFu;

// The compiled lines, and the source text and place of every compiled line,
// so that messages and traces quote the line they are about. A line as it
// stands in the script is not copied; a script compiled line for line is a
// single segment. The blocks are given back at the end of the program too,
// however it ends.
static struct tl_state {
    std::vector<pcell *> blocks;  // blocks of PC_BLOCK cells (owned)
    size_t block_used;            // cells used in the last block
    std::vector<uint32_t> at;     // at[l]: where line l starts, 1..count
    std::vector<uint16_t> len;    // len[l]: its cells
    int count;                    // number of compiled lines
    std::vector<ln_seg> segs;     // in ascending order of first
    uint32_t noted;               // last compiled line noted (0: none)
    std::vector<char> src_chars{'\0'};  // texts of the other lines, each ended by a NUL
    std::vector<uint32_t> other_at;     // where each of them starts, in order
    std::vector<std::string> src_files;  // the script and the files it includes
    size_t src_file_last;  // index of the name the last noted line came from
    ln_view view;          // blocks, at, len and count for the inline readers
    ~tl_state() {
        for (pcell *b : blocks) myfrees(b, "gpcode block");
    }
} tl;

const ln_view &ln_table = tl.view;

// The readers' view after the table changed.
static void set_view(void) {
    tl.view = {tl.blocks.data(), tl.at.data(), tl.len.data(), tl.count, tl.view.gen};
}

int lines_allocated(void) { return tl.at.capacity() >= 1 ? (int)tl.at.capacity() - 1 : 0; }

// Room for n entries in at and len.
static void reserve_entries(size_t n) {
    tl.at.reserve(n);
    tl.len.reserve(n);
}

void lines_reserve(int n) {
    if (n < 1) n = 1;
    // Reserved, not touched: an entry takes memory when its line is stored.
    if ((size_t)n + 1 > tl.at.capacity()) reserve_entries((size_t)n + 1);
    set_view();
}

void free_pcode(void) {
    if (base_hooks.lines_freed != nullptr) base_hooks.lines_freed();
    for (pcell *b : tl.blocks) myfrees(b, "gpcode block");
    tl.blocks.clear();
    tl.block_used = 0;
    std::vector<uint32_t>().swap(tl.at);
    std::vector<uint16_t>().swap(tl.len);
    tl.count = 0;
    std::vector<ln_seg>().swap(tl.segs);
    tl.noted = 0;
    std::vector<char>(1, '\0').swap(tl.src_chars);
    std::vector<uint32_t>().swap(tl.other_at);
    tl.src_files.clear();
    tl.src_file_last = 0;
    tl.view.gen++;
    set_view();
}

void lines_store(const pcell *cells, int plen) {
    if (plen < 0) plen = 0;
    if ((size_t)plen > PC_BLOCK) plen = (int)PC_BLOCK;
    if (tl.at.empty()) {
        // entry 0 is no line
        tl.at.push_back(0);
        tl.len.push_back(0);
    }
    // grown by a quarter, not doubled: an entry for every line
    if (tl.at.size() == tl.at.capacity()) reserve_entries(tl.at.size() + tl.at.size() / 4 + 16);
    if (tl.blocks.empty() || PC_BLOCK - tl.block_used < (size_t)plen) {
        if (tl.blocks.size() >= (size_t)1 << (32 - PC_SHIFT)) qov_abort("Too many compiled lines to hold \n");
        tl.blocks.push_back((pcell *)myalloc((long)(PC_BLOCK * sizeof(pcell))));
        tl.block_used = 0;
    }
    std::memcpy(tl.blocks.back() + tl.block_used, cells, sizeof(pcell) * (size_t)plen);
    tl.at.push_back((uint32_t)(tl.blocks.size() - 1) << PC_SHIFT | (uint32_t)tl.block_used);
    tl.len.push_back((uint16_t)plen);
    tl.block_used += (size_t)plen;
    tl.count++;
    set_view();
}

// Forget what segment s noted for its lines from n on: their entries in
// other_at and their texts (which lie at the end of src_chars).
static void cut_seg(const ln_seg &s, uint32_t n) {
    if (s.file == 0 || s.text == SRC_SCRIPT) return;
    size_t k = s.text + (n - s.first);
    if (k >= tl.other_at.size()) return;
    for (size_t j = k; j < tl.other_at.size(); j++)
        if (tl.other_at[j] != 0) {  // 0: a line whose text was not kept
            tl.src_chars.resize(tl.other_at[j]);
            break;
        }
    tl.other_at.resize(k);
}

void lines_note(int n, const char *text, const char *file, int line_no) {
    if (n < 1) return;
    // A line noted again (a refused line, every line of a bigfile) replaces
    // what was noted for it; a line noted out of order (only a test does
    // that) drops the notes of the lines after it.
    while (!tl.segs.empty() && tl.segs.back().first >= (uint32_t)n) {
        cut_seg(tl.segs.back(), tl.segs.back().first);
        tl.segs.pop_back();
    }
    if (!tl.segs.empty()) cut_seg(tl.segs.back(), (uint32_t)n);
    if (tl.noted >= (uint32_t)n) tl.noted = (uint32_t)n - 1;
    // Lines skipped since the last one noted: never noted.
    if (tl.noted + 1 < (uint32_t)n) {
        tl.segs.push_back({tl.noted + 1, 0, 0, 0});
        tl.noted = (uint32_t)n - 1;
    }
    // The file's index in src_files.
    if (tl.src_file_last >= tl.src_files.size() || tl.src_files[tl.src_file_last] != file) {
        size_t i = 0;
        while (i < tl.src_files.size() && tl.src_files[i] != file) i++;
        if (i == tl.src_files.size()) tl.src_files.push_back(file);
        tl.src_file_last = i;
    }
    uint32_t fi = (uint32_t)tl.src_file_last + 1;
    tl.noted = (uint32_t)n;
    // The line after the last one noted, and the line after it in the same
    // file, continues that segment.
    const ln_seg *last = tl.segs.empty() ? nullptr : &tl.segs.back();
    bool next = last != nullptr && last->file == fi && (int64_t)last->line0 + (n - (int64_t)last->first) == line_no;
    // The line as the script holds it: its number is enough.
    int k = line_no;
    if (std::strcmp(file, input_file()) == 0 && k >= 1 && k <= ngtxt() && std::strcmp(line(k), text) == 0) {
        if (!next || last->text != SRC_SCRIPT) tl.segs.push_back({(uint32_t)n, fi, k, SRC_SCRIPT});
        return;
    }
    // Any other line: its own text.
    if (!next || last->text == SRC_SCRIPT) tl.segs.push_back({(uint32_t)n, fi, line_no, (uint32_t)tl.other_at.size()});
    size_t len = std::strlen(text) + 1;
    if (tl.src_chars.size() + len >= 0x80000000u) {
        tl.other_at.push_back(0);  // 2 GB of other texts: no more are kept
        return;
    }
    tl.other_at.push_back((uint32_t)tl.src_chars.size());
    tl.src_chars.insert(tl.src_chars.end(), text, text + len);
}

// The segment that covers noted line n (1..noted).
static const ln_seg &seg_of(int n) {
    auto it = std::upper_bound(tl.segs.begin(), tl.segs.end(), (uint32_t)n,
                               [](uint32_t v, const ln_seg &s) { return v < s.first; });
    return *(it - 1);
}

void dr_line_where(int n, const char **file, int *line_no) {
    if (n >= 1 && (uint32_t)n <= tl.noted) {
        const ln_seg &s = seg_of(n);
        if (s.file != 0) {
            *file = tl.src_files[s.file - 1].c_str();
            *line_no = s.line0 + (n - (int)s.first);
            return;
        }
    }
    *file = input_file();
    *line_no = n;
}

const char *dr_line_text(int n) {
    if (n >= 1 && (uint32_t)n <= tl.noted) {
        const ln_seg &s = seg_of(n);
        if (s.file == 0) return "";
        if (s.text == SRC_SCRIPT) return line(s.line0 + (n - (int)s.first));
        return &tl.src_chars[tl.other_at[s.text + (n - s.first)]];
    }
    return line(n);
}

// A message quotes the line it is about.
static const bool lines_hooked = (base_hooks.line_text = dr_line_text, true);
