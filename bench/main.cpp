// The one main() of the benchmark program; the benchmarks live in the other
// files of this folder.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
