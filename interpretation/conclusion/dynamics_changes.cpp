#include "interpretation/conclusion/dynamics_changes.h"

#include <algorithm>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/conclusion/conclusion_state.h"
#include "interpretation/conclusion/dynamics_state.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/statement_phrase.h"

namespace veltrum {
namespace {

constexpr int kCondNoRemarks = 26;            // type 5: the quantity remarks are not written
constexpr int kCondSinusBeforeReported = 23;  // type 10: the disappearance of 6 is reported
constexpr int kCondSinusAppearanceOff = 50;   // type 10: the appearance of 6 is not reported

bool Russian() { return Glob().RusConclusion; }
void Line(const std::string& text) { Glob().ZaklFile.WriteLine(text); }

bool In(int c, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), c) != set.end(); }

// The line of a change: the lead-in, the texts attached before, the phrase, the texts attached after,
// with the attached texts' results of the given snapshot.
void WriteChange(const char* leadIn, int c, const LevelSnapshot& snap) {
  const StatementRec& rec = Rules().Statements[c];
  const RefSideSet isSet = [&snap](int ref, int side) { return snap.RefResults[ref][side] != 0; };
  Line(Ansi(leadIn) + AttachedTexts(rec, 2, isSet) + (Russian() ? rec.PhraseRu : rec.PhraseEn).Str() +
       AttachedTexts(rec, 1, isSet));
}

// The gate of entry d lets the entry through.
bool GateOpen(const DynamicsTableRec& t, int d) {
  if (t.GateType[d] <= 0 || t.GateNum[d] <= 0) return true;
  const int v = DynamicsRefValue(t.GateType[d], t.GateNum[d]);
  return !((t.GateMode[d] == 0 && v == 0) || (t.GateMode[d] == 1 && v == 1));
}

bool QrsWidened() { return Glob().CurMeas.TC[0][pmQRS] > Glob().PrevMeas.TC[0][pmQRS] + 0.02; }
bool QrsNarrowed() { return Glob().PrevMeas.TC[0][pmQRS] - 0.02 > Glob().CurMeas.TC[0][pmQRS]; }

// A bundle-branch statement (90, 91, 92) that stands beside the block it goes with (24, 25, 44) in
// the ECG whose level level() gives.
template <class Level>
bool BlockCompanion(int c, Level level) {
  return (c == 90 && level(24) > 3) || (c == 91 && level(25) > 3) || (c == 92 && level(44) > 3);
}

void Disappearance(int c) {
  DynamicsTextState& dyn = DynamicsText();
  if (BlockCompanion(c, CurLevel)) dyn.DynStatus[1] = 1;
  if (GroupPartnerWhere(c, [](int k) { return CurLevel(k) > 1 && PrevLevel(k) < 2; })) return;
  if ((In(c, {24, 25, 44}) && QrsNarrowed()) || (c == 24 && CurLevel(25) > 3) || (c == 25 && CurLevel(24) > 3))
    dyn.DynStatus[1] = 1;
  else if (c == 35 || c == 55)
    dyn.DynStatus[1] = 3;
  if ((c == 28 && PrevLevel(29) != 0) || (c == 6 && DynamicsRefValue(10, kCondSinusBeforeReported) == 0)) return;
  dyn.DynStatus[0] = 1;
  WriteChange("-Не регистрируется ", c, ConclusionWriter().PrevLevelSnapshot);
}

// Sub-conditions 1 and 2 of entry d: false when a holding one forbids the appearance (value below 2),
// else true with J the highest value of those that hold (0 when none holds).
bool AppearanceAllowed(const DynamicsTableRec& t, int d, int& j) {
  j = 0;
  for (int sub = 1; sub <= 2; ++sub) {
    if (t.SubTypes[d][sub] <= 0 || t.SubNums[d][sub] <= 0) continue;
    const int v = DynamicsRefValue(t.SubTypes[d][sub], t.SubNums[d][sub]);
    const int inverted = t.SubNot[d][sub];
    if (!((v == 1 && inverted == 0) || (v == 0 && inverted == 1))) continue;
    const int value = t.Values[d][sub + 1];
    if (value < 2) return false;
    j = std::max(j, value);
  }
  return true;
}

void Appearance(const DynamicsTableRec& t, int d, int c) {
  DynamicsTextState& dyn = DynamicsText();
  if (BlockCompanion(c, PrevLevel)) dyn.DynStatus[1] = 1;
  int j = 0;
  if (!AppearanceAllowed(t, d, j) || PrevLevel(c) > 1) return;
  if (j == 0 && GroupPartnerWhere(c, [](int k) { return CurLevel(k) < 2 && PrevLevel(k) > 1; })) return;
  if (c == 6 && DynamicsRefValue(10, kCondSinusAppearanceOff) != 0) return;
  if ((In(c, {24, 25, 44}) && QrsWidened()) || (c == 24 && PrevLevel(25) > 3) || (c == 25 && PrevLevel(24) > 3))
    dyn.DynStatus[1] = 2;
  else if ((c == 35 || c == 55) && dyn.DynStatus[1] == 0)
    dyn.DynStatus[1] = 4;
  dyn.DynStatus[0] = 2;
  WriteChange("-Отмеч. появление ", c, ConclusionWriter().CurLevelSnapshot);
}

// Condition w (1 increase, 2 decrease) of a remark holds; a type-4 reference never does.
bool RemarkConditionHolds(const DynamicsRemarkRec& r, int w) {
  const int type = r.Words[5 + w], num = r.Words[7 + w];
  if (type <= 0 || num <= 0 || type == 4) return false;
  return DynamicsRefValue(type, num) != 0;
}

template <class Test>
bool AnyListed(const DynamicsRemarkRec& r, Test test) {
  for (int i = 2; i <= 5; ++i)
    if (r.Words[i] > 0 && r.Words[i] <= StatementCapacity && test(r.Words[i])) return true;
  return false;
}

void WriteRemark(const DynamicsRemarkRec& r) {
  DynamicsTextState& dyn = DynamicsText();
  if (RemarkConditionHolds(r, 1) && !AnyListed(r, [](int k) { return PrevLevel(k) != 0; }) &&
      AnyListed(r, [](int k) { return CurLevel(k) > 1; })) {
    dyn.DynStatus[0] = 2;
    Line(Ansi("-Увеличилась ") + r.Text.Str());
  }
  if (RemarkConditionHolds(r, 2) && AnyListed(r, [](int k) { return PrevLevel(k) > 1; }) &&
      !AnyListed(r, [](int k) { return CurLevel(k) != 0; })) {
    dyn.DynStatus[0] = 1;
    Line(Ansi("-Снизилась ") + r.Text.Str());
  }
}

}  // namespace

void WriteStatementChanges() {
  const DynamicsTableRec& t = Rules().DynamicsTable;
  for (int d = 1; d <= DynamicsTableSize; ++d) {
    const int c = t.Statement[d];
    if (c <= 0 || c > StatementCapacity || !GateOpen(t, d)) continue;
    const int now = CurLevel(c), before = PrevLevel(c);
    if (now < 2 && before > 3) Disappearance(c);
    else if (now >= 2 && now <= 5) Appearance(t, d, c);
  }
}

void WriteQuantityChanges() {
  if (DynamicsRefValue(5, kCondNoRemarks) != 0) return;
  const auto& remarks = Rules().DynamicsRemarks;
  for (int k = 1; k <= remarks.Count; ++k)
    if (remarks[k].Text.Str() > " ") WriteRemark(remarks[k]);
}

}  // namespace veltrum
