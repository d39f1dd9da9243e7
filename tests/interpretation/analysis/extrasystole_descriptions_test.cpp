// The extrasystole findings: grouping, escapes, polytopy, parasystole against polymorphism, and the
// dominant transient code, on rows whose codes and intervals are set directly.
#include <gtest/gtest.h>

#include <vector>

#include "interpretation/analysis/extrasystole_descriptions.h"
#include "tests/interpretation/analysis/ectopy_fixture.h"

namespace veltrum {
namespace {

using test::LoadEctopyRow;
using test::RowCodes;

std::int16_t Tp0(int k) { return Glob().CurMeas.Tp0[k]; }

struct GroupCase {
  std::vector<int> codes, rr;
  int grouping;
};

TEST(DescribeVentricularEctopy, Grouping) {
  const GroupCase cases[] = {
      {{0, 0, 4, 0, 0, 0}, {0, 200, 140, 260}, 2},                            // one extrasystole
      {{0, 4, 0, 4, 0, 0}, {0, 140, 260, 140, 260}, 2},                       // one V N V is not bigeminy
      {{0, 4, 0, 4, 0, 4, 0}, {0, 140, 260, 140, 260, 140, 260}, 4},          // two are
      {{0, 4, 0, 0, 4, 0, 0, 4}, {0, 140, 260, 200, 140, 260, 200, 140}, 3},  // two V N N V
      {{0, 4, 4, 0}, {0, 140, 140, 260}, 5},
  };
  for (const GroupCase& k : cases) {
    LoadEctopyRow(k.codes, k.rr);
    DescribeVentricularEctopy();
    EXPECT_EQ(Tp0(ftVExtrasystole), k.grouping) << ::testing::PrintToString(k.codes);
    EXPECT_EQ(Tp0(ftVEscape), 1);
  }
}

TEST(DescribeVentricularEctopy, GroupingIsOnlyRaised) {
  LoadEctopyRow({0, 4, 0, 0});
  Glob().CurMeas.Tp0[ftVExtrasystole] = 5;
  DescribeVentricularEctopy();
  EXPECT_EQ(Tp0(ftVExtrasystole), 5);
}

TEST(DescribeVentricularEctopy, LateBeatsAreEscapesExceptUnderFibrillation) {
  struct Case {
    std::vector<int> codes;
    int rrBefore, rr0;
    bool fibrillation;
    int extrasystole, escape;
  } cases[] = {
      {{4, 0, 0, 0}, 200, 280, false, 1, 2},  // a late wide first cycle
      {{4, 0, 0, 0}, 200, 250, false, 2, 1},  // the first cycle not late
      {{0, 0, 4, 0}, 360, 200, false, 1, 2},  // after 1.8 RR: escape impulse
      {{0, 0, 4, 0}, 380, 200, false, 1, 4},  // after more than 1.85 RR: a replacing one
      {{0, 0, 4, 0}, 360, 200, true, 2, 1},   // under fibrillation: an extrasystole
      {{0, 4, 0, 0}, 300, 200, false, 2, 1},  // cycle 2 needs more than 1.7 RR
  };
  for (const Case& k : cases) {
    std::vector<int> rr(k.codes.size(), 200);
    for (std::size_t i = 1; i < k.codes.size(); ++i)  // i is cycle i + 1; RR[i] ends at it
      if (k.codes[i] == 4) rr[i] = k.rrBefore;
    LoadEctopyRow(k.codes, rr, k.rr0);
    Stage4().RhythmCand[9] = k.fibrillation ? 1 : 0;
    DescribeVentricularEctopy();
    EXPECT_EQ(Tp0(ftVExtrasystole), k.extrasystole) << ::testing::PrintToString(k.codes) << " " << k.rrBefore;
    EXPECT_EQ(Tp0(ftVEscape), k.escape) << ::testing::PrintToString(k.codes) << " " << k.rrBefore;
  }
}

// Ventricular extrasystoles in cycles 2, 5 and 8 with couplings 120, 160 and 140 samples and
// inter-ectopic intervals of 600 and 600.
void ParasystolicRow() {
  LoadEctopyRow({0, 4, 0, 0, 4, 0, 0, 4, 0}, {0, 120, 240, 200, 160, 260, 200, 140, 200});
}

TEST(DescribeVentricularEctopy, ParasystoleOnlyWithoutPolymorphism) {
  ParasystolicRow();
  DescribeVentricularEctopy();
  EXPECT_EQ(Tp0(ftVExtrasystole), 3);
  EXPECT_EQ(Tp0(ftVPolymorphic), 1);
  EXPECT_EQ(Tp0(ftVPolytopic), 4);

  ParasystolicRow();
  test::ScaleQrs(5, 3);
  DescribeVentricularEctopy();
  EXPECT_EQ(Tp0(ftVPolymorphic), 2);
  EXPECT_EQ(Tp0(ftVPolytopic), 2);  // polytopic couplings, no parasystole

  // Couplings alike: neither polytopic nor parasystolic.
  LoadEctopyRow({0, 4, 0, 0, 4, 0, 0, 4, 0}, {0, 140, 240, 200, 140, 260, 200, 140, 200});
  DescribeVentricularEctopy();
  EXPECT_EQ(Tp0(ftVPolytopic), 1);
}

TEST(DescribeVentricularEctopy, EarlyAndInterpolated) {
  LoadEctopyRow({0, 0, 4, 0, 0}, {0, 200, 90, 120, 200});  // QRS inside the QT; 90 + 120 < 250
  DescribeVentricularEctopy();
  EXPECT_EQ(Tp0(ftVEarly), 4);
  LoadEctopyRow({0, 0, 4, 0, 0}, {0, 200, 90, 300, 200});
  DescribeVentricularEctopy();
  EXPECT_EQ(Tp0(ftVEarly), 2);
  LoadEctopyRow({0, 0, 4, 0, 0}, {0, 200, 150, 250, 200});
  DescribeVentricularEctopy();
  EXPECT_EQ(Tp0(ftVEarly), 1);
}

TEST(DescribeAberrantEctopy, OnePatternIsEnough) {
  const GroupCase cases[] = {
      {{0, 5, 0, 0, 0}, {0, 140, 260}, 2},
      {{0, 5, 0, 5, 0}, {0, 140, 260, 140, 260}, 4},
      {{0, 1, 0, 5, 0}, {0, 140, 260, 140, 260}, 4},  // a supraventricular beat completes the pattern
      {{0, 5, 5, 0}, {0, 140, 140, 260}, 5},
  };
  for (const GroupCase& k : cases) {
    LoadEctopyRow(k.codes, k.rr);
    DescribeAberrantEctopy();
    EXPECT_EQ(Tp0(ftAberrant), k.grouping) << ::testing::PrintToString(k.codes);
  }
}

TEST(DescribeSupraventricularEctopy, Grouping) {
  const GroupCase cases[] = {
      {{0, 1, 0, 0, 0}, {0, 140, 260}, 2},
      {{0, 1, 0, 1, 0}, {0, 140, 260, 140, 260}, 4},  // one S N S is enough
      {{1, 1, 0, 0, 0}, {0, 140, 260}, 2},            // cycles 1 and 2 are no pair
      {{0, 1, 1, 0, 0}, {0, 140, 140, 260}, 5},
  };
  for (const GroupCase& k : cases) {
    LoadEctopyRow(k.codes, k.rr);
    DescribeSupraventricularEctopy();
    EXPECT_EQ(Tp0(ftSvExtrasystole), k.grouping) << ::testing::PrintToString(k.codes);
    EXPECT_EQ(Ectopy().SVEctopy, k.grouping);
  }
}

TEST(DescribeSupraventricularEctopy, PolytopicAndPHiddenInT) {
  LoadEctopyRow({0, 1, 0, 0, 1, 0}, {0, 120, 280, 200, 160, 240});
  DescribeSupraventricularEctopy();
  EXPECT_EQ(Tp0(ftSvPolytopic), 2);
  EXPECT_EQ(Tp0(ftSvEarly), 1);

  LoadEctopyRow({0, 0, 1, 0}, {0, 200, 150, 250});
  for (int l = 1; l <= 12; ++l) Arrays().C3[l][2][pmTPlus] = 5;  // 2 mm higher
  Arrays().Xt[1][2] = static_cast<std::int16_t>(Arrays().X6[1][3] - 20);
  DescribeSupraventricularEctopy();
  EXPECT_EQ(Tp0(ftSvEarly), 3);
}

TEST(DominantTransientCode, WideCyclesAlikeTakeTheMostFrequentCode) {
  LoadEctopyRow({0, 7, 0, 7, 0, 4, 0, 6, 0});
  DominantTransientCode();
  EXPECT_EQ(RowCodes(), (std::vector<int>{0, 7, 0, 7, 0, 7, 0, 7, 0}));

  LoadEctopyRow({0, 7, 0, 7, 0, 4, 0});
  test::ScaleQrs(6, 3);
  DominantTransientCode();
  EXPECT_EQ(Arrays().Eks[1][6], 4);

  LoadEctopyRow({0, 6, 6, 0, 4, 0, 9});  // codes 4..6 are not recoded among themselves; 9 occurs once
  DominantTransientCode();
  EXPECT_EQ(RowCodes(), (std::vector<int>{0, 6, 6, 0, 4, 0, 6}));

  LoadEctopyRow({0, 7, 0, 4, 0});  // a single 7 is no dominant code
  DominantTransientCode();
  EXPECT_EQ(Arrays().Eks[1][4], 4);
}

}  // namespace
}  // namespace veltrum
