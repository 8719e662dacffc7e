// The options record (see options.h).
#include "base/options.h"

// Holds the single options record and its setters; a value set here shows at once through the
// read-only references in options.h. Constant initialisation makes noscreenio 1 before any static
// registration runs.
qov_options qov_options_store::rec = {0, 0, 0, 0, 0, 0, 0, 1};

// Being the friend of qov_options_store, this gives the setters their writable reference.
struct qov_options_writer {
    static qov_options &rec() { return qov_options_store::rec; }
};

void opt_set_trace_on(int v) { qov_options_writer::rec().trace_on = v; }
void opt_set_ask_debug(int v) { qov_options_writer::rec().ask_debug = v; }
void opt_set_qov_debug(int v) { qov_options_writer::rec().qov_debug = v; }
void opt_set_call_menu(int v) { qov_options_writer::rec().call_menu = v; }
void opt_set_dev_font(int v) { qov_options_writer::rec().dev_font = v; }
void opt_set_drawit(int v) { qov_options_writer::rec().drawit = v; }
void opt_set_gotfile(int v) { qov_options_writer::rec().gotfile = v; }
void opt_set_noscreenio(int v) { qov_options_writer::rec().noscreenio = v; }
