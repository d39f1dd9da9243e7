#include "interpretation/conclusion/condition_printer.h"

#include <cmath>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/conclusion/compound_eval.h"
#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/condition_texts.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"
#include "interpretation/conclusion/statement_phrase.h"
#include "platform/number_format.h"

namespace veltrum {
namespace {

constexpr int kEarlierEcg = 15;  // conditions of the earlier ECG end with " в предыд.ЭКГ"

// The leads the compound being printed held in; its scope-1 sub-conditions are evaluated there.
FoundLeadRow& CompoundLeads() {
  static FoundLeadRow leads{};
  return leads;
}

void Write(const std::string& text) { Glob().ZaklFile.Write(text); }
void EndLine() { Glob().ZaklFile.WriteLine(""); }

int RecordCount(int type) {
  const RuleBase& rb = Rules();
  const bool dyn = Truth().DynamicsSelected;
  switch (type) {
    case 1: return rb.FeatureConds.Count;
    case 2: return rb.ValueConds.Count;
    case 3: return rb.ColumnConds.Count;
    case 4: return rb.LeadPairConds.Count;
    case 5: return dyn ? rb.DynCompoundConds.Count : rb.CompoundConds.Count;
    case 6: return dyn ? rb.DynCountConds.Count : rb.CountConds.Count;
    case 7: return rb.Statements.Count;
    case 9: return rb.DynamicsConds.Count;
    case 10: return rb.PresenceConds.Count;
    default: return 0;
  }
}

// Writes the line of a number beyond its table; false then.
bool CheckNumber(int type, int k) {
  if (k >= 1 && k <= RecordCount(type)) return true;
  Write(Ansi("     ***** не верен номер ") + std::to_string(type) + "." + std::to_string(k));
  EndLine();
  return false;
}

// Writes the overflow line when printing has nested 16 deep; false then.
bool CheckDepth() {
  if (Engine().CompoundDepth < kCompoundStackDepth) return true;
  Glob().ZaklFile.WriteLine(CompoundOverflowLine());
  return false;
}

// The first step of the printers of types 1, 2, 3 and 5: a condition of scope 1 is printed as it is;
// any other is printed once, its truth byte cleared (false when it was cleared already).
bool TakeTruth(int type, int k, int scope) {
  if (scope == 1) return true;
  std::uint8_t* t = Truth().Truth.Slot(type, k);
  if (t == nullptr || *t == 0) return false;
  *t = 0;
  return true;
}

void EndConditionLine(int ecg) {
  if (ecg == kEarlierEcg) Write(Ansi(" в предыд.ЭКГ"));
  EndLine();
}

void SetLastFound(const FoundLeadRow& row) { Engine().LastFoundLeads = row; }

template <class Rec>
void WriteScope(int type, const Rec& r) {
  Write(RuleLeadScopeText(type, r.Used, r.Scope, r.ShownLeads, r.NeedCount));
}

std::string LeadSuffix(int lead) {
  if (lead < 1 || lead > 12) return {};
  std::string s = " (";
  s += LeadNames()[lead].Str();
  return s += ") ";
}

// The limit of a ratio: one decimal when it has a fraction, else as a whole number.
std::string RatioLimit(double limit) {
  if (limit != std::trunc(limit)) return FormatFixed(limit, 3, 1);
  return FormatFixed(limit, limit >= 10 ? 2 : 1, 0);
}

// The weight of a weighted difference: two decimals when a tenth does not carry it.
std::string WeightLimit(double limit) {
  const double tenfold = 10 * limit;
  return tenfold - std::trunc(tenfold) >= 0.01 ? FormatFixed(limit, 4, 2) : FormatFixed(limit, 3, 1);
}

// The two columns of types 3, 4 and 9 after the first column's name.
struct ColumnPair {
  int colA = 0, colB = 0, form = 0, op = 0;
  double limit = 0;
  std::string beforeB, afterB;  ///< around the second column's name
  std::string at;               ///< before the limit of a difference
};

std::string PairText(const ColumnPair& p) {
  if (p.form == 3)
    return " + " + RuleParamText(p.colB) + p.afterB + RuleOperatorText(p.colA, p.op) + RuleUnitText(p.colA, p.limit);
  std::string out = RuleOperatorText(p.colA, p.op);
  if (p.form == 2) out += "1/" + RatioLimit(p.limit) + " ";
  if (p.form == 4) out += WeightLimit(p.limit);
  out += p.beforeB + RuleParamText(p.colB) + p.afterB;
  if (p.form == 1 && p.limit != 0) out += p.at + RuleUnitText(p.colA, p.limit);
  return out;
}

bool AnyLead(const FoundLeadRow& row) {
  for (const std::uint8_t lead : row)
    if (lead != 0) return true;
  return false;
}

// The values of a feature line: those found in its leads, else those the rule lists.
std::string FeatureValues(const FeatureCondRec& r, const FoundLeadRow& found) {
  const int f = r.Feature;
  std::string out;
  if (r.Relation != 1 && AnyLead(found)) {
    const TMeasRec& m = Glob().CurMeas;
    for (int i = 1; i <= 3 && found[i] != 0; ++i) {
      const int lead = found[i];
      if (f <= 15 && (lead < 1 || lead > 12)) break;
      const int v = f <= 15 ? m.TP[lead][f] : m.Tp0[f - 15];
      if (v == 0) break;
      if (i > 1) out += ", ";
      out += FeatureValueText(f, v, true);
    }
    return out;
  }
  const std::string word = RelationWords().InRange(r.Relation) ? RelationWords()[r.Relation] : InvalidCodeText();
  for (const std::int16_t v : r.Values)
    if (v > 0) out += word + FeatureValueText(f, v, false);
  return out;
}

// A sub-condition of scope 1 evaluated again in each lead of the compound being printed, each lead
// where it holds stored in the same place of its found-lead row.
void FindInCompoundLeads(int type, int k) {
  FoundLeadRow* row = Truth().FoundLeads(type, k);
  if (row == nullptr) return;
  row->Fill(0);
  const FoundLeadRow leads = CompoundLeads();
  for (int i = 1; i <= 3; ++i) {
    const int lead = leads[i];
    if (lead == 0) continue;
    SelectCondition(type, k);
    bool holds = false;
    switch (type) {
      case 1: holds = EvalCond1(lead); break;
      case 2: holds = EvalCond2(lead); break;
      case 3: holds = EvalCond3(lead); break;
      case 9: holds = EvalCond9(lead); break;
      case 5: holds = EvalCompound(lead, 0) != 0; break;
      default: break;
    }
    if (holds) (*row)[i] = static_cast<std::uint8_t>(lead);
  }
}

int ScopeOf(int type, int k) {
  switch (type) {
    case 1: return FeatureCond(k)->Scope;
    case 2: return ValueCond(k)->Scope;
    case 3: return ColumnCond(k)->Scope;
    case 9: return DynamicsCond(k)->Scope;
    case 5: return CompoundCond(k)->Scope;
    default: return 0;
  }
}

// Prints member k of type (a valid number) of the compound or count record num: nested compounds and
// counts one level deeper on the nesting stack.
void PrintMember(int type, int k, int place, int num) {
  ConditionEngineState& e = Engine();
  SelectCondition(type, k);
  switch (type) {
    case 1: PrintCond1(); break;
    case 2: PrintCond2(); break;
    case 3: PrintCond3(); break;
    case 4: PrintCond4(); break;
    case 9: PrintCond9(); break;
    case 10: PrintCond10(); break;
    case 5:
    case 6:
      e.CompoundStack[++e.CompoundDepth] = {place, num};
      Pec56(type);
      --e.CompoundDepth;
      break;
    default: break;
  }
}

// Which sub-conditions of a compound its explanation shows: AND (1) and strong/weak (5) only the first,
// OR (2) only the one that held, OR with the rest (4) that one and those after it, any other all.
bool Explains(const CompoundCondRec& r, int num, int b) {
  const int winner = Truth().CompoundWinner[num];
  switch (r.Combine) {
    case 1:
    case 5: return b == 1;
    case 2: return b == winner;
    case 4: return winner >= 1 && b >= winner;
    default: return true;
  }
}

void PrintCompound(int num) {
  const CompoundCondRec& r = *CompoundCond(num);
  if (r.NameRu.Str() > " ") {
    Write(" ");
    Write((Glob().RusConclusion ? r.NameRu : r.NameEn).Str());
    EndLine();
    return;
  }
  if (!TakeTruth(5, num, r.Scope)) return;
  const FoundLeadRow& own = Truth().FoundLeads5[num];
  SetLastFound(own);
  if (r.Scope != 1) CompoundLeads() = own;
  if (r.Combine > 0) WriteScope(5, r);
  for (int b = 1; b <= 5; ++b) {
    const int type = r.SubTypes[b];
    if (type == 0 || !Explains(r, num, b)) continue;
    const int k = r.SubNums[b];
    if (CheckNumber(type, k) && CheckDepth()) {
      if (r.SubNot[b] == 1) Write(Ansi(" НЕ "));
      const bool evaluates = type == 1 || type == 2 || type == 3 || type == 9 || type == 5;
      if (evaluates && ScopeOf(type, k) == 1) FindInCompoundLeads(type, k);
      PrintMember(type, k, b, num);
    }
    SelectCondition(5, num);
    if (r.Scope != 1) CompoundLeads() = own;
  }
}

void PrintCount(int num) {
  const CountCondRec& r = *CountCond(num);
  if (!TakeTruth(6, num, 0)) return;
  int printed = 0;
  for (int i = 1; i <= 16 && printed < r.NeedCount; ++i) {
    const int type = r.Types[i];
    const int k = r.Nums[i];
    if (type == 0 || !CheckNumber(type, k) || !CheckDepth()) continue;
    if (type == 7 || !ConditionHolds(type, k)) continue;
    ++printed;
    PrintMember(type, k, i, num);
    SelectCondition(6, num);
  }
}

}  // namespace

void PrintCondition(int type, int number) {
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
      if (!CheckNumber(type, number)) return;
      SelectCondition(type, number);
      if (type == 5 || type == 6) Pec56(type);
      else PrintMember(type, number, 0, 0);
      return;
    default: return;
  }
}

