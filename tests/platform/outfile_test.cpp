// The output rule: what of_open, of_commit and of_discard leave on the disk
// in the cases the programs meet (new name, dangling link, longest file
// name, a failed or given-up output, the signal clean-up).
#include <gtest/gtest.h>

#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/outfile.h"
#include "tests/support/run.h"

namespace {

// The names in dir, sorted, each followed by a blank.
std::string listing(const std::string &dir) {
    std::set<std::string> names;
    DIR *d = opendir(dir.c_str());
    while (dirent *e = d ? readdir(d) : nullptr)
        if (e->d_name[0] != '.') names.insert(e->d_name);
    if (d) closedir(d);
    std::string all;
    for (const std::string &n : names) all += n + " ";
    return all;
}

int write_text(const std::string &name, const char *text) {
    of_file o;
    int e = of_open(&o, name.c_str());
    if (e) return e;
    std::fputs(text, o.f);
    return of_commit(&o);
}

TEST(OutFile, NewNamesDanglingLinksAndLongestNames) {
    std::string dir = test_tmpdir();
    // A link to a file that does not exist yet: the target is made, the link stays.
    ASSERT_EQ(symlink("made.txt", (dir + "/link.txt").c_str()), 0);
    EXPECT_EQ(write_text(dir + "/link.txt", "new"), 0);
    EXPECT_EQ(test_read_file(dir + "/made.txt"), "new");
    struct stat st;
    ASSERT_EQ(lstat((dir + "/link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // A file name of the longest length: its temporary name still fits.
    std::string longest = dir + "/" + std::string(255, 'n');
    EXPECT_EQ(write_text(longest, "x"), 0);
    EXPECT_EQ(test_read_file(longest), "x");
    EXPECT_EQ(listing(dir), "link.txt made.txt " + std::string(255, 'n') + " ");   // no temporary file left
    // A folder that does not exist: the reason, nothing made.
    EXPECT_EQ(write_text(dir + "/none/x.txt", "x"), ENOENT);
}

TEST(OutFile, GivenUpOrInterruptedLeavesTheOldFile) {
    std::string dir = test_tmpdir();
    std::string name = dir + "/pic.prt";
    test_write_file(dir, "pic.prt", "old");
    for (int way = 0; way < 2; way++) {
        of_file o;
        ASSERT_EQ(of_open(&o, name.c_str()), 0);
        std::fputs("half", o.f);
        std::fflush(o.f);
        EXPECT_EQ(listing(dir).size(), std::string("pic.prt pic.prt.XXXXXX ").size());
        if (way == 0) {
            of_discard(&o);
        } else {
            of_signal_cleanup(0);   // what a signal handler does
            std::fclose(o.f);
            o.f = nullptr;
        }
        EXPECT_EQ(test_read_file(name), "old") << way;
        EXPECT_EQ(listing(dir), "pic.prt ") << way;
        of_discard(&o);
    }
    // An input of the program is never the output, under any name.
    FILE *in = std::fopen(name.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(symlink("pic.prt", (dir + "/alias").c_str()), 0);
    EXPECT_TRUE(of_same_file((dir + "/alias").c_str(), fileno(in)));
    of_note_input(fileno(in));
    of_file o;
    EXPECT_EQ(of_open(&o, (dir + "/alias").c_str()), OF_IS_INPUT);
    EXPECT_EQ(o.f, nullptr);
    std::fclose(in);
    EXPECT_EQ(test_read_file(name), "old");
}

}  // namespace

namespace {

TEST(OutFile, LargeFileSentOnWhileWrittenArrivesWhole) {
    // A file larger than the 8 MB steps, written in odd-sized pieces with the
    // stream's own buffer, part of it sent on to the disk as it goes: what
    // lands under the target's name is every byte in order.
    std::string dir = test_tmpdir();
    std::string name = dir + "/big.dvi";
    of_file o;
    ASSERT_EQ(of_open(&o, name.c_str(), 1 << 20), 0);
    std::string piece(1000003, '\0');
    unsigned x = 1;
    const int pieces = 20;
    std::string all;
    for (int i = 0; i < pieces; i++) {
        for (char &c : piece) c = (char)((x = x * 1103515245u + 12345u) >> 24);
        ASSERT_EQ(std::fwrite(piece.data(), 1, piece.size(), o.f), piece.size());
        all += piece;
        of_progress(&o);
    }
    EXPECT_GE(o.started, 8LL << 20);   // the steps were taken
    ASSERT_EQ(of_commit(&o), 0);
    FILE *f = std::fopen(name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string back(all.size() + 1, '\0');
    size_t n = std::fread(back.data(), 1, back.size(), f);
    std::fclose(f);
    back.resize(n);
    EXPECT_TRUE(back == all);
    EXPECT_EQ(listing(dir), "big.dvi ");
}

}  // namespace
