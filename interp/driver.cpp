// dviqov's driver: command line, script reader with the include stack, the
// compile loop and the run loop, and small shared helpers.
#include "interp/driver.h"
#include "base/msgout.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

#include "base/hooks.h"
#include "base/util.h"
#include "console/console.h"
#include "console/scriptbuf.h"
#include "frontend/token.h"
#include "base/memory.h"
#include "frontend/passt.h"
#include "frontend/qualifiers.h"
#include "graphics/device.h"
#include "graphics/graphics.h"
#include "interp/channels.h"
#include "interp/eval.h"
#include "interp/exec.h"
#include "interp/lines.h"
#include "interp/vars.h"
#include "graph/graph.h"
#include "text/font.h"
#include "text/tex.h"
#include "text/boxes.h"
#include "platform/instdir.h"
#include "platform/linein.h"
#include "platform/outfile.h"
#include "platform/memfree.h"
#include "platform/term.h"

static const char *const STATUS_COMPILING = "CQOV V3.3b,  Compiling...";
static const char *const STATUS_RUNNING = "CQOV V3.3b,  Running...";

// Driver state: the scratch of the line being compiled, the include stack's
// names and line counts, where the last line came from, and whether the
// last run was given up at the abort question.
static struct {
    FILE *incptr[DR_MAXINC + 1];  // include stack: entries 1..ninc are open
    int ninc = 0;                 // 0: the main script is read
    int dri = 1;                  // next line of the main script (1-based)
    char *tk[TOKEN_MAXTK];
    char tkbuff[TOKEN_BUFSIZE];
    char inbuff[DR_MAXLINE + 1];
    char xinbuff[DR_MAXLINE + 1];
    pcell pcode[PCODE_MAX];
    int tk_used;                  // highest tk entry written by the last line
    std::string inc_name[DR_MAXINC + 1];
    int inc_line[DR_MAXINC + 1];
    std::string cur;              // text of the line last handed out
    int cur_binary;               // it held a NUL byte
    int cur_long;                 // it was longer than 1 MB (only its start is in cur)
    int inc_cut[DR_MAXINC + 1];   // the include file had a line too long: read no more of it
    std::string src_file;         // its file and line number
    int src_line;
    int abandoned;                // the user chose not to run after messages
    int stopped;                  // the abort key (Escape, Ctrl-C) ended the run
    int failed;                   // data was lost or input refused (dr_fail): status 1
} dr;


static char tk_empty[8];

// ----- helpers -----

void showpcode(const pcell *cells) {
    msg_printf("GP> ");
    for (int i = 0; i < 4; i++) msg_printf("%x %x  ", (unsigned)i, (unsigned)cells[i]);
    msg_printf("\n");
}

// ----- compiled lines -----

static void store_line(const pcell *cells, int plen) { lines_store(cells, plen); }

// ----- reading lines -----

void dr_init(void) {
    dr.dri = 1;
    while (dr.ninc > 0) {
        std::fclose(dr.incptr[dr.ninc]);
        dr.incptr[dr.ninc] = nullptr;
        dr.ninc--;
    }
}

// One line of include file k into dr.cur; 0 at end of file.
static int read_inc_line(int k) {
    if (dr.inc_cut[k]) return 0;
    int r = li_getline(dr.incptr[k], &dr.cur, LI_LINE_MAX, &dr.cur_binary);
    if (dr.inc_line[k] == 0) li_strip_bom(&dr.cur);
    dr.cur_long = r < 0;
    if (r < 0) {
        // Only the start is kept (for the message); nothing after it is read.
        dr.cur.resize(300);
        dr.inc_cut[k] = 1;
    }
    return r != 0;
}

