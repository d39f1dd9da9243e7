#include "interpretation/conclusion/rule_program.h"

#include "interpretation/conclusion/compound_eval.h"
#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"
#include "interpretation/conclusion/statement_levels.h"

namespace veltrum {
namespace {

bool LeadInRange(int lead) { return lead >= 0 && lead <= 12; }

// The reciprocal pair rule of a scope-9 compound on its first two leads: the truth and the found leads.
int ReciprocalPairValue(const CompoundCondRec& r, FoundLeadRow& found) {
  const int l1 = r.EvalLeads[1];
  const int l2 = r.EvalLeads[2];
  if (!LeadInRange(l1) || !LeadInRange(l2)) return 0;
  const bool r1 = EvalCompound(l1, 1) != 0;
  const bool r2 = EvalCompound(l2, 1) != 0;
  if (!r1 && !r2) return 0;
  if (r1 != r2) {
    const bool r3 = (r1 ? EvalCompound(l2, 2) : EvalCompound(l1, 2)) != 0;  // the second in the other lead
    if (!r3) return 0;
  }
  found[1] = static_cast<std::uint8_t>(l1);
  found[2] = static_cast<std::uint8_t>(l2);
  return 1;
}

void RunCompoundEntry(int k) {
  const CompoundCondRec* r = CompoundCond(k);
  if (r == nullptr) return;
  ConditionEngineState& e = Engine();
  SelectCondition(5, k);
  e.CompoundDepth = 0;
  FoundLeadRow& found = *Truth().FoundLeads(5, k);
  int truth = 0;
  if (r->Scope == 9) {
    truth = ReciprocalPairValue(*r, found);
  } else {
    truth = EvalOverLeads(5, r->Scope, r->NeedCount, r->EvalLeads);
    // Scopes 0 and 1 keep what the evaluation left in the row (in the dynamics, the merged leads).
    if (r->Scope >= 2)
      for (int i = 1; i <= e.LastFoundCount; ++i) found[i] = e.LastFoundLeads[i];
  }
  *Truth().Truth.Slot(5, k) = static_cast<std::uint8_t>(truth);
}

void RunCountEntry(int k) {
  if (CountCond(k) == nullptr) return;
  SelectCondition(6, k);
  *Truth().Truth.Slot(6, k) = EvalCond6() ? 1 : 0;
}

}  // namespace

void RunRuleProgram() {
  const RuleProgramRec& program = Truth().DynamicsSelected ? Rules().DynamicProgram : Rules().StaticProgram;
  int type = 5;
  for (int pos = 1; pos <= ProgramLength; ++pos) {
    const int entry = program.Entries[pos];
    if (entry == 0) break;
    if (entry < 0) {
      type = -entry;
      continue;
    }
    switch (type) {
      case 5: RunCompoundEntry(entry); break;
      case 6: RunCountEntry(entry); break;
      case 7: EvaluateStatement(entry); break;
      default: break;
    }
  }
  DumpRuleTruthAfterRun();
}

}  // namespace veltrum
