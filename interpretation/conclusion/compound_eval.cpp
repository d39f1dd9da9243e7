#include "interpretation/conclusion/compound_eval.h"

#include <algorithm>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"

namespace veltrum {
namespace {

bool LeadInRange(int lead) { return lead >= 0 && lead <= 12; }

// One evaluation of the current record of a type in a lead.
int EvalInLead(int type, int lead) {
  if (!LeadInRange(lead)) return 0;
  switch (type) {
    case 1: return EvalCond1(lead) ? 1 : 0;
    case 2: return EvalCond2(lead) ? 1 : 0;
    case 3: return EvalCond3(lead) ? 1 : 0;
    case 9: return EvalCond9(lead) ? 1 : 0;
    case 5: return EvalCompound(lead, 0);
    default: return 0;
  }
}

void ReportLead(int lead) {
  ConditionEngineState& e = Engine();
  if (e.LastFoundCount < 3) e.LastFoundLeads[++e.LastFoundCount] = static_cast<std::uint8_t>(lead);
}

// The value of a sub-condition, or the nesting overflow that ends the compound at once.
struct SubValue {
  int value = 0;
  bool overflow = false;
};

// The truth byte itself (a lead count for the at-least scopes), 0 outside the table.
int TruthByte(int type, int k) {
  const std::uint8_t* slot = Truth().Truth.Slot(type, k);
  return slot != nullptr ? *slot : 0;
}

template <class Rec>
int ScopeOf(const Rec* r) {
  return r != nullptr ? r->Scope : -1;
}

// Sub-conditions of types 1, 2, 3 and 9: those of scope 1 are evaluated in the compound's lead, the
// others were evaluated over their own leads before and are read by their truth byte.
int LeadConditionValue(int type, int k, int lead) {
  int scope = -1;
  switch (type) {
    case 1: scope = ScopeOf(FeatureCond(k)); break;
    case 2: scope = ScopeOf(ValueCond(k)); break;
    case 3: scope = ScopeOf(ColumnCond(k)); break;
    case 9: scope = ScopeOf(DynamicsCond(k)); break;
    default: break;
  }
  if (scope < 0) return 0;  // no such record, or a negative scope, which never holds
  SelectCondition(type, k);
  return scope == 1 ? EvalInLead(type, lead) : TruthByte(type, k);
}

// A nested compound of scope 10: held in at least NeedCount of the leads opposite the lead (the whole
// ECG has none). Its leads are refilled in the record; the caller's reported leads are kept, so that
// the compound evaluated over its own leads reports those and not the opposite ones.
int OppositeLeadsValue(CompoundCondRec& r, int lead) {
  r.EvalLeads.Fill(0);
  int n = 0;
  if (lead >= 1 && lead <= 12)
    for (int j = 1; j <= 4; ++j)
      if (OppositeLeads()[lead][j] != 0) r.EvalLeads[++n] = OppositeLeads()[lead][j];
  if (n == 0) return 0;
  ConditionEngineState& e = Engine();
  const auto found = e.LastFoundLeads;
  const std::uint8_t count = e.LastFoundCount;
  const int v = EvalOverLeads(5, 10, r.NeedCount, r.EvalLeads);
  e.LastFoundLeads = found;
  e.LastFoundCount = count;
  return v;
}

SubValue NestedCompoundValue(int num, int b, int k, int lead) {
  ConditionEngineState& e = Engine();
  if (e.CompoundDepth == kCompoundStackDepth) {
    Glob().ZaklFile.WriteLine(CompoundOverflowLine());
    return {0, true};
  }
  CompoundCondRec* nested = CompoundCond(k);
  if (nested == nullptr) return {};
  e.CompoundStack[++e.CompoundDepth] = {b, num};
  SelectCondition(5, k);
  int v = 0;
  if (nested->Scope == 1) {
    v = EvalCompound(lead, 0);
  } else if (nested->Scope == 10) {
    v = OppositeLeadsValue(*nested, lead);
  } else {
    v = TruthByte(5, k);
  }
  const CompoundStackEntry back = e.CompoundStack[e.CompoundDepth--];
  SelectCondition(5, back.Num);
  return {v, false};
}

SubValue SubConditionValue(int num, int b, int type, int k, int lead) {
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 9: return {LeadConditionValue(type, k, lead), false};
    case 4:
    case 6:
    case 10: return {TruthByte(type, k), false};
    case 7: return {ConditionHolds(7, k) ? 1 : 0, false};
    case 5: return NestedCompoundValue(num, b, k, lead);
    default: return {};
  }
}

// In the dynamics a compound of scope 0 gathers the found leads of its holding sub-conditions into
// the free places of its own row, each lead once, up to three.
void MergeFoundLeads(int num, int type, int k) {
  FoundLeadRow* own = Truth().FoundLeads(5, num);
  const FoundLeadRow* sub = Truth().FoundLeads(type, k);
  if (own == nullptr || sub == nullptr) return;
  for (int i = 1; i <= 3 && (*sub)[i] != 0; ++i) {
    const std::uint8_t lead = (*sub)[i];
    if (std::find(own->begin(), own->end(), lead) != own->end()) continue;
    const auto free = std::find(own->begin(), own->end(), std::uint8_t{0});
    if (free == own->end()) return;
    *free = lead;
  }
}

}  // namespace

