/*
 * Runs the examination's processing and reports failure by exception alone: status 0 returns
 * normally, another throws with its file.
 */
#include "tools/tool_ecg_work.h"

#include "archive/analysis_output_error.h"
#include "interpretation/conclusion/processing_order.h"

namespace veltrum::tool {

void TToolECGWork::Processing() {
  const ProcessingFailure failed = FailureOf(ProcessExamination(db_, ProcessingCallsIn(db_, db_.DBPath())));
  if (failed.status != 0) throw TAnalysisOutputError(failed.status, failed.file);
}

}  // namespace veltrum::tool
