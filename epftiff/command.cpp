// command.cpp: epftiff's command line: TIFF preview for path-code files of
// the earlier revision.
//
// Reads out.dvi, draws it into a 200 x 200 raster and writes NAME.epf: the
// EPS file NAME.eps with the raster joined as a TIFF preview.
#include <cstdio>
#include <cstring>
#include <string>

#include "epftiff/command.h"
#include "base/msgout.h"
#include "epftiff/etiff.h"
#include "printer/epf.h"
#include "platform/outfile.h"

int et_command(const char *dvi, int argc, char **argv) {
    et_reset();
    FILE *in = std::fopen(dvi, "rb");
    if (!in) {
        msg_printf("Unable to open OUT.DVI for input, run DVIQOV first\n");
        return 1;
    }
    // Never written over its input; no temporary file left when interrupted.
    of_note_input(fileno(in));
    of_catch_signals();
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
    msg_printf("Adding TIFF, Include the EPF file into WordPerfect.");
    if (!name || !*name) {
        msg_printf("You must give the name of the qov file.\n");
        std::fclose(in);
        return 3;
    }
    // Names of any length: room for the name and its new extension.
    size_t room = std::strlen(name) + 8;
    std::string outs(room, '\0'), epss(room, '\0');
    epf_change_ext(name, ".epf", outs.data(), (int)room);
    epf_change_ext(name, ".eps", epss.data(), (int)room);
    const char *out = outs.c_str(), *eps = epss.c_str();
    msg_printf("\n");
    msg_printf("Writing output to file {%s} \n", out);
    msg_flush();

    int st = et_draw_file(in, debug);
    std::fclose(in);
    if (st != ET_OK) return 1;

    msg_printf("Writing out TIFF image \n");
    epf_image img = et_epf_image();
    int r = epf_write(eps, out, &img);
    if (r == EPF_OK) return 0;
    return r == EPF_NO_EPS ? 3 : 1;
}
