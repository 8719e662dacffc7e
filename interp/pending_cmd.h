// Functions the executor calls that belong to modules not built yet (arrows,
// boxes and named points; graphs and keys); each has a weak default in
// pending_cmd.cpp that the real definition replaces when it lands.
#pragma once

#include <cstdint>

// Graph and key blocks (graph/graph.h): read the stored lines of the block
// and leave *line on its end line.
void begin_graph(int *line, int32_t *pcode, int *cell);
void begin_key(int *line, int32_t *pcode, int *cell);
