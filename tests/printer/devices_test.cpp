// Whole pages through the reader and every device: the streams are
// decoded back into pixels and compared with the raster and with where the
// drawing must be; plus the byte-level rules of each stream.
#include "tests/printer/pixfile.h"

#include "printer/failure.h"
#include "printer/fill.h"

#include <gtest/gtest.h>
#include <png.h>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// A test picture on a 6 x 4 cm page: a filled box at the top left, an
// "F" of lines, a dashed line, a red Bezier and a grey triangle.
pcfile picture() {
    pcfile f;
    f.size(6, 4).dashlen(0.04f).lstyle(PC_SOLID_WORD).lwidth(0).color(0, 0, 0, 1);
    // The centre of this box, (1.0, 3.25), lies off both middle lines of the page. A page printed
    // upside down therefore puts it where the picture is white, and the LaserJet test looks for it
    // there.
    f.poly({{0.5f, 3.0f}, {1.5f, 3.0f}, {1.5f, 3.5f}, {0.5f, 3.5f}}).code(PC_FILL);
    f.code(PC_NEWPATH).move(2.0f, 0.5f).line(2.0f, 3.0f).line(3.2f, 3.0f).code(PC_STROKE);
    f.move(2.0f, 1.8f).dline(2.8f, 1.8f);
    f.lstyle(0xF000001Au).lwidth(0.05f).move(0.3f, 0.3f).dline(5.7f, 0.3f);
    f.color(255, 0, 0, 1).code(PC_NEWPATH).move(3.5f, 1.0f).bezier(4.0f, 3.5f, 5.0f, 3.5f, 5.5f, 1.0f).code(PC_STROKE);
    f.color(128, 128, 128, 1).poly({{3.8f, 0.6f}, {5.6f, 0.6f}, {4.7f, 2.0f}}).code(PC_FILL);
    return f;
}

// Runs dev_reset before the type is set, so a test must set its own flags after this call, not
// before it.
void settings(int type) {
    dev_reset();
    dev_set().dev_type = type;
}

// --- decoders -------------------------------------------------------------

struct pcl_stream {
    // A key is the two group characters, the number if there is one, and the final letter. "*rB"
    // has no digits because that command carries no number.
    std::map<std::string, int> cmds;        // "*t150R" and the like, counted
    // Indexed as row, plane, byte. A LaserJet row has one plane and a PaintJet row three.
    std::vector<std::vector<std::vector<unsigned char>>> rows;   // rows of planes of bytes
    // mode holds the number of the last "*b#M" command and stays 0 when the stream sends none.
    int resets = 0, formfeeds = 0, mode = 0;
};

// Walks the stream one command at a time and steps over the row data by its stated length, so data
// bytes equal to escape or form feed are not taken for commands.
pcl_stream pcl_decode(const std::vector<unsigned char> &s) {
    pcl_stream p;
    std::vector<std::vector<unsigned char>> cur;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '\f') { p.formfeeds++; i++; continue; }
        EXPECT_EQ(s[i], 27) << "at " << i;
        // EXPECT_EQ does not stop the test, so the loop has to end here itself once the position
        // no longer stands on a command.
        if (s[i] != 27 || i + 1 >= s.size()) break;
        if (s[i + 1] == 'E') { p.resets++; i += 2; continue; }
        char group = (char)s[i + 1], kind = (char)s[i + 2];
        i += 3;
        int n;
        char letter;
        // On success i must stand just past the letter, where row data begins. On failure it must
        // still stand on the letter, which is read here instead.
        if (!pcl_number(s, i, n, letter)) {   // "\033*rB"
            letter = (char)s[i++];
            // Any negative value marks a missing number, while 0 is a real one, as in "*b0W" for a
            // blank row.
            n = -1;
        }
        std::string key = std::string(1, group) + kind + (n >= 0 ? std::to_string(n) : "") + letter;
        // V brings a plane with more to follow in the same row and W brings the last one. Planes
        // therefore gather in cur until a W closes the row.
        if (group == '*' && kind == 'b' && (letter == 'W' || letter == 'V')) {
            // n counts the bytes as sent, so i advances by n however long the row becomes once its
            // run pairs are expanded.
            cur.push_back(pcl_row(&s[i], n, p.mode == 1));
            i += n;
            if (letter == 'W') { p.rows.push_back(cur); cur.clear(); }
            continue;
        }
        // Has to be noted as the stream is read, since the mode decides how the rows after it are
        // decoded.
        if (group == '*' && kind == 'b' && letter == 'M') p.mode = n;
        p.cmds[key]++;
    }
    return p;
}

