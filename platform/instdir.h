// Installation folder of the running program and the paths of its support
// files (fonts in font/, support files in exe/). Used by dviqov and pixmill.
#pragma once

extern char qovarg0[1024];  // argv[0] as given
extern char qovroot[1024];  // folder of the running program, ending in '/'

// Find the program's folder: the link /proc/self/exe first, else argv[0]
// cut after its last '/'. Returns 1 when a folder was found, 0 when none
// could be found (the caller stops the program).
int inst_init(const char *argv0);

const char *qov_top(void);          // qovroot
const char *fontdir(const char *name); // qovroot + "font/" + name (static buffer)
const char *qovdir(const char *name);  // qovroot + "exe/" + name (static buffer)
const char *bgidir(void);              // $QOV_BGI, else qovdir("")
