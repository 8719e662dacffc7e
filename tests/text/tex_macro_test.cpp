// Markup reading: control-sequence and argument readers, the macro pass,
// and saving and loading the definitions (inittex.ini).
#include "tests/text/tex_fixture.h"

#include <fstream>
#include <unistd.h>

using namespace texfix;

namespace {

std::string expand(const char *text, int size = TEX_TBUFF, std::string *messages = nullptr) {
    std::vector<char> out(size + 8, '#');
    testing::internal::CaptureStdout();
    text_tomacro(text, out.data(), size);
    std::string msg = testing::internal::GetCapturedStdout();
    if (messages) *messages = msg;
    EXPECT_EQ(out[size], '#') << "written past the buffer";
    return out.data();
}

TEST(TexReaders, ControlSequenceNames) {
    fresh();
    struct {
        const char *in, *name, *rest;
    } cases[] = {
        {"abc  def", "abc", "def"},    // blanks after a control word are skipped
        {"ab1", "ab", "1"},
        {"{x", "{", "x"},              // a control symbol is one byte
        {"  x", " ", " x"},            // ... and takes no blanks with it
        {"", "", ""},                  // a backslash at the end of the text
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst", "uvwxyz"},
    };
    for (auto &c : cases) {
        const char *s = c.in;
        char buf[TEX_NAME + 2];
        cmd_token(&s, buf);
        EXPECT_STREQ(buf, c.name) << c.in;
        EXPECT_STREQ(s, c.rest) << c.in;
    }
}

TEST(TexReaders, Arguments) {
    fresh();
    struct {
        const char *in, *a, *b, *rest;
    } cases[] = {
        {"{a{b}c}{d}e", "a{b}c", "d", "e"},
        {"\\foo x", "foo", " ", "x"},     // no blanks are skipped between arguments
        {"xyz", "x", "y", "z"},
        {"\\{a", "{", "a", ""},
        {"{abc", "abc", "", ""},          // an open brace runs to the end
        {"", "", "", ""},
    };
    for (auto &c : cases) {
        const char *s = c.in;
        char a[50], b[50];
        cmd_param2(&s, a, b, sizeof a);
        EXPECT_STREQ(a, c.a) << c.in;
        EXPECT_STREQ(b, c.b) << c.in;
        EXPECT_STREQ(s, c.rest) << c.in;
    }
    // a copy is cut to its buffer
    const char *s = "{abcdefgh}";
    char small[4];
    cmd_param1(&s, small, sizeof small);
    EXPECT_STREQ(small, "abc");
}

TEST(TexMacros, Expansion) {
    struct {
        const char *defs;    // compiled first (definitions work in later texts)
        const char *text;
        const char *expanded;
    } cases[] = {
        {"\\def\\x#1#2{#2#1}", "\\x ab", "ba"},
        {"\\def\\x#1#2{#2#1}", "\\x{a}{b}c", "bac"},
        {"\\def\\x#1#2{#2#1#3}", "\\x ab", "ba"},           // #3 is dropped
        {"\\def\\x#1{<#1#>#}", "\\x q", "<q"},               // # with a non-digit, and at the end
        {"\\def\\x#1{(#1)}\\def\\y{\\x}", "\\y{z}", "(z)"},  // replacement starting with a call
        {"\\def\\x{A}\\def\\y#1{#1#1}", "\\y\\x", "xx"},    // a control sequence argument is its name
        {"\\def\\x#1{1}\\def\\x#1#2{#2}", "\\x ab", "b"},    // redefined with more parameters
        {"\\chardef{~}{\\x}\\def\\x{X}", "a~ b", "aXb"},     // active characters
        {"", "x^2 y_{1}", "x\\sup 2 y\\sub {1}"},
        {"", "\\_\\\\", "\\char{95}\\newline "},
        {"", "\\alpha", "\\alpha"},                          // not a macro: left for the compiler
    };
    for (auto &c : cases) {
        fresh();
        compile(c.defs);
        EXPECT_EQ(expand(c.text), c.expanded) << c.defs << " | " << c.text;
    }
}

TEST(TexMacros, PictureClearResetsActiveCharacters) {
    fresh();
    tex_chardef('~', "zz");
    tex_chardef('^', "qq");
    tex_clear();
    EXPECT_EQ(tex_findchardef('~'), nullptr);
    EXPECT_STREQ(tex_findchardef('^'), "\\sup ");
    EXPECT_STREQ(tex_findchardef('_'), "\\sub ");
}

// Run the macro pass in a death test: the fatal exit prints on standard
// output and saves abort.qov in the current folder, so run it in a scratch
// folder with standard output joined to standard error.
void expand_dying(const char *text) {
    std::string dir = test_tmpdir();
    if (chdir(dir.c_str()) != 0) return;
    dup2(2, 1);
    static char out[TEX_TBUFF];
    text_tomacro(text, out, TEX_TBUFF);
}

TEST(TexMacros, LoopIsStopped) {
    fresh();
    compile("\\def\\x{\\x}");
    EXPECT_EXIT(expand_dying("\\x"), testing::ExitedWithCode(1), "Loop in text macros");
    fresh();
    tex_chardef('~', "~");
    EXPECT_EXIT(expand_dying("~"), testing::ExitedWithCode(1), "Loop in text macros");
}

TEST(TexMacros, OverlongResultsAreCutInsideTheirBuffers) {
    fresh();
    // a replacement of 4 x 300 bytes is cut to 999
    tex_def("four", "#1#1#1#1", 1);
    std::string arg(300, 'x');
    std::string msg;
    std::string out = expand(("\\four{" + arg + "}").c_str(), TEX_TBUFF, &msg);
    EXPECT_EQ(out.size(), 999u);
    EXPECT_HAS(msg, "more than 999 bytes");
    // an expansion beyond the buffer is cut and terminated
    tex_def("k", "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk", 0);
    std::string many;
    for (int i = 0; i < 150; i++) many += "\\k ";
    out = expand(many.c_str(), TEX_TBUFF, &msg);
    EXPECT_EQ(out.size(), (size_t)TEX_TBUFF - 1);
    EXPECT_HAS(msg, "Text too long after macro expansion");
    // the same in a small buffer
    out = expand("\\k", 20, &msg);
    EXPECT_EQ(out.size(), 19u);
}

// ---------------------------------------------------------------------------
// inittex.ini
// ---------------------------------------------------------------------------
std::string saved_file(const std::string &dir) {
    std::string path = dir + "/inittex.ini";
    testing::internal::CaptureStdout();
    EXPECT_EQ(tex_presave_file(path.c_str()), 0);
    testing::internal::GetCapturedStdout();
    return path;
}

// Fills every kind of table; returns a macro name in the bucket of "a".
std::string define_sample() {
    tex_def("swap", "#2#1", 2);
    tex_def("a", "first", 0);
    // names in one bucket: "a" hashes to 97, so does the 2-letter name below
    char same[3] = {0, 0, 0};
    for (int c1 = 'A'; c1 <= 'z' && !same[0]; c1++)
        for (int c2 = 'A'; c2 <= 'z'; c2++) {
            char t[3] = {(char)c1, (char)c2, 0};
            if (hash_str(t) == hash_str("a")) {
                memcpy(same, t, 3);
                break;
            }
        }
    EXPECT_NE(same[0], 0);
    tex_def(same, "second", 0);
    tex_mathdef("alpha", 0x010B);
    tex_mathdef("sum", 0x1350);
    tex_chardef('~', "\\movexy{1}{0}");
    tex_chardef(200, "x");
    tex_set_fam(1, 0, 15, tex_fam_size(1, 0));
    tex_set_fam(1, 1, tex_fam_font(1, 1), 0.7);
    tex_set_mathcode('a', 0x7161);
    tex_set_mathcode(200, 5);   // beyond 127: not saved
    return same;
}

TEST(TexSaved, SaveAndLoadRoundTrip) {
    fresh();
    std::string same = define_sample();
    std::string path = saved_file(test_tmpdir());

    fresh();
    tex_set_fam(1, 0, 1, tex_fam_size(1, 0));
    ASSERT_EQ(tex_finddef("swap"), nullptr);
    EXPECT_EQ(tex_preload_file(path.c_str()), 0);
    ASSERT_NE(tex_finddef("swap"), nullptr);
    EXPECT_EQ(tex_finddef("swap")->npm, 2);
    EXPECT_STREQ(tex_finddef("swap")->defn, "#2#1");
    EXPECT_STREQ(tex_finddef("a")->defn, "first");
    ASSERT_FALSE(same.empty());
    EXPECT_STREQ(tex_finddef(same.c_str())->defn, "second");
    ASSERT_NE(tex_findmathdef("sum"), nullptr);
    EXPECT_EQ(*tex_findmathdef("sum"), 0x1350);
    EXPECT_EQ(*tex_findmathdef("alpha"), 0x010B);
    EXPECT_STREQ(tex_findchardef('~'), "\\movexy{1}{0}");
    EXPECT_STREQ(tex_findchardef(200), "x");
    EXPECT_EQ(tex_fam_font(1, 0), 15);
    EXPECT_DOUBLE_EQ(tex_fam_size(1, 1), 0.7);
    EXPECT_EQ(tex_mathcode('a'), 0x7161);
    EXPECT_EQ(tex_mathcode(200), 0);
    // the loaded macros work
    EXPECT_EQ(expand("\\swap xy"), "yx");
}

TEST(TexSaved, LayoutOfTheFile) {
    fresh();
    tex_reset_tables();
    for (int f = 0; f < 16; f++)
        for (int s = 0; s < 4; s++) tex_set_fam(f, s, f * 4 + s, tex_fam_size(f, s));
    tex_def("ab", "xyz", 3);
    tex_mathdef("m", 0x1234);
    tex_chardef(65, "q");
    std::string b = test_read_file(saved_file(test_tmpdir()));
    // 128 + 512 + 256 bytes of tables, then the records
    ASSERT_GT(b.size(), 896u);
    EXPECT_EQ((unsigned char)b[2], 1);    // fontfam[0][1] = 1, little-endian
    EXPECT_EQ((unsigned char)b[3], 0);
    double d;
    memcpy(&d, b.data() + 128, 8);
    EXPECT_DOUBLE_EQ(d, 1.0);
    size_t p = 896;
    int bucket = (unsigned char)b[p] | ((unsigned char)b[p + 1] << 8);
    EXPECT_EQ(bucket, hash_str("ab"));
    EXPECT_EQ(b[p + 2], 3);               // npm
    EXPECT_EQ(b.substr(p + 4, 3), std::string("\x02" "ab", 3));
    EXPECT_EQ(b.substr(p + 7, 4), std::string("\x03" "xyz", 4));
    EXPECT_EQ(b.substr(p + 11, 2), std::string("\xff\x0f", 2));   // 4095 ends the macros
    EXPECT_EQ(b.substr(p + 15, 4), std::string("\x34\x12\x01m", 4));
    EXPECT_EQ(b.substr(p + 19, 2), std::string("\xff\x0f", 2));
    // 256 counted strings: code 65 is "q", the others empty
    EXPECT_EQ(b.size(), p + 21 + 256 + 1);
    EXPECT_EQ(b.substr(p + 21 + 65, 2), std::string("\x01q", 2));
}

TEST(TexSaved, DamagedFilesChangeNothing) {
    fresh();
    define_sample();
    std::string dir = test_tmpdir();
    std::string good = test_read_file(saved_file(dir));
    std::string bad_npm = good;
    bad_npm[896 + 2] = 99;   // first macro record: npm far too large
    struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"inside the family sizes", good.substr(0, 300)},
        {"inside a macro record", good.substr(0, 900)},
        {"inside the character definitions", good.substr(0, good.size() - 3)},
        {"parameter count", bad_npm},
    };
    for (auto &c : cases) {
        fresh();
        tex_def("keep", "me", 0);
        test_write_file(dir, "bad.ini", c.bytes);
        testing::internal::CaptureStdout();
        int rc = tex_preload_file((dir + "/bad.ini").c_str());
        std::string msg = testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, -1) << c.what;
        EXPECT_HAS(msg, "damaged or cut short");
        EXPECT_EQ(tex_finddef("swap"), nullptr) << c.what;
        EXPECT_NE(tex_finddef("keep"), nullptr) << c.what;
        EXPECT_EQ(tex_fam_font(1, 0), 1) << c.what;
    }
}

