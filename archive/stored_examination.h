#pragma once
// Whether the slot an examination object read holds an examination: the one test of the tools' readers
// (show, analyze, report, ...) and of the batches that store every examination of a range (compare
// diagnostics, the statistics rebuild), which write only examinations that exist.
#include "archive/pacient_info.h"

namespace veltrum {

/// True when `p` read a stored examination: its passport names a patient or its catalogue entry carries
/// an input date. A slot never stored (all records blank) has neither, and so has one that "Не
/// сохранять" put back empty.
bool StoredExamination(const TPacientInfo& p);

}  // namespace veltrum