const char *dr_nextline(int *line_number) {
    while (dr.ninc > 0) {
        if (read_inc_line(dr.ninc)) {
            dr.inc_line[dr.ninc]++;
            dr.src_file = dr.inc_name[dr.ninc];
            dr.src_line = dr.inc_line[dr.ninc];
            return dr.cur.c_str();
        }
        std::fclose(dr.incptr[dr.ninc]);
        dr.incptr[dr.ninc] = nullptr;
        dr.ninc--;
    }
    if (dr.dri > ngtxt()) return nullptr;
    *line_number = dr.dri;
    dr.src_file = input_file();
    dr.src_line = dr.dri;
    dr.cur = line(dr.dri);
    dr.cur_binary = text_binary(dr.dri);
    dr.cur_long = text_too_long(dr.dri);
    dr.dri++;
    return dr.cur.c_str();
}

const char *dr_source_file(void) { return dr.src_file.c_str(); }

int dr_include_depth(void) { return dr.ninc; }

// Remember the text of the line about to be compiled as compiled line n.

static void note_text(int n, const char *text) {
    lines_note(n, text, dr.src_file.c_str(), dr.src_line);
}

void dr_note_text(int n, const char *text) { note_text(n, text); }

int dr_source_line(void) { return dr.src_line; }

static int is_folder(FILE *f) {
    struct stat st;
    return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

void include_file(const char *name) {
    if (dr.ninc >= DR_MAXINC) {
        gprint("Include files nested more than %d deep, {%s} not included \n", DR_MAXINC, name);
        return;
    }
    FILE *f = std::fopen(name, "r");
    dr_note_read(name);
    if (f != nullptr && is_folder(f)) {
        // A folder opens for reading here but holds no lines.
        std::fclose(f);
        f = nullptr;
        errno = EISDIR;
    }
    if (f == nullptr) {
        int e = errno;
        gprint("Unable to open input file {%s} \n", name);
        msg_flush();
        errno = e;
        msg_perror("Reason");
        return;
    }
    dr.ninc++;
    dr.incptr[dr.ninc] = f;
    dr.inc_name[dr.ninc] = name;
    dr.inc_line[dr.ninc] = 0;
    dr.inc_cut[dr.ninc] = 0;
}

// ----- compile and run -----

// Compile the text in dr.xinbuff as compiled line ln_count() + 1 and store it.
static void compile_line(void) {
    size_t n = strnlen(dr.xinbuff, sizeof dr.inbuff - 1);
    std::memcpy(dr.inbuff, dr.xinbuff, n);
    dr.inbuff[n] = 0;
    set_this_line(ln_count() + 1);
    note_text(this_line(), dr.inbuff);
    if (trace_on) msg_printf("Source | %s \n", dr.inbuff);
    int ntk = 0;
    if (token(dr.xinbuff, dr.tk, &ntk, dr.tkbuff) != 0) ntk = 0;
    // Entries past the last word read as empty words, never as words of an
    // earlier line.
    for (int i = ntk + 1; i <= dr.tk_used && i < TOKEN_MAXTK; i++) dr.tk[i] = tk_empty;
    if (ntk > dr.tk_used) dr.tk_used = ntk;
    int plen = 0;
    passt(ln_count() + 1, dr.inbuff, dr.tk, ntk, dr.pcode, &plen);
    if (plen < 0) plen = 0;
    if (plen > PCODE_MAX) plen = PCODE_MAX;
    if (plen == 0) {
        // A line that compiled to nothing is kept as an empty line, so that
        // compiled line numbers stay in step.
        dr.pcode[0] = 0;
        plen = 1;
    }
    store_line(dr.pcode, plen);
}

// Refuse a line: print why, naming file and line, and compile it as empty.
static void refuse_line(const char *why, const char *text) {
    set_this_line(ln_count() + 1);
    note_text(this_line(), text);
    gprint("%s {%s} line %d \n", why, dr_source_file(), dr_source_line());
    dr.xinbuff[0] = 0;
    compile_line();
}

void interp_reset(void) {
    dr.abandoned = 0;
    dr.stopped = 0;
    dr.failed = 0;
    for (int i = 0; i < TOKEN_MAXTK; i++) dr.tk[i] = tk_empty;
    dr.tk_used = 0;
    dr_init();
    eval_clear();
    for_init();
    exec_reset_page();
}

void qov_reset_run(void) {
    interp_reset();
    graph_reset();
    tex_reset();
    graphics_reset();
    tables_reset();
    frontend_reset();
    con_reset();
    msg_reset();
}

void qov_redraw(void) {
    qov_reset_run();
    // The table of compiled lines is made for the script's length.
    lines_reserve(ngtxt());
    msg_reset();
    fner(STATUS_COMPILING);
    var_def("PI", 3.14159265);

    int ln = 0;
    std::string text, file;   // kept between lines, so their storage is reused
    while (!abort_key()) {
        const char *l = dr_nextline(&ln);
        if (l == nullptr) break;
        text = l;
        int binary = dr.cur_binary;
        int too_long = dr.cur_long;
        int srcline = dr_source_line();
        if (!text.empty() && text.back() == '&') {
            // The joined line is reported under the place of its first part.
            file = dr_source_file();
            text.pop_back();
            const char *more = dr_nextline(&ln);
            if (more != nullptr) {
                text += more;
                binary |= dr.cur_binary;
                too_long |= dr.cur_long;
            }
            dr.src_file = file;
        }
        dr.src_line = srcline;
        if (!text.empty() && text[0] == 26) text.clear();
        if (too_long) {
            refuse_line("Line " LI_TOO_LONG_TEXT " (the rest of the file is not read) in", text.c_str());
            dr_fail();
            continue;
        }
        if (binary) {
            refuse_line("Binary data (NUL byte) in", text.c_str());
            continue;
        }
        if (text.size() > DR_MAXLINE) {
            refuse_line("Line longer than 199 characters in", text.c_str());
            continue;
        }
        std::memcpy(dr.xinbuff, text.c_str(), text.size() + 1);
        compile_line();
    }
    // Esc while compiling: nothing is run.
    if (!abort_flag()) {
        pass_checkmode();
        fner(STATUS_RUNNING);
        if (ngerror() > 0) {
            msg_printf("Abort (Y/N)  [Y] \n");
            msg_flush();
            int k = dr_watching() ? 'Y' : text_inkey();
            if (k != 'n' && k != 'N') {
                dr.abandoned = 1;
                d_report("Not run: ");
                return;
            }
        }
        // The keyboard is polled every 256 lines; a signal's flag at once.
        unsigned poll = 0;
        for (int l = 1; l <= ln_count(); l++) {
            if (abort_flag() || ((++poll & 255) == 0 && abort_key())) break;
            set_this_line(l);
            if (trace_on) msg_printf("Trace |%s\n", dr_line_text(l));
            if (qov_debug > 0) msg_printf("Call do_pcode[%d] \n", l);
            int cp = 0;
            do_pcode(&l, ln_pcode(l), ln_len(l), &cp);
            if (l < 0) l = 0;
        }
    }
    int stopped = abort_flag();
    // Channels still open are closed here, so that a write that fails at
    // the end is reported too.
    f_init();
    if (stopped) {
        // What was drawn is put in place, as the incomplete picture.
        dr.stopped = 1;
        g_flush();
        d_abort(1);
    }
    // A script that never needed the page (only assignments, say) still
    // writes a picture: the default page, as an empty script does, so an
    // older out.dvi is not left in place to be taken for this run's.
    if (!exec_page_open() && !abort_flag()) {
        gprint("No SIZE command at top of graph, assuming 10cm by 10cm\n");
        open_page(10, 10);
    }
    g_close();
    free_pcode();
    // The picture is not all the script describes: the last line says what
    // became of out.dvi, and the program ends with status 1.
    if (stopped) d_report(dr.failed ? "Stopped, " : "Stopped by the abort key, ");
    else if (dr.failed) d_report("Input was refused or output lost (see above): ");
}

void dr_reset_run(void) {
    qov_reset_run();
    set_this_line(1);
    set_last_line(1);
    text_free();
}

void dr_fail(void) { dr.failed = 1; }

void dr_stop(void) {
    dr.failed = 1;
    set_abort_flag(1);
}

int dr_status(void) { return dr.abandoned || dr.stopped || dr.failed ? 1 : 0; }

// ----- start-up -----

static const char *const LOW_MEMORY_ADVICE[] = {
    "\n\nThere is not enough memory for QOV to run properly, follow these guidlines\n",
    "to free up more memory.\n",
    "\t1) Don't run QOV from inside editors/file utilities.\n",
    "\t2) Don't run QOV at the same time as disk servers like:\n",
    "\t\tNOVELL, PCSA, VDISK, RAF etc...\n",
    "\t3) Remove any extra's from CONFIG.SYS and AUTOEXEC.BAT\n",
    "\t\t(after taking coppies of them)\n\n",
    "\t(QOV will attempt to continue by not using any complex fonts)\n",
    "Press any key to continue",
};

static int read_int(void) {
    char buf[64];
    if (!plat_getline(buf, sizeof buf)) return 0;
    return std::atoi(buf);
}

long long dr_parse_size(const char *s) {
    char *end = nullptr;
    errno = 0;
    double v = std::strtod(s, &end);
    if (end == s || errno != 0 || !(v > 0)) return 0;
    double unit = 1;
    switch (*end) {
    case 'K': case 'k': unit = 1024.0; end++; break;
    case 'M': case 'm': unit = 1024.0 * 1024; end++; break;
    case 'G': case 'g': unit = 1024.0 * 1024 * 1024; end++; break;
    case 'T': case 't': unit = 1024.0 * 1024 * 1024 * 1024; end++; break;
    default: break;
    }
    if (*end == 'B' || *end == 'b') end++;
    if (*end != 0 || v * unit > 9.0e18 || v * unit < 1) return 0;
    return (long long)(v * unit);
}

int qov_main(int argc, char **argv, dr_run_fn run_once) {
    std::string name = "test.qov";
    int watch = 0;
    init_memory();
    if (!inst_init(argc > 0 ? argv[0] : "")) qov_abort("Unable to locate files AGRV[0] wrong");
    scr_init();

    for (int i = 1; i < argc; i++) {
        std::string up = argv[i];
        for (char &c : up)
            if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        if (up == "/TRACE") opt_set_trace_on(1);
        else if (up == "/DEBUG") opt_set_ask_debug(1);
        else if (up == "/WATCH") watch = 1;
        else if (up == "/PRINT" || up == "/NOD" || up == "/ADDD" || up == "/A0" || up == "/A1" || up == "/A2" ||
                 up == "/A3" || up == "/A4" || up == "/EPS" || up == "/FILL" || up == "/NOMAXPATH" ||
                 up == "/COLOR" || up == "/NOCOLOR" || up.rfind("/DEV", 0) == 0 || up.rfind("/OUT", 0) == 0) {
        } else if (up == "/MENU") opt_set_call_menu(1);
        else if (up == "/FONT") opt_set_dev_font(1);
        else if (up.rfind("/DRA", 0) == 0) opt_set_drawit(1);
        else if (up.rfind("/MAXDVI=", 0) == 0) {
            long long n = dr_parse_size(up.c_str() + 8);
            if (n > 0) d_set_size_limit(n);
            else gprint("Unusable size in {%s} (write /MAXDVI=4G, 500M, ...) \n", argv[i]);
        }
        else {
            // Options start with '/', and so do absolute paths here: a word
            // that is no known option is still the script when it looks like a
            // path (a '/' past the first byte) or names an existing file.
            unsigned char c0 = (unsigned char)argv[i][0];
            bool pathlike = c0 == '.' || c0 == '_' || c0 == '~' ||
                            (c0 == '/' && std::strchr(argv[i] + 1, '/') != nullptr) ||
                            access(argv[i], F_OK) == 0;
            if (!gotfile && ((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z') || (c0 >= '0' && c0 <= '9') ||
                             c0 == '[' || pathlike)) {
                name = argv[i];
                opt_set_gotfile(1);
            } else {
                gprint("Unrecognised qualifier {%s} \n", argv[i]);
            }
        }
    }

    const char *type = g_get_type();
    int batch = type != nullptr && std::strstr(type, "HARDCOPY") != nullptr;
    if (batch && !call_menu && !gotfile) {
        char buf[1024];
        do {
            msg_printf("Enter name of QOV file ? ");
            msg_flush();
            if (!plat_getline(buf, sizeof buf)) {
                msg_printf("\nNo QOV file named (end of input), stopping \n");
                return 1;
            }
        } while (buf[0] == 0);
        name = buf;
    }
    // ".qov" is added when the file name itself (not its folder) has no '.'.
    size_t base = name.rfind('/');
    base = base == std::string::npos ? 0 : base + 1;
    if (name.find('.', base) == std::string::npos) name += ".qov";
    int screen = 0;
    if (!batch || call_menu) {
        opt_set_noscreenio(0);
        scr_open();
        screen = 1;
    }
    set_input_file(name.c_str());
    text_expand(500);

    int status = 0;
    if (batch && !call_menu) {
        if (text_load(name.c_str()) != 1) {
            // Running the default page instead would overwrite out.dvi with
            // an empty picture and report success.
            status = 1;
            d_report("Not run: ");
        } else {
            // out.dvi is never written over the script.
            of_note_input_name(name.c_str());
            if (ask_debug) {
                msg_printf("Debug options 16=do_pcode, 8=pass 4=polish, 2=eval ");
                msg_printf("Debug ");
                opt_set_qov_debug(read_int());
                if (!abort_flag()) {
                    msg_printf("Trace ");
                    opt_set_trace_on(read_int());
                }
            }
            if (abort_flag()) {
                // Ctrl-C at a question: the user wants to stop, not to run.
                status = 1;
                d_report("Not run: ");
            } else if (watch) {
                status = dr_watch(name.c_str(), run_once);
            } else {
                qov_redraw();
                if (dr.abandoned || dr.stopped || dr.failed) status = 1;
            }
        }
    } else {
        opt_set_noscreenio(0);
        if (plat_free_memory() < 120000) {
            for (const char *s : LOW_MEMORY_ADVICE) msg_printf("%s", s);
            msg_flush();
            font_simple();
            if (!drawit) text_inkey();
        }
        if (gotfile) text_load(name.c_str());
        if (drawit) {
            qov_redraw();
            if (dr.abandoned || dr.stopped || dr.failed) status = 1;
        } else {
            int_edt();
        }
    }
    if (screen) scr_end();
    free_pcode();
    sub_clear();
    var_clear();
    msg_flush();
    return status;
}

// ----- the fatal stop -----

// What qov_abort does after the device's last words when the program ends:
// the picture drawn so far is kept, and the last line says it is
// incomplete; after a signal the older out.dvi is left as it was.
static void dr_abort_finish(const char *message) {
    d_abort(!qov_abort_discard());
    scr_delay();
    set_dont_clear(1);
    if (!noscreenio) {
        scr_norm();
        if (plat_stdout_tty()) msg_puts("\033[r\033[2J\033[H");
    }
    msg_printf("\n\n\n\n %s \nQov is aborting, Attempting to save file in abort.qov\n", message);
    set_input_file("abort.qov");
    text_save();
    msg_printf("File is now saved (hopefully)\n");
    if (std::strstr(message, "alloc") != nullptr || std::strstr(message, "Init") != nullptr) {
        msg_printf("\nQOV is short of memory!!\n\n");
        msg_printf("If you are using very large datasets you should try\n");
        msg_printf("the BIGFILE option, otherwise you probably have too\n");
        msg_printf("many memory resident programs on your pc and to make QOV work\n");
        msg_printf("you should remove these from your CONFIG.SYS and AUTOEXEC.BAT\n");
        msg_printf("\n  (make coppies of these files before altering them)\n");
    }
    d_report("");
    scr_end();
}

// The driver ends a fatal stop, keeps the run's status, reads include files
// and notes the files a run reads (for the watch mode).
static const bool dr_hooked = (base_hooks.abort_finish = dr_abort_finish, base_hooks.run_fail = dr_fail,
                               base_hooks.run_stop = dr_stop, base_hooks.include_file = include_file,
                               base_hooks.note_read = dr_note_read, true);
