// failure.h: how pixmill ends a run that cannot go on. The fault is reported
// where it is found (the message printed as it is); pix_fail then unwinds to
// main, which returns the status. No code below main ends the process, so a
// caller that runs pages in one process (tests, fuzzing, the library) gets
// the status back and carries on.
#pragma once

struct pix_failure {
    int status;     // the program's exit status: 1, or 3 for a missing .eps
};

// Flush standard output and throw pix_failure{status}.
[[noreturn]] void pix_fail(int status);
