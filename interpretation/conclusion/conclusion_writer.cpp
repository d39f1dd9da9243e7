#include "interpretation/conclusion/conclusion_writer.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "archive/services.h"
#include "interpretation/conclusion/conclusion_state.h"
#include "interpretation/conclusion/compound_eval.h"
#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/condition_texts.h"
#include "interpretation/conclusion/consistency_rules.h"
#include "interpretation/conclusion/dynamics_text.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_program.h"
#include "interpretation/conclusion/rule_truth.h"
#include "interpretation/conclusion/statement_levels.h"
#include "interpretation/conclusion/statement_phrase.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/codepage.h"

namespace veltrum {
namespace {

constexpr int kPacemakerCode = 21;           // diagnosis code of an implanted pacemaker
constexpr int kStatementElectrodes = 64;     // the electrodes may be swapped
constexpr int kStatementReciprocal = 27;     // followed by the reciprocal changes
constexpr int kCondReciprocalWritten = 644;  // type 5: the reciprocal changes are written otherwise
constexpr int kCondMilderVerdict = 72;       // type 1: urgency 5 is lowered to 4
constexpr int kRecommendation = 6;           // the urgency of a recommendation
constexpr int kUrgencyUninterpreted = 4;     // the urgency of an ECG the system could not interpret
constexpr std::size_t kCommentLength = 24;
constexpr int kResultCodes = 10;
constexpr int kSnapshotRefs = 40;

bool Russian() { return Glob().RusConclusion; }
void Line(const std::string& text) { Glob().ZaklFile.WriteLine(text); }

int Level(int s) { return Truth().Truth.Levels[s]; }
bool WeakLevel(int level) { return level == 2 || level == 3 || level == 7; }
bool Holds(int type, int k) { return *Truth().Truth.Slot(type, k) != 0; }

// Step 3.
void ClearWriterState() {
  AnalysisGlobals& g = Glob();
  ConclusionWriterState& w = ConclusionWriter();
  Engine().CompoundDepth = 0;
  w.RecomMode = false;
  w.FocusState = 0;
  w.PeriInfarctFlag = false;
  g.AbnormalFound = false;
  w.ExcludePending = false;
  w.RecomPending = false;
  g.ElectrodeSwapWarning = false;
  g.AnIsh.Q.Assign("");
  w.MaxUrgency = 0;
  w.ResultCodeCount = 0;
  g.CurZaklu.zakl.Fill(0);
  ClearStatementLinks();
}

bool PacemakerIn(const TMeasRec& m) {
  return m.Tp0[ftDiagnosis1] == kPacemakerCode || m.Tp0[ftDiagnosis2] == kPacemakerCode;
}

// Step 4.
bool PacemakerCase() {
  const AnalysisGlobals& g = Glob();
  return PacemakerIn(g.CurMeas) || (g.CompareMode == 2 && PacemakerIn(g.PrevMeas));
}

// The conditions of one table of the current ECG evaluated over their leads (step 5).
template <class Table>
void EvalTableOverLeads(int type, const Table& table) {
  for (int k = 1; k <= table.Count; ++k) {
    const auto& r = table[k];
    if (r.Ecg >= 1 && r.Ecg <= 14 && r.Scope != 1) EvalConditionOverLeads(type, k);
  }
}

// Step 5.
void EvaluateRuleBase() {
  const RuleBase& rb = Rules();
  EvalTableOverLeads(1, rb.FeatureConds);
  EvalTableOverLeads(2, rb.ValueConds);
  EvalTableOverLeads(3, rb.ColumnConds);
  for (int k = 1; k <= rb.LeadPairConds.Count; ++k) {
    SelectCondition(4, k);
    Truth().Truth.Cond4[k] = EvalCond4() ? 1 : 0;
  }
  RunRuleProgram();
  CheckStatementRefsOfKind(0);
}

// Step 8.
void TakeLevelSnapshot() {
  const RuleTruthState& t = Truth();
  LevelSnapshot& snap = ConclusionWriter().CurLevelSnapshot;
  snap = LevelSnapshot{};
  for (int s = 1; s <= StatementCapacity; ++s) {
    snap.Levels[s] = t.Truth.Levels[s];
    for (int z = 1; z <= 7; ++z) snap.Zones[s][z] = t.StatementZones[s][z];
  }
  for (int k = 1; k <= kSnapshotRefs; ++k)
    for (int side = 1; side <= 2; ++side) snap.RefResults[k][side] = t.Truth.RefResults[k][side];
}

// The urgency of statement s in this conclusion.
int CorrectedUrgency(int s) {
  const int urgency = Rules().Statements[s].Urgency;
  switch (s) {
    case 3: return Level(13) == 5 ? 4 : urgency;
    case 19: return Holds(1, 9) ? 4 : urgency;
    case 24:
    case 25: return !Holds(5, 722) ? 2 : urgency;
    case 46: return Arrays().Css > 40 ? 2 : urgency;
    default: return urgency;
  }
}

// Counts a statement written and keeps the first ten as the result codes.
void AddResultCode(int s) {
  ConclusionWriterState& w = ConclusionWriter();
  ++w.ResultCodeCount;
  if (w.ResultCodeCount <= kResultCodes) Glob().CurZaklu.zakl[w.ResultCodeCount] = static_cast<std::uint8_t>(s);
}

// Appends a short text (code page 1251) to the comment, which is kept in the passport's code page.
void AppendComment(std::string_view shortText) {
  FixedString<24>& q = Glob().AnIsh.Q;
  std::string text = q.Str();
  auto append = [&text](std::string_view part) { text = (text + std::string(part)).substr(0, kCommentLength); };
  if (text > " ") append(",");
  append(codepage::Ansi1251ToOem866(shortText));
  q.Assign(text);
}

// Everything of writing statement s but its phrase.
void RecordStatement(int s) {
  const StatementRec& rec = Rules().Statements[s];
  ConclusionWriterState& w = ConclusionWriter();
  if (rec.Urgency != 0) Glob().AbnormalFound = true;
  const int urgency = CorrectedUrgency(s);
  if (urgency < kRecommendation) w.MaxUrgency = static_cast<std::uint8_t>(std::max<int>(w.MaxUrgency, urgency));
  AddResultCode(s);
  AppendComment((Russian() ? rec.ShortRu : rec.ShortEn).Str());
}

// The statements of the print order, up to the first entry that is not positive; an entry naming no
// statement loaded is passed over.
template <class Visit>
void ForEachPrinted(Visit visit) {
  const RuleBase& rb = Rules();
  for (int i = 1; i <= StatementCapacity; ++i) {
    const int s = rb.StatementGroups.PrintOrder[i];
    if (s <= 0) return;
    if (rb.Statements.Has(s) && s <= StatementCapacity) visit(s, rb.Statements[s]);
  }
}

void WriteReciprocalChanges() {
  ConsistencyFlags& f = ConclusionWriter().Flags;
  if (!f.E || Holds(5, kCondReciprocalWritten)) return;
  f.E = false;
  Line("1");
  Line(ConclusionText("-Реципрокные изменения ", "-Reciprocal changes"));
}

// Step 9.
void WriteFindings() {
  ConclusionWriterState& w = ConclusionWriter();
  ForEachPrinted([&w](int s, const StatementRec& rec) {
    const int level = Level(s);
    if (level < 2 || rec.Mark == 2) return;
    if (WeakLevel(level)) {
      w.ExcludePending = true;
      return;
    }
    if (rec.Urgency == kRecommendation) {
      w.RecomPending = true;
      return;
    }
    RecordStatement(s);
    WriteDiagnosisPhrase(s);
    if (s == kStatementReciprocal) WriteReciprocalChanges();
  });
}

// Step 10.
void WriteExclusions() {
  if (!ConclusionWriter().ExcludePending) return;
  Line("3");
  Line(std::string(25, ' ') + ConclusionText("Исключить ", "Exclude "));
  ForEachPrinted([](int s, const StatementRec& rec) {
    if (!WeakLevel(Level(s)) || rec.Mark == 2) return;
    if (rec.Urgency != 0) RecordStatement(s);
    WriteDiagnosisPhrase(s);
  });
}

// Step 11. The norm also needs an urgency of 0: a slow heart rate makes the ECG urgent with nothing
// written, and a conclusion must not say both "norm" and "show to the doctor at once".
void WriteNorm() {
  const AnalysisGlobals& g = Glob();
  const ConclusionWriterState& w = ConclusionWriter();
  if (g.AbnormalFound || w.ExcludePending || w.RecomPending || w.MaxUrgency != 0 || !g.ShowNorma) return;
  Glob().AnIsh.Q.Assign(codepage::Ansi1251ToOem866(ConclusionText("   Норма", "    Norm")));
  Line("2");
  Line(ConclusionText(" Норма ", " Norm "));
  Line("1");
}

// Step 14.
void WriteRecommendations() {
  ConclusionWriterState& w = ConclusionWriter();
  if (!w.RecomPending && w.MaxUrgency == 0) return;
  if (w.MaxUrgency > 4 && Holds(1, kCondMilderVerdict)) w.MaxUrgency = 4;
  if (w.MaxUrgency > 4 && w.DynUrgency != 5) {
    Line("2");
    Line(" Cito");
  }
  Line("3");
  Line("3");
  Line("9");
  w.RecomMode = true;
  // Kept as written: "below the number of records" passes over the last record, which the rule
  // compiler always leaves as an empty dummy.
  const RuleBase& rb = Rules();
  for (int k = 1; k <= StatementCapacity && k < rb.Statements.Count; ++k) {
    if (Level(k) < 4 || rb.Statements[k].Urgency != kRecommendation) continue;
    AddResultCode(k);
    WriteDiagnosisPhrase(k);
  }
}

// Step 16.
void WriteVerdict() {
  const ConclusionWriterState& w = ConclusionWriter();
  if (w.MaxUrgency <= 3) return;
  Line("10");
  Line("3");
  if (w.MaxUrgency == 4) {
    Line(ConclusionText("-Показать врачу  ", "-Show to the doctor "));
    return;
  }
  std::string verdict = ConclusionText("-Срочно показать врачу ", "-Immediately show to the doctor ");
  if (w.FocusState == 1)
    verdict += ConclusionText("для исключения очаговости", "to see if there is a focus of disease ");
  Line(verdict);
}

// Steps 13 to 16.
void WriteDynamicsAndVerdict() {
  ConclusionWriterState& w = ConclusionWriter();
  w.DynUrgency = 0;
  if (Glob().CompareMode == 2) WriteDynamics();
  WriteRecommendations();
  Glob().CurZaklu.cito = w.MaxUrgency;
  WriteVerdict();
}

// Step 17.
void CloseConclusion() {
  if (Glob().CompareMode == 2) CloseDynamicRuleFiles();
  else CloseStaticRuleFiles();
  Glob().ZaklFile.Close();
}

// Steps 2 to 16; step 17 follows in every case.
void BuildConclusionText() {
  AnalysisGlobals& g = Glob();
  if (g.VerificationMode) return;
  ClearWriterState();
  if (PacemakerCase()) {
    // Without a comparison the urgency would otherwise be that of the examination analysed before.
    if (g.CompareMode == 0) g.CurZaklu.cito = ConclusionWriter().MaxUrgency;
    if (g.CompareMode == 2) WriteDynamicsAndVerdict();
    return;
  }
  EvaluateRuleBase();
  if (Level(kStatementElectrodes) > 1 && g.CompareMode != 1) g.ElectrodeSwapWarning = true;
  ApplyConsistencyRules();
  if (g.CompareMode > 0) TakeLevelSnapshot();
  if (g.CompareMode == 1) return;
  // A broken rule base writes nothing that could pass for a conclusion, not even the norm.
  if (g.RuleLoadError > 0) {
    g.CurZaklu.cito = kUrgencyUninterpreted;
    return;
  }
  WriteFindings();
  WriteExclusions();
  WriteNorm();
  WriteDynamicsAndVerdict();
}

}  // namespace

void BuildConclusion() {
  ResetStaticTruth();
  BuildConclusionText();
  CloseConclusion();
}

void InstallConclusionWriter() { services::Interpretation().BuildConclusion = [] { BuildConclusion(); }; }

}  // namespace veltrum
