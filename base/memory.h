// Tagged allocator: every block carries an 8-byte header (tag 1234, gross
// size) so that a foreign or damaged pointer handed back is caught at once.
// When the heap is exhausted the font caches are released and the request
// retried; a final failure stops the program through qov_abort. At most
// 1 GiB is held at once: a request beyond that fails the same way, so that
// hostile input ends with a message instead of exhausting the machine.
#pragma once

// 1 while the reserve released just before a fatal stop is held.
int mem_reserve_held(void);

void init_memory(void);
void free_savemem(void);

void *myalloc(long size);               // contents undefined
void *myallocz(long size);              // zero-filled
void *myallocn(long count, long size);  // myallocz(count * size)
void myfrees(void *p, const char *name);
void myfree(void *p);                   // myfrees(p, "UNKNOWN")
char *sdup(const char *s);

// Tests only: make the system heap refuse a request once the bytes held
// through this allocator would exceed `limit` (0 = no limit).
void mem_test_limit(long limit);
long mem_in_use(void);  // gross bytes currently held through this allocator
