/*
 * Takes one examination through analysis and conclusion, reaching the steps through callbacks
 * while results pass through the shared Glob() state, which makes their order matter. The outcome
 * keeps the file errors, from which FailureOf picks one status and file. The module check runs the
 * sequence twice and takes its measurements in between.
 */
#include "interpretation/conclusion/processing_order.h"

#include "archive/records.h"
#include "platform/codepage.h"
#include "platform/status.h"

namespace veltrum {

ProcessingCalls ProcessingCallsIn(TVeltrumECG_DB& db, const std::filesystem::path& folder) {
  // The last lambda holds db by reference, so db must outlive the returned calls.
  return {AnalysisCallsIn(folder), [] {}, [&db] { db.LoadDecision(); }};
}

ProcessingFailure FailureOf(const ProcessingOutcome& out) {
  if (out.current.IoStatus != 0) return {out.current.IoStatus, std::string(out.current.IoFile)};
  if (!out.conclusionFailed) return {};
  const int io = Glob().ZaklFile.IOResult();
  return {io != 0 ? io : status::kWriteError, std::string(files::kZakl)};
}

ProcessingOutcome ProcessExamination(TVeltrumECG_DB& db, const ProcessingCalls& calls) {
  AnalysisGlobals& g = Glob();
  TPacientInfo& p = db.Pacient();
  calls.ProcessMessages();
  g.CmpDgnCode1 = g.CmpDgnCode2 = 0;
  g.CompareMode = 0;
  g.AnExamNum = p.PacientNum();
  g.AnAge = static_cast<std::int16_t>(p.InputYear() - p.BirthYear());
  Startup().CurExamNum = g.AnExamNum;
  calls.analysis.Prepare(false);

  ProcessingOutcome out;
  out.earlier = AnalyseEarlierEcg(calls.analysis);
  // The earlier ECG's analysis shares these globals, so number and preparation are renewed before
  // the current run.
  g.AnExamNum = p.PacientNum();
  calls.analysis.Prepare(false);
  SetCarriedCodes(out.earlier.carry);

  out.current = calls.analysis.Run();
  // A refusal alone leaves Failed() false, so the lists are still read below.
  if (g.AnalysisFailed) g.AnIsh.Q = FixedString<24>::From(codepage::Utf8ToOem866("отказ"));
  else if (out.current.IoStatus == 0) out.conclusionFailed = !calls.analysis.Conclude();
  else g.ZaklFile.Close();  // a run that failed on its file leaves it to its caller

  if (g.ProcessMode < 4) {
    if (out.Failed()) {
      db.DMain.clear();
      db.DDin.clear();
      db.DRecom.clear();
    } else {
      calls.LoadDecision();
    }
  }
  return out;
}

ProcessingOutcome ProcessForModuleCheck(TVeltrumECG_DB& db, const ProcessingCalls& calls) {
  Glob().VerificationMode = false;
  ProcessExamination(db, calls);
  // Copied before the second run, which works on the same CurMeas.
  Startup().QORResults = QORResultsOf(Glob().CurMeas);
  Glob().VerificationMode = true;
  return ProcessExamination(db, calls);
}

QORResultsRec QORResultsOf(const TMeasRec& m) {
  constexpr int kAVR = 4;
  QORResultsRec r;
  r.HeartRate = m.TC[0][pmHR];
  r.QrsDuration = m.TC[0][pmQRS];
  for (int n = 1; n <= 12; ++n) {
    r.RAmp[n] = n == kAVR ? m.TC[n][pmS] : m.TC[n][pmR1];
    // Outside aVR the sign is turned: a pmTMinus of -3 gives 3.
    r.TAmp[n] = n == kAVR ? m.TC[n][pmTPlus] : -m.TC[n][pmTMinus];
  }
  return r;
}

}  // namespace veltrum
