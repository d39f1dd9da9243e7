#include "interpretation/conclusion/comparison_order.h"

#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/conclusion_state.h"
#include "interpretation/conclusion/conclusion_writer.h"
#include "measurement/prepare/ecg_prepare.h"

namespace veltrum {
namespace {

constexpr int kLastComparedColumn = 39;
constexpr int kLastComparedShapeCode = 15;
constexpr int kLastComparedFinding = 33;

// The input date of the examination prepared last, kept for the analysis of the next one.
void KeepInputDate() {
  const katal& k = Glob().AnKat;
  StartupGlobals& s = Startup();
  s.CurInputYear2 = k.Godv;
  s.CurInputMonth = k.Mesv;
  s.CurInputDay = k.DenV;
}

// The number of the earlier examination; 0 when the analysis order compares nothing.
std::int32_t EarlierExamNum() {
  TVeltrumECG_DB* db = MainDB();
  if (db == nullptr || Startup().TeleJobMode) return 0;
  const std::int32_t n = db->Pacient4Di().PacientNum();
  return n > 0 ? n : 0;
}

}  // namespace

EcgAnalysisCalls AnalysisCallsIn(const std::filesystem::path& folder) {
  return {[](bool earlier) { PrepareEcg(true, earlier); }, [folder] { return RunAnalysisIn(folder); },
          [] { BuildConclusion(); }};
}

void CopyComparedMeasurements(const TMeasRec& from, TMeasRec& to) {
  for (int row = 0; row <= 12; ++row)
    for (int col = 1; col <= kLastComparedColumn; ++col) to.TC[row][col] = from.TC[row][col];
  for (int lead = 1; lead <= 12; ++lead)
    for (int code = 1; code <= kLastComparedShapeCode; ++code) to.TP[lead][code] = from.TP[lead][code];
  for (int f = 1; f <= kLastComparedFinding; ++f) to.Tp0[f] = from.Tp0[f];
  // Kept for the noise allowance of the change conditions, which takes the larger noise of the two ECGs:
  // without them a noisy earlier ECG reads as a change.
  for (int row = 0; row <= 12; ++row)
    for (int col : {pmAFib, pmTremor}) to.TC[row][col] = from.TC[row][col];
  to.Tp0[ftAVRatio] = from.Tp0[ftAVRatio];
}

AnalysisRunOutcome AnalyseEarlierEcg(const EcgAnalysisCalls& calls) {
  AnalysisGlobals& g = Glob();
  g.CompareMode = 0;
  if (g.ProcessMode >= 4 || g.VerificationMode) return {};
  KeepInputDate();
  const std::int32_t earlier = EarlierExamNum();
  if (earlier == 0) return {};
  g.CompareMode = 1;
  g.AnExamNum = earlier;
  calls.Prepare(true);
  KeepInputDate();
  const AnalysisRunOutcome run = calls.Run();
  if (g.AnalysisFailed) {
    g.CompareMode = 0;
    return run;
  }
  g.CurMeas.ExamNum = Startup().CurExamNum;
  CopyComparedMeasurements(g.CurMeas, g.PrevMeas);
  calls.Conclude();
  g.CompareMode = 2;
  ConclusionWriterState& w = ConclusionWriter();
  w.PrevLevelSnapshot = w.CurLevelSnapshot;  // all of its 1155 bytes
  return run;
}

}  // namespace veltrum
