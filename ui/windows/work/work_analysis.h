#pragma once
// The analysis order the ECG work window runs, over the program's data folder: the interpretation's
// ProcessExamination (and its module-check form) with the status of a conclusion file that failed.
#include "archive/veltrum_ecg_db.h"
#include "ui/windows/work/ecg_work.h"

namespace veltrum::ui {

/// Both calls run in db's data folder as it is when they are called.
TWorkAnalysis ProgramAnalysis(TVeltrumECG_DB& db);

}  // namespace veltrum::ui
