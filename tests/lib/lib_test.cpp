// The library: scripts and pages run in one process give the bytes and the
// messages of separate program runs.
#include "lib/qov.h"
#include "graphics/device.h"
#include "tests/support/run.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string src(const char *rel) { return test_read_file(std::string(QOV_SOURCE_DIR "/") + rel); }

// A script that leaves a variable, a subroutine and a colour behind, and
// one that would read them if they were kept.
const char *const leaves = "size 4 3\nx = 2\nsub mark a\n  amove a 1\n  circle 0.3 fill red\nend sub\n"
                           "@mark x\nset color blue\namove 0 0\naline 3 2\n";
const char *const reads = "size 4 3\namove x+1 1\naline 3 2\n";

struct lib_run {
    int status;
    std::vector<unsigned char> dvi;
    std::string said;
};

lib_run in_process(const char *name, const std::string &text) {
    lib_run r;
    r.status = qov::run_text(name, text, &r.dvi, [&r](std::string_view l) { r.said += l; });
    return r;
}

}  // namespace

TEST(Library, ScriptsInOneProcessAsInSeparateRuns) {
    qov::set_folder(QOV_BUILD_BIN);
    struct {
        const char *name;
        std::string text;
    } scripts[] = {
        {"hello.qov", src("examples/hello.qov")}, {"leaves.qov", leaves}, {"reads.qov", reads},
        {"subs.qov", src("examples/subs.qov")},   {"leaves.qov", leaves}, {"picture.qov", src("tests/data/golden/picture.qov")},
    };
    for (auto &s : scripts) {
        lib_run lib = in_process(s.name, s.text);
        std::string dir = test_tmpdir();
        test_write_file(dir, s.name, s.text);
        run_result prog = test_run("dviqov", s.name, dir);
        std::string want = test_read_file(dir + "/out.dvi");
        EXPECT_EQ(lib.status, prog.status) << s.name;
        EXPECT_EQ(std::string(lib.dvi.begin(), lib.dvi.end()), want) << s.name;
        // The messages, but for where the picture went.
        if (prog.out.find("out.dvi") == std::string::npos) {
            EXPECT_EQ(lib.said, prog.out) << s.name;
        }
    }
}

TEST(Library, ScriptFileToANamedPictureAndMessagesToTheSink) {
    qov::set_folder(QOV_BUILD_BIN);
    test_scratch here;
    ASSERT_TRUE(here.enter());
    test_write_file(".", "nosize.qov", "amove 1 1\naline 2 2\n");
    std::string said;
    EXPECT_EQ(qov::run_file("nosize.qov", "pic.dvi", [&said](std::string_view l) { said += l; }), 0);
    std::string pic = test_read_file("pic.dvi");
    said.clear();
    int st = qov::run_file("nosize.qov", "", [&said](std::string_view l) { said += l; });
    std::string lib = test_read_file("out.dvi");
    run_result prog = test_run("dviqov", "nosize.qov", here.dir);
    EXPECT_EQ(st, prog.status);
    EXPECT_EQ(said, prog.out);
    EXPECT_NE(said.find("No SIZE command"), std::string::npos) << said;
    EXPECT_EQ(lib, test_read_file("out.dvi"));
    EXPECT_EQ(pic, lib);
    EXPECT_TRUE(here.leave());
}

// A fatal stop (here the picture outgrowing its size limit) ends the run as
// it ends dviqov, with its messages and the picture so far, and the process
// goes on to the next run.
TEST(Library, FatalStopEndsTheRunNotTheProcess) {
    qov::set_folder(QOV_BUILD_BIN);
    test_scratch here;
    ASSERT_TRUE(here.enter());
    test_write_file(".", "big.qov", "size 10 10\nfor i = 1 to 2000\n  amove 1 1\n  aline 2+i/1000 3\nnext i\n");
    std::string said;
    d_set_size_limit(4096);
    int st = qov::run_file("big.qov", "", [&said](std::string_view l) { said += l; });
    d_set_size_limit(0);
    std::string lib = test_read_file("out.dvi");
    run_result prog = test_run("dviqov", "/MAXDVI=4K big.qov", here.dir);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(prog.status, 1);
    EXPECT_EQ(said, prog.out);
    EXPECT_NE(said.find("Picture larger than 4 KiB"), std::string::npos) << said;
    EXPECT_EQ(lib, test_read_file("out.dvi"));
    std::vector<unsigned char> dvi;
    said.clear();
    EXPECT_EQ(qov::run_text("pic.qov", src("tests/data/golden/picture.qov"), &dvi, [&said](std::string_view l) { said += l; }), 0) << said;
    EXPECT_EQ(std::string(dvi.begin(), dvi.end()), src("tests/data/golden/picture.dvi"));
    EXPECT_TRUE(here.leave());
}

