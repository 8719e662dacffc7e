// The block reader of path-code cells gives exactly the cells a cell-by-cell
// read gives, across block boundaries and when the file ends inside a cell.
#include "pathcode/pathcode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

// The cells of a file of n bytes (byte k has the value k * 7 + 3) read with
// pc_read_cell, and read with pc_reader; also the bytes of a cut last cell.
struct two_reads {
    std::vector<int32_t> plain, blocks;
    int tail_bytes = -1;
    unsigned char tail[4] = {9, 9, 9, 9};
};

two_reads read_both(size_t n) {
    two_reads t;
    FILE *f = std::tmpfile();
    for (size_t k = 0; k < n; k++) std::fputc((int)((k * 7 + 3) & 0xff), f);
    unsigned char c[4];
    std::rewind(f);
    while (pc_read_cell(f, c)) t.plain.push_back(pc_get_int(c));
    std::rewind(f);
    static pc_reader r;
    pc_reader_init(&r, f);
    int got;
    while ((got = pc_reader_get(&r, c)) == 4) t.blocks.push_back(pc_get_int(c));
    t.tail_bytes = got;
    for (int k = 0; k < 4; k++) t.tail[k] = c[k];
    // After the end every further read finds nothing.
    EXPECT_EQ(pc_reader_get(&r, c), 0);
    EXPECT_FALSE(pc_reader_cell(&r, c));
    std::fclose(f);
    return t;
}

}  // namespace

TEST(CellReader, SameCellsAsCellByCellAtEverySizeAroundABlock) {
    const size_t block = sizeof(pc_reader::buf);
    for (size_t n : {(size_t)0, (size_t)3, (size_t)4, (size_t)5, block - 1, block, block + 2, block + 4,
                     3 * block + 1, 3 * block + 3}) {
        SCOPED_TRACE(n);
        two_reads t = read_both(n);
        EXPECT_EQ(t.blocks, t.plain);
        EXPECT_EQ(t.blocks.size(), n / 4);
        // A cell cut by the end of the file: its bytes, the rest 0.
        ASSERT_EQ(t.tail_bytes, (int)(n % 4));
        for (int k = 0; k < 4; k++) {
            size_t at = n / 4 * 4 + k;
            EXPECT_EQ(t.tail[k], k < t.tail_bytes ? (unsigned char)((at * 7 + 3) & 0xff) : 0) << k;
        }
    }
}

TEST(CellReader, NoStreamReadsNothing) {
    pc_reader r;
    pc_reader_init(&r, nullptr);
    unsigned char c[4];
    EXPECT_EQ(pc_reader_get(&r, c), 0);
}
