/*
 * Gives the dynamics parts one shared text state and bounded readings of levels, condition values
 * and statement groups. The state is a function-local static, created on first use, and keeps its
 * contents until WriteDynamics assigns a fresh one. The readings change nothing and follow the
 * truth state as it stands at the call.
 */
#include "interpretation/conclusion/dynamics_state.h"

#include "interpretation/conclusion/conclusion_state.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"

namespace veltrum {

DynamicsTextState& DynamicsText() {
  static DynamicsTextState s;
  return s;
}

namespace {
bool StatementInRange(int s) { return s >= 1 && s <= StatementCapacity; }
}  // namespace

int CurLevel(int s) { return StatementInRange(s) ? Truth().Truth.Levels[s] : 0; }

int PrevLevel(int s) { return StatementInRange(s) ? ConclusionWriter().PrevLevelSnapshot.Levels[s] : 0; }

int DynamicsRefValue(int type, int n) {
  if (type == 7) return CurLevel(n) > 1 ? 1 : 0;
  if (type == 8) return 0;
  const std::uint8_t* slot = Truth().Truth.Slot(type, n);
  return slot != nullptr ? *slot : 0;
}

bool GroupPartnerWhere(int c, const std::function<bool(int k)>& partner) {
  if (!Rules().Statements.Has(c)) return false;
  const int group = Rules().Statements[c].Group;
  if (group < 1 || group > GroupCapacity) return false;
  const auto& members = Rules().StatementGroups.GroupMembers;
  for (int i = 1; i <= 8; ++i) {
    // An entry of 0 fails the range test before partner is called, and the members after it are
    // still tried.
    const int k = members[group][i];
    if (k != c && StatementInRange(k) && partner(k)) return true;
  }
  return false;
}

}  // namespace veltrum
