// The calls that go up. A layer that must reach a service of a layer above
// it calls through one of these hooks; the layer above sets it when its
// objects are linked in (a static registration in its .cpp), so every
// program and test made of those layers has it. An unset hook does the plain
// thing noted beside it.
#pragma once

struct base_hooks_t {
    // console: show one finished message line (unset: standard output)
    void (*show_message)(const char *line);
    // driver: the source text of compiled line n, quoted above the first
    // message about it (unset: nothing is quoted)
    const char *(*line_text)(int n);
    // text: release the font caches when the heap is short (unset: nothing)
    void (*release_memory)(void);
    // graphics: the device's last words before a fatal stop (unset: nothing)
    void (*abort_tidy)(void);
    // driver: the end of a fatal stop: the picture kept, the script saved,
    // the screen given back (unset: the message is printed)
    void (*abort_finish)(const char *message);
};
extern base_hooks_t base_hooks;
