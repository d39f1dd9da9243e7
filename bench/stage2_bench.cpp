// Stages 1 and 2 with the preparation on one 12-lead ECG (target: under 3 ms on one core in a Release
// build), on real annotated records imported into a temporary archive (bench/ludb_bench_archive.h).
#include <benchmark/benchmark.h>

#include "bench/ludb_bench_archive.h"
#include "interpretation/analysis/analysis_run.h"

namespace veltrum {
namespace {

void BM_Stages12WithPreparation(benchmark::State& state) {
  bench::RunPreparedStages(state, [] { RunAnalysisStages(2); });
}
BENCHMARK(BM_Stages12WithPreparation)->DenseRange(1, bench::BenchRecordCount())->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrum

BENCHMARK_MAIN();