// Ink of a monochrome raster: the LaserJet rows (top first), bit 7 leftmost, 1 ink.
page lj_page(const pcl_stream &p, int w) {
    page g;
    // The width comes from the caller because the stream may leave out the white end of a row, so
    // the longest row does not give it.
    g.w = w;
    g.h = (int)p.rows.size();
    for (auto &r : p.rows) {
        std::vector<int> line(w, 0);
        for (int x = 0; x < w; x++) {
            size_t k = x / 8;
            // Columns past the bytes sent count as white. For x = 9 the dot is bit 6 of byte 1.
            line[x] = k < r[0].size() ? (r[0][k] >> (7 - x % 8)) & 1 : 0;
        }
        g.px.push_back(line);
    }
    return g;
}

// PaintJet rows: colour index = plane bits (red 1, green 2, blue 4).
page pj_page(const pcl_stream &p, int w) {
    page g;
    g.w = w;
    g.h = (int)p.rows.size();
    for (auto &r : p.rows) {
        EXPECT_EQ(r.size(), 3u);
        std::vector<int> line(w, 0);
        // Each plane must cover all w dots, as its bytes are read without a length check. A dot
        // set in the first two planes gets 1 | 2 = 3.
        for (int x = 0; x < w; x++)
            for (int pl = 0; pl < 3; pl++) line[x] |= ((r[pl][x / 8] >> (7 - x % 8)) & 1) << pl;
        g.px.push_back(line);
    }
    return g;
}

// Epson bands back into raster rows: ink[y][x] with y a raster row number.
std::map<int, std::vector<int>> epson_decode(const std::vector<unsigned char> &s, int ny, bool pins24, int *ff) {
    std::map<int, std::vector<int>> rows;
    int band_h = pins24 ? 24 : 8;
    // Bands are sent from the top down, so this is the bottom row of the highest one: ny rounded
    // up to whole bands, less one band. With ny = 200 and 24 pins it is 9 * 24 - 24 = 192.
    int band = (ny + band_h - 1) / band_h * band_h - band_h;
    size_t i = 0;
    *ff = 0;
    while (i < s.size()) {
        if (s[i] == '\f') { (*ff)++; i++; continue; }
        EXPECT_EQ(s[i], 27);
        if (s[i] != 27) break;
        // The column count is sent low byte first. The 24-pin header is one byte longer, and
        // adding pins24 as 0 or 1 shifts the two positions.
        int n = s[i + 2 + pins24] | s[i + 3 + pins24] << 8;
        if (pins24) EXPECT_EQ(std::string(s.begin() + i, s.begin() + i + 3), "\033*'");
        else EXPECT_EQ(s[i + 1], 'L');
        i += pins24 ? 5 : 4;
        // The count is in columns, and a 24-pin column takes three bytes.
        int bytes = pins24 ? 3 * n : n;
        // Indexing the map creates the row, so a band without ink still leaves its rows in the
        // result.
        for (int j = 0; j < band_h; j++) rows[band + j];
        for (int c = 0; c < bytes; c++) {
            int x = pins24 ? c / 3 : c, part = pins24 ? c % 3 : 0;
            for (int bit = 0; bit < 8; bit++) {
                if (!((s[i + c] >> bit) & 1)) continue;
                // The first byte of a 24-pin column holds its top eight rows, and bit 7 is the
                // highest row of a byte. Part 0 covers rows 16 to 23 of the band and part 2 rows 0
                // to 7, so 0x81 in part 2 marks rows 7 and 0.
                int j = pins24 ? (2 - part) * 8 + bit : bit;
                std::vector<int> &r = rows[band + j];
                // A row grows only as far as its last ink dot, so the reader of the result must
                // take missing columns as white.
                if ((int)r.size() <= x) r.resize(x + 1, 0);
                r[x] = 1;
            }
        }
        i += bytes;
        // Each band must end in a carriage return and a feed of 24 units. The next header is
        // looked for right after these four bytes.
        EXPECT_EQ(std::string(s.begin() + i, s.begin() + i + 4), "\r\033J\x18");
        i += 4;
        band -= band_h;
    }
    return rows;
}

