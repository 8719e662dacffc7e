/*
 * Checks the byte order of dvi cells, lowest byte first, and that looking up an unknown code gives
 * a null pointer.
 */
#include "pathcode/pathcode.h"
#include <gtest/gtest.h>

TEST(PathCode, CellsAreLittleEndianAndRoundTrip) {
    unsigned char c[4];
    pc_put_int(c, static_cast<int32_t>(PC_SOLID_WORD));
    EXPECT_EQ(c[0], 0x1e); EXPECT_EQ(c[3], 0x80);
    EXPECT_EQ(static_cast<uint32_t>(pc_get_int(c)), PC_SOLID_WORD);
    pc_put_float(c, 0.04f);
    EXPECT_FLOAT_EQ(pc_get_float(c), 0.04f);
}

TEST(PathCode, UnknownCodesHaveNoInfo) {
    EXPECT_EQ(pc_info(8), nullptr);
    EXPECT_EQ(pc_info(18), nullptr);
    EXPECT_EQ(pc_info(-1), nullptr);
    // ASSERT, because the next line dereferences the result.
    ASSERT_NE(pc_info(PC_SETCOLOR), nullptr);
    EXPECT_STREQ(pc_info(PC_SETCOLOR)->ops, "iiii");
    EXPECT_STREQ(pc_old_info(PCO_SIZE)->name, "size");
}
