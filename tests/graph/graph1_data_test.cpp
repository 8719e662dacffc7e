// Data files read into datasets by the DATA command of a graph block, big
// files streamed point by point, and bad data.
#include "tests/graph/graph1_fixture.h"

#include <cmath>

#include "interp/vars.h"

namespace {

using DataFile = GraphFixture;

// Each form of DATA, on the same kind of small files.
struct data_case {
    const char *name;
    const char *file;       // contents of d.dat
    const char *command;    // the DATA line
    int dataset;
    // Written as the fixture's points() prints them: %g keeps six digits, so 12345678901234567890
    // reads 1.23457e+19, and a star marks a missing point, whose absent value is stored as 0.
    const char *points;     // expected points of that dataset
};

// Without names, column 1 is x and each further column fills a new dataset; names take the columns
// in the same order, and Dn=Ca,Cb picks them. With C1,* each value in the file is a y and x is its
// running number. Rows are cut by the width of the first line, not by line ends: 1 2 3, 4 5, 6 7 8
// is read as 1 2 3 and 4 5 6, and the 7 8 left over is dropped.
const data_case kDataCases[] = {
    {"new datasets, first", "1 2 3\n2 4 6\n", "data d.dat", 1, "1,2 2,4"},
    {"new datasets, second", "1 2 3\n2 4 6\n", "data d.dat", 2, "1,3 2,6"},
    {"named datasets", "1 2 3\n2 4 6\n", "data d.dat d5 d7", 7, "1,3 2,6"},
    {"column mapping", "1 2 3\n2 4 6\n", "data d.dat d2=c3,c1", 2, "3,1 6,2"},
    {"all values", "1 2 3 4 5\n6 7 8 9 10\n", "data d.dat d1=c1,*", 1,
     "1,1 2,2 3,3 4,4 5,5 6,6 7,7 8,8 9,9 10,10"},
    {"missing values mark every dataset using the column", "1 * 3\n2 4 -\n3 . 9\n",
     "data d.dat d1 d2", 2, "1,3 2,0* 3,9"},
    {"missing in x", "* 2\n2 4\n", "data d.dat d1", 1, "0,2* 2,4"},
    {"comment lines and comment values", "\" heading\n1 2 ! note\n2 3 ;x\n3 4 \"q\n", "data d.dat d1", 1,
     "1,2 2,3 3,4"},
    {"separators and exponents", "1,2.5e1\t3\n2=-4E-1 .5\n", "data d.dat d2=c1,c3", 2, "1,3 2,0.5"},
    {"last incomplete row dropped", "1 2\n3 4\n5\n", "data d.dat d1", 1, "1,2 3,4"},
    {"long line, many columns", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30\n",
     "data d.dat d1=c1,c30", 1, "1,30"},
    {"inconsistent row shifts the rest", "1 2 3\n4 5\n6 7 8\n", "data d.dat d1", 1, "1,2 4,5"},
    {"line end missing at the end of the file", "1 2\r\n3 4", "data d.dat d1", 1, "1,2 3,4"},
    // Lines after the first are read in place, plain values in one scan.
    {"signs and points on the later lines", "0 0\n-1 +2\n-.5 5.\n+.25 007\n", "data d.dat d1", 1,
     "0,0 -1,2 -0.5,5 0.25,7"},
    {"values beyond the plain form on the later lines", "0 0\n1e2 12345678901234567890\n-1.5E-1 q\n",
     "data d.dat d1", 1, "0,0 100,1.23457e+19 -0.15,0"},
};

TEST_F(DataFile, FormsOfTheDataCommand) {
    for (const data_case &c : kDataCases) {
        SCOPED_TRACE(c.name);
        // The cases share one test body, so the previous datasets are released and the graph
        // reset; otherwise DATA without names would skip datasets already filled.
        graph_free();
        graph_start();
        file("d.dat", c.file);
        std::string out = messages([&] { lines({c.command}); });
        EXPECT_EQ(points(c.dataset), c.points) << out;
    }
}

TEST_F(DataFile, FormOneUsesTheFreeDatasetsInOrder) {
    file("a.dat", "1 10\n2 20\n");
    file("b.dat", "1 5 6\n2 7 8\n");
    lines({"d2 line", "data a.dat d1", "data b.dat"});
    // d1 holds data, d2 has a record but no data: b.dat goes to d2 and d3
    EXPECT_EQ(points(2), "1,5 2,7");
    EXPECT_EQ(points(3), "1,6 2,8");
    EXPECT_EQ(gr.ndata, 3);
    EXPECT_EQ(ds(2)->line, 1);   // the options given before stay
}

// The second file is shorter on purpose: if the point count were not replaced too, the old points
// 2 and 3 would still show.
TEST_F(DataFile, DatasetReadTwiceKeepsTheSecondFile) {
    file("a.dat", "1 10\n2 20\n3 30\n");
    file("b.dat", "5 50\n");
    lines({"data a.dat d1", "data b.dat d1"});
    EXPECT_EQ(points(1), "5,50");
}

// A point with either value missing is left out whole: the y of 100 has no x and the x of 4 has no
// y, so the range is 1..3 by -2..5.
TEST_F(DataFile, RunningRangeCoversPointsWithoutMissingFlag) {
    file("d.dat", "1 5\n* 100\n3 -2\n4 .\n");
    lines({"data d.dat d1"});
    EXPECT_EQ(gr.range_x1, 1);
    EXPECT_EQ(gr.range_x2, 3);
    EXPECT_EQ(gr.range_y1, -2);
    EXPECT_EQ(gr.range_y2, 5);
}

TEST_F(DataFile, FileNameFromAStringVariable) {
    file("real.dat", "1 2\n2 3\n");
    // The variable is defined as F$ but written f$ in the DATA line, so the name must be looked up
    // in upper case.
    var_def("F$", 0);
    int idx, type;
    var_find("F$", &idx, &type);
    ASSERT_GE(idx, 0);
    var_setstr(idx, "real.dat");
    lines({"data f$ d1"});
    EXPECT_EQ(points(1), "1,2 2,3");
}

TEST_F(DataFile, QuotedNameKeepsItsCaseWhenNoLowerCaseFileExists) {
    file("Mixed.DAT", "1 2\n");
    lines({"data \"Mixed.DAT\" d1"});
    EXPECT_EQ(points(1), "1,2");
}

// A first line of words is a header that names the datasets in the key; a
// *.csv file has comma-separated fields, quoted texts and blank fields.
TEST_F(DataFile, HeadersAndCsvFiles) {
    struct file_case {
        const char *name, *file, *text, *command;
        const char *d1, *d2;      // points of d1 and d2
        const char *k1, *k2;      // key texts of d1 and d2 ("" none)
        const char *message;      // expected in the output, "" no output at all
    };
    // A dataset takes its key text from the header over its y column: with time temp p, d1 gets
    // temp and d2 gets p, and the name over x is not used. An underscore in a header is stored as
    // a character code, so that it does not act as markup.
    const file_case cases[] = {
        {"plain", "d.dat", "1 2 3\n2 4 6\n", "data d.dat", "1,2 2,4", "1,3 2,6", "", "", ""},
        {"header", "d.dat", "time temp p\n1 2 3\n2 4 6\n", "data d.dat", "1,2 2,4", "1,3 2,6",
         "temp", "p", ""},
        {"header with a byte-order mark", "d.dat", "\xEF\xBB\xBFtime temp p\n1 2 3\n2 4 6\n",
         "data d.dat", "1,2 2,4", "1,3 2,6", "temp", "p", ""},
        {"header, columns mapped", "d.dat", "time temp p\n1 2 3\n2 4 6\n", "data d.dat d2=c1,c3",
         "<none>", "1,3 2,6", "", "p", ""},
        {"header of markup characters", "d.dat", "t a_b\n1 2\n", "data d.dat", "1,2", "<none>",
         "a\\char{95}b", "", ""},
        {"CSV with quoted fields", "d.csv",
         "\"time\",\"temp\",\"p\"\r\n1,2,3\r\n\"2\", 4 ,6\r\n", "data d.csv", "1,2 2,4", "1,3 2,6",
         "temp", "p", ""},
        {"CSV header with an unnamed first column", "d.csv", ",temp,p\n1,2,3\n2,4,6\n",
         "data d.csv", "1,2 2,4", "1,3 2,6", "temp", "p", ""},
        {"CSV blank fields and text fields are missing", "d.csv",
         "1,2,\"Z\xC3\xBCrich\"\n2,,\"a, \"\"b\"\"\"\n3,5,7\n", "data d.csv", "1,2 2,0* 3,5",
         "1,0* 2,0* 3,7", "", "", ""},
        {"CSV unterminated quote", "d.csv", "1,2\n2,\"4\n3,5\n", "data d.csv", "1,2 2,4 3,5", "<none>",
         "", "", "Unterminated quote in {d.csv} line 2, read to the end of the line"},
        {"key text of the script wins", "d.dat", "time temp\n1 2\n", "data d.dat", "1,2", "<none>",
         "mine", "", ""},
    };
    for (const file_case &c : cases) {
        SCOPED_TRACE(c.name);
        graph_free();
        graph_start();
        file(c.file, c.text);
        std::string out = messages([&] {
            // This case needs its key set before DATA runs, to show that a header does not
            // overwrite it. The step is chosen by the case's name, so renaming the case in the
            // table would silently drop it.
            if (std::string(c.name) == "key text of the script wins") lines({"d1 key \"mine\""});
            lines({c.command});
        });
        EXPECT_EQ(points(1), c.d1) << out;
        EXPECT_EQ(points(2), c.d2) << out;
        for (int d = 1; d <= 2; d++) {
            const char *want = d == 1 ? c.k1 : c.k2;
            const char *got = ds(d) && ds(d)->key_name ? ds(d)->key_name : "";
            EXPECT_STREQ(got, want) << "key of d" << d;
        }
        // An empty message is a stricter check, not a missing one: the command must then print
        // nothing at all.
        if (c.message[0]) EXPECT_TRUE(has(out, c.message)) << out;
        else EXPECT_EQ(out, "");
    }
}

TEST_F(DataFile, UnquotedNameIsTriedAsWrittenThenInLowerCase) {
    file("Run1.dat", "1 2\n");
    file("run2.dat", "3 4\n");
    // The first name exists as written, the second only in lower case. The failed first try for
    // RUN2.DAT must not print a message.
    std::string out = messages([&] { lines({"data Run1.dat d1", "data RUN2.DAT d2"}); });
    EXPECT_EQ(points(1), "1,2");
    EXPECT_EQ(points(2), "3,4");
    EXPECT_EQ(out, "");
}

TEST_F(DataFile, LargeFileInOnePass) {
    // 200 000 values: far beyond the 16-bit counts of old.
    std::string text;
    for (int i = 0; i < 100000; i++) text += std::to_string(i) + " " + std::to_string(2 * i) + "\n";
    file("big.dat", text);
    std::string out = messages([&] { lines({"data big.dat d1"}); });
    ASSERT_EQ(ds(1)->np, 100000);
    EXPECT_EQ(ds(1)->xv[99999], 99999);
    EXPECT_EQ(ds(1)->yv[99999], 199998);
    EXPECT_FALSE(has(out, "Too many points"));
}

TEST_F(DataFile, LinesLongerThanOneReadAreWhole) {
    // Values on both sides of 16 KB and 256 KB into a line and into the file.
    std::string pad(20000, ' '), big(300000, ' ');
    // Blanks in a row count as one separator, so the long lines are still the rows 1 2 and 5 6.
    // The gaps of 20000 and 300000 exceed 16 KB (16384) and 256 KB (262144), so a line has to be
    // joined across reads.
    file("d.dat", "1" + pad + "2\n3 4\n5" + big + "6\n7 8\n");
    std::string out = messages([&] { lines({"data d.dat d1"}); });
    EXPECT_EQ(points(1), "1,2 3,4 5,6 7,8");
    EXPECT_EQ(out, "");
}

TEST_F(DataFile, NomissRemovesMissingPoints) {
    file("d.dat", "1 2\n2 *\n3 4\n");
    lines({"data d.dat d1", "d1 nomiss"});
    // Reading keeps the missing point and NOMISS is only an option on the dataset; this call is
    // what takes the point out.
    gr_thrownomiss();
    EXPECT_EQ(points(1), "1,2 3,4");
}

// ---------------------------------------------------------------------------
// Messages and bad input
// ---------------------------------------------------------------------------
struct bad_case {
    const char *name;
    const char *file;       // contents of d.dat, null: no file
    const char *command;
    const char *message;    // expected in the output
    int dataset;
    const char *points;     // expected points afterwards
};

// Expected column counts include x: d1 d2 needs 3, and a mapping to c5 needs 5. A word in a
// number's place becomes 0 and is not marked missing, whereas nan, inf and the overflowing 1e999
// are marked.
const bad_case kBadCases[] = {
    {"missing file", nullptr, "data nofile.dat d1", "Unable to open data file {nofile.dat}", 1,
     "<none>"},
    {"empty file", "", "data d.dat d1", "Warning, expecting 2 columns in data file {d.dat} found 0", 1, ""},
    {"empty file, new datasets", "", "data d.dat", "Warning, no x and y columns in data file {d.dat}", 1,
     "<none>"},
    // The first line of words is a header; later lines of words are data.
    {"file of text", "hello world\nthis is text\n", "data d.dat d1", "Not a number {this} in {d.dat} line 2, taken as 0", 1,
     "0,0"},
    // A number with more after it is not a number: 0, as the message says,
    // not the number it starts with.
    {"number with more after it", "1 5x\n2 1-2\n3 4\n", "data d.dat d1",
     "Not a number {5x} in {d.dat} line 1, taken as 0", 1, "1,0 2,0 3,4"},
    {"column beyond the width", "1 2\n3 4\n", "data d.dat d1 d2",
     "Warning, expecting 3 columns in data file {d.dat} found 2", 2, ""},
    {"mapped column beyond the width", "1 2\n3 4\n", "data d.dat d1=c1,c5",
     "Warning, expecting 5 columns in data file {d.dat} found 2", 1, ""},
    {"NaN and infinities are missing", "1 nan\n2 inf\n3 -INF\n4 1e999\n5 6\n", "data d.dat d1",
     "Not a finite number {nan} in {d.dat} line 1", 1, "1,0* 2,0* 3,0* 4,0* 5,6"},
    {"inconsistent columns", "1 2 3\n1 2\n", "data d.dat d1",
     "MUST FIX *** Inconsistent columns in {d.dat} 2 3", 1, "1,2"},
    {"mapping without columns drops the command", "1 2\n", "data d.dat d1=c1,c0",
     "Expecting Dn=Ca,Cb   (no spaces) {D1=C1,C0}", 1, "<none>"},
    {"word that is not a dataset", "1 2\n", "data d.dat x1 d1", "Warning, found {X1}, expecting", 1,
     "1,2"},
    {"dataset 101", "1 2\n", "data d.dat d101", "Dataset number out of range {D101}", 101, "<none>"},
    {"mapping to dataset 101", "1 2\n", "data d.dat d101=c1,c2", "Dataset number out of range", 101,
     "<none>"},
    {"no file name", nullptr, "data", "Expecting a file name after DATA", 1, "<none>"},
};

TEST_F(DataFile, BadInputIsReportedAndNothingBreaks) {
    for (const bad_case &c : kBadCases) {
        SCOPED_TRACE(c.name);
        graph_free();
        graph_start();
        // Removes the file of the previous case, so that a case with a null file really runs
        // without one. The path is relative because SetUp has moved into the scratch folder.
        std::remove("d.dat");
        if (c.file) file("d.dat", c.file);
        std::string out = messages([&] { lines({c.command}); });
        EXPECT_TRUE(has(out, c.message)) << out;
        // points() indexes the dataset table directly, so 101 must not be passed to it.
        std::string got = c.dataset <= GR_MAXDATA ? points(c.dataset) : "<none>";
        EXPECT_EQ(got, c.points);
    }
}

TEST_F(DataFile, DatasetLimitIsRefusedWithAMessage) {
    std::string out = messages([&] { lines({"d100 line", "d101 line"}); });
    EXPECT_TRUE(has(out, "Dataset number 101 out of range")) << out;
    // The refused d101 must not raise the highest number in use.
    EXPECT_EQ(gr.ndata, 100);
    ASSERT_NE(ds(100), nullptr);
    EXPECT_EQ(ds(100)->line, 1);
}

TEST_F(DataFile, NewDatasetsBeyondOneHundredAreRefused) {
    // 99 datasets in use: a file of four columns finds only d100 free.
    file("d.dat", "1 2 3 4\n");
    lines({"d99 line"});
    for (int d = 1; d <= 99; d++) {
        // A record alone leaves a dataset free for DATA. Allocating its arrays, even for 0 points,
        // marks it as used, so d1 to d99 are taken without reading any files.
        graph_need_dataset(d);
        gr_dataset_alloc(d, 0);
    }
    std::string out = messages([&] { lines({"data d.dat"}); });
    EXPECT_EQ(points(100), "1,2");
    EXPECT_TRUE(has(out, "No free dataset left for column 3")) << out;
}

// ---------------------------------------------------------------------------
// Big files
// ---------------------------------------------------------------------------
std::string stream(const char *arg) {
    std::string s;
    // A failed open returns at once, without big_close. The calls pass no handle, so a stream is
    // read to its end and closed here before the next one is opened.
    if (!big_open(arg)) return "<closed>";
    double x, y;
    int m;
    char b[64];
    while (big_line(&x, &y, &m)) {
        std::snprintf(b, sizeof b, "%s%g,%g%s", s.empty() ? "" : " ", x, y, m ? "*" : "");
        s += b;
    }
    big_close();
    return s;
}

TEST_F(DataFile, BigFileForms) {
    file("b.dat", "1 10 100\n2 20\n\" comment\n3 * 300\n4 40 400");   // no final line end
    EXPECT_EQ(stream("b.dat"), "1,10 2,20 3,0* 4,40");
    // The row 2 20 has no third column and is left out. The star in column 2 does not matter here,
    // so 3,300 is not marked missing.
    EXPECT_EQ(stream("b.dat,1,3"), "1,100 3,300 4,400");
    // Column 0 for x means a running number. It counts the points delivered, so the row left out
    // makes no gap.
    EXPECT_EQ(stream("b.dat,0,3"), "1,100 2,300 3,400");
    EXPECT_EQ(stream("b.dat,1,*"), "1,1 2,10 3,100 4,2 5,20 6,3 7,0* 8,300 9,4 10,40 11,400");
    std::string out = messages([&] { EXPECT_EQ(stream("none.dat,1,2"), "<closed>"); });
    EXPECT_TRUE(has(out, "Unable to open data file {none.dat}"));
    // Column 0 is allowed for x only; as the y column it is refused with a message.
    out = messages([&] { EXPECT_EQ(stream("b.dat,1,0"), "<closed>"); });
    EXPECT_TRUE(has(out, "Expecting \"file.name,xcoloumn,ycolumn\" found [b.dat,1,0]"));
}

TEST_F(DataFile, AutoscaleBigFileSetsTheRangeOthersDoNot) {
    file("b.dat", "1 10 -5\n7 20 50\n");
    lines({"d1 bigfile \"b.dat,1,3\" autoscale", "d2 bigfile b.dat"});
    // preview_big reads through the file only to find its limits: d1 plots column 3 against column
    // 1, which gives x 1..7 and y -5..50.
    preview_big();
    EXPECT_EQ(gr.range_x1, 1);
    EXPECT_EQ(gr.range_x2, 7);
    EXPECT_EQ(gr.range_y1, -5);
    EXPECT_EQ(gr.range_y2, 50);
    EXPECT_EQ(ds(1)->xv, nullptr);   // nothing was stored
}

}  // namespace
