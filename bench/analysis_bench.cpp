// The whole analysis of one 12-lead ECG: the preparation with stages 1 to 4 (target: median under 5 ms
// on one core in a Release build), on real annotated records imported into a temporary archive
// (bench/ludb_bench_archive.h). The conclusion files are not written: the run's file handling is not
// part of the analysis time.
#include <benchmark/benchmark.h>

#include "bench/ludb_bench_archive.h"
#include "interpretation/analysis/analysis_run.h"

namespace veltrum {
namespace {

void BM_WholeAnalysis(benchmark::State& state) {
  bench::RunPreparedStages(state, [] { RunAnalysisStages(4); });
}
BENCHMARK(BM_WholeAnalysis)->DenseRange(1, bench::BenchRecordCount())->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrum

BENCHMARK_MAIN();
