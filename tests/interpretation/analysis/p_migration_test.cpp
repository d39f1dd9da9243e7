// Pacemaker migration: the P class of a cycle against the lead's usual P (PQ far too long, longer,
// no measured P, the shape-code mapping), the cycle marks and the migration candidates they raise, the
// marks of ectopic cycles, the PQ change, escape impulses after an extrasystole, and the episodes of
// an AV rhythm found in runs of marked cycles.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "interpretation/analysis/fibrillation_state.h"
#include "interpretation/analysis/migration_state.h"
#include "interpretation/analysis/p_migration.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/row_leads.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "stage4_fixture.h"

namespace veltrum {
namespace {

constexpr int kCycles = 8;
constexpr double kPQ = 0.16;
// The leads with a P wave of 1 mm; the others have none.
constexpr int kPLeads[] = {kLeadI, kLeadII, kLeadIII, kLeadAVL, kLeadAVF, kLeadV6};

TMeasRec& M() { return Glob().CurMeas; }
MigrationState& Mig() { return Migration(); }
auto& Cand() { return Stage4().RhythmCand; }

void SetP(int lead, int c, double plus, double minus, double pq) {
  auto& v = Arrays().C3[lead][c];
  v[pmPPlus] = plus;
  v[pmPMinus] = minus;
  v[pmP] = plus + minus;
  v[pmPQ] = pq;
  v[pmPDur] = pq > 0 ? 0.1 : 0;
}

// A regular row of 8 cycles 250 samples apart with a steady P of 1 mm and a PQ of 0.16 s in six leads.
class MigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetStage4(12);
    test::SetNormalCycles(1, kCycles);
    AnalysisArrays& a = Arrays();
    a.RR_[1] = a.R_R = a.RRNormal = 250;
    for (int c = 1; c <= kCycles; ++c) a.RR[1][c] = 250;
    PWaveState& p = PWaves();
    p.RefPQ = kPQ;
    p.PWaveDur = 0.1;
    for (int c = 1; c <= kCycles; ++c) {
      p.CyclePQ[1][c] = kPQ;
      p.CyclePQWeight[1][c] = 5;
    }
    for (int n : kPLeads) {
      M().TC[n][pmPPlus] = M().TC[n][pmP] = 1;
      for (int c = 1; c <= kCycles; ++c) SetP(n, c, 1, 0, kPQ);
    }
    Stage4().PAmpTotal = 6;
  }
  // The P of cycle c lost in the given number of P leads.
  static void LoseP(int c, int leads) {
    for (int i = 0; i < leads; ++i) SetP(kPLeads[i], c, 0, 0, kPQ);
  }
};

// ---- The class of one cycle's P (lead II, cycle 4).

struct ClassCase {
  const char* name;
  double plus, pq;
  int shape;  // P shape code of the cycle
  int cls;
};

