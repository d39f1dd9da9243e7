#include "interpretation/conclusion/statement_levels.h"

#include <algorithm>

#include "interpretation/conclusion/condition_engine.h"
#include "interpretation/conclusion/rule_base.h"
#include "interpretation/conclusion/rule_truth.h"
#include "platform/codepage.h"

namespace veltrum {
namespace {

// The statement whose parts count only in the zones the dynamics found present.
constexpr int kZonesPresentStatement = 74;
// The statement that holds for exceptions and exclusions only when firm.
constexpr int kFirmOnlyStatement = 44;

enum class Outcome { Firm, Weak, Removed };

using PartStates = CheckedArray<std::uint8_t, 1, 8>;
using ZoneMarks = CheckedArray<std::uint8_t, 1, 7>;

// One statement being settled: its record and its rows of the truth state.
struct Settling {
  const StatementRec& rec;
  std::uint8_t& level;
  PartStates& parts;
  ZoneMarks& zones;
};

bool InStatementRange(int s) { return s >= 1 && s <= StatementCapacity; }
bool ZoneInRange(int z) { return z >= 1 && z <= 7; }

int LevelOf(int s) { return InStatementRange(s) ? Truth().Truth.Levels[s] : 0; }

// A condition named by a part exception or an exclusion holds.
bool HoldsAgainst(int type, int k) {
  if (type != 7) return ConditionHolds(type, k);
  return LevelOf(k) >= (k == kFirmOnlyStatement ? 4 : 2);
}

// A part's condition holds (a statement or type 8 as a part never holds).
bool PartHolds(int type, int k) { return type != 7 && ConditionHolds(type, k); }

// Step 2: the parts whose condition holds are firm, their zones provisional.
void MarkHoldingParts(Settling& st) {
  for (int i = 1; i <= 8; ++i) {
    const int z = st.rec.PartZones[i];
    if (st.rec.PartTypes[i] <= 0 || z < 0 || z > 7 || !PartHolds(st.rec.PartTypes[i], st.rec.PartNums[i])) continue;
    st.parts[i] = 1;
    if (z > 0) st.zones[z] = 2;
    st.level = 4;
  }
}

Outcome PartExceptionOutcome(const StatementRec& rec, int i) {
  Outcome o = rec.PartWeak[i] != 0 ? Outcome::Weak : Outcome::Firm;
  for (int j = 1; j <= 10 && rec.PartExcTypes[i][j] > 0; ++j) {
    if (!HoldsAgainst(rec.PartExcTypes[i][j], rec.PartExcNums[i][j])) continue;
    if (rec.PartExcSoft[i][j] == 0) return Outcome::Removed;
    o = Outcome::Weak;
  }
  return o;
}

// Step 4: the exceptions of each held part remove or weaken it. Statement 74 first removes the parts
// outside the zones present (a part without zone counts as not present): neither their exceptions nor
// their weak flag bring them back.
void ApplyPartExceptions(Settling& st, int s) {
  for (int i = 1; i <= 8; ++i) {
    if (st.parts[i] == 0) continue;
    const int z = st.rec.PartZones[i];
    const bool notPresent = s == kZonesPresentStatement && !(ZoneInRange(z) && Engine().ZonesPresent[z]);
    switch (notPresent ? Outcome::Removed : PartExceptionOutcome(st.rec, i)) {
      case Outcome::Removed:
        st.parts[i] = 0;
        if (z > 0 && st.zones[z] == 2) st.zones[z] = 0;
        break;
      case Outcome::Weak: st.parts[i] = 3; break;
      case Outcome::Firm: break;
    }
  }
}

// Step 5: the level the remaining parts give.
void LevelFromParts(Settling& st) {
  st.level = 1;
  for (int i = 1; i <= 8; ++i) {
    if (st.parts[i] == 0) continue;
    const int z = st.rec.PartZones[i];
    const bool firm = st.parts[i] == 1;
    if (firm && z == 0) {
      st.level = std::max<std::uint8_t>(st.level, 4);
    } else if (firm) {
      st.zones[z] = 1;
      st.level = 5;
    } else if (z == 0) {
      st.level = std::max<std::uint8_t>(st.level, 2);
    } else {
      st.level = std::max<std::uint8_t>(st.level, 3);
      if (st.zones[z] != 1) st.zones[z] = 3;
    }
  }
}

// A type-7 exclusion on a zoned statement k of a zoned statement removes (or weakens) only the zones
// the two share; false when it applies to the whole statement instead.
bool ExcludeSharedZones(Settling& st, int k, bool soft) {
  const int lk = LevelOf(k);
  if (lk == 2 || lk == 4 || st.rec.PartZones[1] == 0) return false;
  const ZoneMarks& other = Truth().StatementZones[k];
  for (int z = 1; z <= 7; ++z)
    if (other[z] == 1 && (st.zones[z] == 1 || st.zones[z] == 3)) st.zones[z] = soft ? 3 : 2;
  return true;
}

// Step 7: the exclusions.
Outcome ApplyExclusions(Settling& st) {
  Outcome o = st.rec.Mark == 1 ? Outcome::Weak : Outcome::Firm;
  for (int j = 1; j <= 15 && st.rec.ExclTypes[j] > 0; ++j) {
    const int type = st.rec.ExclTypes[j];
    const int k = st.rec.ExclNums[j];
    const bool soft = st.rec.ExclSoft[j] != 0;
    if (!HoldsAgainst(type, k)) continue;
    if (type == 7 && ExcludeSharedZones(st, k, soft)) continue;
    if (soft) {
      o = Outcome::Weak;
      continue;
    }
    for (std::uint8_t& z : st.zones)
      if (z != 0) z = 2;
    st.parts.Fill(0);
    return Outcome::Removed;
  }
  return o;
}

// Steps 8 to 12: the level after the exclusions; the parts follow their zones.
void Settle(Settling& st, Outcome o) {
  if (o == Outcome::Removed) {
    st.level = 1;
    return;
  }
  if (o == Outcome::Weak) {
    st.level = st.rec.PartZones[1] != 0 ? 3 : 2;
    for (std::uint8_t& z : st.zones)
      if (z == 1) z = 3;
  }
  bool anyPart = false;
  for (int i = 1; i <= 8; ++i) {
    const int z = st.rec.PartZones[i];
    if (st.parts[i] != 0 && z > 0) {
      if (st.zones[z] == 2) st.parts[i] = 0;
      if (st.zones[z] == 3) st.parts[i] = 3;
    }
    anyPart = anyPart || st.parts[i] != 0;
  }
  if (!anyPart) st.level = 1;
  for (std::uint8_t& z : st.zones)
    if (z == 3) z = 1;
}

// Some part of statement s with zone z is on.
bool PartOnInZone(int s, int z) {
  if (!Rules().Statements.Has(s)) return false;
  const StatementRec& rec = Rules().Statements[s];
  for (int i = 1; i <= 8; ++i)
    if (rec.PartZones[i] == z && Truth().StatementPartStates[s][i] != 0) return true;
  return false;
}

// Moves the parts of statement a with zone z into merge slot e (the last one stays in the slot).
void MovePartsOfZone(int a, int z, int e) {
  if (!Rules().Statements.Has(a)) return;
  const StatementRec& rec = Rules().Statements[a];
  StatementLinkSlots& l = StatementLinks();
  for (int i = 1; i <= 8; ++i) {
    std::uint8_t& state = Truth().StatementPartStates[a][i];
    if (rec.PartZones[i] != z || state == 0) continue;
    l.LinkTypes[e][z] = rec.PartTypes[i];
    l.LinkNums[e][z] = rec.PartNums[i];
    state = 0;
  }
}

}  // namespace

StatementLinkSlots& StatementLinks() {
  static StatementLinkSlots s;
  return s;
}

void ClearStatementLinks() { StatementLinks() = StatementLinkSlots{}; }

int StatementLinkSlot(int s) {
  const StatementLinkSlots& l = StatementLinks();
  for (int g = 1; g <= l.LinkCount; ++g)
    if (l.LinkGroups[g] == s) return g;
  return 0;
}

void EvaluateStatement(int s) {
  if (!Rules().Statements.Has(s)) return;
  RuleTruthState& t = Truth();
  Settling st{Rules().Statements[s], t.Truth.Levels[s], t.StatementPartStates[s], t.StatementZones[s]};
  st.level = 0;
  st.parts.Fill(0);
  MarkHoldingParts(st);
  if (st.level == 0) return;
  ApplyPartExceptions(st, s);
  LevelFromParts(st);
  if (st.level < 2) return;
  Settle(st, ApplyExclusions(st));
}

void LinkStatements(int a, int b, int level) {
  if (!InStatementRange(a) || !InStatementRange(b)) return;
  RuleTruthState& t = Truth();
  auto& levels = t.Truth.Levels;
  levels[b] = level == 0 ? std::max(levels[a], levels[b]) : static_cast<std::uint8_t>(level);
  levels[a] = 1;
  StatementLinkSlots& l = StatementLinks();
  ZoneMarks& za = t.StatementZones[a];
  ZoneMarks& zb = t.StatementZones[b];
  auto lacks = [&zb](int z) { return zb[z] == 0 || zb[z] == 2; };
  auto passes = [&za, &lacks](int z) { return za[z] == 1 && lacks(z); };
  bool any = false;
  for (int z = 1; z <= 7; ++z) any = any || passes(z);
  if (l.LinkCount == 10 || !any) return;
  int e = StatementLinkSlot(b);
  const int g = StatementLinkSlot(a);
  if (g > 0 && e == 0) {
    l.LinkGroups[g] = static_cast<std::uint8_t>(b);
    e = g;
  } else if (g > 0) {  // a had received zones itself: they go on to b
    for (int z = 1; z <= 7; ++z) {
      if (l.LinkTypes[g][z] <= 0 || !lacks(z)) continue;
      l.LinkTypes[e][z] = l.LinkTypes[g][z];
      l.LinkNums[e][z] = l.LinkNums[g][z];
      zb[z] = 1;
    }
  }
  if (e == 0) {
    e = ++l.LinkCount;
    l.LinkGroups[e] = static_cast<std::uint8_t>(b);
  }
  for (int z = 1; z <= 7; ++z) {
    if (!passes(z)) continue;
    za[z] = 2;
    if (zb[z] != 2 || !PartOnInZone(b, z)) MovePartsOfZone(a, z, e);
    zb[z] = 1;
  }
}

bool CheckStatementRefs(int ref, int side) {
  if (!Rules().StatementRefs.Has(ref) || side < 1 || side > 2) return false;
  const StatementRefRec& r = Rules().StatementRefs[ref];
  for (int i = 1; i <= 3; ++i) {
    const int type = r.RefTypes[side][i];
    if (type == 0) continue;
    const bool v = ConditionHolds(type, r.RefNums[side][i]);
    const int need = r.RefNeed[side][i];
    if ((v && need == 1) || (!v && need == 0)) return false;
  }
  return true;
}

void CheckStatementRefsOfKind(int refKind) {
  const auto& refs = Rules().StatementRefs;
  for (int k = 1; k <= refs.Count; ++k) {
    const StatementRefRec& r = refs[k];
    if (r.RefKind != refKind || r.Placement <= 0) continue;
    for (int side = 1; side <= 2; ++side)
      if (!codepage::Trim(r.SideRu[side].Str()).empty())
        Truth().Truth.RefResults[k][side] = CheckStatementRefs(k, side) ? 1 : 0;
  }
}

}  // namespace veltrum
