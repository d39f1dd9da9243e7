// The stage-4 steps around the ectopic beats, one by one, on rows whose codes and intervals are set
// directly.
#include <gtest/gtest.h>

#include <vector>

#include "interpretation/analysis/migration_state.h"
#include "interpretation/analysis/stage4_ectopy_steps.h"
#include "tests/interpretation/analysis/ectopy_fixture.h"

namespace veltrum {
namespace {

using test::LoadEctopyRow;
using test::RowCodes;

std::int16_t& Tp0(int k) { return Glob().CurMeas.Tp0[k]; }

TEST(Stage4EctopySteps, PrematureCyclesBecomeSupraventricular) {
  // Cycle 2: two cycles in one RR; 3: a short RR under 0.7 of both normal RRs; 4: short but not that
  // short; 5: the same with a deviating P (second re-coding); 6: already coded.
  LoadEctopyRow({0, 0, 0, 0, 0, 3}, {0, 200, 130, 170, 170, 130});
  AnalysisArrays& a = Arrays();
  a.Arit[1][2] = 7;
  a.Arit[1][3] = a.Arit[1][4] = a.Arit[1][5] = a.Arit[1][6] = 1;
  Stage4Step6RecodePrematureCycles();
  EXPECT_EQ(RowCodes(), (std::vector<int>{0, 1, 1, 0, 0, 3}));
  EXPECT_EQ(Ectopy().SVEctopy, 2);
  Migration().MigMark[1][5] = 1;
  Stage4Step12RecodeMigratedPrematureCycles();
  EXPECT_EQ(RowCodes(), (std::vector<int>{0, 1, 1, 0, 1, 3}));
}

TEST(Stage4EctopySteps, QrsDurationsOverTheNormalCycles) {
  LoadEctopyRow({0, 4, 0, 0});
  Arrays().RowQrsDur[1][2] = 40;
  Arrays().RowQrsDur[1][4] = 26;
  Stage4Step15MeasureQrsDurations();
  EXPECT_DOUBLE_EQ(Stage4().QrsDurSec[1][2], 0.16);
  EXPECT_NEAR(Stage4().QrsDurMean, (20 + 20 + 26) / 3.0 / 250, 1e-12);
  LoadEctopyRow({4, 4});
  Stage4Step15MeasureQrsDurations();
  EXPECT_EQ(Stage4().QrsDurMean, 0);
}

TEST(Stage4EctopySteps, ShortEpisodeRunsBecomeExtrasystoles) {
  // Two episode cycles between normal ones; three; one joined by two aberrant cycles.
  LoadEctopyRow({0, 6, 6, 0, 6, 6, 6, 0, 6, 5, 5, 0});
  Stage4Step21ShortRunsToExtrasystoles();
  EXPECT_EQ(RowCodes(), (std::vector<int>{0, 4, 4, 0, 6, 6, 6, 0, 6, 5, 5, 0}));
}

TEST(Stage4EctopySteps, EpisodeFlagsAndTransientBlockFinding) {
  LoadEctopyRow({0, 7, 0, 8, 4, 5, 0});
  Stage4().EpisodeCand[6] = Stage4().EpisodeCand[5] = 1;
  Stage4Step23SetEpisodeFlags();
  EXPECT_EQ(Arrays().Ekstr, 2);
  EXPECT_EQ(Ectopy().AbEctopy, 2);
  EXPECT_EQ(Tp0(ftTransientBlock), 3);  // the last of 7 and 8
  EXPECT_EQ(Stage4().EpisodeCand[6], 0);
  EXPECT_EQ(Stage4().EpisodeCand[5], 0);
}

TEST(Stage4EctopySteps, EpisodeCodeIsTheHighestCandidate) {
  struct Case {
    std::vector<int> raised;
    int code;
  } cases[] = {{{}, 1}, {{3}, 3}, {{2, 6, 4}, 6}, {{7, 8, 9}, 1}};
  for (const Case& k : cases) {
    LoadEctopyRow({0, 0});
    for (int e : k.raised) Stage4().EpisodeCand[e] = 1;
    Stage4Step26ChooseEpisodeCode();
    EXPECT_EQ(Tp0(ftEpisode), k.code) << ::testing::PrintToString(k.raised);
  }
}

TEST(Stage4EctopySteps, RhythmCodeClearedUnderEctopy) {
  struct Case {
    int rhythm, sv, episode, after;
  } cases[] = {{1, 2, 1, 0}, {3, 1, 4, 0}, {1, 1, 3, 1}, {4, 2, 1, 4}};
  for (const Case& k : cases) {
    LoadEctopyRow({0, 0});
    Tp0(ftRhythm) = static_cast<std::int16_t>(k.rhythm);
    Tp0(ftSvExtrasystole) = static_cast<std::int16_t>(k.sv);
    Tp0(ftEpisode) = static_cast<std::int16_t>(k.episode);
    Stage4Step27ClearRhythmUnderEctopy();
    EXPECT_EQ(Tp0(ftRhythm), k.after);
  }
}

TEST(Stage4EctopySteps, EqualSupraventricularAndAberrantGroupsKeepOnlyTheAberrant) {
  LoadEctopyRow({0, 1, 0, 1, 0, 5, 0});
  Ectopy().SVEctopy = 1;
  Ectopy().AbEctopy = 4;
  Stage4Step28DescribeSupraventricular();  // S N S gives 4 as well
  EXPECT_EQ(Tp0(ftSvExtrasystole), 1);
  LoadEctopyRow({0, 1, 0, 0, 0});
  Ectopy().SVEctopy = 1;
  Ectopy().AbEctopy = 4;
  Stage4Step28DescribeSupraventricular();
  EXPECT_EQ(Tp0(ftSvExtrasystole), 2);
}

TEST(Stage4EctopySteps, StrongVentricularExtrasystolesUnderAVBlock) {
  LoadEctopyRow({0, 4, 0});
  Arrays().Ekstr = 1;
  Tp0(ftRhythm) = 6;
  for (int l : {1, 2}) Arrays().C3[l][2][pmR] = 21;  // more than 10 mm above the average R
  Stage4Step19ClassifyWideCycles();
  EXPECT_EQ(Tp0(ftMarkedVE), 2);
  EXPECT_EQ(Arrays().Eks[1][2], 4);
}

TEST(Stage4EctopySteps, WideCyclesAlikeTheAverageBecomeAberrantOrNormal) {
  // QRS mean 0.14 s: the comparison runs. Cycle 3 premature and alike the average (A = 1): back to 1;
  // cycle 5 in step: back to 0; cycle 7 differs in every lead and stays 4.
  LoadEctopyRow({0, 0, 4, 0, 4, 0, 4, 0}, {0, 200, 120, 280, 200, 200, 120, 280});
  for (int c = 1; c <= 8; ++c) Arrays().RowQrsDur[1][c] = 35;
  Arrays().Ekstr = 1;
  test::ScaleQrs(7, 3);
  AnalysisArrays& a = Arrays();
  for (int l = 1; l <= 12; ++l) {
    a.DW[l] = 100;
    for (int c = 1; c <= 8; ++c) a.QrsAmp[l][c] = 100;
    a.QrsAmp[l][7] = 300;
    a.HR0[l] = 80;
    for (int c = 1; c <= 8; ++c) a.RAmp[l][c] = 80;
    a.RAmp[l][7] = 240;
  }
  Stage4Step15MeasureQrsDurations();
  Stage4Step17CompareVentricularWithAverage();
  EXPECT_EQ(Stage4().AmpDiffLeads[1][3], 1);
  EXPECT_EQ(Stage4().AmpDiffLeads[1][7], 0);
  EXPECT_EQ(RowCodes(), (std::vector<int>{0, 0, 1, 0, 0, 0, 4, 0}));
}

}  // namespace
}  // namespace veltrum
