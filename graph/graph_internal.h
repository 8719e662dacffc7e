// graph_internal.h: the graph state record itself, shared by the .cpp files
// of graph/ (only they include this header; tools/check-layers fails when a
// file of another folder does). The record is defined in graph.cpp; other
// modules and the tests read it through graph_view() (graph/graph.h).
#pragma once

#include "graph/graph.h"

extern graph_state gr;