class PClassTest : public MigrationTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(PClassTest, ClassOfTheCycle) {
  const ClassCase& k = GetParam();
  SetP(kLeadII, 4, k.plus, 0, k.pq);
  Arrays().P3[kLeadII][4][tpPShape] = static_cast<std::uint8_t>(k.shape);
  AnalysePMigration();
  EXPECT_EQ(Mig().PClass[kLeadII][4], k.cls);
  EXPECT_EQ(Mig().PClass[kLeadII][3], 0) << "a steady cycle stays unclassified";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PClassTest,
    ::testing::Values(ClassCase{"steady", 1, kPQ, 0, 0}, ClassCase{"lost", 0, kPQ, 0, 1},
                      ClassCase{"lostShapeAbsent", 0, kPQ, 1, 2}, ClassCase{"lostShapeNegative", 0, kPQ, 3, 4},
                      ClassCase{"pqLonger", 1, kPQ + 0.05, 0, 5}, ClassCase{"pqLongerAndLost", 0.3, kPQ + 0.05, 0, 1},
                      ClassCase{"pqFarTooLong", 1, kPQ + 0.09, 0, -1},
                      ClassCase{"pqFarTooLongSmallP", 0.5, kPQ + 0.09, 0, 1},
                      ClassCase{"noMeasuredP", 1, 0, 0, 5}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(MigrationTest, UnusablePAddsNothingToTheDeviation) {
  SetP(kLeadII, 4, 0.9, 0, kPQ + 0.09);  // P of 0.9 mm with a PQ 0.09 s too long: unusable
  LoseP(4, 1);                            // lead I lost its P
  AnalysePMigration();
  EXPECT_EQ(Mig().PClass[kLeadII][4], -1);
  EXPECT_DOUBLE_EQ(Mig().CycleDevSum[1][4], 1.0) << "only lead I deviates";
}

// ---- The class of a cycle whose P is lost in lead II (class 1 when nothing else decides), against
// the signal under it and the room before it.

// Lead II's signal from sample `from` to `to` rising by `slope` units per sample (0 before, held after).
void Ramp(int from, int to, double slope) {
  auto& x = Glob().AnalysisECG[kLeadII];
  for (int i = from; i <= 2500; ++i) x[i] = static_cast<std::int16_t>(RoundHalfEven(slope * (std::min(i, to) - from)));
}

// A bump of `height` units on lead II's signal over [from, to].
void Bump(int from, int to, int height) {
  auto& x = Glob().AnalysisECG[kLeadII];
  for (int i = from; i <= to; ++i) x[i] = static_cast<std::int16_t>(x[i] + height);
}

struct ExitCase {
  const char* name;
  std::function<void()> set;
  int cls;
};

class LostPClassTest : public MigrationTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(LostPClassTest, ClassOfTheCycle) {
  SetP(kLeadII, 4, 0, 0, kPQ);
  GetParam().set();
  AnalysePMigration();
  EXPECT_EQ(Mig().PClass[kLeadII][4], GetParam().cls);
}

constexpr int kQrs4 = 1000;  // QRS onset of cycle 4

INSTANTIATE_TEST_SUITE_P(
    Cases, LostPClassTest,
    ::testing::Values(
        ExitCase{"lost", [] {}, 1},
        // The base line from the P onset (0.16 s before the QRS) to the QRS onset: 0.5 units per
        // sample is too steep, 0.3 is not; from the previous T end 60 samples before, 0.25 is.
        ExitCase{"steepFromOnset", [] { Ramp(kQrs4 - 40, kQrs4, 0.5); }, -1},
        ExitCase{"moderateFromOnset", [] { Ramp(kQrs4 - 40, kQrs4, 0.3); }, 1},
        ExitCase{"steepFromPreviousT",
                 [] {
                   Arrays().RefPts[kLeadII][3][18] = kQrs4 - 60;
                   Ramp(kQrs4 - 60, kQrs4, 0.25);
                 },
                 -1},
        // A P that may sit in the previous T keeps its class: the row's hidden-P mark, a large P in a
        // short diastole (QT 0.7 s + PQ 0.16 s leave 35 samples of the 250), a P sum above 7 with the
        // onset 20 samples after the previous T end.
        ExitCase{"hiddenPMark", [] { Arrays().RowPInTMark[1][4] = 1; }, 0},
        ExitCase{"largePShortDiastole",
                 [] {
                   Glob().CurMeas.TC[kLeadII][pmPPlus] = 11;
                   Glob().AvgIntervalSec = 0.7;
                 },
                 0},
        ExitCase{"largePLongDiastole", [] { Glob().CurMeas.TC[kLeadII][pmPPlus] = 11; }, 1},
        ExitCase{"pCloseToPreviousT",
                 [] {
                   Glob().CurMeas.TC[kLeadII][pmPPlus] = 8;
                   Arrays().RefPts[kLeadII][3][18] = kQrs4 - 60;
                   Arrays().RefPts[kLeadII][4][1] = kQrs4 - 40;
                 },
                 0},
        // A PQ 0.05 s short of the cycle's and the reference PQ: class 5, and the P is measured again
        // against the straight line from 0.16 s before the QRS. A bump of 8 units there is a P of
        // 0.8 mm, so the lost-P tests fail and the class stays 5; without it, or under a line steeper
        // than 0.075 units per sample (no re-measure), the P of 0.3 mm is lost.
        ExitCase{"shortPQRemeasured",
                 [] {
                   SetP(kLeadII, 4, 0.3, 0, kPQ - 0.05);
                   Arrays().RefPts[kLeadII][4][6] = kQrs4;
                   Bump(kQrs4 - 35, kQrs4 - 28, 8);
                 },
                 5},
        ExitCase{"shortPQFlat",
                 [] {
                   SetP(kLeadII, 4, 0.3, 0, kPQ - 0.05);
                   Arrays().RefPts[kLeadII][4][6] = kQrs4;
                 },
                 1},
        ExitCase{"shortPQSteepLine",
                 [] {
                   SetP(kLeadII, 4, 0.3, 0, kPQ - 0.05);
                   Arrays().RefPts[kLeadII][4][6] = kQrs4;
                   Ramp(kQrs4 - 40, kQrs4, 0.1);
                   Bump(kQrs4 - 35, kQrs4 - 28, 8);
                 },
                 1}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- Leads with a steady P (lead I varied; the other five steady).

TEST_F(MigrationTest, SteadyPLeadsAreCounted) {
  struct Case {
    const char* name;
    int lostInLeadI;  // cycles (from 3 on) whose P lead I loses
    double leadIP;    // lead I's averaged P
    int similar;      // LeadPSimilar of the six leads (the row uses 8 cycles)
    int amig, amig2;
  };
  const Case cases[] = {{"allSteady", 0, 1, 9, 6, 0},     {"largeP", 0, 1.2, 9, 6, 1},
                        {"oneLost", 1, 1.2, 9, 6, 1},     {"twoLostInEightCycles", 2, 1.2, 9, 5, 0},
                        {"notSimilarEnough", 0, 1.2, 8, 0, 0}};
  for (const Case& k : cases) {
    SetUp();
    PWaves().PCycleCount[1] = kCycles;
    for (int n : kPLeads) PWaves().LeadPSimilar[n] = static_cast<std::int16_t>(k.similar);
    M().TC[kLeadI][pmP] = k.leadIP;
    for (int i = 0; i < k.lostInLeadI; ++i) SetP(kLeadI, 3 + 2 * i, 0, 0, kPQ);
    AnalysePMigration();
    EXPECT_EQ(Mig().Amig, k.amig) << k.name;
    EXPECT_EQ(Mig().Amig2, k.amig2) << k.name;
  }
}

// ---- Irregular migration: with irregular intervals, leads whose P differs much in several cycles.

TEST_F(MigrationTest, IrregularMigrationNeedsTwoLeads) {
  struct Case {
    bool irregular;
    int leads;  // of I and II, whose P+ is 4 mm in cycles 3 to 5 (class 1)
    int cand2;
  };
  for (const Case k : {Case{true, 2, 1}, Case{true, 1, 0}, Case{false, 2, 0}}) {
    SetUp();
    Fibrillation().RRIrreg = k.irregular;
    const int leads[] = {kLeadI, kLeadII};
    for (int i = 0; i < k.leads; ++i)
      for (int c = 3; c <= 5; ++c) {
        SetP(leads[i], c, 4, 0, kPQ);
        Mig().PClass[leads[i]][c] = 1;
      }
    FindMigrationEpisode();
    EXPECT_EQ(Cand()[2], k.cand2) << k.irregular << " " << k.leads;
  }
}

// ---- Marks and candidates.

TEST_F(MigrationTest, MarksThreeRaiseMigrationCandidates) {
  struct Case {
    int strong;  // cycles whose P is lost in every P lead
    int cand2, cand4;
  };
  for (const Case k : {Case{1, 1, 0}, Case{2, 0, 1}}) {
    SetUp();
    for (int i = 0; i < k.strong; ++i) LoseP(3 + 3 * i, 6);
    AnalysePMigration();
    for (int i = 0; i < k.strong; ++i) EXPECT_EQ(Mig().MigMark[1][3 + 3 * i], 3);
    EXPECT_EQ(Mig().MigMark[1][4], 0);
    FindMigrationEpisode();
    EXPECT_EQ(Cand()[2], k.cand2) << k.strong;
    EXPECT_EQ(Cand()[4], k.cand4) << k.strong;
    for (int c = 1; c <= kCycles; ++c) EXPECT_EQ(Arrays().Eks[1][c], 0) << "no episode looked for";
  }
}

TEST_F(MigrationTest, EctopicCyclesKeepOnlyZeroOrOne) {
  struct Case {
    int code, lost, mark;
  };
  for (const Case k : {Case{4, 6, 1}, Case{5, 6, 1}, Case{6, 6, 1}, Case{4, 2, 0}, Case{6, 0, 0}}) {
    SetUp();
    Arrays().Eks[1][5] = static_cast<std::uint8_t>(k.code);
    LoseP(5, k.lost);
    AnalysePMigration();
    EXPECT_EQ(Mig().MigMark[1][5], k.mark) << k.code << " " << k.lost;
  }
}

// ---- The PQ change.

TEST_F(MigrationTest, ProgressivePQLengthening) {
  struct Case {
    double weight;
    int izm;
    double tc25;
  };
  for (const Case k : {Case{4, 2, 0.21}, Case{3, 0, 0}}) {
    SetUp();
    const double pq[] = {0.21, 0.26, 0.28};
    for (int c = 1; c <= kCycles; ++c) PWaves().CyclePQWeight[1][c] = 0;  // only the three have a PQ
    for (int i = 0; i < 3; ++i) {
      PWaves().CyclePQ[1][3 + i] = pq[i];
      PWaves().CyclePQWeight[1][3 + i] = k.weight;
    }
    AnalysePMigration();
    EXPECT_EQ(Mig().IzmPq, k.izm) << k.weight;
    EXPECT_DOUBLE_EQ(M().TC[0][pmPQ], k.tc25) << k.weight;
  }
}

TEST_F(MigrationTest, ScatteredPQIsUnstableOrOutlying) {
  struct Case {
    double pq[3];
    int izm;
  };
  for (const Case k : {Case{{0.21, 0.21, 0.21}, 1}, Case{{0.30, 0.16, 0.30}, 0}, Case{{0.30, 0.30, 0.30}, 1}}) {
    SetUp();
    for (int i = 0; i < 3; ++i) PWaves().CyclePQ[1][2 + 2 * i] = k.pq[i];
    AnalysePMigration();
    EXPECT_EQ(Mig().IzmPq, k.izm) << k.pq[0] << " " << k.pq[1];
  }
}

// ---- Escape impulses.

TEST_F(MigrationTest, EscapeAfterAnExtrasystole) {
  struct Case {
    int rr, mark;
    double dev;
    int tp20, markAfter;
  };
  for (const Case k : {Case{450, 2, 0, 4, -1}, Case{400, 2, 0, 2, -1}, Case{450, 1, 5, 4, -1}, Case{450, 1, 3, 1, 1}}) {
    SetUp();
    Arrays().Eks[1][4] = 1;
    Arrays().RR[1][4] = static_cast<std::int16_t>(k.rr);
    Mig().MigMark[1][5] = static_cast<std::int16_t>(k.mark);
    Mig().CycleDevSum[1][5] = k.dev;
    FindMigrationEpisode();
    EXPECT_EQ(M().Tp0[ftSvEscape], k.tp20) << k.rr << " " << k.mark;
    EXPECT_EQ(Mig().MigMark[1][5], k.markAfter) << k.rr << " " << k.mark;
  }
}

// ---- Episodes from runs of marked cycles (marks and classes set directly).

TEST_F(MigrationTest, RunsOfMarkedCyclesWithoutPAreAnAVEpisode) {
  struct Case {
    int first, length;
    int breaker;  // cycle coded 1 inside the run, 0 = none
    int episode, tc35;
  };
  for (const Case k : {Case{3, 3, 0, 1, 60}, Case{3, 2, 0, 0, 0}, Case{2, 4, 4, 0, 0}}) {
    SetUp();
    for (int c = k.first; c < k.first + k.length; ++c) {
      Mig().MigMark[1][c] = 2;
      for (int n : kPLeads) {
        SetP(n, c, 0, 0, 0);
        Mig().PClass[n][c] = 2;
      }
    }
    if (k.breaker) Arrays().Eks[1][k.breaker] = 1;
    FindMigrationEpisode();
    EXPECT_EQ(Cand()[2], 1) << k.length;
    EXPECT_EQ(Stage4().EpisodeCand[2], k.episode) << k.length;
    EXPECT_DOUBLE_EQ(M().TC[0][pmEpisodeHR], k.tc35) << k.length;
    for (int c = k.first; c < k.first + k.length; ++c) {
      if (c == k.breaker) continue;
      EXPECT_EQ(Arrays().Eks[1][c], k.episode ? 2 : 0) << c;
    }
  }
}

TEST_F(MigrationTest, RunWithPWavesSeenIsNoAVEpisode) {
  for (int c = 3; c <= 5; ++c) {
    Mig().MigMark[1][c] = 2;
    for (int n : kPLeads) Mig().PClass[n][c] = 2;  // classed absent, yet the P of 1 mm is measured
  }
  FindMigrationEpisode();
  EXPECT_EQ(Stage4().EpisodeCand[2], 0);
  EXPECT_EQ(Arrays().Eks[1][4], 0);
}

TEST_F(MigrationTest, RunOfLargerPositivePIsAnAtrialEpisodeUnlessInferiorPStaysUpright) {
  for (const bool inferiorUpright : {false, true}) {
    SetUp();
    for (int c = 3; c <= 5; ++c) {
      Mig().MigMark[1][c] = 2;
      for (int n : {kLeadI, kLeadAVL, kLeadV6}) Mig().PClass[n][c] = 3;
      if (!inferiorUpright)
        for (int n : {kLeadII, kLeadIII, kLeadAVF}) SetP(n, c, 0, 0.5, kPQ);
    }
    FindMigrationEpisode();
    EXPECT_EQ(Stage4().EpisodeCand[3], inferiorUpright ? 0 : 1) << inferiorUpright;
    EXPECT_EQ(Stage4().EpisodeCand[2], 0) << inferiorUpright;
  }
}

// A run of cycles 3 to 5 marked 2.
void MarkRun() {
  for (int c = 3; c <= 5; ++c) Mig().MigMark[1][c] = 2;
}

// The same run with its P lost and classed absent in every P lead.
void MarkRunWithoutP() {
  MarkRun();
  for (int c = 3; c <= 5; ++c)
    for (int n : kPLeads) {
      SetP(n, c, 0, 0, 0);
      Mig().PClass[n][c] = 2;
    }
}

// A run without P waves whose intervals vary by more than a tenth of their mean is raised, but gets
// neither a rate nor its cycles.
TEST_F(MigrationTest, UnsteadyRunIntervalsLeaveTheAVEpisodeUnconfirmed) {
  for (const int rr4 : {250, 350}) {
    SetUp();
    MarkRunWithoutP();
    Arrays().RR[1][4] = static_cast<std::int16_t>(rr4);
    FindMigrationEpisode();
    EXPECT_EQ(Stage4().EpisodeCand[2], 1) << rr4;
    EXPECT_DOUBLE_EQ(M().TC[0][pmEpisodeHR], rr4 == 250 ? 60 : 0) << rr4;
    EXPECT_EQ(Arrays().Eks[1][4], rr4 == 250 ? 2 : 0) << rr4;
  }
}

// Leads with a steady P (Amig 7 or more, or any large steady one in Amig2) leave the weak marks
// without a candidate and without an episode search.
TEST_F(MigrationTest, SteadyLeadsStopTheEpisodeSearch) {
  struct Case {
    int amig, amig2, episode;
  };
  for (const Case k : {Case{0, 0, 1}, Case{6, 0, 1}, Case{7, 0, 0}, Case{1, 1, 0}}) {
    SetUp();
    MarkRunWithoutP();
    Mig().Amig = static_cast<std::uint8_t>(k.amig);
    Mig().Amig2 = static_cast<std::uint8_t>(k.amig2);
    FindMigrationEpisode();
    EXPECT_EQ(Stage4().EpisodeCand[2], k.episode) << k.amig << " " << k.amig2;
    EXPECT_EQ(Cand()[2], k.episode) << k.amig << " " << k.amig2;
  }
}

// A run of larger negative P waves in II, III and aVF is an inverted atrial episode: it is withdrawn
// when the P waves outside the run stand upright (above 0.4 mm) in those leads, and kept otherwise.
TEST_F(MigrationTest, InvertedAtrialEpisodeLooksOutsideTheRun) {
  for (const double outsideP : {1.0, 0.3}) {
    SetUp();
    MarkRun();
    for (int n : {kLeadII, kLeadIII, kLeadAVF}) {
      for (int c = 3; c <= 5; ++c) {
        SetP(n, c, 0, 1, kPQ);
        Mig().PClass[n][c] = 4;
      }
      for (int c : {1, 2, 7, 8}) SetP(n, c, outsideP, 0, kPQ);
    }
    FindMigrationEpisode();
    EXPECT_EQ(Stage4().EpisodeCand[3], outsideP > 0.4 ? 0 : 1) << outsideP;
  }
}

// A run whose form no lead votes for, with the P absent outside it in most leads: an inverted AV
// episode, its rate taken from the intervals outside the run.
TEST_F(MigrationTest, AbsentPOutsideTheRunIsAnInvertedAVEpisode) {
  for (const bool absentOutside : {false, true}) {
    SetUp();
    MarkRun();
    if (absentOutside)
      for (int n = 1; n <= 12; ++n)
        for (int c : {1, 2, 7, 8}) Arrays().P3[n][c][tpPShape] = 1;
    Arrays().RR[1][1] = Arrays().RR[1][2] = Arrays().RR[1][7] = 245;  // the pairs outside the run
    for (int k = 3; k <= 4; ++k) Arrays().RR[1][k] = 250;
    FindMigrationEpisode();
    EXPECT_EQ(Stage4().EpisodeCand[2], absentOutside ? 1 : 0);
    EXPECT_DOUBLE_EQ(M().TC[0][pmEpisodeHR], absentOutside ? 61 : 0) << "15000 / 245, rounded";
    EXPECT_EQ(Arrays().Eks[1][4], absentOutside ? 2 : 0);
  }
}

}  // namespace
}  // namespace veltrum
