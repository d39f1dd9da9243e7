#pragma once
// The earlier ECG of a comparison, analysed before the current one. The analysis driver, with an earlier
// examination of the same patient chosen (MainDB()->Pacient4Di()), prepares and analyses that ECG first:
// the conclusion writer runs with CompareMode 1 and only keeps its statement levels, its measurement
// record goes to PrevMeas and its levels to PrevLevelSnapshot, and CompareMode 2 is left for the current
// ECG, whose conclusion then gets the dynamics section. The driver prepares the current ECG before and
// after this part and runs its analysis itself.
//
// Not carried yet: the diagnosis codes the driver moves between the two analyses by the days between
// them (CmpDgnCode1, CmpDgnCode2 and the days after an infarction) stay 0 until the work window that
// owns the patient data exists.
#include <filesystem>
#include <functional>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/analysis_run.h"

namespace veltrum {

/// The calls the comparison order makes, so that each caller runs the analysis in its own data folder.
struct EcgAnalysisCalls {
  std::function<void(bool earlier)> Prepare;  ///< preparation of the current (false) or earlier (true) ECG
  std::function<AnalysisRunOutcome()> Run;    ///< one analysis run; refused when AnalysisFailed
  std::function<void()> Conclude;             ///< the conclusion writer
};

/// The filtered preparation, the analysis run with its files in `folder` and BuildConclusion.
EcgAnalysisCalls AnalysisCallsIn(const std::filesystem::path& folder);

/// The measurements of `from` the dynamics compare, copied into `to`: TC rows 0..12 columns 1..39, the
/// shape codes 1..15 of leads 1..12 and the findings 1..33, and for the noise allowance of the change
/// conditions the atrial-wave and tremor columns 43, 44 of rows 0..12 and the AV ratio (finding 34).
/// The examination number and TC columns 40..42 of `to` stay as they were.
void CopyComparedMeasurements(const TMeasRec& from, TMeasRec& to);

/// The comparison part of the analysis order, after the current ECG was prepared. Without a comparison
/// (ProcessMode 4 or above, verification mode, no earlier examination, tele-ECG job work) nothing is
/// analysed and CompareMode is 0. Otherwise CompareMode := 1, the earlier ECG is prepared and analysed;
/// when the run refuses, CompareMode := 0; else the current examination's number CurExamNum goes into
/// CurMeas, CurMeas is copied into PrevMeas (CopyComparedMeasurements), the conclusion writer runs,
/// CompareMode := 2 and CurLevelSnapshot is copied into PrevLevelSnapshot. The input date of the
/// earlier examination is left in CurInputYear2, CurInputMonth and CurInputDay. Returns the outcome of
/// the earlier ECG's run (all 0 when none ran).
AnalysisRunOutcome AnalyseEarlierEcg(const EcgAnalysisCalls& calls);

}  // namespace veltrum
