// The script held in memory, its lines back to back in a few large blocks.
#include "console/scriptbuf.h"
#include "base/msgout.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "console/console.h"
#include "base/memory.h"
#include "base/options.h"
#include "platform/linein.h"
#include "platform/term.h"

// Of a line longer than the bound only its start is kept, for the message.
enum { TOO_LONG_KEEP = 300 };

// The text of the lines lies back to back in blocks of TEXT_BLOCK bytes, each
// line ended by a NUL and never split between blocks (no line kept is longer
// than TOO_LONG_KEEP). The place of every TEXT_STEP-th line (1, 1 + TEXT_STEP,
// ...) is kept, block << TEXT_SHIFT plus the offset in the block; a line in
// between is found by stepping over the lines before it, and the place of the
// line asked for last is kept too, so that reading the lines in order steps
// over one line at a time. Blocks stay under the size the allocator reports
// as a lot of memory.
static constexpr size_t TEXT_BLOCK = 36000;
static constexpr unsigned TEXT_SHIFT = 16;
static constexpr int TEXT_STEP = 16;
static_assert(TEXT_BLOCK <= (1u << TEXT_SHIFT) && TEXT_BLOCK > 2 * TOO_LONG_KEEP);

// The script buffer: its lines, its file name, and the lines of the loaded
// script that held a NUL byte (binary data) or were too long (the driver
// refuses them). The blocks are given back at the end of the program too,
// however it ends.
static struct sb_state {
    std::vector<char *> blocks;  // text blocks (owned)
    std::vector<uint32_t> used;  // bytes used in each block
    std::vector<uint32_t> at;    // at[g]: place of line g * TEXT_STEP + 1
    int last;                    // line asked for last (0: none)
    uint32_t last_at;            // and its place
    int ngtxt;                   // number of lines
    int max_ngtxt;               // lines the index has room for
    char input_file[1024];       // name of the script file
    int changed;
    int tfx, tfy;
    // Lines that held a NUL byte (1) or were too long (2), in ascending order.
    std::vector<std::pair<int, char>> marked;
    ~sb_state() {
        for (char *b : blocks) myfrees(b, "gtxt");
    }
} sb = {{}, {}, {}, 0, 0, 0, 0, "", 0, 1, 1, {}};

int ngtxt(void) { return sb.ngtxt; }
int max_ngtxt(void) { return sb.max_ngtxt; }
const char *input_file(void) { return sb.input_file; }
void set_input_file(const char *name) { std::snprintf(sb.input_file, sizeof sb.input_file, "%s", name); }

void text_expand(int n) {
    if (n <= sb.ngtxt) n = sb.ngtxt + 1;
    sb.at.reserve((size_t)n / TEXT_STEP + 1);
    sb.max_ngtxt = n;
}

void text_free(void) {
    for (char *b : sb.blocks) myfrees(b, "gtxt");
    sb.blocks.clear();
    sb.used.clear();
    std::vector<uint32_t>().swap(sb.at);
    sb.last = 0;
    sb.ngtxt = sb.max_ngtxt = 0;
    sb.marked.clear();
}

// Add the line of n bytes at s (no NUL among them).
static void add_line(const char *s, size_t n, int binary) {
    if (sb.max_ngtxt == 0) text_expand(500);
    sb.ngtxt++;
    if (sb.ngtxt > sb.max_ngtxt - 300 || sb.ngtxt >= sb.max_ngtxt) text_expand((sb.ngtxt + 500) * 2);
    size_t len = n + 1;
    if (sb.blocks.empty() || TEXT_BLOCK - sb.used.back() < len) {
        if (sb.blocks.size() >= (size_t)1 << (32 - TEXT_SHIFT)) qov_abort("Script too large to hold \n");
        sb.blocks.push_back((char *)myalloc((long)TEXT_BLOCK));
        sb.used.push_back(0);
    }
    uint32_t off = sb.used.back();
    std::memcpy(sb.blocks.back() + off, s, n);
    sb.blocks.back()[off + n] = 0;
    if ((sb.ngtxt - 1) % TEXT_STEP == 0) sb.at.push_back((uint32_t)((sb.blocks.size() - 1) << TEXT_SHIFT | off));
    sb.used.back() += (uint32_t)len;
    if (binary != 0) sb.marked.emplace_back(sb.ngtxt, (char)binary);
}

static char text_mark(int n) {
    auto it = std::lower_bound(sb.marked.begin(), sb.marked.end(), std::make_pair(n, (char)0));
    return it != sb.marked.end() && it->first == n ? it->second : 0;
}

int text_binary(int n) { return text_mark(n) == 1; }
int text_too_long(int n) { return text_mark(n) == 2; }

int text_load(const char *path) { return text_load_stream(path, nullptr); }