int count_ink(const page &p) {
    int n = 0;
    for (auto &r : p.px)
        for (int v : r) n += v != 0;
    return n;
}

// Dot of a point in cm on the reader's grid.
int dot_x(double x) { return (int)(x * pix_get_fit()->d_xscale + 1); }
// Both functions use the current fit, so they hold for the page drawn last and need a pc_draw
// before them. y counts up from the bottom, so in rows listed top first the index is ny - 1 -
// dot_y.
int dot_y(double y) { return (int)(y * pix_get_fit()->d_yscale + 1); }

}  // namespace

TEST(Devices, LaserJetPageDecodesToTheRasterWithAndWithoutCompression) {
    for (int mode = 0; mode < 3; mode++) {   // run pairs, -old, -compress
        int old = mode == 1;
        settings(DEV_LASERJET);
        dev_set().dev_hires = 1;
        // With flipping off, x and y of the picture stay x and y of the raster, as the spot checks
        // below need.
        dev_set().dev_noflip = 1;
        dev_set().dev_hpplus = !old;
        dev_set().bmp_compress = mode == 2;
        bitmap *b = pc_draw(picture());
        ASSERT_NE(b, nullptr);
        page want = raster_page(b, b->nx, b->ny);
        pcl_stream p = pcl_decode(pc_print(b));
        EXPECT_EQ(p.resets, 1);
        EXPECT_EQ(p.formfeeds, 1);
        EXPECT_EQ(p.cmds["*t300R"], 1);
        EXPECT_EQ(p.cmds["*r1A"], 1);
        EXPECT_EQ(p.cmds["*rB"], 1);
        // The -old mode sends no mode command, so the decoder's 0 remains and the rows are taken
        // as raw bytes.
        EXPECT_EQ(p.mode, old ? 0 : 1);
        page got = lj_page(p, b->nx);
        ASSERT_EQ(got.h, b->ny);
        EXPECT_EQ(got.px, want.px);
        // The filled box sits at the top left of the page sent first.
        int top = b->ny - 1;
        // The middle of the box must be ink and its mirror image, at height 4 - 3.25 = 0.75, must
        // be white. A page sent bottom row first would fail both.
        EXPECT_EQ(got.at(dot_x(1.0), top - dot_y(3.25)), 1);
        EXPECT_EQ(got.at(dot_x(1.0), top - dot_y(0.75)), 0);
        // Two blank pages would also compare equal, so a minimum of ink is required.
        EXPECT_GT(count_ink(got), 1000);
    }
}

