// Run one script file of the scratch folder through dviqov's compile and run
// loops, with the per-run state of the earlier input forgotten first.
#pragma once

// Returns 1 when the run ended normally, 0 when it stopped through qov_abort.
int fz_run_script(const char *name);
