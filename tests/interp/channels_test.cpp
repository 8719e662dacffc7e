// The script's file channels, through the functions the executor and the
// evaluator call.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "interp/channels.h"
#include "base/options.h"
#include "tests/support/run.h"

namespace {

// The channels are state shared by the whole test program, so f_init runs before and after each
// test: it closes what an earlier test left open and makes numbering start at 0 again, which the
// tests count on.
struct Channels : testing::Test {
    std::string dir = test_tmpdir();
    void SetUp() override { f_init(); }
    void TearDown() override { f_init(); }
    std::string path(const char *name) { return dir + "/" + name; }
    // Open a file holding text for reading.
    int open_text(const char *name, const std::string &text) {
        test_write_file(dir, name, text);
        // Access 0 is for reading and 1 for writing. The third argument is checked only in
        // DebugLineOfOpen, where it is printed as vari.
        return f_open(path(name).c_str(), 0, 1);
    }
};

// Each start_capture needs its end_capture before the next one, since gtest allows one capture of
// stdout at a time and aborts on a second.
void start_capture() { testing::internal::CaptureStdout(); }
std::string end_capture() {
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}
bool has(const std::string &out, const std::string &what) {
    return out.find(what) != std::string::npos;
}

// ---------------------------------------------------------------------------
TEST_F(Channels, WritesNumbersWithTheirBlankAndStringsAsTheyAre) {
    int c = f_open(path("w.txt").c_str(), 1, 3);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(f_write_begin(c), c);
    f_write_number(c, 1);
    f_write_number(c, 2.5);
    f_write_string(c, "abc");
    f_write_number(c, -1e20);
    // 1 ends the line and 0 leaves it open. A number brings a blank after it and a string does
    // not, so abc and -1e+20 end up touching, and the line ends in a blank.
    f_write_end(c, 1);
    f_write_begin(c + 0.7);               // the integer part of the number
    f_write_string(c, "no line end");
    f_write_end(c, 0);
    f_close(c);
    EXPECT_EQ(test_read_file(path("w.txt")), "1 2.5 abc-1e+20 \nno line end");
}

TEST_F(Channels, ReadsBackWhatWasWritten) {
    int w = f_open(path("rt.txt").c_str(), 1, 1);
    f_write_begin(w);
    f_write_number(w, 3.25);
    f_write_string(w, "word");
    f_write_end(w, 1);
    f_close(w);
    int c = f_open(path("rt.txt").c_str(), 0, 1);
    EXPECT_DOUBLE_EQ(f_read_number(c), 3.25);
    EXPECT_STREQ(f_read_string(c), "word");
    EXPECT_TRUE(f_eof(c));
}

// eof is known one value ahead: true as soon as the last value is handed out,
// also when the last line has no line end.
TEST_F(Channels, EofBeforeAndAfterTheLastValue) {
    // What follows the 3 differs: a line end, nothing, empty lines, a carriage return. None of
    // these holds a value, so eof has to look past them and not merely ask whether characters are
    // left.
    for (const char *text : {"1 2\n3\n", "1 2\n3", "1,2\n\n3\n\n\n", "1 2\r\n3\r\n"}) {
        SCOPED_TRACE(text);
        // Closes the channel of the previous text, so that every pass gets channel 0, the number
        // named in the message below.
        f_init();
        int c = open_text("n.txt", text);
        std::vector<double> got;
        start_capture();
        while (!f_eof(c)) got.push_back(f_read_number(c));
        std::string quiet = end_capture();
        EXPECT_EQ(got, (std::vector<double>{1, 2, 3}));
        // The loop must end without a message: were eof true only after a failed read, there would
        // be a fourth value and a complaint about the end.
        EXPECT_EQ(quiet, "");
        start_capture();
        EXPECT_STREQ(f_read_string(c), "");
        std::string out = end_capture();
        EXPECT_TRUE(has(out, "Reading past end of file 0")) << out;
        EXPECT_TRUE(f_eof(c));
    }
}

TEST_F(Channels, CommentsSeparatorsAndAssignments) {
    // Digits are put in the parts that must vanish: 1 2, 6 and 10 in comments, 7 in a line that
    // starts with a quote. Blank, comma, tab, form feed and = all separate, so x=3 gives two
    // tokens. The last line is a comment with no line end, so eof has to be true once 9 is read.
    int c = open_text("c.txt",
                      "! a comment line 1 2\n"
                      "x=3, 4\t5 ; the rest 6 is comment\n"
                      "\"quoted 7\n"
                      "\n"
                      "   8\f9 !10\n"
                      "; last comment");
    std::vector<std::string> got;
    while (!f_eof(c)) got.push_back(f_read_string(c));
    EXPECT_EQ(got, (std::vector<std::string>{"x", "3", "4", "5", "8", "9"}));
}

TEST_F(Channels, FreadlnDropsTheRestOfTheValuesLine) {
    // freadln c a b on each line: the third value of every line is skipped,
    // also when it already sat in the look-ahead.
    int c = open_text("l.txt", "1 2 3\n4 5 6\n7 8\n9 10 11");
    std::vector<double> got;
    while (!f_eof(c)) {
        got.push_back(f_read_number(c));
        got.push_back(f_read_number(c));
        f_read_end(c);
    }
    EXPECT_EQ(got, (std::vector<double>{1, 2, 4, 5, 7, 8, 9, 10}));
    // A line of one value: the look-ahead is on the next line already and
    // that line is kept.
    f_init();
    c = open_text("m.txt", "1\n2 3\n");
    EXPECT_EQ(f_read_number(c), 1);
    f_read_end(c);
    EXPECT_EQ(f_read_number(c), 2);
    f_read_end(c);
    EXPECT_TRUE(f_eof(c));
}

TEST_F(Channels, LongTokensAreCut) {
    std::string big(300, 'a');
    // The 300 letters must be longer than F_TOKMAX - 1. What is cut off is dropped and does not
    // come back as a token of its own, so next follows directly.
    int c = open_text("big.txt", big + " next\n" + std::string(5000, 'b') + "\nlast\n");
    std::string t = f_read_string(c);
    EXPECT_EQ(t, std::string(F_TOKMAX - 1, 'a'));
    EXPECT_STREQ(f_read_string(c), "next");
    // A 5000-character line is read in pieces of 999: its token comes in cut
    // parts, and reading goes on to the following line.
    std::vector<std::string> rest;
    while (!f_eof(c)) rest.push_back(f_read_string(c));
    std::vector<std::string> want(5, std::string(F_TOKMAX - 1, 'b'));
    want.push_back("bbbbb");    // 5000 = 5 * 999 + 5
    want.push_back("last");
    EXPECT_EQ(rest, want);
}

// ---------------------------------------------------------------------------
TEST_F(Channels, SixthChannelReusesChannelZero) {
    for (int i = 0; i < F_NCHAN; i++) {
        std::string n = "f" + std::to_string(i);
        EXPECT_EQ(open_text(n.c_str(), std::to_string(10 + i) + "\n"), i);
    }
    test_write_file(dir, "sixth", "99\n");
    start_capture();
    // Channels 0 to 4 are all taken, holding 10 to 14. f_open reports that and takes channel 0
    // from its first file; the others keep theirs, so channel 4 still gives 10 + 4 = 14.
    int c = f_open(path("sixth").c_str(), 0, 1);
    std::string out = end_capture();
    EXPECT_EQ(c, 0);
    EXPECT_TRUE(has(out, "Fatal error, ran out of file handles, don't open so many")) << out;
    EXPECT_EQ(f_read_number(0), 99);   // channel 0 now reads the sixth file
    EXPECT_EQ(f_read_number(4), 14);
    f_close(2);
    EXPECT_EQ(f_getchan(), 2);
}

TEST_F(Channels, ChannelNumbersOutOfRange) {
    for (int n : {5, -1, 1000}) {
        start_capture();
        EXPECT_EQ(f_testchan(n), 0);
        std::string out = end_capture();
        EXPECT_TRUE(has(out, "Error in channel number " + std::to_string(n))) << out;
    }
    start_capture();
    f_close(5);
    // 1e300 does not fit an int, and converting it directly would be undefined behaviour in C++.
    // The call only has to return; the checks below look for the messages about 5 and 7.
    f_close(1e300);
    f_eof(7);
    std::string out = end_capture();
    EXPECT_TRUE(has(out, "Error in channel number 5"));
    EXPECT_TRUE(has(out, "Error in channel number 7"));
}

TEST_F(Channels, ReadFromAWriteChannelAndWriteToAReadChannel) {
    int w = f_open(path("out.txt").c_str(), 1, 1);
    f_write_begin(w);
    f_write_string(w, "kept");
    f_write_end(w, 1);
    start_capture();
    EXPECT_STREQ(f_read_string(w), "");
    std::string out = end_capture();
    // The message ends in the channel number and its access, here 0 and 1; the one for a read
    // channel further down ends in access 0.
    EXPECT_TRUE(has(out, "You cannot read from a file open for WRITe #0 1")) << out;
    f_write_begin(w);                   // writing still works after it
    f_write_string(w, "more");
    f_write_end(w, 1);
    f_close(w);
    EXPECT_EQ(test_read_file(path("out.txt")), "kept\nmore\n");

    int r = open_text("in.txt", "5 6\n");
    start_capture();
    f_write_begin(r);
    f_write_string(r, "lost");
    f_write_end(r, 1);
    out = end_capture();
    EXPECT_TRUE(has(out, "You cannot WRITE from a file open for READ {#" + std::to_string(r) + " 0}"))
        << out;
    // Neither the file nor the place reached in it may change through the refused write: the first
    // value read is still 5.
    EXPECT_EQ(test_read_file(path("in.txt")), "5 6\n");
    EXPECT_EQ(f_read_number(r), 5);     // reading is undisturbed

    start_capture();
    f_write_begin(3);                   // a free channel
    f_write_number(3, 1);
    f_write_end(3, 1);
    out = end_capture();
    EXPECT_TRUE(has(out, "File channel 3 is not open for WRITE")) << out;
}

TEST_F(Channels, FileThatCannotBeOpenedEndsAtOnce) {
    start_capture();
    int c = f_open(path("missing/x.txt").c_str(), 0, 1);
    std::string out = end_capture();
    EXPECT_TRUE(has(out, "Can't open {" + path("missing/x.txt") + "}")) << out;
    // A loop reading until eof stops instead of running for ever.
    EXPECT_TRUE(f_eof(c));
    start_capture();
    EXPECT_EQ(f_read_number(c), 0);
    end_capture();
    start_capture();
    f_open(path("missing/y.txt").c_str(), 1, 1);
    out = end_capture();
    EXPECT_TRUE(has(out, "Can't open {"));
}

TEST_F(Channels, InitClosesEverythingAndFlushesWrites) {
    int w = f_open(path("a.txt").c_str(), 1, 1);
    f_write_begin(w);
    f_write_number(w, 7);
    f_write_end(w, 1);
    int r = open_text("b.txt", "1 2 3\n");
    EXPECT_EQ(r, 1);
    // Leaves 2 and 3 unread, so that f_init has to throw away the look-ahead as well; a value kept
    // there would make the last check see more input.
    f_read_number(r);
    f_init();
    EXPECT_EQ(test_read_file(path("a.txt")), "7 \n");
    EXPECT_EQ(f_getchan(), 0);
    EXPECT_TRUE(f_eof(1));              // nothing open: nothing to read
}

TEST_F(Channels, DebugLineOfOpen) {
    int saved = qov_debug;
    opt_set_qov_debug(16);
    start_capture();
    f_open(path("d.txt").c_str(), 1, 12);
    std::string out = end_capture();
    // qov_debug outlives the test, so it is put back; otherwise later tests would run with debug
    // lines in their captured output.
    opt_set_qov_debug(saved);
    EXPECT_TRUE(has(out, "Opened {" + path("d.txt") + "} chan 0, access 1  vari 12")) << out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Whole scripts through dviqov.
namespace {

run_result run_script(const std::string &dir, const std::string &script) {
    test_write_file(dir, "t.qov", script);
    return test_run("dviqov", "t.qov", dir);
}

TEST(ChannelScripts, WriteThenReadBack) {
    std::string dir = test_tmpdir();
    run_result r = run_script(dir,
                              "size 10 10\n"
                              "fopen \"d.txt\" f write\n"
                              "fwrite f 1 2.5\n"
                              "fwriteln f \"abc\"\n"
                              "fwriteln f 3\n"
                              "fclose f\n"
                              "fopen \"d.txt\" g read\n"
                              "fread g a b\n"
                              "fread g s$\n"
                              "fopen \"e.txt\" h write\n"
                              "fwriteln h a+b s$ eof(g)\n"
                              "fread g c\n"
                              "fwriteln h c eof(g)\n"
                              "fclose h\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test_read_file(dir + "/d.txt"), "1 2.5 abc\n3 \n");
    // a+b is 1 + 2.5 = 3.5. eof(g) is 0 while the 3 is still to come and 1 once it is read.
    EXPECT_EQ(test_read_file(dir + "/e.txt"), "3.5 abc0 \n3 1 \n");
}

TEST(ChannelScripts, UntilEofReadsEveryValue) {
    std::string dir = test_tmpdir();
    test_write_file(dir, "in.txt", "! header line 99\nx=3\n4, 5 ; comment 98\n\n6");
    run_result r = run_script(dir,
                              "size 10 10\n"
                              "fopen \"in.txt\" c read\n"
                              "fopen \"out.txt\" o write\n"
                              "n = 0\n"
                              "until eof(c)\n"
                              "  fread c v$\n"
                              "  fwrite o v$ \"|\"\n"
                              "  n = n+1\n"
                              "next\n"
                              "fwriteln o n\n"
                              "fclose o\n");
    EXPECT_EQ(r.status, 0) << r.out;
    // The loop runs for x, 3, 4, 5 and 6, which makes n 5; v$ is a string variable, so x can be
    // read like the others.
    EXPECT_EQ(test_read_file(dir + "/out.txt"), "x|3|4|5|6|5 \n");
    EXPECT_EQ(r.out.find("Reading past end"), std::string::npos) << r.out;
}

TEST(ChannelScripts, BadChannelsGiveMessagesAndTheRunGoesOn) {
    std::string dir = test_tmpdir();
    test_write_file(dir, "in.txt", "1\n");
    std::string script = "size 10 10\n";
    for (int i = 0; i < 5; i++) script += "fopen \"in.txt\" c" + std::to_string(i) + " read\n";
    script += "fopen \"in.txt\" c5 read\n"      // a sixth: channel 0 again
              "fwriteln 5 1\n"                  // no such channel
              "fwriteln c1 1\n"                 // a read channel
              "fread c1 a\n"
              "fread c1 b\n"                    // past the end
              "fopen \"nodir/x.txt\" w write\n"
              "fopen \"out.txt\" o write\n"
              "fread o z\n"                     // a write channel
              "fwriteln o c5 a\n"
              "fclose o\n";
    run_result r = run_script(dir, script);
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char *m : {"Fatal error, ran out of file handles, don't open so many",
                          "Error in channel number 5", "You cannot WRITE from a file open for READ {#1 0}",
                          "Reading past end of file 1", "Can't open {nodir/x.txt}",
                          "You cannot read from a file open for WRITe #"})
        EXPECT_NE(r.out.find(m), std::string::npos) << m << "\n" << r.out;
    EXPECT_EQ(test_read_file(dir + "/in.txt"), "1\n");
    // c5 is 0, the reused channel, and a is 1, read through c1 before the read past the end. The
    // last line of the script is reached in spite of the mistakes before it.
    EXPECT_EQ(test_read_file(dir + "/out.txt"), "0 1 \n");
}

TEST(BigFile, RunsAGeneratedScriptLineByLine) {
    std::string dir = test_tmpdir();
    std::string big = "fopen \"sum.txt\" o write\n";
    std::string want;
    for (int i = 1; i <= 3000; i++) {
        big += "fwriteln o " + std::to_string(i) + "*2\n";
        want += std::to_string(i * 2) + " \n";
    }
    // x+1 must see the x of the line before, so variables have to last from one line of the big
    // file to the next.
    big += "x = 41\nx = x+1\n";
    big += "fwriteln o x\nfclose o";   // the last line without a line end
    want += "42 \n";
    test_write_file(dir, "big.qov", big);
    run_result r = run_script(dir, "size 10 10\nbigfile \"big.qov\"\nbigfile \"missing.qov\"\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test_read_file(dir + "/sum.txt"), want);
    EXPECT_NE(r.out.find("Unable to open bigfile {missing.qov}"), std::string::npos) << r.out;
}

}  // namespace
