// The stage-4 driver's own rules, each on tables set directly: the refusal on smoothed complexes, the
// atrial waves inside T, the flutter candidates, WPW by short PQ, blocked atrial extrasystoles under
// sinoatrial block, escapes and the arrhythmia code with extrasystoles, and P waves at half the RR.
#include "interpretation/analysis/stage4_driver_steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/ectopy_state.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"
#include "stage4_fixture.h"

namespace veltrum {
namespace {

TMeasRec& M() { return Glob().CurMeas; }
auto& Cand() { return Stage4().RhythmCand; }

// ---- Step 3 ----

class SmoothedComplexes : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetStage4(12);
    path_ = std::filesystem::temp_directory_path() / ("veltrum_smoothed_" + std::to_string(::getpid()) + ".txt");
    Glob().ZaklFile.Assign(path_);
    Glob().ZaklFile.Rewrite();
  }
  void TearDown() override {
    Glob().ZaklFile.Close();
    std::filesystem::remove(path_);
  }
  std::string Written() {
    Glob().ZaklFile.Close();
    std::ifstream f(path_, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::filesystem::path path_;
};

TEST_F(SmoothedComplexes, ThirdLeadRefusesWithItsNameInTheConclusionLanguage) {
  struct Case {
    std::vector<int> leads;
    bool russian;
    std::string line;  // empty: no refusal
  };
  const Case cases[] = {
      {{1, 8}, true, ""},
      {{1, 8, 9}, true, Ansi("Трудно разобраться с отв.") + "V3\r\n"},
      {{2, 8, 9, 12}, true, Ansi("Трудно разобраться с отв.") + "V3\r\n"},
      {{3, 5, 8}, false, "Hard understanding in ECG V2\r\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    Glob().RusConclusion = c.russian;
    for (int n : c.leads) M().TP[n][tpComplex] = 7;
    M().TP[4][tpComplex] = 6;  // another complex code does not count
    const bool refused = RefuseSmoothedComplexes();
    EXPECT_EQ(refused, !c.line.empty());
    EXPECT_EQ(Glob().AnalysisFailed, refused);
    EXPECT_EQ(Written(), c.line);
    Glob().AnalysisFailed = false;
    TearDown();
  }
}

// ---- Step 8 ----

// Lead n with P in T in `hits` of cycles 1..10.
void SetPInT(int n, int hits, double p = 0.4) {
  AnalysisArrays& a = Arrays();
  for (int c = 1; c <= 10; ++c) {
    a.C3[n][c][pmP] = p;
    a.PAmpInT[n][c] = static_cast<std::int16_t>(c <= hits ? 6 : 0);
  }
  a.C3[n][0][pmP] = 1.24;
}

TEST(AtrialWavesInT, FrequentPInTAddsToTrepetAndLeavesTheSteadySum) {
  test::ResetStage4(12);
  test::SetNormalCycles(1, 10);
  AnalysisArrays& a = Arrays();
  a.Css = 120;
  a.AtrialRate = 250;
  for (int n = 1; n <= 12; ++n) M().TC[n][pmPPlus] = 1.0;
  M().TC[2][pmPMinus] = 0.5;
  SetPInT(2, 6);  // more than half: trepet += Round(12.4)
  SetPInT(3, 4);  // above 0.3, not above 0.5: neither
  SetPInT(5, 3);  // 0.3 of the cycles: steady
  a.AtrAmp[6] = 1;   // a lead with its own atrial measure: not steady
  EvaluateAtrialWavesInT();
  EXPECT_EQ(a.trepet, 12);
  EXPECT_DOUBLE_EQ(Stage4().PAmpTotal, 12.5);
  EXPECT_DOUBLE_EQ(Stage4().PAmpSteady, 9.0);  // all but leads 2, 3 and 6
}

TEST(AtrialWavesInT, SlowRateOrSixLeadRowsReadTheirOwnRow) {
  // Two rows of six: lead aVL is read in row 2, where it has P inside T.
  test::ResetStage4(6);
  test::SetNormalCycles(1, 10);
  test::SetNormalCycles(2, 10);
  AnalysisArrays& a = Arrays();
  a.Css = 120;
  a.AtrialRate = 250;
  SetPInT(5, 10);
  EvaluateAtrialWavesInT();
  EXPECT_EQ(a.trepet, 12);
  a.trepet = 0;
  a.Css = 110;  // at 110 per minute nothing is counted
  EvaluateAtrialWavesInT();
  EXPECT_EQ(a.trepet, 0);
}

// ---- Step 9 ----

struct FlutterCase {
  const char* what;
  int flutterLeads;
  double largestP;
  int trepet, trepS, atrialRate, css;
  bool arW;
  double pAmpTotal, pAmpSteady;
  int cand;  ///< the one candidate raised, -1 none
};

class FlutterCandidates : public testing::TestWithParam<FlutterCase> {};

TEST_P(FlutterCandidates, Raised) {
  const FlutterCase& c = GetParam();
  test::ResetStage4(12);
  AnalysisArrays& a = Arrays();
  for (int k = 0; k < c.flutterLeads; ++k) {
    M().TP[1 + k][tpAtrialWaves] = 5;
    M().TC[1 + k][pmPPlus] = c.largestP;
  }
  a.trepet = static_cast<std::int16_t>(c.trepet);
  a.trep_s = static_cast<std::int16_t>(c.trepS);
  a.AtrialRate = static_cast<std::int16_t>(c.atrialRate);
  a.Css = static_cast<std::int16_t>(c.css);
  a.Ar_w = c.arW;
  Stage4().PAmpTotal = c.pAmpTotal;
  Stage4().PAmpSteady = c.pAmpSteady;
  RaiseFlutterCandidates();
  for (int k = 0; k <= 15; ++k) EXPECT_EQ(Cand()[k], k == c.cand ? 1 : 0) << c.what << ": candidate " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlutterCandidates,
    testing::Values(FlutterCase{"one flutter lead with small P", 1, 1.0, 0, 0, 300, 80, false, 8, 8, -1},
                    FlutterCase{"one flutter lead with P 1.2", 1, 1.2, 0, 0, 300, 80, false, 8, 8, 3},
                    FlutterCase{"two flutter leads, slow atria", 2, 0.5, 0, 0, 180, 80, false, 8, 8, 14},
                    FlutterCase{"waves, slow atria", 0, 0, 10, 0, 180, 80, false, 8, 8, 14},
                    FlutterCase{"marked waves, regular", 0, 0, 40, 16, 300, 80, false, 8, 8, 12},
                    FlutterCase{"marked waves, irregular", 0, 0, 40, 16, 300, 80, true, 8, 8, 13},
                    FlutterCase{"marked waves too fast for flutter", 0, 0, 40, 16, 400, 80, false, 8, 8, 9},
                    FlutterCase{"few waves, small P", 0, 0, 10, 5, 300, 80, false, 4, 4, 3},
                    FlutterCase{"few waves, large P", 0, 0, 10, 5, 300, 80, false, 6, 6, -1},
                    FlutterCase{"waves against small P", 0, 0, 22, 5, 300, 80, false, 2, 0.5, 9}));

// ---- Step 29 ----

TEST(ShortPQWpw, MoreThanOneCycleWithThreeLeads) {
  for (const int cycles : {1, 2}) {
    test::ResetStage4(12);
    test::SetNormalCycles(1, 8);
    AnalysisArrays& a = Arrays();
    for (int c = 1; c <= cycles; ++c)
      for (int n = 1; n <= 3; ++n) {
        a.P3[n][c][tpWPW] = 2;
        a.C3[n][c][pmPQ] = 0.1;
        a.C3[n][c][pmP] = 0.5;
      }
    DetectShortPQWpw();
    EXPECT_EQ(M().Tp0[ftTransientBlock], cycles > 1 ? 4 : 1) << cycles;
  }
}

// ---- Step 30 ----

TEST(BlockedAtrialExtrasystoles, PairLengthIsTheMeanOfTheCouplingAndReturnSums) {
  test::ResetStage4(12);
  test::SetNormalCycles(1, 10);
  AnalysisArrays& a = Arrays();
  a.R_R = 250;
  for (int k = 1; k <= 9; ++k) a.RR[1][k] = 250;
  EXPECT_EQ(ExtrasystolePairLength(), 0);  // not early
  M().Tp0[ftSvEarly] = 3;
  EXPECT_EQ(ExtrasystolePairLength(), 0);  // no extrasystole: the set is empty
  a.Eks[1][3] = 1;
  a.RR[1][2] = 180;
  a.RR[1][3] = 330;  // 510
  a.Eks[1][6] = 5;
  a.RR[1][5] = 170;
  a.RR[1][6] = 331;  // 501
  a.Eks[1][8] = 1;
  a.RR[1][7] = 200;
  a.RR[1][8] = 250;  // not followed by a longer interval: left out
  EXPECT_EQ(ExtrasystolePairLength(), 506);  // Round(505.5)
}

// A pause of `pause` samples ending at cycle 6 after a cycle whose T is `tRise` mm taller in two leads.
void SetPauseAfterChangedT(int pause, double tRise) {
  test::ResetStage4(12);
  test::SetNormalCycles(1, 10);
  AnalysisArrays& a = Arrays();
  a.R_R = 250;
  for (int k = 1; k <= 9; ++k) a.RR[1][k] = 250;
  a.RR[1][5] = static_cast<std::int16_t>(pause);
  a.Arit[1][6] = 8;
  M().Tp0[ftRhythm] = 7;
  for (int n : {1, 2}) {
    M().TC[n][pmTPlus] = 3;
    a.C3[n][5][pmTPlus] = 3 + tRise;
  }
}

TEST(BlockedAtrialExtrasystoles, PauseAfterAChangedTRaisesTheCode) {
  struct Case {
    int pause;
    double tRise;
    int rhythm;
  };
  // 1.75 R_R = 437.5; 2.1 R_R = 525 ends the search; the T must rise in two leads by more than 1.3 each.
  for (const Case c : {Case{450, 1.5, 15}, Case{430, 1.5, 7}, Case{450, 1.2, 7}, Case{530, 2.5, 7}}) {
    SetPauseAfterChangedT(c.pause, c.tRise);
    Arrays().Arit[1][6] = c.pause > 525 ? 6 : 8;
    DetectBlockedAtrialExtrasystoles();
    EXPECT_EQ(M().Tp0[ftRhythm], c.rhythm) << c.pause << " " << c.tRise;
    EXPECT_EQ(Cand()[15], c.rhythm == 15 ? 1 : 0);
  }
}

// ---- Steps 31 and 32 ----

TEST(EscapesAndArrhythmia, EscapesWithoutBlockAndArrhythmiaWithExtrasystoles) {
  test::ResetStage4(12);
  M().Tp0[ftRhythm] = 1;
  M().Tp0[ftVEscape] = 2;
  M().Tp0[ftSvEscape] = 2;
  ReviewEscapesAndArrhythmia();
  EXPECT_EQ(M().Tp0[ftVExtrasystole], 2);
  EXPECT_EQ(M().Tp0[ftVEscape], 1);
  EXPECT_EQ(M().Tp0[ftSvEscape], 1);
  EXPECT_EQ(M().Tp0[ftRhythm], 1);  // no extrasystole flag: "Аритмия" stays

  for (int flag = 0; flag < 3; ++flag) {
    test::ResetStage4(12);
    M().Tp0[ftRhythm] = 1;
    M().Tp0[ftVEscape] = 2;
    if (flag == 0) Arrays().Ekstr = 2;
    if (flag == 1) Ectopy().SVEctopy = 1;
    if (flag == 2) Ectopy().AbEctopy = 2;
    ReviewEscapesAndArrhythmia();
    EXPECT_EQ(M().Tp0[ftRhythm], 0) << flag;
    EXPECT_EQ(M().Tp0[ftVEscape], 2) << flag;  // escapes stay with an extrasystole
  }

  test::ResetStage4(12);
  M().Tp0[ftRhythm] = 7;  // a block keeps its escapes
  M().Tp0[ftVEscape] = 2;
  ReviewEscapesAndArrhythmia();
  EXPECT_EQ(M().Tp0[ftVEscape], 2);
  EXPECT_EQ(M().Tp0[ftVExtrasystole], 1);
}

// ---- Step 33 ----

TEST(PAtHalfRR, FastRateWithPInTheMiddleOfTheRR) {
  struct Case {
    int css, hits, offset, rhythm;
  };
  // 10 cycles: more than 4 hits needed; the P must lie within 12 samples of half the RR after T onset.
  for (const Case c : {Case{130, 5, 0, 3}, Case{130, 4, 0, 0}, Case{120, 8, 0, 0}, Case{130, 8, 13, 0}, Case{130, 8, 12, 3}}) {
    test::ResetStage4(12);
    test::SetNormalCycles(1, 10);
    AnalysisArrays& a = Arrays();
    a.Css = static_cast<std::int16_t>(c.css);
    for (int k = 1; k <= 10; ++k) {
      a.RR[1][k] = 116;
      a.RefPts[kLeadV1][k][4] = static_cast<std::int16_t>(250 * k + 40);
      if (k > c.hits) continue;
      a.PAmpInT[kLeadV1][k] = 8;
      a.C3[kLeadV1][k][pmPPlus] = 0.6;
      a.PApexInT[kLeadV1][k] = static_cast<std::int16_t>(250 * k + 40 + 58 + c.offset);
    }
    DetectPAtHalfRR();
    EXPECT_EQ(M().Tp0[ftRhythm], c.rhythm) << c.css << " " << c.hits << " " << c.offset;
  }
}

}  // namespace
}  // namespace veltrum
