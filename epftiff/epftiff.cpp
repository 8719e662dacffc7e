// epftiff: TIFF preview for path-code files of the earlier revision.
//
// Reads out.dvi, draws it into a 200 x 200 raster and writes NAME.epf: the
// EPS file NAME.eps with the raster joined as a TIFF preview.
#include <cstdio>
#include <cstring>

#include "epftiff/etiff.h"
#include "printer/epf.h"

int main(int argc, char **argv) {
    FILE *in = std::fopen("out.dvi", "rb");
    if (!in) {
        std::printf("Unable to open OUT.DVI for input, run DVIQOV first\n");
        return 1;
    }
    int debug = 0;
    const char *name = nullptr;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!std::strncmp(a, "-o", 2) || !std::strncmp(a, "/o", 2)) continue;
        if (!std::strncmp(a, "-l", 2) || !std::strncmp(a, "/l", 2)) continue;
        if (!std::strncmp(a, "-d", 2)) {
            debug = 1;
            continue;
        }
        name = a;   // the last name wins
    }
    std::printf("Adding TIFF, Include the EPF file into WordPerfect.");
    if (!name || !*name) {
        std::printf("You must give the name of the qov file.\n");
        std::fclose(in);
        return 3;
    }
    char out[1024], eps[1024];
    epf_change_ext(name, ".epf", out, sizeof out);
    epf_change_ext(name, ".eps", eps, sizeof eps);
    std::printf("\n");
    std::printf("Writing output to file {%s} \n", out);
    std::fflush(stdout);

    int st = et_draw_file(in, debug);
    std::fclose(in);
    if (st != ET_OK) return 1;

    std::printf("Writing out TIFF image \n");
    epf_image img = et_epf_image();
    int r = epf_write(eps, out, &img);
    if (r == EPF_OK) return 0;
    return r == EPF_NO_EPS ? 3 : 1;
}