TEST(Devices, LaserJetRowRules) {
    settings(DEV_LASERJET);
    bitmap *b = bmp_open(1127, 4, 0, 0);
    // Row 3 is the top of a raster of four rows, so it is the first one sent. Dots 0 to 799 are
    // 800 / 8 = 100 bytes.
    bmp_paintrange(b, 3, 0, 799);   // 100 black bytes, then white
    pcl_stream raw;
    std::vector<unsigned char> s = pc_print(b);
    std::string str(s.begin(), s.end());
    EXPECT_EQ(str.substr(0, 19), "\033E\033*t150R\033*b1M\033*r1A");
    // A pair is the count less one and then the byte, so 0x63 = 99 stands for 100 bytes of 0xff.
    // The white rest of the row is not sent.
    EXPECT_EQ(str.substr(19, 7), "\033*b2W\x63\xff");
    EXPECT_EQ(str.substr(26), "\033*b0W\033*b0W\033*b0W\033*rB\f");
    // With these two settings the reset, the mode command and the form feed are all gone, and the
    // 100 bytes go out one by one.
    dev_set().dev_hpplus = 0;
    dev_set().dev_noff = 1;
    s = pc_print(b);
    str.assign(s.begin(), s.end());
    EXPECT_EQ(str.substr(0, 15), "\033*t150R\033*r1A\033*b");
    EXPECT_EQ(str.substr(15, 4), "100W");
    EXPECT_EQ(str.substr(19, 100), std::string(100, '\xff'));
    EXPECT_EQ(str.substr(str.size() - 4), "\033*rB");
    // Long runs are cut at 251 bytes.
    unsigned char in[600], out[1200];
    std::fill(in, in + 600, 0);
    // 600 bytes split into runs of 251, 251 and 98. That makes three pairs, six bytes, with the
    // counts 250, 250 and 97.
    EXPECT_EQ(dev_runpairs(in, 600, rev, out), 6);
    EXPECT_EQ(out[0], 250);
    EXPECT_EQ(out[2], 250);
    EXPECT_EQ(out[4], 97);
    bmp_close(b);
}

TEST(Devices, EpsonBandsDecodeToTheRaster) {
    for (int hires = 0; hires <= 1; hires++) {
        settings(DEV_EPSON);
        dev_set().dev_hires = hires;
        bitmap *b = pc_draw(picture());
        ASSERT_NE(b, nullptr);
        int ff;
        auto rows = epson_decode(pc_print(b), b->ny, hires, &ff);
        EXPECT_EQ(ff, 1);
        int checked = 0;
        // Goes up to and including ny, because the raster has a paintable row there, as the short
        // raster test below shows.
        for (int y = 0; y <= b->ny; y++) {
            std::vector<int> r = rows[y];
            for (int x = 0; x < b->nx; x++) {
                int got = x < (int)r.size() ? r[x] : 0;
                // bmp_getpixel gives 1 for white and the decoded rows hold 1 for ink, hence the
                // negation.
                ASSERT_EQ(got, !bmp_getpixel(b, x, y)) << "x " << x << " y " << y << " hires " << hires;
                checked += got;
            }
        }
        EXPECT_GT(checked, 300);
        // Rows above the raster are blank.
        for (auto &kv : rows) {
            // The top band is rounded up to whole bands and so can reach past the raster. With ny
            // = 200 and 24 pins it covers rows 192 to 215.
            if (kv.first > b->ny) {
                EXPECT_EQ(std::count(kv.second.begin(), kv.second.end(), 1), 0);
            }
        }
    }
}

TEST(Devices, EpsonShortRasterIsOneBand) {
    settings(DEV_EPSON);
    dev_set().dev_noff = 1;
    // With ny = 7 the rows 0 to 7 fill exactly one band of 8 pins.
    bitmap *b = bmp_open(16, 7, 0, 0);
    bmp_paintrange(b, 7, 0, 3);   // the top row (ny)
    bmp_paintrange(b, 0, 2, 2);
    std::vector<unsigned char> s = pc_print(b);
    // Row 7 gives 0x80 in columns 0 to 3 and row 0 adds 1 in column 2. Only 4 of the 16 columns
    // are sent. The length 12 is spelled out because the text contains a zero byte.
    EXPECT_EQ(std::string(s.begin(), s.end()), std::string("\033L\x04\x00\x80\x80\x81\x80\r\033J\x18", 12));
    dev_set().dev_hires = 1;
    s = pc_print(b);
    // 24 pins: rows 0-7 in each column's third byte; 12 bytes left after the
    // trailing zeros give 12 / 3 + 1 = 5 columns.
    std::string want("\033*'\x05\x00", 5);
    want += std::string("\0\0\x80", 3) + std::string("\0\0\x80", 3) + std::string("\0\0\x81", 3) + std::string("\0\0\x80", 3);
    // The header announces five columns, so a blank fifth one has to follow the four with ink.
    want += std::string("\0\0\0", 3) + "\r\033J\x18";
    EXPECT_EQ(std::string(s.begin(), s.end()), want);
    bmp_close(b);
}

