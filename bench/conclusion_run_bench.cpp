// One 12-lead ECG from its samples to the closed conclusion with the default rule base: the
// preparation, the analysis run (its conclusion file created anew, the four stages) and the conclusion
// writer, which closes the file; on real annotated records imported into a temporary archive
// (bench/ludb_bench_archive.h). The rule base is loaded once, as the program loads it at start.
#include <benchmark/benchmark.h>

#include "archive/analysis_globals.h"
#include "archive/setup_keys.h"
#include "bench/ludb_bench_archive.h"
#include "interpretation/analysis/analysis_run.h"
#include "interpretation/conclusion/conclusion_writer.h"
#include "interpretation/conclusion/rule_base.h"

namespace veltrum {
namespace {

void BM_AnalysisToConclusion(benchmark::State& state) {
  const RuleLoadReport rules = LoadRuleBase(VELTRUM_DEFAULT_RULES);
  if (rules.ruleLoadError != 0) {
    state.SkipWithError("the default rule base did not load");
    return;
  }
  const int exam = static_cast<int>(state.range(0));
  const auto db = bench::OpenExamination(exam);
  SetMainDB(db.get());
  ApplyConclusionKeys();
  AnalysisGlobals& g = Glob();
  g.AnExamNum = exam;
  g.AnAge = 50;
  g.CompareMode = 0;
  bool refused = false;
  for (auto _ : state) {
    g.AnalysisFailed = false;
    PrepareEcg(true, false);
    const AnalysisRunOutcome run = RunAnalysisIn(bench::Archive().Dir());
    refused = run.IoStatus != 0 || g.AnalysisFailed;
    if (!refused) BuildConclusion();
    g.ZaklFile.Close();  // a refused run has closed it already; the writer closes it too
  }
  state.counters["refused"] = refused ? 1 : 0;
  int codes = 0;
  for (int i = 1; i <= 10; ++i) codes += g.CurZaklu.zakl[i] != 0 ? 1 : 0;
  state.counters["result_codes"] = codes;
  state.SetLabel("LUDB record " + std::to_string(bench::BenchRecords()[static_cast<std::size_t>(exam - 1)]));
  SetMainDB(nullptr);
}
BENCHMARK(BM_AnalysisToConclusion)->DenseRange(1, bench::BenchRecordCount())->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrum

BENCHMARK_MAIN();
