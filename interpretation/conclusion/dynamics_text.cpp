/*
 * Runs the comparison of the current ECG with the earlier one and writes its section of the
 * conclusion. WriteDynamics resets the shared state and takes one of two paths: with the pacemaker
 * code in either ECG only the heart rate is compared, otherwise WriteComparison evaluates the
 * dynamics conditions, runs the rules and writes the results. The steps pass their findings on
 * through DynStatus, the statement levels and DynUrgency, from which WriteTail derives the
 * no-change line, the urgent mark and the overall urgency.
 */
#include "interpretation/conclusion/dynamics_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/conclusion/compound_eval.h"
#include "interpretation/conclusion/conclusion_state.h"
#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/dynamics_changes.h"
#include "interpretation/conclusion/dynamics_intervals.h"
#include "interpretation/conclusion/dynamics_presence.h"
#include "interpretation/conclusion/dynamics_st_table.h"
#include "interpretation/conclusion/dynamics_state.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_program.h"
#include "interpretation/conclusion/rule_truth.h"
#include "interpretation/conclusion/statement_levels.h"
#include "interpretation/conclusion/statement_phrase.h"
#include "platform/number_format.h"

namespace veltrum {
namespace {

constexpr int kPacemakerCode = 21;
constexpr int kStatementTachycardia = 28;  // set by the pacemaker remarks
constexpr int kStatementBradycardia = 29;
constexpr int kStatementSTChange = 76;     // linked into 81 after a QRS-related change
constexpr int kStatementSTChangeQrs = 81;
constexpr int kStatementTransition = 114;  // the transition zone moved
constexpr int kStatementNoStT = 101;       // clears the ST-T statements 68, 74, 75, 85
constexpr int kRecommendation = 6;
constexpr int kUrgent = 5;
// The statements whose zones make up ZonesPresent.
constexpr std::array<int, 15> kZoneStatements = {14, 98, 11, 100, 57, 19, 27, 13, 53, 67, 65, 3, 1, 18, 103};

void Line(const std::string& text) { Glob().ZaklFile.WriteLine(text); }
std::uint8_t& Level(int s) { return Truth().Truth.Levels[s]; }

bool PacemakerIn(const TMeasRec& m) {
  return m.Tp0[ftDiagnosis1] == kPacemakerCode || m.Tp0[ftDiagnosis2] == kPacemakerCode;
}

// Step 2: true when a remark was written (the text goes on at the tail), false when nothing is to
// be compared.
bool PacemakerRemark() {
  const TMeasRec& cur = Glob().CurMeas;
  const float d = static_cast<float>(cur.TC[0][pmHR] - Glob().PrevMeas.TC[0][pmHR]);
  int statement = 0;
  // Both the jump and the resulting rate must qualify: 80 to 92 is +12 and ends above 90, so it is
  // reported, while 70 to 82 is reported only if the episode rate reaches 90. A fall from 62 to 48
  // meets the other branch.
  if (d > 9 && (cur.TC[0][pmHR] >= 90 || cur.TC[0][pmEpisodeHR] >= 90)) {
    Line(Ansi("- отмечается появление Тахикардии. Исключить ошибку кардиостимуляции"));
    Line(Ansi("   ЧСС +") + FormatFixed(d, 2, 0));
    statement = kStatementTachycardia;
  } else if (d < -9 && cur.TC[0][pmHR] <= 50) {
    Line(Ansi("- отмечается появление Брадикардии. Исключить ошибку кардиостимуляции"));
    Line(Ansi("   ЧСС ") + FormatFixed(d, 3, 0));
    statement = kStatementBradycardia;
  } else {
    return false;
  }
  ConclusionWriter().DynUrgency = kUrgent;
  DynamicsText().DynStatus[0] = 6;
  Level(statement) = kUrgent;
  // Kept as written: the result code goes straight into the first entry, without counting it.
  Glob().CurZaklu.zakl[1] = static_cast<std::uint8_t>(statement);
  return true;
}

template <class Table, class Use>
void EvalOverLeadsWhere(int type, const Table& table, Use use) {
  for (int k = 1; k <= table.Count; ++k)
    if (table[k].Scope != 1 && use(table[k])) EvalConditionOverLeads(type, k);
}

// Step 3.
void EvaluateDynamicsConditions() {
  const RuleBase& rb = Rules();
  ResetDynamicTruth();
  const auto earlier = [](const auto& r) { return r.Ecg == 15; };
  EvalOverLeadsWhere(1, rb.FeatureConds, earlier);
  EvalOverLeadsWhere(2, rb.ValueConds, earlier);
  EvalOverLeadsWhere(3, rb.ColumnConds, earlier);
  EvalOverLeadsWhere(9, rb.DynamicsConds, [](const auto& r) { return r.Ecg > 0; });
  for (int k = 1; k <= rb.PresenceConds.Count; ++k) {
    // EvalDynamicsGroup works on the selected record, so the selection has to precede it. The
    // current levels it sees are those from before the rule program runs.
    SelectCondition(10, k);
    EvalDynamicsGroup();
  }
  for (int z = 1; z <= 7; ++z)
    Engine().ZonesPresent[z] = std::any_of(kZoneStatements.begin(), kZoneStatements.end(), [z](int w) {
      return Level(w) != 0 && Truth().StatementZones[w][z] != 0;
    });
}

// Step 8.
void LinkStChangeAfterQrs() {
  if (DynamicsText().DynStatus[1] == 0 || Level(kStatementSTChange) <= 1) return;
  // Statement 81 keeps its own level if that is higher: 76 at 3 with 81 at 1 gives 3, with 81 at 4
  // it stays 4.
  Level(kStatementSTChangeQrs) = std::max(Level(kStatementSTChangeQrs), Level(kStatementSTChange));
  LinkStatements(kStatementSTChange, kStatementSTChangeQrs, 0);
}

// Step 9: a transition zone that moved with a large change of R and S in both its old and new lead.
void CheckTransitionZone() {
  const std::uint8_t qrs = DynamicsText().DynStatus[1];
  if (qrs == 1 || qrs == 2) return;
  const TMeasRec& cur = Glob().CurMeas;
  const TMeasRec& prev = Glob().PrevMeas;
  const int t = cur.Tp0[ftTransitionZone], u = prev.Tp0[ftTransitionZone];
  // Zones 1 to 6 become rows 7 to 12 further down, so this range test also keeps both lead indexes
  // in bounds.
  if (t == u || t < 1 || t > 6 || u < 1 || u > 6) return;
  auto changed = [&cur, &prev](int lead) {
    // R from 10 to 6 and S from 4 to 7 give 4 + 3 = 7, which is above 6; opposite moves do not
    // cancel.
    return std::fabs(cur.TC[lead][pmR] - prev.TC[lead][pmR]) + std::fabs(cur.TC[lead][pmS] - prev.TC[lead][pmS]) > 6;
  };
  if (changed(t + 6) && changed(u + 6)) Level(kStatementTransition) = 4;
}

// Step 10.
void ClearStTUnder101() {
  if (Level(kStatementNoStT) <= 1) return;
  // Level 1 is below the bounds of CollectStTLeads and WriteDynamicsStatements, so these four
  // bring neither leads nor phrases.
  for (const int s : {74, 68, 85, 75}) Level(s) = 1;
}

// Step 12.
void WriteDynamicsStatements() {
  ConclusionWriterState& w = ConclusionWriter();
  const RuleBase& rb = Rules();
  for (int i = 1; i <= StatementCapacity && rb.StatementGroups.PrintOrder[i] > 0; ++i) {
    const int s = rb.StatementGroups.PrintOrder[i];
    if (s > StatementCapacity || Level(s) <= 1 || rb.Statements[s].Mark != 2) continue;
    const int urgency = rb.Statements[s].Urgency;
    if (urgency == kRecommendation) {
      // A recommendation is only noted here and leaves DynStatus[0] alone, so it does not by
      // itself prevent the no-change line.
      w.RecomPending = true;
      continue;
    }
    if (urgency != 0) {
      Glob().AbnormalFound = true;
      w.DynUrgency = static_cast<std::uint8_t>(std::max<int>(w.DynUrgency, urgency));
    }
    WriteDiagnosisPhrase(s);
    DynamicsText().DynStatus[0] = 1;
  }
}

// Step 14.
void WriteTail() {
  ConclusionWriterState& w = ConclusionWriter();
  // WriteDynamicsRulesMissing is called only when no change was recorded; when it returns true,
  // both the no-change line and the cap on MaxUrgency are left out.
  if (DynamicsText().DynStatus[0] == 0 && !WriteDynamicsRulesMissing()) {
    Line(Ansi(" без динамики"));
    w.MaxUrgency = std::min<std::uint8_t>(w.MaxUrgency, 4);
  }
  // The mark depends on the urgency found by the comparison alone; a MaxUrgency of 5 from earlier
  // does not bring it about.
  if (w.DynUrgency == kUrgent) {
    Line("2");
    Line("Cito");
  }
  w.MaxUrgency = std::max(w.MaxUrgency, w.DynUrgency);
  Line("7");
}

// Steps 3 to 13.
void WriteComparison() {
  // The order matters: WriteStatementChanges sets the QRS class that the two checks after the
  // quantity changes read, and the level corrections must be done before leads are collected and
  // statements printed.
  EvaluateDynamicsConditions();
  RunRuleProgram();
  CheckStatementRefsOfKind(1);
  WriteDynamicsIntervals();
  WriteStatementChanges();
  WriteQuantityChanges();
  LinkStChangeAfterQrs();
  CheckTransitionZone();
  ClearStTUnder101();
  CollectStTLeads();
  WriteDynamicsStatements();
  WriteStTTable();
}

}  // namespace

void WriteDynamics() {
  ConclusionWriterState& w = ConclusionWriter();
  w.DynUrgency = 0;
  w.RecomMode = false;
  DynamicsText() = DynamicsTextState{};
  const AnalysisGlobals& g = Glob();
  if (PacemakerIn(g.CurMeas) || PacemakerIn(g.PrevMeas)) {
    // Without a remark the section is just its closing line: WriteTail is skipped, so the
    // no-change line is not written and MaxUrgency stays as it was.
    if (!PacemakerRemark()) {
      Line("7");
      return;
    }
  } else {
    WriteComparison();
  }
  WriteTail();
}

}  // namespace veltrum