TEST(Devices, PaintJetPlanesCarryTheColours) {
    settings(DEV_PAINTJET);
    dev_set().dev_over = 1;
    bitmap *b = pc_draw(picture());
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->iscolor);
    pcl_stream p = pcl_decode(pc_print(b));
    // The decoder counts this W as a plain command, since only the "*b" group is treated as
    // carrying row data.
    EXPECT_EQ(p.cmds["&k3W"], 1);
    EXPECT_EQ(p.cmds["*r3U"], 1);
    EXPECT_EQ(p.cmds["*t90R"], 1);
    EXPECT_EQ(p.cmds["*r" + std::to_string(b->nx) + "S"], 1);
    page got = pj_page(p, b->nx);
    page want = raster_page(b, b->nx, b->ny);
    ASSERT_EQ(got.h, b->ny);
    int red = 0;
    for (int y = 0; y < got.h; y++)
        for (int x = 0; x < got.w; x++) {
            // Only the low three bits of the raster's colour index have a plane to be compared
            // with.
            ASSERT_EQ(got.px[y][x], want.px[y][x] & 7) << x << " " << y;
            red += got.px[y][x] == 1;
        }
    EXPECT_GT(red, 20);   // the red curve
}

TEST(Devices, PngShowsThePageInColourAtFullSize) {
    settings(DEV_PNG);
    dev_set().dev_noflip = dev_set().dev_nosquash = 1;
    std::string name = std::string(testing::TempDir()) + "/pix_test.png";
    std::snprintf(dev_set().outbitname, sizeof dev_set().outbitname, "%s", name.c_str());
    pcfile f = picture();
    bitmap *b = pc_draw(f);
    ASSERT_NE(b, nullptr);
    // 6 cm are 354.3 dots, which go up to 360, less one.
    EXPECT_EQ(b->nx, 359);   // 6 cm at 150 dpi on the 8-dot grid
    open_outbit(name.c_str());
    dev_print(b);
    // The file has to be closed before it is read back, or its last bytes might still be in a
    // buffer.
    close_output();
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, name.c_str()));
    // The format must be set between the two libpng calls: PNG_IMAGE_SIZE depends on it, and the
    // final read converts the pixels to it.
    img.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> px(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
    ASSERT_EQ((int)img.width, b->nx);
    ASSERT_EQ((int)img.height, b->ny);
    page want = raster_page(b, b->nx, b->ny);
    for (int y = 0; y < b->ny; y++)
        for (int x = 0; x < b->nx; x++) {
            const unsigned char *c = &px[3 * ((size_t)y * b->nx + x)];
            // Any non-zero channel sets its bit, so pure red gives index 1 and white gives 7.
            int idx = (c[0] ? 1 : 0) | (c[1] ? 2 : 0) | (c[2] ? 4 : 0);
            ASSERT_EQ(idx, want.px[y][x] & 7) << x << " " << y;
        }
    unlink(name.c_str());
    pix_reset();
}

