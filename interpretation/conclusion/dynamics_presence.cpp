/*
 * Decides for one type-10 record whether its listed statements are present in, or absent from, the
 * chosen ECG, and stores the answer as 1 or 0. EvalDynamicsGroup takes the record from
 * Engine().Selected[10], so the condition must be selected first; PresenceHolds then folds the
 * statements one by one through Accumulate. The earlier ECG is read from PrevLevelSnapshot, which
 * has to be filled by then, the current one from the live truth state, so later level changes do
 * not reach a stored result.
 */
#include "interpretation/conclusion/dynamics_presence.h"

#include "interpretation/conclusion/conclusion_state.h"
#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/dynamics_state.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"

namespace veltrum {
namespace {

constexpr int kEvaluatedStatements = 5;

bool Current(const PresenceCondRec& r) { return r.WhichEcg == 1; }

int LevelIn(const PresenceCondRec& r, int k) { return Current(r) ? CurLevel(k) : PrevLevel(k); }

int ZoneMark(const PresenceCondRec& r, int k, int z) {
  if (z < 1 || z > 7) return 0;
  return Current(r) ? Truth().StatementZones[k][z] : ConclusionWriter().PrevLevelSnapshot.Zones[k][z];
}

bool SomeListedZoneMarked(const PresenceCondRec& r, int k) {
  for (int i = 1; i <= 7 && r.Zones[i] != 0; ++i)
    if (ZoneMark(r, k, r.Zones[i]) != 0) return true;
  return false;
}

// The statement k at level L adds to the result of the mode.
void Accumulate(const PresenceCondRec& r, int k, bool& result) {
  // With zones considered, a statement that misses the level bound leaves the result as it was: in
  // mode 1, level 3 with a marked zone adds nothing, while level 4 with that zone makes it true.
  const int level = LevelIn(r, k);
  const bool zones = r.UseZones != 0;
  switch (r.Presence) {
    case 0:
      if (!zones) result = result && level < 2;
      else if (level > 1) result = result && !SomeListedZoneMarked(r, k);
      break;
    case 1:
      if (!zones) result = result || level > 3;
      else if (level > 3) result = result || SomeListedZoneMarked(r, k);
      break;
    case 2:
      if (!zones) result = result && level < 4;
      else if (level > 3) result = result && !SomeListedZoneMarked(r, k);
      break;
    case 3:
      if (!zones) result = result || level > 1;
      else if (level > 1) result = result || SomeListedZoneMarked(r, k);
      break;
    default: break;
  }
}

bool PresenceHolds(const PresenceCondRec& r) {
  if (r.Presence < 0 || r.Presence > 3) return false;
  // An empty statement list keeps this starting value, so it holds in modes 0 and 2 and fails in 1
  // and 3.
  bool result = r.Presence == 0 || r.Presence == 2;
  for (int i = 1; i <= kEvaluatedStatements && r.StatementNums[i] > 0; ++i) {
    const int k = r.StatementNums[i];
    if (k <= StatementCapacity) Accumulate(r, k, result);
  }
  return result;
}

}  // namespace

void EvalDynamicsGroup() {
  const int k = Engine().Selected[10];
  if (!Rules().PresenceConds.Has(k)) return;
  const PresenceCondRec& r = Rules().PresenceConds[k];
  if (std::uint8_t* slot = Truth().Truth.Slot(10, r.Num); slot != nullptr) *slot = PresenceHolds(r) ? 1 : 0;
}

}  // namespace veltrum
