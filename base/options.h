// The options of a run, set from the command line (and by the tests): one
// record, owned by options.cpp. Everyone reads it through the names the code
// has always used (`trace_on`, `qov_debug`, `noscreenio`, ...), which are
// read-only references to its fields; it is written only through the
// opt_set_* functions below (the driver's option parsing, the programs and
// tests that choose an option).
#pragma once

struct qov_options {
    int trace_on;    // /TRACE: echo every source line while compiling and running
    int ask_debug;   // /DEBUG: ask for qov_debug and trace_on before running
    int qov_debug;   // bit mask of diagnostic traces
    int call_menu;   // /MENU
    int dev_font;    // /FONT
    int drawit;      // /DRAW...
    int gotfile;     // a script name was given
    int noscreenio;  // 1: messages go to standard output
};

// The record itself: private, so only options.cpp (the friend below) writes
// it. It is a class member rather than a static of options.cpp so that the
// references below are bound when the program is loaded (constant
// initialisation), and a read is one load, as of a plain global.
class qov_options_store {
    static qov_options rec;
    friend struct qov_options_writer;

public:
    static constexpr const qov_options &view() { return rec; }
};

inline constexpr const qov_options &qov_opt = qov_options_store::view();

inline constexpr const int &trace_on = qov_opt.trace_on;
inline constexpr const int &ask_debug = qov_opt.ask_debug;
inline constexpr const int &qov_debug = qov_opt.qov_debug;
inline constexpr const int &call_menu = qov_opt.call_menu;
inline constexpr const int &dev_font = qov_opt.dev_font;
inline constexpr const int &drawit = qov_opt.drawit;
inline constexpr const int &gotfile = qov_opt.gotfile;
inline constexpr const int &noscreenio = qov_opt.noscreenio;

void opt_set_trace_on(int v);
void opt_set_ask_debug(int v);
void opt_set_qov_debug(int v);
void opt_set_call_menu(int v);
void opt_set_dev_font(int v);
void opt_set_drawit(int v);
void opt_set_gotfile(int v);
void opt_set_noscreenio(int v);