TEST(TexSaved, MissingAndUnwritableFiles) {
    fresh();
    testing::internal::CaptureStdout();
    EXPECT_EQ(tex_preload_file("/nonexistent-dir/inittex.ini"), -1);
    EXPECT_EQ(tex_presave_file("/nonexistent-dir/inittex.ini"), -1);
    std::string msg = testing::internal::GetCapturedStdout();
    // one message from each, and nothing else
    EXPECT_EQ(msg, "0: Could not open inittex.ini file \n0: Could not open inittex.ini file \n");
}

TEST(TexSaved, LongDefinitionsAreLeftOutWithAMessage) {
    fresh();
    tex_def("long", std::string(300, 'y').c_str(), 0);
    tex_def("short", "s", 0);
    std::string dir = test_tmpdir();
    std::string path = dir + "/inittex.ini";
    testing::internal::CaptureStdout();
    EXPECT_EQ(tex_presave_file(path.c_str()), 0);
    std::string msg = testing::internal::GetCapturedStdout();
    EXPECT_HAS(msg, "longer than 255 bytes, not saved");
    fresh();
    EXPECT_EQ(tex_preload_file(path.c_str()), 0);
    EXPECT_EQ(tex_finddef("long"), nullptr);
    EXPECT_NE(tex_finddef("short"), nullptr);
}

