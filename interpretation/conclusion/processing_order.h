#pragma once
// The one analysis order of an examination (the work window's Processing): the current ECG prepared, an
// earlier ECG of the same patient analysed first when one is chosen (comparison_order.h, with the codes
// carried between the two), the current ECG prepared again and analysed, its conclusion written and the
// conclusion file read into the conclusion lists. Callers without a window (statistics rebuild, the
// batch, imports, the tool) run the same order; the calls are given so that tests can record them.
#include <functional>
#include <string>

#include "archive/glob.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/comparison_order.h"

namespace veltrum {

struct ProcessingCalls {
  EcgAnalysisCalls analysis;
  std::function<void()> ProcessMessages;  ///< lets pending messages through (no user input)
  std::function<void()> LoadDecision;     ///< reads t_zakl.txt into DMain, DDin, DRecom
};

/// The calls of the program in data folder `folder` for `db`: AnalysisCallsIn, no messages, db.LoadDecision.
ProcessingCalls ProcessingCallsIn(TVeltrumECG_DB& db, const std::filesystem::path& folder);

struct ProcessingOutcome {
  EarlierEcgOutcome earlier;
  AnalysisRunOutcome current;     ///< the current ECG's run
  bool conclusionFailed = false;  ///< the conclusion writer of the current ECG failed
  /// The current run or its conclusion failed on a file: the conclusion lists were emptied, not read.
  bool Failed() const { return current.IoStatus != 0 || conclusionFailed; }
};

/// The file a run failed on and its status (0 and no file when it did not fail). A conclusion writer that
/// failed without a pending status of its file counts as a write error of t_zakl.txt.
struct ProcessingFailure {
  int status = 0;
  std::string file;
};
ProcessingFailure FailureOf(const ProcessingOutcome& out);

/// Processing of db's current examination, with db.Pacient4Di() as the earlier ECG when its number is
/// set:
///   1. messages; CmpDgnCode1, CmpDgnCode2, CompareMode := 0
///   2. AnExamNum, CurExamNum := the examination's number; AnAge := input year − birth year
///   3. prepare the current ECG
///   4. the comparison part (AnalyseEarlierEcg)
///   5. AnExamNum := the number; prepare the current ECG; the carried codes (SetCarriedCodes)
///   6. run; refused: the comment AnIsh.Q := "отказ"; else the conclusion writer
///   7. ProcessMode < 4: the conclusion lists read from t_zakl.txt, or emptied when step 6 failed on a file
///      (a stale file of an earlier examination is never read back).
ProcessingOutcome ProcessExamination(TVeltrumECG_DB& db, const ProcessingCalls& calls);

/// The module check's analysis (QORMode): VerificationMode := false, ProcessExamination, Startup().QORResults
/// := QORResultsOf(CurMeas), VerificationMode := true, ProcessExamination again. Returns the second outcome.
ProcessingOutcome ProcessForModuleCheck(TVeltrumECG_DB& db, const ProcessingCalls& calls);

/// The module check's values of an analysed ECG (CurMeas before snapping): heart rate and QRS duration of
/// row 0; per lead R := pmR1 and T := −pmTMinus, for aVR (lead 4) R := pmS and T := pmTPlus.
QORResultsRec QORResultsOf(const TMeasRec& m);

}  // namespace veltrum
