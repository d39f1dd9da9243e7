/*
 * Drives the analysis stages, which take no arguments and share their data and the AnalysisFailed
 * flag through Glob(). RunAnalysisIn prepares the two files, resets the flag, runs the chain and
 * writes the refusal if a stage gave up. The first I/O error is kept for the caller while the run
 * goes on.
 */
#include "interpretation/analysis/analysis_run.h"

#include "archive/analysis_globals.h"
#include "archive/records.h"
#include "interpretation/analysis/stage4_driver.h"
#include "measurement/stage2/repol_stage.h"
#include "measurement/stage1/stage1_cycles.h"
#include "measurement/stage3/stage3_points.h"
#include "platform/file_names.h"

namespace veltrum {
namespace {

// Closes the file (a file not open closes harmlessly, its status discarded) and creates it anew.
int Recreate(TextFile& f, const std::filesystem::path& path) {
  f.Close();
  f.IOResult();  // a status left by an earlier run is not this run's
  f.Assign(path);
  f.Rewrite();
  return f.IOResult();
}

void EndRefused() {
  AnalysisGlobals& g = Glob();
  g.ZaklFile.WriteLine("2");
  g.ZaklFile.WriteLine(Ansi("Отказ"));
  g.CurZaklu.cito = 4;
  g.CurZaklu.zakl = TResultCodes{};
  g.ZaklFile.Close();
}

}  // namespace

int RunAnalysisStages(int lastStage) {
  AnalysisGlobals& g = Glob();
  if (g.RowCount < 1) g.AnalysisFailed = true;
  void (*const stages[])() = {Stage1Cycles, Stage2Repolarization, Stage3Points, Stage4Rhythm};
  int done = 0;
  // A lastStage above 4 acts as 4, and 0 or less runs nothing. A stage that gives up is not
  // counted: if the third does, the result is 2.
  for (int i = 0; i < lastStage && i < 4; ++i) {
    if (g.AnalysisFailed) break;
    stages[i]();
    if (!g.AnalysisFailed) ++done;
  }
  return done;
}

AnalysisRunOutcome RunAnalysisIn(const std::filesystem::path& folder, int lastStage) {
  AnalysisGlobals& g = Glob();
  AnalysisRunOutcome out;
  const auto keep = [&out](int s, std::string_view file) {
    if (out.IoStatus != 0 || s == 0) return;
    out.IoStatus = s;
    out.IoFile = file;
  };
  keep(Recreate(g.ZaklFile, ResolveInFolder(folder, files::kZakl)), files::kZakl);
  g.ZaklFile.WriteLine("1");
  keep(g.ZaklFile.IOResult(), files::kZakl);
  keep(Recreate(g.DomFile, ResolveInFolder(folder, files::kDom)), files::kDom);
  if (g.VerificationMode) g.AnIsh.kd1 = g.AnIsh.kd2 = 0;
  // RunAnalysisStages only ever sets this flag, so without the reset one refused ECG would refuse
  // the next.
  g.AnalysisFailed = false;
  out.StagesDone = RunAnalysisStages(lastStage);
  if (g.AnalysisFailed) EndRefused();
  // Asked after EndRefused, so that a failure to write the refusal is reported too.
  keep(g.ZaklFile.IOResult(), files::kZakl);
  return out;
}

AnalysisRunOutcome RunAnalysis() { return RunAnalysisIn(Startup().DBDir); }

}  // namespace veltrum
