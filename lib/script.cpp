// script.cpp: the library's script side: a fresh run, a script run to a
// path-code file or to bytes, and dviqov's command line.
#include "lib/qov.h"
#include "base/msgout.h"
#include "lib/sink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/console.h"
#include "console/scriptbuf.h"
#include "graphics/device.h"
#include "graphics/graphics.h"
#include "interp/driver.h"
#include "base/memory.h"
#include "interp/vars.h"
#include "platform/instdir.h"
#include "platform/outfile.h"

namespace {

// Once a process: the memory manager and the installation folder (the
// running program's, where font/ and exe/ are).
void start_once() {
    static bool started = false;
    if (started) return;
    started = true;
    init_memory();
    if (!qov_top()[0]) inst_init("");
}

// The script in the buffer run to the picture file (nullptr: out.dvi), as
// dviqov runs it in batch mode.
int run_loaded(const char *script, int loaded, const char *dvi) {
    d_set_output(dvi);
    int status = 0;
    if (loaded != 1) {
        status = 1;
        d_report("Not run: ");
    } else {
        if (script) of_note_input_name(script);
        // A fatal stop ends the run as it ends dviqov, but comes back here.
        int throws = qov_abort_throws();
        set_qov_abort_throws(2);
        try {
            qov_redraw();
            status = dr_status();
        } catch (const qov_abort_exit &) {
            status = 1;
            // The graphics state closed too: the next run opens its page.
            try {
                while (g_gsave_depth() > 0) g_grestore();
                g_close();
            } catch (const qov_abort_exit &) {
            }
            dr_init();
        }
        set_qov_abort_throws(throws);
    }
    free_pcode();
    sub_clear();
    var_clear();
    d_set_output(nullptr);
    msg_flush();
    return status;
}

// One run of /WATCH: the script loaded afresh each time but the first.
void watch_run(const char *script, int first) {
    if (first) {
        qov_redraw();
        return;
    }
    dr_reset_run();
    set_input_file(script);
    text_load(script);
    qov_redraw();
}

}  // namespace

namespace qov {

int run_file(const std::string &script, const std::string &dvi, const sink &messages) {
    lib_sink to(messages);
    start_once();
    dr_reset_run();
    text_expand(500);
    int loaded = text_load(script.c_str());
    return run_loaded(script.c_str(), loaded, dvi.empty() ? nullptr : dvi.c_str());
}

int run_text(const std::string &name, const std::string &text, std::vector<unsigned char> *dvi,
             const sink &messages) {
    lib_sink to(messages);
    start_once();
    dr_reset_run();
    if (dvi) dvi->clear();
    // The picture goes into a private folder and is read back from there.
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/qovrun.XXXXXX";
    if (!mkdtemp(dir.data())) {
        msg_printf("No temporary folder for the picture {%s} \n", dir.c_str());
        return 1;
    }
    std::string out = dir + "/out.dvi";
    FILE *f = std::tmpfile();
    if (f && !text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
        std::fclose(f);
        f = nullptr;
    }
    int status;
    if (!f) {
        msg_printf("No room for the script {%s} \n", name.c_str());
        status = 1;
    } else {
        std::rewind(f);
        text_expand(500);
        int loaded = text_load_stream(name.c_str(), f);
        status = run_loaded(nullptr, loaded, out.c_str());
    }
    if (dvi) {
        if (FILE *in = std::fopen(out.c_str(), "rb")) {
            unsigned char buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) dvi->insert(dvi->end(), buf, buf + n);
            std::fclose(in);
        }
    }
    std::remove(out.c_str());
    rmdir(dir.c_str());
    return status;
}

int dviqov(int argc, char **argv) { return qov_main(argc, argv, watch_run); }

void set_folder(const std::string &folder) {
    inst_set_top(folder.c_str());
}

}  // namespace qov
