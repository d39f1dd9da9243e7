// The whole analysis of one 12-lead ECG: the preparation with stages 1 to 4 (target: median under 5 ms
// on one core in a Release build), on real annotated records imported into a temporary archive
// (bench/ludb_bench_archive.h). The conclusion files are not written: the run's file handling is not
// part of the analysis time.
#include <benchmark/benchmark.h>

#include "bench/ludb_bench_archive.h"
#include "interpretation/stage4_driver.h"
#include "measurement/repol_stage.h"
#include "measurement/stage1_cycles.h"
#include "measurement/stage3_points.h"

namespace veltrum {
namespace {

void BM_WholeAnalysis(benchmark::State& state) {
  bench::RunPreparedStages(state, [] {
    Stage1Cycles();
    if (!Glob().AnalysisFailed) Stage2Repolarization();
    if (!Glob().AnalysisFailed) Stage3Points();
    if (!Glob().AnalysisFailed) Stage4Rhythm();
  });
}
BENCHMARK(BM_WholeAnalysis)->DenseRange(1, bench::BenchRecordCount())->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrum

BENCHMARK_MAIN();
