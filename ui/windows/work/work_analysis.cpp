/*
 * Wraps two forms of examination processing as callbacks that return a status.
 */
#include "ui/windows/work/work_analysis.h"

#include "interpretation/conclusion/processing_order.h"

namespace veltrum::ui {

TWorkAnalysis ProgramAnalysis(TVeltrumECG_DB& db) {
  // The callbacks hold db by reference, so it must outlive them.
  return {[&db] { return FailureOf(ProcessExamination(db, ProcessingCallsIn(db, db.DBPath()))).status; },
          [&db] { return FailureOf(ProcessForModuleCheck(db, ProcessingCallsIn(db, db.DBPath()))).status; }};
}

}  // namespace veltrum::ui
