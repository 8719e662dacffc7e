// Functions the command compiler, the qualifier tables and the executor call
// that belong to modules not built yet; each has a weak default in
// pending_cmd.cpp that the real definition replaces when it lands.
#pragma once

// Markers (graphics/marker.h). g_marker_find: marker number of a name
// (subroutine markers in definition order give -(i+1), then character
// markers from the last defined to the first give i+1), 0 when there is
// none, without a message. g_marker_reset: define the standard markers on
// the first call, then drop every marker defined after them (the reset of a
// run).
int g_marker_find(const char *name);
void g_marker_reset(void);
void g_marker_def(const char *name, const char *sub_name);
void g_defmarker(const char *name, const char *font_name, int ch, double rx, double ry,
                 double scl, int centre);
void g_marker(int n, double size);
void g_postscript(const char *file_name, double width, double height);
