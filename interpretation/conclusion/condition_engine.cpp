#include "interpretation/conclusion/condition_engine.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "archive/analysis_globals.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"

namespace veltrum {
namespace {

// Records at or after this Ecg value test the earlier ECG (PrevMeas).
constexpr int kEarlierEcg = 15;

template <class Table>
auto* RecordOf(Table& t, int k) {
  return t.Has(k) ? &t[k] : nullptr;
}

const TMeasRec& MeasOf(int ecg) { return ecg < kEarlierEcg ? Glob().CurMeas : Glob().PrevMeas; }

// TC[row][col] of m into v; false when the row or the column lies outside the table.
bool ReadColumn(const TMeasRec& m, int row, int col, double& v) {
  if (row < 0 || row > 12 || col < 1 || col > 44) return false;
  v = m.TC[row][col];
  return true;
}

// The value a form makes of A and B, the operator it is compared by and the base it is compared with.
struct FormedValue {
  double value = 0;
  int op = 0;
  double base = 0;
};

// Empty when the form cannot give a value (a ratio with the divisor 0: the condition does not hold).
std::optional<FormedValue> ApplyForm(int form, int op, double a, double b, double limit) {
  switch (form) {
    case 1:
      if (op == 5) return FormedValue{std::fabs(a - b), op, limit};
      if (op == 1 || op == 2) return FormedValue{b - a, op + 2, limit};  // A below B by more than the limit
      return FormedValue{a - b, op, limit};
    case 2:
      if (limit == 0) return std::nullopt;
      return FormedValue{a - b / limit, op, 0};
    case 3: return FormedValue{a + b, op, limit};
    case 4: return FormedValue{a - limit * b, op, 0};
    default: return FormedValue{0, op, limit};
  }
}

bool CompareFormed(int form, int op, double a, double b, double limit, double margin) {
  const std::optional<FormedValue> f = ApplyForm(form, op, a, b, limit);
  return f && CompareByOperator(f->op, f->value, f->base, margin);
}

bool FeatureInRange(int f) { return f >= 1 && f <= 49; }

// Whether the listed code v matches feature f of m in the lead (lead 0 reads the shape codes of lead 1).
bool FeatureValueMatches(int f, int v, const TMeasRec& m, bool current, int lead) {
  if (f == 19 || f == 20) {  // the two diagnosis codes, also those carried from the compared examination
    if (v == m.Tp0[ftDiagnosis1] || v == m.Tp0[ftDiagnosis2]) return true;
    return current && (v == Glob().CmpDgnCode1 || v == Glob().CmpDgnCode2);
  }
  const int code = f <= 15 ? m.TP[lead == 0 ? 1 : lead][f] : m.Tp0[f - 15];
  return v == code || (f == 5 && v == 7 && code == 1);
}

// pmR1 of a row counts as 0 where a Q deeper than 1 mm stands before a small second R.
double R1OfRow(int row) {
  const TMeasRec& m = Glob().CurMeas;
  return m.TC[row][pmQ] > 1.0 && m.TC[row][pmR2] < 1.0 ? 0.0 : m.TC[row][pmR1];
}

// The noise allowance of a change in a lead: the larger atrial-wave amplitude of the two ECGs, for the
// QRS amplitudes also the tremor; 0 for the columns without one.
double NoiseAllowance(int col, int lead) {
  if (col > 14 && col != pmTPlusMinus) return 0;
  const TMeasRec& cur = Glob().CurMeas;
  const TMeasRec& prev = Glob().PrevMeas;
  double n = std::max(cur.TC[lead][pmAFib], prev.TC[lead][pmAFib]);
  if (col >= pmQ && col <= pmS) n = std::max({n, cur.TC[lead][pmTremor], prev.TC[lead][pmTremor]});
  return n;
}

}  // namespace

ConditionEngineState& Engine() {
  static ConditionEngineState s;
  return s;
}

void SelectCondition(int type, int k) {
  if (decltype(ConditionEngineState::Selected)::InRange(type)) Engine().Selected[type] = k;
}

const FeatureCondRec* FeatureCond(int k) { return RecordOf(Rules().FeatureConds, k); }
const ValueCondRec* ValueCond(int k) { return RecordOf(Rules().ValueConds, k); }
const ColumnCondRec* ColumnCond(int k) { return RecordOf(Rules().ColumnConds, k); }
const LeadPairCondRec* LeadPairCond(int k) { return RecordOf(Rules().LeadPairConds, k); }
CompoundCondRec* CompoundCond(int k) {
  return RecordOf(Truth().DynamicsSelected ? Rules().DynCompoundConds : Rules().CompoundConds, k);
}
const CountCondRec* CountCond(int k) {
  return RecordOf(Truth().DynamicsSelected ? Rules().DynCountConds : Rules().CountConds, k);
}
const DynamicsCondRec* DynamicsCond(int k) { return RecordOf(Rules().DynamicsConds, k); }

bool ConditionHolds(int type, int k) {
  const std::uint8_t* slot = Truth().Truth.Slot(type, k);
  if (slot == nullptr) return false;
  return type == 7 ? *slot >= 2 : *slot != 0;
}

bool CompareByOperator(int op, double value, double limit, double margin) {
  const double bound = limit + margin;
  switch (op) {
    case 1: return value < bound;
    case 2: return value <= bound;
    case 3: return value > bound;
    case 4:
    case 5: return value >= bound;
    default: return false;
  }
}

bool EvalCond1(int lead) {
  const FeatureCondRec* r = FeatureCond(Engine().Selected[1]);
  if (r == nullptr || !FeatureInRange(r->Feature) || lead < 0 || lead > 12) return false;
  const bool negated = r->Relation == 2;
  const bool current = r->Ecg < kEarlierEcg;
  const TMeasRec& m = current ? Glob().CurMeas : Glob().PrevMeas;
  for (int i = 1; i <= 4 && r->Values[i] > 0; ++i)
    if (FeatureValueMatches(r->Feature, r->Values[i], m, current, lead)) return !negated;
  return negated;
}

bool EvalCond2(int lead) {
  const ValueCondRec* r = ValueCond(Engine().Selected[2]);
  double v = 0;
  if (r == nullptr || !ReadColumn(MeasOf(r->Ecg), lead, r->Column, v)) return false;
  return CompareByOperator(r->Op, v, r->Limit, r->Margin);
}

bool EvalCond3(int lead) {
  const ColumnCondRec* r = ColumnCond(Engine().Selected[3]);
  double a = 0, b = 0;
  if (r == nullptr) return false;
  const TMeasRec& m = MeasOf(r->Ecg);
  if (!ReadColumn(m, lead, r->ColumnA, a) || !ReadColumn(m, lead, r->ColumnB, b)) return false;
  return CompareFormed(r->Form, r->Op, a, b, r->Limit, r->Margin);
}

bool EvalCond4() {
  const LeadPairCondRec* r = LeadPairCond(Engine().Selected[4]);
  double a = 0, b = 0;
  if (r == nullptr) return false;
  const TMeasRec& m = Glob().CurMeas;
  if (!ReadColumn(m, r->LeadA, r->ColumnA, a) || !ReadColumn(m, r->LeadB, r->ColumnB, b)) return false;
  if (r->Form == 1 && r->ColumnA == pmR1 && r->ColumnB == pmR1) {
    a = R1OfRow(r->LeadA);
    b = R1OfRow(r->LeadB);
  }
  return CompareFormed(r->Form, r->Op, a, b, r->Limit, r->Margin);
}

bool EvalCond9(int lead) {
  const DynamicsCondRec* r = DynamicsCond(Engine().Selected[9]);
  double a = 0, b = 0;
  if (r == nullptr) return false;
  const int colB = r->ColumnB == 0 ? r->ColumnA : r->ColumnB;
  if (!ReadColumn(Glob().CurMeas, lead, r->ColumnA, a) || !ReadColumn(Glob().PrevMeas, lead, colB, b)) return false;
  std::optional<FormedValue> f = ApplyForm(r->Form, r->Op, a, b, r->Limit);
  if (!f) return false;
  // The change must exceed the noise of the lead in either ECG.
  const double n = NoiseAllowance(r->ColumnA, lead);
  f->value += f->op < 3 ? n : -n;
  return CompareByOperator(f->op, f->value, f->base, r->Margin);
}

bool EvalCond6() {
  const CountCondRec* r = CountCond(Engine().Selected[6]);
  if (r == nullptr) return false;
  int count = 0;
  for (int i = 1; i <= 16; ++i) {
    const int type = r->Types[i];
    if (type < 1 || type > 10) continue;
    if (ConditionHolds(type, r->Nums[i])) ++count;
    if (count >= r->NeedCount) return true;
  }
  return false;
}

}  // namespace veltrum
