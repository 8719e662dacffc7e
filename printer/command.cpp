// command.cpp: pixmill's command line: rasterise out.dvi for a printer, the
// screen or a preview file.
//
// pixmill reads the path-code file out.dvi of the current folder, draws it
// into a raster sized for the chosen device and sends the raster to an
// Epson or HP printer (the printer port or a file), shows it in a window,
// adds it as a TIFF preview to an EPS file, or writes it as a PNG picture.
#include "printer/command.h"
#include "base/msgout.h"
#include "printer/devices.h"
#include "printer/epf.h"
#include "printer/failure.h"
#include "printer/picture.h"
#include "printer/reader.h"
#include "printer/vector.h"
#include "platform/instdir.h"
#include "platform/outfile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

static const char *const usage_lines[] = {
    "Usage: pixmill [-depson | -dlj] [-old] [-hires] [-debug] [-output xx.prt]\n",
    "\t-depson   To produce output for epson printers \n",
    "\t-dwp      To add tiff image to wp .eps file \n",
    "\t-dlj      To produce output for HP LaserJet printers \n",
    "\t-dpj      To produce output for HP PaintJet printers \n",
    "\t-dvt      To print bitmap to screen (preview) \n",
    "\t-dpng     To write the picture as a PNG file (default out.png) \n",
    "\t-dpdf     To write the picture as a PDF file (default out.pdf) \n",
    "\t-deps     To write the picture as an EPS file (default out.eps) \n",
    "\t-dsvg     To write the picture as an SVG file (default out.svg) \n",
    "\t-over     Overhead transparency mode for PaintJet\n",
    "\t-old\t  For old HP Laser Jet printers (no compression)\n",
    " \t-hires\t  Uses high resolution for that printer (slower)\n",
    " \t-wide     If your printer has a wide carriage \n",
    " \t-noflip   Disable's auto flipping \n",
    " \t-flip     Forces flip  \n",
    " \t-nosquash Tries to print it full size\n",
    " \t-compress Force internal bitmap compression (slow) \n",
    " \t-noff     No form feed\n",
    " \t-debug    Prints debug messages\n",
    " \t-out x.x  Prints output to file instead of printer port\n",
    " \t-r dpi    Resolution of the PNG picture (default 150, 300 with -hires)\n",
    " \t-transparent  PNG picture on a transparent page\n",
    " \t-watch    Keep the preview open, redraw it when out.dvi changes\n",
    " \t-raster   PNG picture and preview in the printers' raster look\n",
    "\n",
};

static void usage(void) {
    for (const char *l : usage_lines) msg_puts(l);
}

static bool has_prefix(const std::string &s, const char *p) { return s.compare(0, std::strlen(p), p) == 0; }

// Memory running out anywhere ends the run with a message and status 1
// (an output being replaced keeps its old contents).
static void out_of_memory(void) {
    std::set_new_handler(nullptr);
    pix_abort("\nMemory allocation failure: not enough memory for the picture \n");
}

