// graph.cpp: the graph block (work in progress).
#include "graph/graph.h"

#include "interp/draw.h"

graph_state gr;
double graph_x1, graph_y1, graph_x2, graph_y2;
double graph_xmin, graph_xmax, graph_ymin, graph_ymax;

void begin_graph(int *line, int32_t *, int *) { draw_skip_block(line); }
void graph_line(char **, int, const char *) {}
void graph_start(void) {}
void draw_graph(void) {}
void graph_init(void) {}
void set_sizelength(void) {}
void copy_default(int) {}
int freedataset(int k) { return k; }
int axis_type(const char *) { return 1; }
double get_next_exp(char **, int, int *) { return 0; }
void doskip(char **, int, int *) {}
int graph_need_dataset(int) { return 0; }
void graph_freedata(void) {}
void graph_free(void) {}
void zzzz(const char *) {}
void graph_data(char **, int) {}
void setrange(double, double, int) {}
void alloc_temp(long) {}
void free_temp(void) {}
void gr_nomiss(int) {}
void gr_thrownomiss(void) {}
void gr_dataset_alloc(int, int) {}
int big_open(const char *) { return 0; }
int big_line(double *, double *, int *) { return 0; }
void big_close(void) {}
void preview_big(void) {}
void vinit_axis(int) {}
void window_set(void) {}
void roundrange(double *, double *) {}
double fnx(double x) { return x; }
double fny(double y) { return y; }
double graph_xgraph(double x) { return x; }
double graph_ygraph(double y) { return y; }
void draw_axis(axis_struct *) {}
void nice_ticks(double *, double *, double *, double *, double *, int, int) {}
void nice_log_ticks(double *, double *, double *, double *) {}
void start_subtick(double *, double, double) {}
void numtrim(char **, const char *, double) {}
void numtrime(char *, const char *) {}
double fnlogx(double, const axis_struct *) { return 0; }
int fnbig(double) { return 0; }
int axis_places(axis_struct *, double *) { return 0; }
void axis_labels(axis_struct *, double) {}
