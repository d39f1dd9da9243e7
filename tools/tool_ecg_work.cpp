#include "tools/tool_ecg_work.h"

#include "archive/analysis_globals.h"
#include "archive/analysis_output_error.h"
#include "archive/records.h"
#include "interpretation/conclusion/processing_order.h"
#include "platform/status.h"

namespace veltrum::tool {

void TToolECGWork::Processing() {
  const ProcessingOutcome out = ProcessExamination(db_, ProcessingCallsIn(db_, db_.DBPath()));
  if (out.current.IoStatus != 0) throw TAnalysisOutputError(out.current.IoStatus, std::string(out.current.IoFile));
  if (out.conclusionFailed) {
    // A writer that failed without a pending status of its file counts as a write error.
    const int io = Glob().ZaklFile.IOResult();
    throw TAnalysisOutputError(io != 0 ? io : status::kWriteError, std::string(files::kZakl));
  }
}

}  // namespace veltrum::tool
