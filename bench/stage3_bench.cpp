// The preparation with stages 1 to 3 on one 12-lead ECG (target: under 4 ms on one core in a Release
// build), on real annotated records imported into a temporary archive (bench/ludb_bench_archive.h).
#include <benchmark/benchmark.h>

#include "bench/ludb_bench_archive.h"
#include "interpretation/analysis/analysis_run.h"

namespace veltrum {
namespace {

void BM_Stages123WithPreparation(benchmark::State& state) {
  bench::RunPreparedStages(state, [] { RunAnalysisStages(3); });
}
BENCHMARK(BM_Stages123WithPreparation)->DenseRange(1, bench::BenchRecordCount())->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrum

BENCHMARK_MAIN();
