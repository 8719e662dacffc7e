// Inner kernels of the interpreter and the rasteriser, timed one at a time:
// tokenising a script line, compiling and evaluating an expression, and
// drawing lines and spans into a 300 dpi page raster.
#include <benchmark/benchmark.h>

#include <cstring>

#include "frontend/pcode.h"
#include "frontend/polish.h"
#include "frontend/token.h"
#include "interp/eval.h"
#include "printer/raster.h"

namespace {

unsigned long long seed = 12345;
int rnd(int n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (int)((seed >> 33) % (unsigned long long)n);
}

void BM_TokenLine(benchmark::State &st) {
    const char *src = "box 2.5 1.25 fill red justify cc name b1";
    char *tk[TOKEN_MAXTK];
    char buf[TOKEN_BUFSIZE], line[200];
    token_space();
    for (auto _ : st) {
        std::strcpy(line, src);
        int ntk = 0;
        token(line, tk, &ntk, buf);
        benchmark::DoNotOptimize(ntk);
    }
}
BENCHMARK(BM_TokenLine);

const char *EXPR = "3*2+sin(3)*sqrt(abs(3-7))/(2+cos(3))";

void BM_PolishExpression(benchmark::State &st) {
    pcell pc[PCODE_MAX];
    for (auto _ : st) {
        int plen = 0, type = 1;
        polish(EXPR, pc, &plen, &type);
        benchmark::DoNotOptimize(plen);
    }
}
BENCHMARK(BM_PolishExpression);

void BM_EvalExpression(benchmark::State &st) {
    pcell pc[PCODE_MAX];
    int plen = 0, type = 1;
    polish(EXPR, pc, &plen, &type);
    char s[EVAL_STRMAX];
    for (auto _ : st) {
        int cp = 0, t = 1;
        double v = 0;
        eval_n(pc, plen, &cp, &v, s, &t);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_EvalExpression);

// Random lines across a LaserJet 300 dpi page, width in dots from the argument.
void BM_RasterLine(benchmark::State &st) {
    bitmap *b = bmp_open(2247, 3191, 0, 0);
    if (!b) { st.SkipWithError("no raster"); return; }
    bmp_lwidth(b, (int)st.range(0));
    for (auto _ : st) {
        int x = rnd(2247), y = rnd(3191);
        bmp_line(b, x, y, x + rnd(41) - 20, y + rnd(41) - 20);
    }
    bmp_close(b);
}
BENCHMARK(BM_RasterLine)->Arg(1)->Arg(3)->Arg(12);

void BM_RasterSpan(benchmark::State &st) {
    bitmap *b = bmp_open(2247, 3191, 0, 0);
    if (!b) { st.SkipWithError("no raster"); return; }
    for (auto _ : st) {
        int x = rnd(2000), y = rnd(3191);
        bmp_paintrange(b, y, x, x + (int)st.range(0));
    }
    bmp_close(b);
}
BENCHMARK(BM_RasterSpan)->Arg(8)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
