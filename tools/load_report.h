#pragma once
// The tools' report of an examination that could not be read whole: which part failed (the main ECG,
// the doctor's conclusion or the passport), in Russian on standard error.
#include "archive/pacient_info.h"

namespace veltrum::tool {

/// Prints why examination p.PacientNum() was not read (status: the result of LoadInfo, not 0 or 103).
void ReportLoadFailure(const TPacientInfo& p, int status);

}  // namespace veltrum::tool
