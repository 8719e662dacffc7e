// Tagged allocator: large-request notice, tag check on release, and the
// fatal paths (zero size, exhausted heap) with their advice.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "base/memory.h"

namespace {

// Fatal paths print on standard output; death tests look at standard error.
#define TO_STDERR dup2(2, 1)

// The block is released only after the capture has ended, so the returned text holds what myalloc
// printed and nothing from myfree.
std::string captured(long size) {
    testing::internal::CaptureStdout();
    void *p = myalloc(size);
    std::string out = testing::internal::GetCapturedStdout();
    myfree(p);
    return out;
}

TEST(Memory, OnlyRequestsAbove40000AreReported) {
    EXPECT_EQ(captured(40000), "");
    EXPECT_NE(captured(40001).find(" allocating a lot of memory 40001 "), std::string::npos);
}

// The accounting counts 8 bytes on top of each request: 100 + 8 for z, 6 + 8 for "hello" with its
// terminating zero, and 10 * 4 + 8 for n. Freeing a null pointer must leave the count alone, so
// the total returns exactly to its starting value.
TEST(Memory, BlocksAreUsableAndAccounted) {
    long before = mem_in_use();
    char *z = (char *)myallocz(100);
    for (int i = 0; i < 100; i++) ASSERT_EQ(z[i], 0);
    char *s = sdup("hello");
    EXPECT_STREQ(s, "hello");
    int *n = (int *)myallocn(10, sizeof(int));
    n[9] = 1;
    EXPECT_EQ(mem_in_use(), before + 108 + 14 + 48);
    myfree(z);
    myfrees(s, "test");
    myfree(n);
    myfree(nullptr);
    EXPECT_EQ(mem_in_use(), before);
}

// The block is zero-filled and p + 16 still lies inside it, so the check reads zeros where a tag
// should be. That is why the expected message shows "0  0".
TEST(MemoryDeath, ForeignPointerIsCaughtByItsTag) {
    EXPECT_EXIT(
        {
            TO_STDERR;
            char *p = (char *)myallocz(64);
            myfrees(p + 16, "mytag");
        },
        testing::ExitedWithCode(1), "Free memory \\(mytag\\) not mine 0  0 .*Qov is aborting");
}

TEST(MemoryDeath, ZeroSizeRequestsStop) {
    EXPECT_EXIT({ TO_STDERR; myalloc(0); }, testing::ExitedWithCode(1),
                " error, attempt to allocate ZERO memory .*QOV is short of memory");
    EXPECT_EXIT({ TO_STDERR; myallocz(0); }, testing::ExitedWithCode(1), " zerror, attempt to allocate ZERO memory");
}

// EXPECT_EXIT runs its statement in a child process, so a limit set there is gone for the next
// case. In the first case 1000 bytes fit under the 5000 of headroom and the following 6000 do not.
// The last case sets no limit and asks for 2^20 * 2^20 = 2^40 bytes.
TEST(MemoryDeath, ExhaustedHeapStopsWithMemoryAdvice) {
    EXPECT_EXIT(
        {
            TO_STDERR;
            init_memory();
            mem_test_limit(mem_in_use() + 5000);
            myalloc(1000);
            myalloc(6000);
        },
        testing::ExitedWithCode(1),
        "Memory allocation failure \\(size 6000\\).*Qov is aborting.*QOV is short of memory!!.*BIGFILE");
    EXPECT_EXIT(
        {
            TO_STDERR;
            mem_test_limit(mem_in_use() + 100);
            myallocz(200);
        },
        testing::ExitedWithCode(1), "\\(z\\) Memory allocation failure 200");
    EXPECT_EXIT({ TO_STDERR; myallocn(1L << 20, 1L << 20); }, testing::ExitedWithCode(1),
                "\\(z\\) Memory allocation failure");
}

// The second init_memory shows that the reserve can be taken again after free_savemem has given it
// up.
TEST(Memory, ReserveIsTakenAndReleased) {
    init_memory();
    EXPECT_TRUE(mem_reserve_held());
    free_savemem();
    EXPECT_FALSE(mem_reserve_held());
    init_memory();
    EXPECT_TRUE(mem_reserve_held());
}

}  // namespace