TEST(Library, PagesRenderedInOneProcessAsBySeparateRuns) {
    test_scratch here;
    ASSERT_TRUE(here.enter());
    std::string dvi = src("tests/data/golden/picture.dvi");
    test_write_file(".", "out.dvi", dvi);
    test_write_file(".", "page.dvi", dvi);
    const std::vector<std::vector<std::string>> runs = {
        {"-dlj", "-hires"}, {"-depson"}, {"-dpj", "-over"}, {"-dsvg"}, {"-dlj", "-old"}, {"-dpng", "-raster"},
    };
    for (const auto &opts : runs) {
        std::string args;
        for (const std::string &o : opts) args += o + " ";
        std::vector<std::string> lib_opts = opts;
        lib_opts.insert(lib_opts.end(), {"-o", "page.out"});
        std::string said;
        int st = qov::render("page.dvi", lib_opts, [&said](std::string_view l) { said += l; });
        std::string lib = test_read_file("page.out");
        run_result prog = test_run("pixmill", args + "-o page.out", here.dir);
        EXPECT_EQ(st, prog.status) << args;
        EXPECT_EQ(lib, test_read_file("page.out")) << args;
        EXPECT_EQ(said, prog.out) << args;
    }
    // A failure comes back as the status; the next page is not disturbed.
    std::string said;
    EXPECT_EQ(qov::render("missing.dvi", {"-dlj"}, [&said](std::string_view l) { said += l; }), 1);
    EXPECT_EQ(said, "Unable to open OUT.DVI for input, run DVIQOV first\n");
    test_write_file(".", "nosize.dvi", std::string("\x01\0\0\0\0\0\0\0\0\0\0\0", 12));
    said.clear();
    EXPECT_EQ(qov::render("nosize.dvi", {"-dlj", "-o", "n.prt"}, [&said](std::string_view l) { said += l; }), 1);
    EXPECT_NE(said.find("no size record"), std::string::npos) << said;
    EXPECT_EQ(qov::render("page.dvi", {"-dlj", "-o", "again.prt"}, [](std::string_view) {}), 0);
    EXPECT_EQ(test_read_file("again.prt"), src("tests/data/golden/laserjet.prt"));
    EXPECT_TRUE(here.leave());
}

// The sink is fed while the run goes on, not after it: an error's lines
// arrive before the picture is put in place (the output rule puts it there
// at the end of the run), the error naming the line and the file.
TEST(Library, SinkSeesEachLineDuringTheRun) {
    qov::set_folder(QOV_BUILD_BIN);
    test_scratch here;
    ASSERT_TRUE(here.enter());
    // The error on line 3; the lines after it run on and draw.
    test_write_file(".", "late.qov",
                    "size 4 4\namove 1 1\nfopen \"nothere.txt\" f1 read\n"
                    "for i = 1 to 3000\n  amove 1 1\n  aline 2 2+i/3000\nnext i\n");
    struct seen {
        std::string line;
        bool picture_there;
    };
    std::vector<seen> lines;
    auto there = [](const char *name) { return access(name, F_OK) == 0; };
    int st = qov::run_file("late.qov", "pic.dvi",
                           [&](std::string_view l) { lines.push_back({std::string(l), there("pic.dvi")}); });
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(there("pic.dvi"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].line, "=== fopen \"nothere.txt\" f1 read\n");
    EXPECT_EQ(lines[1].line, "3: Can't open {nothere.txt}  \n");
    EXPECT_FALSE(lines[0].picture_there);
    EXPECT_FALSE(lines[1].picture_there);
    // The advice after the picture is written comes after it.
    EXPECT_TRUE(lines.back().picture_there) << lines.back().line;

    // pixmill's messages too: the first one before its picture is written.
    std::vector<seen> said;
    test_write_file(".", "page.dvi", src("tests/data/golden/picture.dvi"));
    EXPECT_EQ(qov::render("page.dvi", {"-dlj", "-o", "page.prt"},
                          [&](std::string_view l) { said.push_back({std::string(l), there("page.prt")}); }),
              0);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0].line, "Writing output to file {page.prt} \n");
    EXPECT_FALSE(said[0].picture_there);
    EXPECT_EQ(test_read_file("page.prt"), src("tests/data/golden/laserjet.prt"));
    EXPECT_TRUE(here.leave());
}

// A page drawn to the process's own standard output (here a FIFO of the
// scratch folder, named with -o): the picture's bytes go there whole, the
// messages to the sink, and once the call is over standard output is the
// process's again.
TEST(Library, PageToStandardOutputLeavesItThere) {
    test_scratch here;
    ASSERT_TRUE(here.enter());
    test_write_file(".", "page.dvi", src("tests/data/golden/picture.dvi"));
    std::fflush(stdout);
    int saved = dup(1);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(mkfifo("so.fifo", 0600), 0);
    // The reading end first, not waiting, so that opening the writing end
    // does not block; the page is far smaller than the FIFO holds.
    int p[2] = {open("so.fifo", O_RDONLY | O_NONBLOCK), -1};
    ASSERT_GE(p[0], 0);
    p[1] = open("so.fifo", O_WRONLY);
    ASSERT_GE(p[1], 0);
    dup2(p[1], 1);
    close(p[1]);
    std::string said;
    int st = qov::render("page.dvi", {"-dlj", "-o", "so.fifo"}, [&](std::string_view l) { said += l; });
    // Without a sink a message goes to standard output, the FIFO.
    int st2 = qov::render("missing.dvi", {"-dlj"});
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string piped;
    char buf[4096];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0) piped.append(buf, (size_t)n);
    close(p[0]);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(st2, 1);
    EXPECT_NE(said.find("Writing output to file {so.fifo}"), std::string::npos) << said;
    EXPECT_EQ(piped, src("tests/data/golden/laserjet.prt") + "Unable to open OUT.DVI for input, run DVIQOV first\n");
    EXPECT_TRUE(here.leave());
}
