// The options of a run, set from the command line (and by the tests): one
// record, qov_opt. The names the code has always used stay, as references to
// its fields, so `trace_on` reads and writes qov_opt.trace_on.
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
extern qov_options qov_opt;

inline int &trace_on = qov_opt.trace_on;
inline int &ask_debug = qov_opt.ask_debug;
inline int &qov_debug = qov_opt.qov_debug;
inline int &call_menu = qov_opt.call_menu;
inline int &dev_font = qov_opt.dev_font;
inline int &drawit = qov_opt.drawit;
inline int &gotfile = qov_opt.gotfile;
inline int &noscreenio = qov_opt.noscreenio;
