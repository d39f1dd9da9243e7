// Agreement of the reference points: the partners a lead needs, the asymmetric window of the onsets,
// the later J preferred with half the partners, the cycles a row point needs, the typical cycle of a
// lead, and the confirmation of hidden P waves with the cut of the T end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measurement/stage3/agreement.h"
#include "measurement/stage3/complex_description.h"
#include "tests/measurement/stage3/recognition_fixture.h"

namespace veltrum {
namespace {

// ---- Across the leads of a cycle ----

struct LeadsCase {
  const char* name;
  int channels;
  int k;
  std::vector<int> points;  // point k of the row's channels 1.. in order; 0 = absent
  int chosenChannel;        // 0 = none
  int count;
};

class AgreeLeads : public ::testing::TestWithParam<LeadsCase> {};

TEST_P(AgreeLeads, ChoosesTheLeadWithMostCompany) {
  const LeadsCase& c = GetParam();
  test::ResetRecognition();
  Glob().LeadsPerRow = static_cast<std::uint8_t>(c.channels);
  Glob().RowCount = static_cast<std::int16_t>(12 / c.channels);
  AnalysisArrays& a = Arrays();
  for (std::size_t ch = 1; ch <= c.points.size(); ++ch) {
    const int lead = LeadOfColumn(1, static_cast<int>(ch), c.channels);
    a.RefPts[lead][1][c.k] = static_cast<std::int16_t>(c.points[ch - 1]);
    a.RefPts[lead][1][6] = 300;  // the P onset's level test reads the QRS onset: Sig is flat
    a.C3[lead][1][3] = 1.0;      // P amplitude, 0.1 mV
  }
  const AgreementChoice r = AgreePointAcrossLeads(1, 1, c.k);
  const int lead = c.chosenChannel ? LeadOfColumn(1, c.chosenChannel, c.channels) : 0;
  EXPECT_EQ(r.Chosen, lead);
  EXPECT_EQ(r.Count, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgreeLeads,
    ::testing::Values(
        // With 12 channels more than 2 leads must have the P onset.
        LeadsCase{"POnsetInTwoLeadsOnly", 12, 1, {100, 100}, 0, 0},
        LeadsCase{"POnsetInThreeLeads", 12, 1, {100, 100, 100}, 1, 2},
        // The QRS onset needs 5 partners with 12 channels.
        LeadsCase{"QrsOnsetFourPartners", 12, 6, {200, 200, 200, 200, 200}, 0, 0},
        LeadsCase{"QrsOnsetFivePartners", 12, 6, {200, 200, 200, 200, 200, 200}, 1, 5},
        // A partner's P end 5 samples later counts at tolerance 3, one 3 samples earlier does not:
        // the earlier lead of the pair is chosen either way.
        LeadsCase{"PartnerLater", 6, 5, {100, 105}, 1, 1},
        LeadsCase{"PartnerEarlier", 6, 5, {100, 97}, 2, 1},
        // J: five leads agree at 150, four at 160; the later J with more than half the partners wins,
        // where the P end keeps the lead with most partners.
        LeadsCase{"LaterJWithHalfThePartners", 12, 13, {150, 150, 150, 150, 150, 160, 160, 160, 160}, 6, 3},
        LeadsCase{"PEndKeepsMostPartners", 12, 5, {150, 150, 150, 150, 150, 160, 160, 160, 160}, 1, 4}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ---- Across the cycles of a row ----

struct CyclesCase {
  const char* name;
  int k;
  std::vector<int> offsets;  // QRS onset minus the agreed point, per cycle; 0 = no point
  std::vector<int> classes;  // Eks per cycle (empty: all normal)
  int chosen;
};

class AgreeCycles : public ::testing::TestWithParam<CyclesCase> {};

TEST_P(AgreeCycles, ChoosesTheCycleWithMostCompany) {
  const CyclesCase& c = GetParam();
  test::ResetRecognition();
  AnalysisArrays& a = Arrays();
  a.Cikl[1] = static_cast<std::uint8_t>(c.offsets.size());
  for (std::size_t i = 0; i < c.offsets.size(); ++i) {
    const int k = static_cast<int>(i) + 1;
    a.Eks[1][k] = static_cast<std::uint8_t>(c.classes.empty() ? 0 : c.classes[i]);
    a.RowPt6[1][k] = static_cast<std::int16_t>(300 * k);
    const auto point = static_cast<std::int16_t>(c.offsets[i] ? 300 * k - c.offsets[i] : 0);
    (c.k == 1 ? a.RowPt1 : a.RowPt13)[1][k] = point;
  }
  EXPECT_EQ(AgreePointAcrossCycles(1, c.k).Chosen, c.chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgreeCycles,
    ::testing::Values(
        // The P onset needs 0.8 n partners, so at least 5 cycles.
        CyclesCase{"POnsetFourCycles", 1, {40, 40, 40, 40}, {}, 0},
        CyclesCase{"POnsetFiveCycles", 1, {40, 40, 40, 40, 40}, {}, 1},
        // Two J offsets one sample apart agree at tolerance 2.
        CyclesCase{"JOneSampleApart", 13, {-25, -26}, {}, 1},
        // An ectopic cycle and a cycle without the point take no part.
        // Without the two ectopic cycles three agree; with them no group reaches half of five.
        CyclesCase{"EctopicLeftOut", 13, {-25, -40, -40, -25, -25}, {0, 4, 4, 0, 0}, 1},
        CyclesCase{"MissingPointLeftOut", 13, {0, -30, -30}, {}, 2}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ---- Typical cycle of a lead ----

TEST(AgreeCyclesInLead, NotchedRTakesPartOnlyInTheSecondSweep) {
  test::ResetRecognition();
  AnalysisArrays& a = Arrays();
  a.Cikl[1] = 4;
  const int apex[] = {0, 30, 20, 20, 21};  // offsets of the R apex after the QRS onset
  for (int k = 1; k <= 4; ++k) {
    a.RowPt6[1][k] = static_cast<std::int16_t>(300 * k);
    a.RefPts[2][k][9] = static_cast<std::int16_t>(300 * k + apex[k]);
  }
  EXPECT_EQ(AgreeCyclesInLead(1, 2, 9, 4, false).Chosen, 2);  // 20, 20 and 21 agree at tolerance 2
  for (int k = 2; k <= 4; ++k) a.P3[2][k][6] = 6;              // notched: only cycle 1 is left
  EXPECT_EQ(AgreeCyclesInLead(1, 2, 9, 4, false).Chosen, 0);
  EXPECT_EQ(AgreeCyclesInLead(1, 2, 9, 4, true).Chosen, 2);
}

// ---- Hidden P waves ----

class HiddenP : public ::testing::Test {
 protected:
  // Four normal cycles of one 12-channel row, QRS onset every 250 samples, J 25 and T end 100 after it.
  void SetUp() override {
    test::ResetRecognition();
    AnalysisArrays& a = Arrays();
    a.Cikl[1] = 4;
    for (int k = 1; k <= 4; ++k) {
      a.RowPt6[1][k] = On(k);
      a.RowPt13[1][k] = static_cast<std::int16_t>(On(k) + 25);
      a.RowPt18[1][k] = static_cast<std::int16_t>(On(k) + 100);
      a.Xt[1][k] = a.RowPt18[1][k];
      for (int lead = 1; lead <= 12; ++lead) {
        a.RefPts[lead][k][18] = a.RefPts[lead][k][20] = a.RowPt18[1][k];
        a.C3[lead][k][13] = 8.0;  // tall T: only the leads I to V2 and V6 confirm on their own
      }
    }
  }
  static std::int16_t On(int k) { return static_cast<std::int16_t>(250 * k - 150); }
  static void HiddenIn(int lead, int k, int apexAfterOnset, int onsetAfterOnset) {
    Arrays().PApexInT[lead][k] = static_cast<std::int16_t>(On(k) + apexAfterOnset);
    Arrays().POnsetInT[lead][k] = static_cast<std::int16_t>(On(k) + onsetAfterOnset);
    Arrays().PAmpInT[lead][k] = 6;
  }
};

TEST_F(HiddenP, OneLeadCountsOnlyWithTwoHiddenPLeads) {
  HiddenIn(8, 2, 60, 45);
  CountConfirmedWaves();
  EXPECT_EQ(Arrays().RowPApexInT[1][2], 0);  // V2 has its hidden P in one cycle: not a hidden-P lead
  HiddenIn(8, 3, 60, 45);
  HiddenIn(9, 3, 60, 45);
  HiddenIn(9, 4, 60, 45);
  CountConfirmedWaves();
  EXPECT_EQ(Arrays().RowPApexInT[1][2], On(2) + 60);  // now V2 and V3 are hidden-P leads
  EXPECT_EQ(Arrays().Xt[1][2], On(2) + 100);            // the P lies inside the ST: no cut
}

struct MarkCase {
  const char* name;
  int leads;          // leads I, II, III ... showing the hidden P in cycle 2
  int smallLeads;     // of those, how many show it below their typical P+ of 5
  bool mark, large;
};

class HiddenPMark : public HiddenP, public ::testing::WithParamInterface<MarkCase> {};

// The cycle's mark follows the confirmation count; "large" needs more than half of the confirming
// leads at or above their typical P+ (medoid P+ 0.5 mV x 10 = 5 signal units).
TEST_P(HiddenPMark, MarksTheCycleAndItsLargeWave) {
  const MarkCase& c = GetParam();
  AnalysisArrays& a = Arrays();
  for (int k = 1; k <= 4; ++k)
    for (int lead = 1; lead <= 12; ++lead) {
      a.C3[lead][k][3] = 1.0;
      a.C3[lead][k][1] = 0.5;
    }
  for (int lead = 1; lead <= c.leads; ++lead) {
    HiddenIn(lead, 2, 60, 45);
    if (lead <= c.smallLeads) a.PAmpInT[lead][2] = 4;
  }
  CountConfirmedWaves();
  EXPECT_EQ(a.RowPInTMark[1][2], c.mark ? 1 : 0);
  EXPECT_EQ(a.RowPInTLarge[1][2], c.large ? 1 : 0);
  EXPECT_EQ(a.RowPInTMark[1][3], 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HiddenPMark,
                         ::testing::Values(MarkCase{"TwoLeadsDoNotCount", 2, 0, false, false},
                                           MarkCase{"ThreeLargeLeads", 3, 0, true, true},
                                           MarkCase{"TwoOfThreeLarge", 3, 1, true, true},
                                           MarkCase{"OneOfThreeLarge", 3, 2, true, false},
                                           MarkCase{"TwoOfFourLarge", 4, 2, true, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

struct CutCase {
  const char* name;
  int onsetBeforeTEnd;  // hidden P onset, samples before the agreed T end
  bool cut;
};

class HiddenPCut : public HiddenP, public ::testing::WithParamInterface<CutCase> {};

// In the last cycle (no next beat to speak against) a late hidden P in three leads cuts the T end
// when it starts at most 30 samples before it (no typical T end: fewer than 3 clean cycles).
TEST_P(HiddenPCut, LateOnsetCutsTheTEnd) {
  const CutCase& c = GetParam();
  for (int k = 1; k <= 4; ++k)
    for (int lead : {1, 2, 3}) HiddenIn(lead, k, 90, 100 - c.onsetBeforeTEnd);
  CountConfirmedWaves();
  const AnalysisArrays& a = Arrays();
  const int u = On(4) + 100 - c.onsetBeforeTEnd;
  EXPECT_EQ(a.Xt[1][4], c.cut ? u : On(4) + 100);
  EXPECT_EQ(a.RefPts[5][4][18], c.cut ? u : On(4) + 100);
  EXPECT_EQ(a.RowPApexInT[1][4], c.cut ? 0 : On(4) + 90);
  EXPECT_EQ(a.RowPInTMark[1][4], 1);  // marked whether or not it cut the T
}

INSTANTIATE_TEST_SUITE_P(Cases, HiddenPCut,
                         ::testing::Values(CutCase{"CloseToTheTEnd", 20, true}, CutCase{"WellBefore", 40, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace veltrum