TEST(Devices, TiffPreviewHoldsTheRaster) {
    settings(DEV_WP);
    std::string dir = testing::TempDir();
    std::string base = dir + "/pixwp";
    FILE *e = std::fopen((base + ".eps").c_str(), "wb");
    ASSERT_NE(e, nullptr);
    // The device joins its preview to an existing .eps file, so one has to be in place before
    // dev_print.
    std::fputs("%!PS-Adobe-3.0 EPSF-3.0\n", e);
    std::fclose(e);
    // The extension given here is replaced: the PostScript is taken from the .eps beside it and
    // the result is written as .epf.
    std::snprintf(dev_set().outbitname, sizeof dev_set().outbitname, "%s.x", base.c_str());
    bitmap *b = pc_draw(picture());
    ASSERT_NE(b, nullptr);
    // The preview is 200 by 200 dots although the page is 6 by 4 cm.
    EXPECT_EQ(b->nx, 200);
    EXPECT_EQ(b->ny, 200);
    dev_print(b);
    std::string s;
    {
        FILE *f = std::fopen((base + ".epf").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        int c;
        while ((c = std::fgetc(f)) != EOF) s += (char)c;
        std::fclose(f);
    }
    auto u32 = [&](size_t at) { return pc_get_int((const unsigned char *)s.data() + at); };
    // In the binary EPS header the four bytes at 20 hold the offset of the TIFF part.
    size_t tiff = u32(20);
    // The image takes 200 rows of 25 bytes, 5000 in all. The check keeps the reads below inside
    // the file.
    ASSERT_LT(tiff + 122 + 5000, s.size());
    // StripOffsets is the 7th directory entry.
    size_t img = tiff + u32(tiff + 10 + 6 * 12 + 8);
    for (int j = 0; j < 200; j++)
        for (int x = 0; x < 200; x++) {
            int bit = ((unsigned char)s[img + j * 25 + x / 8] >> (7 - x % 8)) & 1;
            // The file lists rows from the top, so its row 0 is raster row 199. A 1 is white on
            // both sides and nothing is inverted.
            ASSERT_EQ(bit, bmp_getpixel(b, x, 199 - j)) << x << " " << j;
        }
    unlink((base + ".eps").c_str());
    unlink((base + ".epf").c_str());
    pix_reset();
}

TEST(Fitting, PagesOnTheLaserJet) {
    double cm = 19;
    int dots;
    // Changes both arguments: 19 cm are 1122.05 dots, which go up to 1128 less one, and cm becomes
    // the length of those 1127 dots.
    cmtobits(&cm, &dots, 150);
    EXPECT_EQ(dots, 1127);
    EXPECT_NEAR(cm, 19.084, 0.001);
    cm = 27;
    cmtobits(&cm, &dots, 150);
    EXPECT_EQ(dots, 1599);
    EXPECT_NEAR(cm, 27.076, 0.001);

    struct {
        float w, h;
        int noflip, nosquash;
        const char *says;
        int flipit;
        // For the 24 cm page that may not be flipped this is 19.084 / 24 = 0.795, the paper width
        // over the page width.
        double s;   // dots per cm over the device's 150 dpi grid
    } cases[] = {
        {24, 18, 0, 0, "Flipping graph to fit on page better \n", 1, 1.0},
        {24, 18, 1, 0, "Squashing onto page by factor 0.79516", 0, 0.795},
        {30, 20, 0, 1, "Flipping graph to fit on page better \n", 1, 1.0},
        {5, 5, 0, 0, "", 0, 1.0},
    };
    for (auto c : cases) {
        settings(DEV_LASERJET);
        dev_set().dev_noflip = c.noflip;
        dev_set().dev_nosquash = c.nosquash;
        testing::internal::CaptureStdout();
        pcfile f;
        f.size(c.w, c.h);
        bitmap *b = pc_draw(f);
        std::string said = testing::internal::GetCapturedStdout();
        ASSERT_NE(b, nullptr);
        // Compares only the start of the output, so an empty text accepts whatever was printed.
        EXPECT_EQ(said.substr(0, std::strlen(c.says)), c.says) << c.w << "x" << c.h;
        const pix_fit *fit = pix_get_fit();
        EXPECT_EQ(fit->flipit, c.flipit);
        // (nx - 2) / devxcm is the dots per cm of the unsquashed raster, so the quotient is 1
        // unless the page was squashed.
        EXPECT_NEAR(fit->d_xscale * fit->devxcm / (b->nx - 2), c.s, 0.001);
        pix_reset();
    }
}

TEST(Reader, LineWidthAndDashUnitInDots) {
    settings(DEV_LASERJET);
    dev_set().dev_hires = 1;
    pcfile f;
    f.size(10, 10).lwidth(0.1f).dashlen(0.001f).lstyle(0xA000001Cu);   // on, off, on
    bitmap *b = pc_draw(f);
    ASSERT_NE(b, nullptr);
    // 0.1 cm at 300 dpi is 11.8 dots, rounded to 12.
    EXPECT_EQ(b->lwidth, 12);
    // 0.001 cm would be 0.12 dots, so the dash unit is held at one dot.
    EXPECT_EQ(b->lstyle_dotlen, 1);
    pix_reset();
}

TEST(Reader, StrokeThenFillWithoutNewpathFillsTheStrokedPath) {
    settings(DEV_LASERJET);
    pcfile f;
    f.size(4, 4).move(1, 1).line(3, 1).line(3, 3).code(PC_CLOSEPATH).code(PC_STROKE).code(PC_FILL);
    testing::internal::CaptureStdout();
    bitmap *b = pc_draw(f);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(b, nullptr);
    // The path is the triangle (1, 1), (3, 1), (3, 3). This point lies below its slanted side, and
    // the next one, with x and y swapped, above it.
    EXPECT_EQ(bmp_getpixel(b, dot_x(2.7), dot_y(1.5)), 0);   // inside the triangle: ink
    EXPECT_EQ(bmp_getpixel(b, dot_x(1.5), dot_y(2.7)), 1);
    pix_reset();
}

TEST(Reader, BadRecordsAreReportedAndSurvived) {
    struct {
        const char *what;
        pcfile f;
        const char *says;
    } cases[] = {
        {"unknown codes", pcfile().size(4, 4).code(8).code(18).code(65544), "Error in PATH codes in .DVI file 8\nError in PATH codes in .DVI file 18\nError in PATH codes in .DVI file 8\n"},
        {"drawing before the size", pcfile().move(1, 1).line(2, 2).size(4, 4), "Error in .DVI file: record 1 before the size record, ignored \n"},
        {"cut short", pcfile().size(4, 4).move(1, 1), ""},
        {"not finite", pcfile().size(4, 4).move(NAN, 1).line(INFINITY, -INFINITY).code(PC_STROKE).lwidth(NAN).dashlen(INFINITY), "Non-finite coordinate"},
        {"huge", pcfile().size(4, 4).lwidth(1e30f).move(-1e30f, 1e30f).line(1e30f, -1e30f).bezier(1e30f, 1e30f, -1e30f, 5, 3, 3).code(PC_STROKE).code(PC_FILL).code(PC_CLIP).dline(1e30f, 1e30f), ""},
        {"second size", pcfile().size(4, 4).size(400, 400), "Error in .DVI file: a second size record, ignored \n"},
    };
    // Removes half of the last cell, so the file ends inside a coordinate. The index ties this
    // line to the order of the table.
    cases[2].f.bytes.resize(cases[2].f.bytes.size() - 2);
    for (auto &c : cases) {
        settings(DEV_LASERJET);
        testing::internal::CaptureStdout();
        bitmap *b = pc_draw(c.f);
        std::string said = testing::internal::GetCapturedStdout();
        ASSERT_NE(b, nullptr) << c.what;
        // An empty text is found in any output, so those cases check only that a page of the right
        // size comes back.
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        // 4 cm give 236.2 dots, up to 240 less one. The second size record must not change this.
        EXPECT_EQ(b->nx, 239) << c.what;
        pix_reset();
    }
}

// A point that is not a number is reported once, with the cell after it,
// whether its record is read from the middle of the file or is the last.
TEST(Reader, ANonFinitePointNamesTheCellAfterIt) {
    // size: cells 0-2, move: 3-5, the Bezier's code: cell 6, its points 7-12.
    for (int tail : {0, 6}) {
        for (int k = 0; k < 3; k++) {
            float v[6] = {1.5f, 1, 2, 1.5f, 2.5f, 1};
            // Spoils the x of the first two points and the y of the third, so both coordinates are
            // covered.
            v[2 * k + (k == 2)] = NAN;
            pcfile f;
            f.size(4, 4).move(1, 1).bezier(v[0], v[1], v[2], v[3], v[4], v[5]);
            // These records hold non-finite points too, yet the exact comparison below allows just
            // one message for the file.
            for (int i = 0; i < tail; i++) f.line(1 + 0.1f * i, 2).bezier(1, 1, NAN, 1, 2, 2);
            settings(DEV_LASERJET);
            testing::internal::CaptureStdout();
            pc_draw(f);
            std::string said = testing::internal::GetCapturedStdout();
            // Point k occupies cells 7 + 2k and 8 + 2k, so the cell after it is 9 + 2k, whichever
            // of the two was bad.
            EXPECT_EQ(said, "Non-finite coordinate in .DVI file (cell " + std::to_string(9 + 2 * k) + "), taken as 0 \n")
                << "point " << k << ", records after it " << tail;
            pix_reset();
        }
    }
}

// The run fails with status 1, back to the caller (pixmill's main).
static int failed_status(const std::function<void()> &run) {
    testing::internal::CaptureStdout();
    // Stays 0 when run returns normally, so a run that wrongly succeeds differs from the expected
    // 1.
    int status = 0;
    try {
        run();
    } catch (const pix_failure &f) {
        status = f.status;
    }
    testing::internal::GetCapturedStdout();
    pix_reset();
    return status;
}

TEST(Reader, FilesWithoutAPageFailTheRun) {
    settings(DEV_LASERJET);
    EXPECT_EQ(failed_status([] {
                  // An empty file has no size record and therefore no page.
                  FILE *m = std::tmpfile();
                  draw_file(m);
              }),
              1);
    for (float w : {0.0f, -3.0f, (float)NAN, (float)INFINITY}) {
        EXPECT_EQ(failed_status([w] {
                      pcfile f;
                      f.size(w, 5);
                      pc_draw(f);
                  }),
                  1)
            << w;
    }
    // A page that is not clamped to the paper may be too large for a raster.
    dev_set().dev_nosquash = 1;
    EXPECT_EQ(failed_status([] {
                  pcfile f;
                  f.size(1e30f, 5);
                  pc_draw(f);
              }),
              1);
}

// A direct-mode Bezier (after a dline, so the path buffer is empty) starts at
// the last point, not at the page origin.
TEST(Reader, SegmentAfterDirectLineStartsAtTheLastPoint) {
    settings(DEV_LASERJET);
    pcfile f;
    // The dline ends at (3, 2), where the curve has to begin. The curve ends at (3.4, 2.4), where
    // the last line begins.
    f.size(4, 4).move(2, 2).dline(3, 2).bezier(3.2f, 2, 3.4f, 2.2f, 3.4f, 2.4f).code(PC_STROKE)
        .line(3.4f, 3).code(PC_STROKE);
    testing::internal::CaptureStdout();
    bitmap *b = pc_draw(f);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(bmp_getpixel(b, dot_x(3.4), dot_y(2.7)), 0);   // the line after the curve
    // The samples follow the straight way from the origin to the curve's end at (3.4, 2.4), and
    // stop short of the curve itself.
    for (double t = 0.2; t < 1.8; t += 0.1)                  // nothing on the way from (0, 0)
        EXPECT_EQ(bmp_getpixel(b, dot_x(t * 1.7), dot_y(t * 1.2)), 1) << t;
    pix_reset();
}
