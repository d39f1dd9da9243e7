#pragma once
// The tools' reports on one examination, in Russian on standard error: which part of it could not be
// read (the main ECG, the doctor's conclusion or the passport), and which one a new examination replaced.
#include "archive/new_examination.h"
#include "archive/pacient_info.h"
#include "archive/stored_examination.h"

#include <string>

namespace veltrum::tool {

/// Prints why examination p.PacientNum() was not read (status: the result of LoadInfo, not 0 or 103).
void ReportLoadFailure(const TPacientInfo& p, int status);

/// The refusal of an examination number whose slot holds nothing.
std::string NotStoredText(int number);

/// Says which examination the new one replaced when the full archive's ring reached a used number.
void ReportReplaced(const ReplacedExamination& old);

}  // namespace veltrum::tool
