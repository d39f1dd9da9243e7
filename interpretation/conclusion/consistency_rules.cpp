/*
 * Reconciles the conclusion statements with one another by changing their levels and zone marks
 * and by linking one statement to another. ApplyConsistencyRules runs the rules in numeric order
 * on shared state, and each edits it in place, so a later rule sees what earlier ones left. Flags
 * carry findings forward: rule 6 sets A, C, E and F, rule 11 sets B and D for rules 12 and 13, G
 * gathers reasons that stop rules 28 and 34, and P passes from rule 34 to rules 35 and 37. The
 * condition truth bytes are read here but not written.
 */
#include "interpretation/conclusion/consistency_rules.h"

#include <array>
#include <cstdint>
#include <initializer_list>

#include "archive/analysis_globals.h"
#include "interpretation/conclusion/conclusion_state.h"
#include "interpretation/conclusion/rule_truth.h"
#include "interpretation/conclusion/statement_levels.h"

namespace veltrum {
namespace {

// Levels are compared against 1, 2 and 3 throughout, and 1 is the value written to drop a
// statement. A test "> 2" and a test ">= 3" mean the same, since levels are whole numbers.
int S(int n) { return Truth().Truth.Levels[n]; }
void SetS(int n, int v) { Truth().Truth.Levels[n] = static_cast<std::uint8_t>(v); }
// Zones run from 1 to 7. Mark 1 is what keeps a statement alive in DropWhenNoZone, 2 is the
// provisional mark written by the rules, and 3 counts beside 1 in CommonZone.
int Z(int n, int z) { return Truth().StatementZones[n][z]; }
void SetZ(int n, int z, int v) { Truth().StatementZones[n][z] = static_cast<std::uint8_t>(v); }
bool C1(int n) { return Truth().Truth.Cond1[n] != 0; }
bool C2(int n) { return Truth().Truth.Cond2[n] != 0; }
bool C5(int n) { return Truth().Truth.Cond5[n] != 0; }
bool C6(int n) { return Truth().Truth.Cond6[n] != 0; }
void Link(int a, int b, int v) { LinkStatements(a, b, v); }
ConsistencyFlags& Flags() { return ConclusionWriter().Flags; }

using Numbers = std::initializer_list<int>;

bool AnyAbove(Numbers ns, int level) {
  for (const int n : ns)
    if (S(n) > level) return true;
  return false;
}
// Whole levels make "none above level - 1" equal to "all below level": for 3, no statement may
// exceed 2. An empty list gives true.
bool AllBelow(Numbers ns, int level) { return !AnyAbove(ns, level - 1); }
// Sn := v for each n.
void SetAll(Numbers ns, int v) {
  for (const int n : ns) SetS(n, v);
}
// Sn := v for each n whose level is above `above`.
void SetWhereAbove(Numbers ns, int above, int v) {
  for (const int n : ns)
    if (S(n) > above) SetS(n, v);
}
// One of the statements has zone mark 1 in zone z.
bool ZonePresentIn(Numbers ns, int z) {
  for (const int n : ns)
    if (Z(n, z) == 1) return true;
  return false;
}
// Sn := 1 when none of its zones is present.
void DropWhenNoZone(int n) {
  // Marks 2 and 3 don't save a statement: one whose zones are all provisional falls to 1, whatever
  // its level was.
  for (int z = 1; z <= 7; ++z)
    if (Z(n, z) == 1) return;
  SetS(n, 1);
}
void DropAllWhenNoZone(Numbers ns) {
  for (const int n : ns) DropWhenNoZone(n);
}
// Zn.z := 2 where Zn.z is 1, for each zone listed.
void MakeProvisional(int n, Numbers zones) {
  // Marks 0, 2 and 3 stay as they are, and the level isn't touched. A caller that may have taken
  // the last mark 1 relies on a later DropWhenNoZone; after rule 6 that is done by rule 7.
  for (const int z : zones)
    if (Z(n, z) == 1) SetZ(n, z, 2);
}
// Zn.z := 2 in every zone where Z27.z is not 0, then Link(n -> 27, 5).
void PassIntoInfarct(int n) {
  // Unlike MakeProvisional, this overwrites whatever mark n had, 0 included, wherever 27 has one.
  for (int z = 1; z <= 7; ++z)
    if (Z(27, z) != 0) SetZ(n, z, 2);
  Link(n, 27, 5);
}
bool PresentOrWeak(int mark) { return mark == 1 || mark == 3; }
// Some zone has the marks of a and b both present or weak.
bool CommonZone(int a, int b) {
  // A provisional mark 2 on either side doesn't count as shared.
  for (int z = 1; z <= 7; ++z)
    if (PresentOrWeak(Z(a, z)) && PresentOrWeak(Z(b, z))) return true;
  return false;
}

// ---- The steps of rule 6 (one pass of its loop) ----

void Rule6FirmInfarct() {
  // When one of 27 and 13 is above 3, the other is lifted from 3 to 5. With S13 = 4, S27 = 3 and
  // S53 = 1, 27 becomes 5 here, so the block for S27 > 3 below already runs in this same pass.
  if (S(27) > 3 || S(13) > 3) {
    if (S(13) == 3) SetS(13, 5);
    if (S(27) == 3) SetS(27, 5);
    if (S(53) > 1) {
      for (int z = 1; z <= 7; ++z)
        if (Z(27, z) != 0) SetZ(53, z, 2);
      Link(53, 13, 5);
    }
  }
  if (S(27) > 3) {
    if (S(98) > 1) PassIntoInfarct(98);
    if (S(14) > 3) Link(14, 27, 5);
  }
  if (S(27) > 1) {
    // 13 is linked to 27 only while it isn't the stronger of the two.
    if (S(13) > 1 && S(13) <= S(27)) Link(13, 27, 0);
    if (S(53) > 1) Link(53, 27, 0);
  }
  if (S(67) > 1 && S(53) > 1) Link(67, 53, 3);
  if (S(13) == 3) {
    if (S(67) > 1) Link(67, 13, 3);
    if (S(53) > 1) Link(53, 13, 3);
  }
}

// Steps 5 and 6: A, C and F from the zones marked by the infarct statements.
void Rule6ZoneFlags() {
  ConsistencyFlags& f = Flags();
  // Cleared before the early return, so no value of an earlier pass or run survives when the gate
  // below is closed. B and D then stay false until rule 11.
  f.A = f.B = f.C = f.D = f.F = false;
  if (!(S(27) > 1 || S(14) > 3 || S(98) > 1 || (C1(103) && (S(13) > 1 || S(53) > 1)))) return;
  auto marked = [](int z) { return ZonePresentIn({27, 14, 98, 13, 53}, z); };
  // A zone needs both a mark 1 in one of the five statements and its own condition. Zones 1 and 6
  // set F as well as A; zone 3 sets A alone and so can't by itself send the loop round again.
  if (marked(1) && C2(179)) f.A = f.F = true;
  if (marked(3) && C5(752)) f.A = true;
  if (marked(6) && C2(280)) f.A = f.F = true;
  if (marked(2) && C5(751) && S(25) < 3) f.C = true;
}

// Steps 7 to 11: the reciprocal changes (E) of the inferior zone.
void Rule6InferiorReciprocal() {
  ConsistencyFlags& f = Flags();
  f.E = f.G = false;
  if ((S(19) >= 3 || S(57) >= 3) && S(26) > 1) {
    f.E = true;
    SetS(26, 1);
  }
  if (f.C) {
    // The levels have to be tested before the next line lowers all three to 1. They are lowered
    // even when none reached 3, but E is then not set here.
    if (S(11) >= 3 || S(100) >= 3 || S(18) >= 3) f.E = true;
    SetAll({11, 100, 18}, 1);
  }
  if (f.A) {
    for (const int n : {11, 100, 18}) {
      // 11 takes part from level 3, the other two from level 2. Losing zone 2 may remove the last
      // mark 1, hence the drop check at the end of the loop body.
      if (n == 11 ? S(n) < 3 : S(n) <= 1) continue;
      if (Z(n, 2) != 1) continue;
      SetZ(n, 2, 2);
      f.E = true;
      DropWhenNoZone(n);
    }
  }
  // One of the four above level 1 opens the gate for all of them; inside, the zone mark alone
  // decides. Their levels are left for rule 7.
  if (AnyAbove({19, 3, 57, 103}, 1) && f.A && C2(238)) {
    for (const int n : {19, 3, 57, 103}) {
      if (Z(n, 2) != 1) continue;
      SetZ(n, 2, 2);
      f.E = true;
    }
  }
}

// Step 12: the reciprocal changes of the zones 6, 3, 1 and 4 while C is set.
void Rule6ZoneReciprocal() {
  ConsistencyFlags& f = Flags();
  if (!f.C) return;
  struct Pair {
    int cond, alt, zone;
  };
  constexpr std::array<Pair, 4> pairs = {{{241, 244, 6}, {240, 245, 3}, {239, 246, 1}, {344, 345, 4}}};
  for (const Pair& p : pairs) {
    // Statement 19 needs a second condition besides the pair's first, whereas the loop below needs
    // just the first. With C2(241) true and C2(153) and C2(244) false, 19 keeps zone 6 but 3, 57
    // and 103 lose their mark 1 there. E is set even if no mark changed.
    if (!(C2(p.cond) && (C2(153) || C2(p.alt)))) continue;
    MakeProvisional(19, {p.zone});
    f.E = true;
  }
  for (const Pair& p : pairs) {
    if (!C2(p.cond)) continue;
    f.E = true;
    for (const int n : {3, 57, 103}) MakeProvisional(n, {p.zone});
  }
}

// Steps 13 to 16: true when the loop goes round again.
bool Rule6Continue() {
  if (!Flags().E) return false;
  if (S(14) == 3) SetS(14, 5);
  if (S(98) == 3) SetS(98, 5);
  if (S(27) < 2) {
    if (S(13) > 1) Link(13, 27, 0);
    if (S(53) > 1) Link(53, 27, 0);
  }
  // Raising 27 from 3 to 5 is what lets the loop end: the next pass sees it as firm, and this test
  // no longer matches.
  if (S(27) == 3 && Flags().F) {
    SetS(27, 5);
    return true;
  }
  return false;
}

// The zones 3, 4, 6 and so on next to each infarct zone (rule 18).
void MarkPeriInfarctZones() {
  ConsistencyFlags& f = Flags();
  // Rebuilt from nothing on each call. A mark 1 in zone 2 sets Y[5] and Y[4]; marks in both 1 and
  // 3 make each the neighbour of the other.
  f.Y.Fill(false);
  struct Near {
    int zone;
    std::array<int, 3> y;  // 0 = none
  };
  constexpr std::array<Near, 6> table = {
      {{1, {3, 4, 6}}, {2, {5, 4, 0}}, {3, {1, 0, 0}}, {4, {1, 5, 0}}, {5, {2, 4, 0}}, {6, {1, 2, 0}}}};
  for (const Near& n : table) {
    if (!ZonePresentIn({27, 13, 53}, n.zone)) continue;
    for (const int y : n.y)
      if (y != 0) f.Y[y] = true;
  }
}

// "Link(a -> 3, 3) when S55 > 2, else Link(a -> 3, 0) and FocusState := 1" (rule 28).
void PassIntoStatement3(int a) {
  if (S(55) > 2) {
    Link(a, 3, 3);
  } else {
    Link(a, 3, 0);
    ConclusionWriter().FocusState = 1;
  }
}

}  // namespace

// Has to run before the rules that change statement 3, such as 14, 18 and 35: H keeps its initial
// state for rule 34.
void ConsistencyRule1() { Flags().H = S(3) >= 3; }

void ConsistencyRule2() {
  if (S(55) >= 3) SetWhereAbove({1, 58, 18}, 1, 1);
}

void ConsistencyRule3() {
  // The negated form also catches a rate that is not a number, besides 35 itself and anything
  // lower.
  if (!(Glob().CurMeas.TC[0][pmHR] > 35.0)) ConclusionWriter().MaxUrgency = 5;
}

void ConsistencyRule4() {
  if (!(C1(103) && C1(72))) return;
  // Any mark above 0 counts here, provisional ones included, on both sides.
  auto shared = [](int n, int z) {
    if (Z(n, z) <= 0) return false;
    for (const int m : {3, 19, 103, 1, 18})
      if (Z(m, z) > 0) return true;
    return false;
  };
  for (const int n : {13, 53}) {
    if (S(n) < 3) continue;
    for (int z = 1; z <= 7; ++z)
      if (shared(n, z)) Link(n, 27, 5);
  }
}

void ConsistencyRule5() {
  // C1(103) is required with every one of the alternatives. The rule stands before rule 6, which
  // then finds 27 above 3.
  if ((S(11) > 3 || S(14) > 3 || S(98) > 1 || S(100) > 1 || S(57) > 1) && C1(103)) SetS(27, 5);
}

void ConsistencyRule6() {
  do {
    Rule6FirmInfarct();
    Rule6ZoneFlags();
    Rule6InferiorReciprocal();
    Rule6ZoneReciprocal();
  } while (Rule6Continue());
}

void ConsistencyRule7() {
  if (AnyAbove({19, 3, 57, 103}, 1)) DropAllWhenNoZone({19, 3, 57, 103});
}

void ConsistencyRule8() {
  if (S(27) <= 3) return;
  if (S(11) > 3) Link(11, 27, 5);
  if (S(100) > 1) Link(100, 27, 0);
}

void ConsistencyRule9() {
  for (int z = 1; z <= 7; ++z) {
    if (Z(11, z) != 1) continue;
    // 11 gives up a zone when 57, 19 or 3 is above level 3 and has mark 1 there too. The check
    // after the loop runs regardless, so an 11 without any mark 1 falls to 1 even if nothing was
    // changed here.
    if ((S(57) > 3 && Z(57, z) == 1) || (S(19) > 3 && Z(19, z) == 1) || (S(3) > 3 && Z(3, z) == 1)) SetZ(11, z, 2);
  }
  DropWhenNoZone(11);
}

void ConsistencyRule10() {
  if (S(11) > 3 && S(100) > 1) Link(11, 100, 5);
}

void ConsistencyRule11() {
  if (!(S(27) > 3 || S(13) > 3 || S(98) > 1)) return;
  // Any mark of 19 or 57 suffices, but the infarct side needs mark 1. Zones 1, 3 and 6 lead to B,
  // zone 2 to D.
  auto both = [](int z) { return ZonePresentIn({27, 13, 98}, z) && (Z(19, z) != 0 || Z(57, z) != 0); };
  ConsistencyFlags& f = Flags();
  if (both(1) || both(3) || both(6)) f.B = true;
  if (both(2)) f.D = true;
}

void ConsistencyRule12() {
  if (S(16) <= 3) return;
  if (S(58) > 3) Link(58, 16, 0);
  // The flags act on the opposite zones: B, found in 1, 3 or 6, weakens zone 2, and D, found in
  // zone 2, weakens 1, 3 and 6. Zones 4, 5 and 7 are untouched. Rule 13 does the same for 58.
  if (Flags().B) MakeProvisional(16, {2});
  if (Flags().D) MakeProvisional(16, {1, 3, 6});
  DropWhenNoZone(16);
}

void ConsistencyRule13() {
  if (S(58) <= 3) return;
  if (Flags().B) MakeProvisional(58, {2});
  if (Flags().D) MakeProvisional(58, {1, 3, 6});
  DropWhenNoZone(58);
}

void ConsistencyRule14() {
  if (!((S(45) > 1 || S(107) > 1) && S(27) < 3)) return;
  // Lowered before the links, so 18 stands at 1 when they are made.
  SetAll({1, 18, 3, 103, 58}, 1);
  for (const int n : {11, 19, 100})
    if (S(n) >= 3) Link(n, 18, 0);
}

void ConsistencyRule15() {
  if (S(98) <= 1) return;
  // Taken once, so both links below pass the same value.
  const int v = S(98);
  if (S(14) > 3) Link(14, 98, v);
  if (S(1) > 3) Link(1, 98, v);
  if (S(13) > 3 && CommonZone(13, 98)) SetS(27, 5);
  // 53 counts when C2(15) is false, or when 24 and 25 are both below 3. The test of 27 comes last
  // so that a level raised here takes effect at once.
  if (S(53) > 3 && (!C2(15) || (S(24) < 3 && S(25) < 3)) && CommonZone(53, 98)) SetS(27, 5);
  if (S(27) > 3) PassIntoInfarct(98);
}

void ConsistencyRule16() {
  if (!(AnyAbove({13, 27, 53, 67}, 3) || S(98) >= 3 || S(100) >= 3)) return;
  // 98 or 100 can open the gate, but zones are taken from 13, 27, 53 and 67 alone; without a mark
  // there, just the three levels after the loop change.
  for (int z = 1; z <= 7; ++z) {
    if (!ZonePresentIn({13, 27, 53, 67}, z)) continue;
    for (const int n : {103, 19, 57})
      if (Z(n, z) != 0) SetZ(n, z, 2);
  }
  SetAll({18, 1, 58}, 1);
}

void ConsistencyRule17() {
  if (S(27) > 3 || S(98) >= 3 || S(100) >= 3) SetS(103, 1);
}

void ConsistencyRule18() {
  if (!(AnyAbove({13, 27, 53}, 3) || S(98) >= 3)) return;
  SetS(67, 1);
  if (S(19) > 1 && !C1(103)) {
    MarkPeriInfarctZones();
    for (int z = 1; z <= 7; ++z) {
      // A mark 1 of 19 beside an infarct zone moves to statement 3, which rises to at least the
      // level of 19. With 27 marked in zone 2, Z(19, 4) = 1, S19 = 4 and S3 = 1, zone 4 leaves 19,
      // enters 3, and S3 becomes 4.
      if (!Flags().Y[z] || Z(19, z) != 1) continue;
      ConclusionWriter().PeriInfarctFlag = true;
      SetZ(19, z, 0);
      SetZ(3, z, 1);
      if (S(3) < S(19)) SetS(3, S(19));
    }
  }
  // Outside the block above, since rule 16 may have turned marks of these three provisional
  // without checking their levels.
  DropAllWhenNoZone({19, 57, 103});
}

void ConsistencyRule19() {
  if (S(6) > 2 && S(67) > 1 && C2(263)) SetS(6, 2);
}

void ConsistencyRule20() {
  if (S(57) > 2 && S(27) > 3) Link(57, 27, 5);
}

void ConsistencyRule21() {
  if (Flags().E) Flags().G = true;
}

void ConsistencyRule22() {
  if (S(98) <= 2) return;
  ConclusionWriterState& w = ConclusionWriter();
  // One shared zone is enough for all: once FocusState is 2, each of the three above level 2 is
  // linked, including those that share no zone with 98.
  for (const int n : {57, 19, 3})
    if (S(n) > 2 && CommonZone(n, 98)) w.FocusState = 2;
  if (w.FocusState != 2) return;
  for (const int n : {57, 19, 3})
    if (S(n) > 2) Link(n, 98, 0);
}

void ConsistencyRule23() {
  if (S(14) <= 2) return;
  ConsistencyFlags& f = Flags();
  if (S(14) == 5) f.G = true;
  if (S(57) > 2) {
    for (int z = 1; z <= 7; ++z)
      if (PresentOrWeak(Z(57, z)) && PresentOrWeak(Z(14, z))) SetZ(57, z, 2);
    f.G = true;
  }
  if (S(19) > 2 || S(3) > 2) f.G = true;
  // Passes the level of 14 before the last line may raise it from 3 to 5. That line comes last
  // because G can be set by any of the steps above.
  if (S(1) > 2) Link(1, 14, S(14));
  SetS(58, 1);
  if (S(14) == 3 && f.G) SetS(14, 5);
}

void ConsistencyRule24() {
  if (S(100) > 2) Flags().G = true;
}

void ConsistencyRule25() {
  if (!(S(11) > 2 && S(55) < 3)) return;
  // The level of 11 decides the direction: at exactly 3 it goes into 18, above 3 it takes 18 in.
  if (S(11) == 3) Link(11, 18, 0);
  else if (S(18) > 2) Link(18, 11, 0);
}

void ConsistencyRule26() {
  if (!((S(11) > 2 || S(100) > 2) && S(14) > 2)) return;
  SetAll({11, 100}, 1);
  // G keeps rule 28 from acting, and either flag is enough to stop rule 34.
  Flags().G = Flags().E = true;
}

void ConsistencyRule27() {
  if (S(57) <= 2) return;
  if (S(19) > 2) Link(19, 57, 0);
  if (S(3) > 2) Link(3, 57, 0);
}

void ConsistencyRule28() {
  // FocusState is tested once for both statements, so 11 is still handled after the call for 14
  // has set it to 1.
  if (Flags().G || ConclusionWriter().FocusState != 0) return;
  if (S(14) > 2) PassIntoStatement3(14);
  if (S(11) > 2) PassIntoStatement3(11);
}

void ConsistencyRule29() {
  if (S(19) > 2 && S(3) > 2) Link(3, 19, 0);
}

void ConsistencyRule30() {
  // 58 survives only if every listed statement is below 3 and 44 is below 2.
  if (!(AllBelow({14, 18, 11, 19, 3, 57, 98, 100}, 3) && S(44) < 2)) SetS(58, 1);
}

void ConsistencyRule31() {
  if (S(3) <= 2) return;
  // Read before the loop, so all the links carry the same level.
  const int v = S(3);
  for (const int n : {1, 18, 58, 103})
    if (S(n) > 2) Link(n, 3, v);
}

void ConsistencyRule32() {
  if (S(1) > 2 && S(58) > 2) Link(58, 1, 0);
  if (S(18) > 2 && S(103) > 2) Link(103, 18, 0);
}

void ConsistencyRule33() {
  if (!AnyAbove({1, 58}, 1)) return;
  // The second step sees the result of the first. With S1 = 4, S58 = 2, S18 = 2 and S103 = 1, 18
  // rises to 5, which then lifts 1 and 58 to 5 as well; 103 stays at 1.
  if (AnyAbove({1, 58}, 3)) SetWhereAbove({18, 103}, 1, 5);
  if (AnyAbove({18, 103}, 3)) SetWhereAbove({1, 58}, 1, 5);
}

void ConsistencyRule34() {
  ConsistencyFlags& f = Flags();
  // Cleared before the early returns, since rules 35 and 37 read P in either case. P can be true
  // with no link made, when 19 is at 2 or below and 18 or 103 opened the gate.
  f.P = false;
  if (!(S(88) > 1 && AllBelow({11, 14, 98, 100, 27, 3, 57}, 3) && !f.G && !f.H && !f.E)) return;
  if (!(S(19) > 2 || S(18) > 1 || S(103) > 1)) return;
  f.P = true;
  if (S(19) <= 2) return;
  if (S(18) < 3) {
    Link(19, 103, 0);
    SetS(103, 5);
  } else {
    Link(19, 18, 0);
    SetS(18, 5);
  }
}

void ConsistencyRule35() {
  if (!Flags().P) {
    SetS(88, 1);
    return;
  }
  SetAll({1, 18, 103, 3}, 1);
  if (S(33) > 1) Link(33, 23, 0);
  SetS(88, 4);
}

void ConsistencyRule36() {
  if (!AnyAbove({11, 14, 98, 100, 27, 3, 57, 19}, 3)) return;
  // Just the level 3 is dropped; a level of 4 or 5 stands beside the stronger statements.
  for (const int n : {1, 18, 103})
    if (S(n) == 3) SetS(n, 1);
}

void ConsistencyRule37() {
  if (S(33) == 4 && !Flags().P) SetAll({1, 18, 103, 3, 63, 16, 58}, 1);
}

void ConsistencyRule38() {
  if ((S(13) == 3 || S(53) == 3) && (C6(3) || C6(6))) SetS(60, 4);
}

void ApplyConsistencyRules() {
  using Rule = void (*)();
  // The order is part of the logic, as flags and levels pass from rule to rule. The size must
  // match the list: a missing entry would leave a null pointer that the loop calls.
  static constexpr std::array<Rule, 38> rules = {
      ConsistencyRule1,  ConsistencyRule2,  ConsistencyRule3,  ConsistencyRule4,  ConsistencyRule5,
      ConsistencyRule6,  ConsistencyRule7,  ConsistencyRule8,  ConsistencyRule9,  ConsistencyRule10,
      ConsistencyRule11, ConsistencyRule12, ConsistencyRule13, ConsistencyRule14, ConsistencyRule15,
      ConsistencyRule16, ConsistencyRule17, ConsistencyRule18, ConsistencyRule19, ConsistencyRule20,
      ConsistencyRule21, ConsistencyRule22, ConsistencyRule23, ConsistencyRule24, ConsistencyRule25,
      ConsistencyRule26, ConsistencyRule27, ConsistencyRule28, ConsistencyRule29, ConsistencyRule30,
      ConsistencyRule31, ConsistencyRule32, ConsistencyRule33, ConsistencyRule34, ConsistencyRule35,
      ConsistencyRule36, ConsistencyRule37, ConsistencyRule38};
  for (const Rule r : rules) r();
}

}  // namespace veltrum
