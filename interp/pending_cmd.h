// Functions the executor calls that belong to modules not built yet (arrows,
// boxes and named points; graphs and keys); each has a weak default in
// pending_cmd.cpp that the real definition replaces when it lands.
#pragma once

#include <cstdint>

// Arrows, boxes and named points (text/ module).
void g_arrowline(double x, double y, int flags);
void box_start(void);
void box_end(void);
// Fill in the box level box_start just opened: margin, fill colour (0 none),
// 1 to draw no outline, the name to record it under (null for none).
void box_set_level(double add, int32_t fill, int nobox, const char *name);
void name_set(const char *name, double x1, double y1, double x2, double y2);
void name_get(const char *name, double *x1, double *y1, double *x2, double *y2);
void name_join(const char *name1, const char *name2, int type);

// Graph and key blocks (graph/graph.h): read the stored lines of the block
// and leave *line on its end line.
void begin_graph(int *line, int32_t *pcode, int *cell);
void begin_key(int *line, int32_t *pcode, int *cell);
