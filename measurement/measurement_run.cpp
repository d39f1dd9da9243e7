#include "measurement/measurement_run.h"

#include "archive/analysis_globals.h"
#include "measurement/ecg_prepare.h"
#include "measurement/repol_stage.h"
#include "measurement/stage1_cycles.h"
#include "measurement/stage3_points.h"

namespace veltrum {

MeasurementOutcome RunMeasurementStages(const std::filesystem::path& zaklPath) {
  AnalysisGlobals& g = Glob();
  g.ZaklFile.Close();
  g.ZaklFile.IOResult();  // a status left by an earlier run is not this run's
  g.ZaklFile.Assign(zaklPath);
  g.ZaklFile.Rewrite();
  g.ZaklFile.WriteLine("1");
  g.AnalysisFailed = false;
  MeasurementOutcome out;
  if (g.RowCount < 1) g.AnalysisFailed = true;
  void (*const stages[])() = {Stage1Cycles, Stage2Repolarization, Stage3Points};
  for (auto* stage : stages) {
    if (g.AnalysisFailed) break;
    stage();
    if (!g.AnalysisFailed) ++out.StagesDone;
  }
  if (g.AnalysisFailed) {
    g.ZaklFile.WriteLine("2");
    g.ZaklFile.WriteLine(Ansi("Отказ"));
    g.ZaklFile.Close();
  }
  out.IoStatus = g.ZaklFile.IOResult();
  return out;
}

MeasurementOutcome MeasureEcg(const std::filesystem::path& zaklPath) {
  Glob().AnalysisFailed = false;
  PrepareEcg(true, false);
  return RunMeasurementStages(zaklPath);
}

}  // namespace veltrum