TEST(TexSaved, ShippedDefinitionsLoad) {
    std::string path = std::string(QOV_BUILD_BIN) + "/exe/inittex.ini";
    if (!std::ifstream(path)) GTEST_SKIP() << "inittex.ini not built yet";
    fresh();
    ASSERT_EQ(tex_preload_file(path.c_str()), 0);
    ASSERT_NE(tex_findmathdef("alpha"), nullptr);
    EXPECT_EQ(*tex_findmathdef("alpha"), 0x010B);
    EXPECT_EQ(*tex_findmathdef("sum") >> 12, 1);   // large operators centre on the axis
    for (const char *m : {"'", "`", "\"", "^", "~"}) {
        ASSERT_NE(tex_finddef(m), nullptr) << m;
        EXPECT_EQ(tex_finddef(m)->npm, 1) << m;
    }
    EXPECT_NE(tex_finddef("neq"), nullptr);
    for (const char *m : {"pm", "times", "cdot", "leq", "geq", "infty", "partial", "int",
                          "rightarrow", "Gamma", "omega"})
        EXPECT_NE(tex_findmathdef(m), nullptr) << m;
    EXPECT_EQ(tex_fam_font(1, 0), 15);
    EXPECT_DOUBLE_EQ(tex_fam_size(1, 1), 0.7);
}

}  // namespace
