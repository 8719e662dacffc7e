// fontchart: draws a sample of every installed font into out.dvi in the
// current folder, one line per font, through the graphics core and the
// vector character drawer.  Usage: fontchart FONTDIR
#include <cstdio>
#include <string>

#include "graphics/graphics.h"
#include "base/options.h"
#include "text/font.h"

namespace {

// Sets one character with ligatures and kerning, as the typesetter does.
double set_text(int f, const std::string &s, double x, double y, double h) {
    for (size_t i = 0; i < s.size(); i++) {
        int c = (unsigned char)s[i];
        while (i + 1 < s.size() && char_lig(f, &c, (unsigned char)s[i + 1])) i++;
        float k = 0;
        if (i + 1 < s.size()) char_kern(f, c, (unsigned char)s[i + 1], &k);
        g_move(x, y);
        g_char(f, c);
        x += (font_char_wx(f, c) + k) * h;
    }
    return x;
}

double set_codes(int f, int from, int to, double x, double y, double h, double right) {
    for (int c = from; c <= to && x < right; c++) {
        double w = font_char_wx(f, c);
        if (w <= 0) continue;
        g_move(x, y);
        g_char(f, c);
        x += w * h + 0.04;
    }
    return x;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fontchart FONTDIR\n");
        return 1;
    }
    font_set_dir(argv[1]);
    opt_set_dev_font(1);  // every font with its own outlines
    font_load();
    int n = 0;
    for (int f = 1; f <= font_count(); f++) n += font_entry(f)->name != nullptr;
    const double row = 0.62, width = 21, h = 0.38;
    double height = n * row + 1.0;
    g_open(width, height);
    double y = height - 0.8;
    for (int f = 1; f <= font_count(); f++) {
        if (!font_entry(f)->name) continue;
        font_load_metric(f);
        g_set_hei(0.25);
        char label[64];
        std::snprintf(label, sizeof label, "%d %s", f, font_entry(f)->name);
        set_text(1, label, 0.3, y, 0.25);
        g_set_hei(h);
        double x = 3.2;
        int enc = font_get_encoding(f);
        if (enc == 3 || enc == 4 || enc == 10) {
            x = set_text(f, "Quick brown fox, fine office: 0123 ", x, y, h);
            set_codes(f, 192, 255, x, y, h, width - 0.5);
        } else if (enc == 11) {
            set_codes(f, 1, 12, x, y, h, width - 0.5);
        } else if (enc == 7) {
            g_set_hei(h * 0.6);
            set_codes(f, 1, 255, x, y + 0.25, h * 0.6, width - 0.5);
        } else {
            set_codes(f, 1, 255, x, y, h, width - 0.5);
        }
        y -= row;
    }
    g_close();
    return 0;
}