int text_load_stream(const char *path, FILE *given) {
    sb.changed = 0;
    std::snprintf(sb.input_file, sizeof sb.input_file, "%s", path);
    int result = 1;
    FILE *f = given != nullptr ? given : std::fopen(path, "r");
    if (f != nullptr) {
        // Whole lines are kept up to 1 MB; the driver refuses lines that
        // are too long to compile, naming the file and line. A longer line
        // ends the script there (input without line ends has no end).
        // A line too long to compile is kept only in part: its start for the
        // message and its last byte (a '&' still joins the next line).
        // The file is read in large blocks and split there; NUL bytes are
        // left out of a line and mark it, a line end's carriage return is
        // dropped, the first line loses a byte-order mark.
        static constexpr size_t READ_BLOCK = 256 * 1024;
        std::unique_ptr<char[]> buf(new char[READ_BLOCK]);
        std::string l;        // a line that spans blocks or holds NUL bytes
        bool in_l = false;    // l holds the start of the line being read
        int binary = 0, first = 1;
        bool stop = false;
        auto strip_bom = [&](const char **t, size_t *n) {
            if (first && *n >= 3 && std::memcmp(*t, "\xEF\xBB\xBF", 3) == 0) {
                *t += 3;
                *n -= 3;
            }
            first = 0;
        };
        auto keep = [&](const char *t, size_t n, int bin) {
            if (n > 0 && t[n - 1] == '\r') n--;
            strip_bom(&t, &n);
            if (n > TOO_LONG_KEEP) {
                char cut[TOO_LONG_KEEP];
                std::memcpy(cut, t, TOO_LONG_KEEP - 1);
                cut[TOO_LONG_KEEP - 1] = t[n - 1];
                add_line(cut, TOO_LONG_KEEP, bin);
            } else {
                add_line(t, n, bin);
            }
        };
        // Append the bytes to l without their NULs; false when the line
        // grows past the bound (l then holds its first LI_LINE_MAX bytes).
        auto append = [&](const char *t, size_t n) {
            const char *e = t + n;
            while (t < e) {
                const char *z = static_cast<const char *>(std::memchr(t, 0, (size_t)(e - t)));
                size_t part = (size_t)((z != nullptr ? z : e) - t);
                if (part > LI_LINE_MAX - l.size()) {
                    l.append(t, LI_LINE_MAX - l.size());
                    return false;
                }
                l.append(t, part);
                if (z == nullptr) break;
                binary = 1;
                t = z + 1;
            }
            return true;
        };
        size_t got;
        while (!stop && (got = std::fread(buf.get(), 1, READ_BLOCK, f)) > 0) {
            const char *p = buf.get(), *end = p + got;
            while (p < end) {
                const char *nl = static_cast<const char *>(std::memchr(p, '\n', (size_t)(end - p)));
                size_t n = (size_t)((nl != nullptr ? nl : end) - p);
                if (!in_l && nl != nullptr && n <= LI_LINE_MAX && std::memchr(p, 0, n) == nullptr) {
                    keep(p, n, 0);
                    p = nl + 1;
                    continue;
                }
                in_l = true;
                if (!append(p, n)) {
                    const char *t = l.data();
                    size_t tn = l.size();
                    strip_bom(&t, &tn);
                    add_line(t, TOO_LONG_KEEP, 2);
                    stop = true;
                    break;
                }
                if (nl == nullptr) break;
                keep(l.data(), l.size(), binary);
                l.clear();
                binary = 0;
                in_l = false;
                p = nl + 1;
            }
        }
        if (in_l && !stop) keep(l.data(), l.size(), binary);
        // A folder, or a file that fails while being read, is no script:
        // running what was read (or the default page) would report success.
        int e = std::ferror(f) ? (errno != 0 ? errno : EIO) : 0;
        std::fclose(f);
        if (e != 0) {
            gprint("Unable to open input file {%s} \n", path);
            msg_flush();
            errno = e;
            msg_perror("Reason");
            result = -1;
        }
    } else if (errno == ENOENT) {
        char msg[1100];
        std::snprintf(msg, sizeof msg, "Input file does not exist (%s) ", path);
        if (noscreenio) msg_printf("%s\n", msg);
        fner(msg);
        scr_delay();
        result = 0;
    } else {
        gprint("Unable to open input file {%s} \n", path);
        msg_flush();
        msg_perror("Reason");
        fner("Press return to continue");
        if (!noscreenio) text_inkey();
        result = -1;
    }
    if (sb.ngtxt == 0) {
        add_line("size 24 18", 10, 0);
        add_line("", 0, 0);
    }
    sb.tfx = sb.tfy = 1;
    return result;
}

const char *line(int n) {
    if (n >= 1 && n <= sb.ngtxt) {
        int k = (n - 1) / TEXT_STEP * TEXT_STEP + 1;
        uint32_t at = sb.at[(size_t)(n - 1) / TEXT_STEP];
        if (sb.last >= k && sb.last <= n) {
            k = sb.last;
            at = sb.last_at;
        }
        for (; k < n; k++) {
            // the next line: after this one's NUL, or at the next block's start
            uint32_t b = at >> TEXT_SHIFT, off = at & ((1u << TEXT_SHIFT) - 1);
            off += (uint32_t)std::strlen(sb.blocks[b] + off) + 1;
            at = off < sb.used[b] ? (b << TEXT_SHIFT | off) : (b + 1) << TEXT_SHIFT;
        }
        sb.last = n;
        sb.last_at = at;
        return sb.blocks[at >> TEXT_SHIFT] + (at & ((1u << TEXT_SHIFT) - 1));
    }
    if (n == sb.ngtxt + 1) return "[EOB]";
    return "";
}

void int_edt(void) {}
void text_save(void) {}