void PrintCond1() {
  const int k = Engine().Selected[1];
  const FeatureCondRec* r = FeatureCond(k);
  if (r == nullptr) return;
  if (!TakeTruth(1, k, r->Scope)) return EndConditionLine(r->Ecg);
  const int f = r->Feature;
  if (f < 1 || f > 49) return;  // no line end: the next condition continues the line
  const FoundLeadRow& found = Truth().FoundLeads1[k];
  Write(FeatureLabel(f) + FeatureValues(*r, found));
  SetLastFound(f <= 15 ? found : FoundLeadRow{});
  WriteScope(1, *r);
  EndConditionLine(r->Ecg);
}

void PrintCond2() {
  const int k = Engine().Selected[2];
  const ValueCondRec* r = ValueCond(k);
  if (r == nullptr) return;
  if (!TakeTruth(2, k, r->Scope)) return EndConditionLine(r->Ecg);
  Write(RuleParamText(r->Column) + RuleOperatorText(r->Column, r->Op) + RuleUnitText(r->Column, r->Limit));
  SetLastFound(Truth().FoundLeads2[k]);
  WriteScope(2, *r);
  EndConditionLine(r->Ecg);
}

void PrintCond3() {
  const int k = Engine().Selected[3];
  const ColumnCondRec* r = ColumnCond(k);
  if (r == nullptr) return;
  if (!TakeTruth(3, k, r->Scope)) return EndConditionLine(r->Ecg);
  const ColumnPair p{r->ColumnA, r->ColumnB, r->Form, r->Op, r->Limit, "", "", ConclusionText(" на", " at")};
  Write(RuleParamText(r->ColumnA) + PairText(p));
  SetLastFound(Truth().FoundLeads3[k]);
  WriteScope(3, *r);
  EndConditionLine(r->Ecg);
}

