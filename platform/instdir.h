// Installation folder of the running program and the paths of its support
// files (fonts in font/, support files in exe/). Used by dviqov and pixmill.
#pragma once


// Find the program's folder: the link /proc/self/exe first, else argv[0]
// cut after its last '/'. Returns 1 when a folder was found, 0 when none
// could be found (the caller stops the program).
int inst_init(const char *argv0);

const char *qov_top(void);          // qovroot: the program's folder, ending in '/'
const char *qov_arg0(void);         // argv[0] as given to inst_init
// Take folder as the program's folder (a '/' is added when it has none).
void inst_set_top(const char *folder);
const char *fontdir(const char *name); // qovroot + "font/" + name (static buffer)
const char *qovdir(const char *name);  // qovroot + "exe/" + name (static buffer)
const char *bgidir(void);              // $QOV_BGI, else qovdir("")
