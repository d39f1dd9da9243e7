// Stage 1 with its preparation on one 12-lead ECG (target: under 2 ms on one core in a Release build),
// on real annotated records imported into a temporary archive (bench/ludb_bench_archive.h).
#include <benchmark/benchmark.h>

#include "bench/ludb_bench_archive.h"
#include "measurement/stage1/stage1_cycles.h"

namespace veltrum {
namespace {

void BM_Stage1WithPreparation(benchmark::State& state) { bench::RunPreparedStages(state, [] { Stage1Cycles(); }); }
BENCHMARK(BM_Stage1WithPreparation)->DenseRange(1, bench::BenchRecordCount())->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrum

BENCHMARK_MAIN();
