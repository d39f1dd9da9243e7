#include "ui/windows/work/work_analysis.h"

#include "archive/analysis_globals.h"
#include "interpretation/conclusion/processing_order.h"
#include "platform/status.h"

namespace veltrum::ui {
namespace {

// 0, or the status of the conclusion file of a run that failed on it (a writer that failed without one
// counts as a write error).
int FailureStatus(const ProcessingOutcome& out) {
  if (out.current.IoStatus != 0) return out.current.IoStatus;
  if (!out.conclusionFailed) return 0;
  const int io = Glob().ZaklFile.IOResult();
  return io != 0 ? io : status::kWriteError;
}

}  // namespace

TWorkAnalysis ProgramAnalysis(TVeltrumECG_DB& db) {
  return {[&db] { return FailureStatus(ProcessExamination(db, ProcessingCallsIn(db, db.DBPath()))); },
          [&db] { return FailureStatus(ProcessForModuleCheck(db, ProcessingCallsIn(db, db.DBPath()))); }};
}

}  // namespace veltrum::ui
