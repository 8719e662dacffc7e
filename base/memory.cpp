// Tagged allocator. Each block is preceded by an 8-byte header: the tag 1234
// and the gross size (request + 8). No list of blocks is kept.
#include "base/memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/hooks.h"
#include "base/message.h"

enum { MEM_TAG = 1234, MEM_HEAD = 8, MEM_BIG = 40000, MEM_RESERVE = 1000 };

// Most bytes held through this allocator at any time. A hostile script or
// data file would otherwise grow until the system kills the program; past
// this the request fails like any other and ends with the usual message.
constexpr long MEM_CEILING = 1L << 30;

struct mem_head {
    int32_t tag;
    int32_t size;  // gross size, header included
};

// Allocator state: bytes held, the refusal limit used by the tests, the
// reserve that a fatal stop releases first, and the buffer its fatal
// messages are formatted in.
static struct {
    long in_use;
    long limit;
    void *save_memory;
    char errqov[200];
} mem;

// When the heap is short, the layers above give back what they can spare
// (the font caches) before the request is tried again.
static void release_memory(void) {
    if (base_hooks.release_memory != nullptr) base_hooks.release_memory();
}

void mem_test_limit(long limit) { mem.limit = limit; }
long mem_in_use(void) { return mem.in_use; }
int mem_reserve_held(void) { return mem.save_memory != nullptr; }

void init_memory(void) {
    if (mem.save_memory != nullptr) return;
    mem.save_memory = std::malloc(MEM_RESERVE);
    if (mem.save_memory == nullptr) qov_abort("Not able to alocate save memory\n");
}

void free_savemem(void) {
    std::free(mem.save_memory);
    mem.save_memory = nullptr;
}

// One request of `gross` bytes from the system heap, or nullptr.
static void *sys_alloc(long gross, int zero) {
    if (gross <= MEM_HEAD || gross > INT32_MAX) return nullptr;
    if (mem.limit > 0 && mem.in_use + gross > mem.limit) return nullptr;
    if (mem.in_use + gross > MEM_CEILING) return nullptr;
    return zero ? std::calloc(1, (size_t)gross) : std::malloc((size_t)gross);
}

static void *finish(void *raw, long gross) {
    mem_head h = {MEM_TAG, (int32_t)gross};
    std::memcpy(raw, &h, sizeof h);
    mem.in_use += gross;
    return (char *)raw + MEM_HEAD;
}

// What the two allocators say, and whether the zeroing one gives the save
// buffer back before its fatal stop on a zero size.
struct alloc_words {
    int zero;                // 1: the block is cleared
    int free_on_zero;        // 1: free_savemem before the zero-size stop
    const char *zero_size;   // the stop on a zero size
    const char *big;         // the note on a large block (%ld: its size)
    const char *failed;      // the stop when the heap is out (%ld: the size)
};

static void *alloc_block(long size, const alloc_words &w) {
    if (size == 0) {
        if (w.free_on_zero) free_savemem();
        std::snprintf(mem.errqov, sizeof mem.errqov, "%s", w.zero_size);
        qov_abort(mem.errqov);
    }
    if (size > MEM_BIG) gprint(w.big, size);
    long gross = size + MEM_HEAD;
    void *raw = sys_alloc(gross, w.zero);
    if (raw == nullptr) {
        release_memory();
        raw = sys_alloc(gross, w.zero);
    }
    if (raw == nullptr) {
        free_savemem();
        std::snprintf(mem.errqov, sizeof mem.errqov, w.failed, size);
        qov_abort(mem.errqov);
    }
    return finish(raw, gross);
}

void *myalloc(long size) {
    static const alloc_words w = {0, 0, " error, attempt to allocate ZERO memory \n",
                                  " allocating a lot of memory %ld \n",
                                  "\n Memory allocation failure (size %ld)  \n"};
    return alloc_block(size, w);
}

void *myallocz(long size) {
    static const alloc_words w = {1, 1, " zerror, attempt to allocate ZERO memory \n",
                                  "(z) allocating a lot of memory %ld \n",
                                  "\n\n (z) Memory allocation failure %ld  \n\n"};
    return alloc_block(size, w);
}

void *myallocn(long count, long size) {
    // A product that does not fit is a request that cannot be met.
    if (count < 0 || size < 0 || (size != 0 && count > INT32_MAX / size)) return myallocz(-1);
    return myallocz(count * size);
}

void myfrees(void *p, const char *name) {
    if (p == nullptr) return;
    char *raw = (char *)p - MEM_HEAD;
    mem_head h;
    std::memcpy(&h, raw, sizeof h);
    if (h.tag != MEM_TAG) {
        std::snprintf(mem.errqov, sizeof mem.errqov, "Free memory (%s) not mine %ld  %ld \n", name, (long)h.tag,
                      (long)h.size);
        qov_abort(mem.errqov);
    }
    mem.in_use -= h.size;
    // Clear the tag so that a second release of the same block is caught.
    h.tag = 0;
    std::memcpy(raw, &h, sizeof h);
    std::free(raw);
}

void myfree(void *p) { myfrees(p, "UNKNOWN"); }

char *sdup(const char *s) {
    size_t n = std::strlen(s) + 1;
    char *d = (char *)myalloc((long)n);
    std::memcpy(d, s, n);
    return d;
}