void PrintCond4() {
  const int k = Engine().Selected[4];
  const LeadPairCondRec* r = LeadPairCond(k);
  if (r == nullptr) return;
  if (!TakeTruth(4, k, 0)) return EndLine();
  const ColumnPair p{r->ColumnA, r->ColumnB, r->Form, r->Op, r->Limit, "", LeadSuffix(r->LeadB),
                     ConclusionText(" на ", " at ")};
  Write(RuleParamText(r->ColumnA) + LeadSuffix(r->LeadA) + PairText(p));
  EndLine();
}

void PrintCond9() {
  const int k = Engine().Selected[9];
  const DynamicsCondRec* r = DynamicsCond(k);
  if (r == nullptr) return;
  const int colB = r->ColumnB < 1 ? r->ColumnA : r->ColumnB;
  const ColumnPair p{r->ColumnA, colB, r->Form, r->Op, r->Limit, r->Form == 3 ? "" : " ", Ansi(" 1-й ЭКГ"),
                     ConclusionText(" на", " at")};
  Write(RuleParamText(r->ColumnA) + Ansi(" 2-й ЭКГ") + PairText(p));
  SetLastFound(Truth().FoundLeads9[k]);
  WriteScope(9, *r);
  EndLine();
}

void PrintCond10() {
  const int k = Engine().Selected[10];
  if (!Rules().PresenceConds.Has(k)) return;
  const PresenceCondRec& r = Rules().PresenceConds[k];
  Write(Ansi("Усл.10.") + FormatInt(k, 2) + " ");
  if (r.Used == 1) {
    Write(Ansi(" ИСПОЛЬЗУЕТСЯ В ПРОГРАММЕ ! "));
    EndLine();
  }
  if (r.StatementNums[1] == 0) {
    Write(" *********");
    EndLine();
    return;
  }
  const auto name = [](const auto& table, int i) { return table.InRange(i) ? table[i] : InvalidCodeText(); };
  Write(Ansi(" В ") + name(EcgWhichNames(), r.WhichEcg) + Ansi(" ЭКГ  ") + name(PresenceKindNames(), r.Presence));
  if (r.UseZones != 0) {
    for (int i = 1; i <= 7 && r.Zones[i] != 0; ++i) {
      Write("  ");
      Write(name(ZoneNames(), r.Zones[i]));
    }
  } else {
    Write(Ansi(" без учета лок "));
  }
  EndLine();
  Write("           ");
  const auto& statements = Rules().Statements;
  for (int i = 1; i <= 10; ++i) {
    const int s = r.StatementNums[i];
    if (s <= 0 || s > statements.Count) break;
    if (statements[s].PhraseRu.Str() != " ") {
      Write(statements[s].ShortRu.Str() + ",  ");
    } else {
      Write("*******");
      EndLine();
    }
  }
  EndLine();
}

void Pec56(int type) {
  const int k = Engine().Selected[type == 6 ? 6 : 5];
  if (type == 6) {
    if (CountCond(k) != nullptr) PrintCount(k);
  } else if (CompoundCond(k) != nullptr) {
    PrintCompound(k);
  }
}

}  // namespace veltrum
