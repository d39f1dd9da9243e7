#pragma once
// The earlier ECG of a comparison, analysed before the current one. The analysis driver, with an earlier
// examination of the same patient chosen (MainDB()->Pacient4Di()), prepares and analyses that ECG first:
// the conclusion writer runs with CompareMode 1 and only keeps its statement levels, its measurement
// record goes to PrevMeas and its levels to PrevLevelSnapshot, and CompareMode 2 is left for the current
// ECG, whose conclusion then gets the dynamics section. The driver prepares the current ECG before and
// after this part and runs its analysis itself. The diagnosis codes carried between the two analyses
// (interpretation/conclusion/code_carry.h) go to the earlier ECG here and to the current one through
// SetCarriedCodes after the current ECG is prepared again.
#include <filesystem>
#include <functional>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/analysis_run.h"
#include "interpretation/conclusion/code_carry.h"

namespace veltrum {

/// The calls the comparison order makes, so that each caller runs the analysis in its own data folder.
struct EcgAnalysisCalls {
  std::function<void(bool earlier)> Prepare;  ///< preparation of the current (false) or earlier (true) ECG
  std::function<AnalysisRunOutcome()> Run;    ///< one analysis run; refused when AnalysisFailed
  std::function<bool()> Conclude;             ///< the conclusion writer; false when it failed
};

/// The filtered preparation, the analysis run with its files in `folder` and BuildConclusion (failed when it
/// throws or leaves an I/O error on ZaklFile).
EcgAnalysisCalls AnalysisCallsIn(const std::filesystem::path& folder);

/// The measurements of `from` the dynamics compare, copied into `to`: TC rows 0..12 columns 1..39, the
/// shape codes 1..15 of leads 1..12 and the findings 1..33, and for the noise allowance of the change
/// conditions the atrial-wave and tremor columns 43, 44 of rows 0..12 and the AV ratio (finding 34).
/// The examination number and TC columns 40..42 of `to` stay as they were.
void CopyComparedMeasurements(const TMeasRec& from, TMeasRec& to);

struct EarlierEcgOutcome {
  AnalysisRunOutcome run;  ///< the earlier ECG's run (all 0 when none ran)
  CodeCarry carry;         ///< the codes carried both ways (all 0 without a comparison)
};

/// The comparison part of the analysis order, after the current ECG was prepared. Without a comparison
/// (ProcessMode 4 or above, verification mode, no earlier examination, tele-ECG job work) nothing is
/// analysed and CompareMode is 0. Otherwise CompareMode := 1, the earlier ECG is prepared, gets the codes
/// of rules 1..5 (CmpDgnCode1, CmpDgnCode2, AnIsh.dni) and is analysed; when the run refuses or fails on a
/// file, CompareMode := 0; else the current examination's number CurExamNum goes into CurMeas, CurMeas is
/// copied into PrevMeas (CopyComparedMeasurements), the conclusion writer runs (CompareMode := 0 when it
/// fails), CompareMode := 2 and CurLevelSnapshot is copied into PrevLevelSnapshot. The input date of
/// the earlier examination is left in CurInputYear2, CurInputMonth and CurInputDay.
EarlierEcgOutcome AnalyseEarlierEcg(const EcgAnalysisCalls& calls);

/// After the current ECG is prepared again: with CompareMode 2, CmpDgnCode1 := e, CmpDgnCode2 := d and
/// the days of rule 6 into AnIsh.dni; otherwise (a comparison dropped or none) both codes 0, so no code
/// meant for the earlier ECG reaches the current one.
void SetCarriedCodes(const CodeCarry& carry);

}  // namespace veltrum
