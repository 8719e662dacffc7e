// Free-memory query. The heap of this platform is not a fixed real-mode
// arena, so the query answers a large fixed amount and the low-memory
// fallbacks (simple fonts, compressed raster rows) are not taken.
#pragma once

inline long plat_free_memory(void) { return 64L * 1024L * 1024L; }