const std::string& CompoundOverflowLine() {
  static const std::string line = Ansi("     ***** зацикливание STEKa ");
  return line;
}

int EvalOverLeads(int type, int scope, int needCount, RuleLeads leads) {
  ConditionEngineState& e = Engine();
  e.LastFoundCount = 0;
  if (scope == 0 || scope == 1) {
    const int v = EvalInLead(type, 0);
    e.LastFoundLeads[1] = 0;
    e.LastFoundCount = 1;
    return v;
  }
  if (scope == 2) {
    const int lead = leads[1];
    if (!LeadInRange(lead)) return 0;
    const int v = EvalInLead(type, lead);
    e.LastFoundLeads[1] = static_cast<std::uint8_t>(lead);
    e.LastFoundCount = 1;
    return v;
  }
  if (scope >= 3 && scope <= 5) {
    for (int i = 1; i <= 12 && leads[i] > 0; ++i) {
      if (EvalInLead(type, leads[i]) == 0) return 0;
      ReportLead(leads[i]);
    }
    return 1;
  }
  if (scope >= 6 && scope <= 10) {
    int held = 0;
    for (int i = 1; i <= 12 && leads[i] > 0; ++i) {
      if (EvalInLead(type, leads[i]) != 1) continue;  // a count above 1 of a strong sub-condition does not count
      ++held;
      ReportLead(leads[i]);
    }
    return held < needCount ? 0 : held;
  }
  return 0;
}

int EvalCompound(int lead, int onlySub) {
  const int num = Engine().Selected[5];
  const CompoundCondRec* r = CompoundCond(num);
  if (r == nullptr || onlySub < 0 || onlySub > 5) return 0;
  const bool anyOf = r->Combine == 2 || r->Combine == 4;
  int result = anyOf ? 0 : 1;
  if (onlySub > 0 && r->SubTypes[1] <= 0) return result;
  const int first = onlySub > 0 ? onlySub : 1;
  const int last = onlySub > 0 ? onlySub : 5;
  for (int b = first; b <= last; ++b) {
    const int type = r->SubTypes[b];
    if (onlySub == 0 && type <= 0) break;
    const int k = r->SubNums[b];
    const SubValue sub = SubConditionValue(num, b, type, k, lead);
    if (sub.overflow) return result;
    int v = sub.value;
    if (r->SubNot[b] > 0) v = v != 0 ? 0 : 1;
    if (Truth().DynamicsSelected && r->Scope == 0 && r->SubNot[b] == 0 && v != 0) MergeFoundLeads(num, type, k);
    if (r->Combine == 5) return v;
    if (anyOf && v != 0) {
      Truth().CompoundWinner[num] = static_cast<std::int16_t>(b);
      return 1;
    }
    if (!anyOf && v == 0) return 0;
  }
  return result;
}

void EvalConditionOverLeads(int type, int k) {
  auto run = [type, k](const auto* r) {
    if (r == nullptr) return;
    SelectCondition(type, k);
    const int v = EvalOverLeads(type, r->Scope, r->NeedCount, r->EvalLeads);
    *Truth().Truth.Slot(type, k) = static_cast<std::uint8_t>(v);
    FoundLeadRow& row = *Truth().FoundLeads(type, k);
    const ConditionEngineState& e = Engine();
    for (int i = 1; i <= e.LastFoundCount; ++i) row[i] = e.LastFoundLeads[i];
  };
  switch (type) {
    case 1: run(FeatureCond(k)); break;
    case 2: run(ValueCond(k)); break;
    case 3: run(ColumnCond(k)); break;
    case 9: run(DynamicsCond(k)); break;
    default: break;
  }
}

}  // namespace veltrum