static int pixmill(const char *dvi, int argc, char **argv) {
    dev_reset();
    pix_reset();
    dev_settings &set = dev_set();
    if (!inst_init(argc > 0 ? argv[0] : "")) msg_printf("Unable to locate files AGRV[0] wrong");
    if (argc < 2) {
        usage();
        return 0;
    }
    FILE *inf = std::fopen(dvi, "rb");
    if (!inf) pix_abort("Unable to open OUT.DVI for input, run DVIQOV first\n");
    // Closed on every way out (a caller may run many pages in one process).
    struct closer {
        FILE *&f;
        ~closer() {
            if (f) std::fclose(f);
        }
    } close_at_end{inf};
    auto close_in = [&inf] {
        std::fclose(inf);
        inf = nullptr;
    };
    // The picture is never written over its input.
    of_note_input(fileno(inf));
    set.dev_hpplus = 1;
    int named = 0;
    int vec_kind = 0;  // -deps / -dsvg: vector picture instead of a raster device
    int pdf = 0;       // -dpdf
    int raster = 0;    // -raster: -dpng and -dvt through the printers' raster
    int transparent = 0, watch = 0;
    double dpi = 0;    // -r; 0: by -hires
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        for (char &c : a) c = (char)std::tolower((unsigned char)c);
        if (has_prefix(a, "/o")) set.dev_hpplus = 0;
        else if (has_prefix(a, "/h")) set.dev_hires = 1;
        else if (has_prefix(a, "-ol")) set.dev_hpplus = 0;
        else if (has_prefix(a, "-ov")) set.dev_over = 1;
        else if (has_prefix(a, "-me")) set.dev_lowmem = 0;
        else if (has_prefix(a, "-co")) set.bmp_compress = 1;
        else if (has_prefix(a, "-lo")) set.dev_low = 1;
        else if (has_prefix(a, "-h")) set.dev_hires = 1;
        else if (has_prefix(a, "-nosq")) set.dev_nosquash = 1;
        else if (has_prefix(a, "-wi")) set.dev_wide = 1;
        else if (has_prefix(a, "-noff")) set.dev_noff = 1;
        else if (has_prefix(a, "-nocl")) set.dev_noclip = 1;
        else if (has_prefix(a, "-n")) set.dev_noflip = 1;
        else if (has_prefix(a, "-fl")) set.dev_flip = 1;
        else if (has_prefix(a, "-deb")) set.gdebug = 1;
        else if (has_prefix(a, "-dwp")) set.dev_type = DEV_WP;
        // -deps is EPS, but -depso... (as in -depson) stays the Epson.
        else if (has_prefix(a, "-deps") && !has_prefix(a, "-depso")) set.dev_type = DEV_NONE, vec_kind = VEC_EPS;
        else if (has_prefix(a, "-dsvg")) set.dev_type = DEV_NONE, vec_kind = VEC_SVG;
        else if (has_prefix(a, "-dep")) set.dev_type = DEV_EPSON;
        else if (has_prefix(a, "-dl")) set.dev_type = DEV_LASERJET;
        else if (has_prefix(a, "-dv")) set.dev_type = DEV_SCREEN;
        else if (has_prefix(a, "-dpdf")) set.dev_type = DEV_NONE, pdf = 1;
        else if (has_prefix(a, "-dpng")) set.dev_type = DEV_PNG;
        else if (has_prefix(a, "-dp")) set.dev_type = DEV_PAINTJET;
        else if (has_prefix(a, "-ra")) raster = 1;
        else if (has_prefix(a, "-tr")) transparent = 1;
        else if (has_prefix(a, "-wa")) watch = 1;
        else if (a == "-r" || has_prefix(a, "-res")) {
            char *end = nullptr;
            double v = i + 1 < argc ? std::strtod(argv[i + 1], &end) : 0;
            if (i + 1 >= argc || end == argv[i + 1] || *end || !(v >= PIC_MIN_DPI && v <= PIC_MAX_DPI)) {
                msg_printf("The option {%s} needs a resolution from %g to %g dots per inch after it%s%s%s \n",
                            argv[i], PIC_MIN_DPI, PIC_MAX_DPI, i + 1 < argc ? ", not {" : "",
                            i + 1 < argc ? argv[i + 1] : "", i + 1 < argc ? "}" : "");
                return 1;
            }
            dpi = v;
            i++;
        } else if (has_prefix(a, "-o")) {
            if (i + 1 >= argc) {
                msg_printf("The option {%s} needs a file name after it \n", argv[i]);
                usage();
                return 1;
            }
            if (std::strlen(argv[i + 1]) >= sizeof set.outbitname) {
                msg_printf("The file name after {%s} is longer than %d bytes \n", argv[i], (int)sizeof set.outbitname - 1);
                return 1;
            }
            std::snprintf(set.outbitname, sizeof set.outbitname, "%s", argv[++i]);
            named = 1;
        } else {
            msg_printf("Unrecognised qualifier, {%s} \n", argv[i]);
            usage();
            return 0;
        }
    }
    if (named) out_divert_messages(set.outbitname);
    if (set.dev_type == DEV_NONE && !vec_kind && !pdf) {
        usage();
        return 0;
    }
    if (set.dev_type == DEV_WP && std::strcmp(set.outbitname, "out.dvi") == 0) {
        msg_printf("Must specify name of .eps file to add tiff too.\n");
        return 0;
    }
    if (set.dev_type == DEV_PNG) {
        // The picture at full size and upright.
        if (!named) std::snprintf(set.outbitname, sizeof set.outbitname, "%s", "out.png");
        set.dev_noflip = 1;
        set.dev_nosquash = 1;
        set.dev_flip = 0;
        set.dev_wide = 0;
    }
    // The name that will be written: for the preview the .epf name.
    char written[sizeof set.outbitname + 8];
    if (set.dev_type == DEV_WP) epf_change_ext(set.outbitname, ".epf", written, sizeof written);
    else std::snprintf(written, sizeof written, "%s", set.outbitname);
    std::string lower = written;
    for (char &c : lower) c = (char)std::tolower((unsigned char)c);
    if (lower.find(".qov") != std::string::npos) {
        msg_printf("Will not erase a .qov file\n");
        return 0;
    }
    if (pdf) {
        close_in();
        return pic_pdf(dvi, set.outbitname);
    }
    if (set.dev_type == DEV_NONE) {
        close_in();
        return vec_run(dvi, set.outbitname, vec_kind);
    }
    if (set.dev_type == DEV_PNG && !raster) {
        close_in();
        return pic_png(dvi, set.outbitname, dpi ? dpi : set.dev_hires ? PIC_DPI_HIRES : PIC_DPI, transparent);
    }
    if (set.dev_type == DEV_SCREEN && !raster && !set.outbitname[0]) {
        close_in();
        return pic_window(dvi, watch);
    }
    if (set.dev_type == DEV_WP) {
        // The .epf writer opens (and names) its file itself.
        msg_printf("Writing output to file {%s} \n", written);
    } else if (set.dev_type != DEV_SCREEN || set.outbitname[0]) {
        open_outbit(set.outbitname);
    }
    draw_file(inf);
    close_in();
    close_output();
    msg_flush();
    return 0;
}

// Every failure below comes back here as its status (the message is out).
int pix_command(const char *dvi, int argc, char **argv) {
    std::new_handler before = std::set_new_handler(out_of_memory);
    int status;
    try {
        status = pixmill(dvi, argc, argv);
    } catch (const pix_failure &f) {
        abandon_output();
        status = f.status;
    }
    out_end_run();
    std::set_new_handler(before);
    return status;
}
