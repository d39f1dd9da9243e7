// The generator's forms that stand for a finding: ST elevation on a chosen lead set (the derived limb
// leads following I and II), the left and right bundle-branch-block morphologies, LVH voltages, and the
// tool options that reach them, the QT and the passport age.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "archive/glob.h"
#include "platform/date_time.h"
#include "tests/simulation/synth_make.h"
#include "tests/tools/tool_runner.h"
#include "simulation/synthesize.h"
#include "simulation/ventricular_forms.h"

namespace veltrum::synth {
namespace {

constexpr int kV1 = kLeadV1, kV2 = kLeadV1 + 1, kV3 = kLeadV1 + 2, kV4 = kLeadV1 + 3, kV5 = kLeadV1 + 4;

int Sample(const SynthResult& r, int lead, int t) { return r.Ecg[lead][t]; }
const TruthBeat& Beat(const SynthResult& r) { return r.Truth.Beats[1]; }

int MinOver(const SynthResult& r, int lead, int from, int to) {
  int m = Sample(r, lead, from);
  for (int t = from; t <= to; ++t) m = std::min(m, Sample(r, lead, t));
  return m;
}
int MaxOver(const SynthResult& r, int lead, int from, int to) {
  int m = Sample(r, lead, from);
  for (int t = from; t <= to; ++t) m = std::max(m, Sample(r, lead, t));
  return m;
}

struct StLeadCase {
  const char* what;
  std::vector<int> leads;
  // The deviation at mid-ST in I, II, III, aVR, aVL, aVF, V1..V6 for a level of +20.
  double expected[12];
};

class SynthStLeadsTest : public ::testing::TestWithParam<StLeadCase> {};

TEST_P(SynthStLeadsTest, ElevationOnlyWhereChosen) {
  const StLeadCase& c = GetParam();
  SynthOptions o;
  o.StShape = StForm::kHorizontal;
  o.StLevel = 20;
  o.StLeads = c.leads;
  const SynthResult r = Make(o), plain = Make(SynthOptions{});
  const TruthBeat& b = Beat(r);
  ASSERT_TRUE(b.Forms.StKink.Present);
  for (int l = 1; l <= 12; ++l) {
    const int t = b.Forms.StKink.Peak;
    EXPECT_NEAR(Sample(r, l, t) - Sample(plain, l, t), c.expected[l - 1], 1) << c.what << " lead " << l;
    EXPECT_DOUBLE_EQ(b.Forms.StLevels[l], c.expected[l - 1]) << c.what << " lead " << l;
  }
}

INSTANTIATE_TEST_SUITE_P(
    LeadSets, SynthStLeadsTest,
    ::testing::Values(StLeadCase{"II: inferior", {kLeadII}, {0, 20, 20, -10, -10, 20, 0, 0, 0, 0, 0, 0}},
                      StLeadCase{"I, V5, V6: lateral", {kLeadI, kV5, kLeadV6}, {20, 0, -20, -10, 20, -10, 0, 0, 0, 0, 20, 20}},
                      StLeadCase{"V1-V4: anterior", {kV1, kV2, kV3, kV4}, {0, 0, 0, 0, 0, 0, 20, 20, 20, 20, 0, 0}},
                      StLeadCase{"all", {}, {20, 20, 0, -20, 10, 10, 20, 20, 20, 20, 20, 20}}));

// Left block: no q before the R of I, V5 and V6, whose R is notched (a shelf at half height on its
// downstroke) and lasts to the end of the complex; S deeper than R in V1; T opposite to the QRS in V6 and V1.
TEST(SynthBundleBranchBlock, LeftMorphology) {
  SynthOptions o;
  o.Bbb = BundleBranchBlock::kLeft;
  o.QrsMs = 140;
  const SynthResult r = Make(o);
  const TruthBeat& b = Beat(r);
  EXPECT_EQ(b.QrsWidth, 35);
  ASSERT_TRUE(b.Forms.Shelf.Present);
  for (int l : {kLeadI, kV5, kLeadV6}) {
    EXPECT_GE(MinOver(r, l, b.Qrs.On, b.Forms.R.Peak), 0) << l;
    EXPECT_GT(Sample(r, l, b.Qrs.Off - 2), 0) << l;  // the broad R lasts to the end of the complex
    const int top = Sample(r, l, b.Forms.R.Peak);
    for (int t = b.Forms.Shelf.On; t <= b.Forms.Shelf.Peak; ++t) EXPECT_NEAR(Sample(r, l, t), top / 2, 3) << l << " at " << t;
  }
  EXPECT_LT(MinOver(r, kV1, b.Qrs.On, b.Qrs.Off), -2 * MaxOver(r, kV1, b.Qrs.On, b.Qrs.Off));
  EXPECT_LT(Sample(r, kLeadV6, b.T.Peak), -10);
  EXPECT_GT(Sample(r, kV1, b.T.Peak), 10);
}

// Right block: rSR' in V1 (r, then S below the base line, then a taller R'); a broad S in I and V6
// (more than 40 ms below the base line after the R).
TEST(SynthBundleBranchBlock, RightMorphology) {
  SynthOptions o;
  o.Bbb = BundleBranchBlock::kRight;
  o.QrsMs = 140;
  const SynthResult r = Make(o);
  const TruthBeat& b = Beat(r);
  ASSERT_TRUE(b.Forms.R2.Present);
  for (int l : {kV1, kV2}) {
    const int rr = Sample(r, l, b.Forms.R.Peak), s = Sample(r, l, b.Forms.S.Peak), r2 = Sample(r, l, b.Forms.R2.Peak);
    EXPECT_GT(rr, 10) << l;
    EXPECT_LT(s, -10) << l;
    EXPECT_GT(r2, 2 * rr) << l;
  }
  for (int l : {kLeadI, kLeadV6}) {
    int below = 0;
    for (int t = b.R; t <= b.Qrs.Off; ++t) below += Sample(r, l, t) < 0 ? 1 : 0;
    EXPECT_GT(below, 10) << l;  // samples of 4 ms
    EXPECT_LT(MinOver(r, l, b.R, b.Qrs.Off), -25) << l;
  }
}

// LVH voltages: S V1 plus the larger R of V5 and V6, read off the drawn QRS, is the option's value; the
// table's own voltage is what SokolowMm gives.
TEST(SynthLvh, SokolowVoltageAsAsked) {
  const auto drawn = [](const SynthResult& r) {
    const TruthBeat& b = Beat(r);
    return (-MinOver(r, kV1, b.Qrs.On, b.Qrs.Off) +
            std::max(MaxOver(r, kV5, b.Qrs.On, b.Qrs.Off), MaxOver(r, kLeadV6, b.Qrs.On, b.Qrs.Off))) /
           10.0;
  };
  EXPECT_NEAR(drawn(Make(SynthOptions{})), SokolowMm(DefaultSinusAmps()), 0.2);
  for (double mm : {40.0, 50.0}) {
    SynthOptions o;
    o.LvhSokolowMm = mm;
    EXPECT_NEAR(drawn(Make(o)), mm, 0.2) << mm;
  }
  SynthOptions left;
  left.Bbb = BundleBranchBlock::kLeft;
  left.QrsMs = 140;
  left.LvhSokolowMm = 45;
  EXPECT_NEAR(drawn(Make(left)), 45, 0.3);
}

TEST(SynthFindingOptions, CheckedAndNamed) {
  struct Case {
    const char* what;
    void (*set)(SynthOptions&);
  } cases[] = {{"ST form in aVF", [](SynthOptions& o) { o.StLeads = {kLeadAVF}; }},
               {"block with a QRS form", [](SynthOptions& o) { o.Bbb = BundleBranchBlock::kLeft, o.QrsShape = QrsForm::kQs; }},
               {"LVH of 101 mm", [](SynthOptions& o) { o.LvhSokolowMm = 101; }},
               {"LVH without S V1 or R V5-V6",
                [](SynthOptions& o) {
                  o.LvhSokolowMm = 40;
                  for (int k : {3, 7, 8}) o.Sinus[k].S = o.Sinus[k].R = 0;
                }},
               {"QTc of 0.1 s", [](SynthOptions& o) { o.QTcS = 0.1; }}};
  for (const Case& c : cases) {
    SynthOptions o;
    c.set(o);
    EXPECT_NE(Synthesize(o).Error, "") << c.what;
  }
  BundleBranchBlock b = BundleBranchBlock::kNone;
  EXPECT_TRUE(ParseBundleBranchBlock("right", b));
  EXPECT_EQ(b, BundleBranchBlock::kRight);
  EXPECT_STREQ(BundleBranchBlockName(b), "right");
  EXPECT_FALSE(ParseBundleBranchBlock("bifascicular", b));
}

class SynthFindingTool : public tooltest::ToolArchiveTest {};

// The options reach the record: the truth file shows the block's forms, the LVH voltages, the ST lead set
// and the QT; the passport holds the age as a birth year and the sex.
TEST_F(SynthFindingTool, OptionsReachTheTruthAndThePassport) {
  const auto truthFile = root_ / "truth.json";
  const tooltest::RunResult r =
      Run({"synth", archive_.string(), "--truth", truthFile.string(), "--bbb", "left", "--qrs-ms", "140", "--lvh-mm",
           "40", "--st-form", "horizontal", "--st-level", "20", "--st-leads", "2", "--qtc", "0.44", "--age", "50",
           "--sex", "Ж"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json truth = nlohmann::json::parse(tooltest::ReadFileBytes(truthFile));
  EXPECT_EQ(truth["bundle_branch_block"], "left");
  EXPECT_EQ(truth["lvh_sokolow_mm"], 40);
  const nlohmann::json& beat = truth["beats"][1];
  EXPECT_EQ(beat["forms"]["qrs_form"], "notched");
  EXPECT_EQ(beat["amplitudes"]["I"]["Q"], 0);
  const double sokolow = (-beat["amplitudes"]["V1"]["S"].get<double>() +
                          std::max(beat["amplitudes"]["V5"]["R"].get<double>(), beat["amplitudes"]["V6"]["R"].get<double>())) /
                         10;
  EXPECT_NEAR(sokolow, 40, 1e-9);
  EXPECT_EQ(beat["forms"]["st_levels"]["III"], 20);
  EXPECT_EQ(beat["forms"]["st_levels"]["V2"], 0);
  // QT = QTc * sqrt(RR) for the nominal interval of 75/min (200 samples, 0.8 s).
  const int qt = beat["t"]["off"].get<int>() - beat["qrs"]["on"].get<int>() + 1;
  EXPECT_EQ(qt, static_cast<int>(std::nearbyint(0.44 * std::sqrt(0.8) * 250)));
  const int exam = std::atoi(r.out.c_str());
  const tooltest::RunResult show = Run({"show", archive_.string(), std::to_string(exam)});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  const nlohmann::json passport = nlohmann::json::parse(show.out);
  EXPECT_EQ(passport["birth_year"], CurrentYear() - 50) << show.out;
  EXPECT_EQ(passport["sex"], "F");

  EXPECT_NE(Run({"synth", archive_.string(), "--bbb", "both"}).exitCode, 0);
  EXPECT_NE(Run({"synth", archive_.string(), "--age", "50", "--birth-year", "1970"}).exitCode, 0);
}

}  // namespace
}  // namespace veltrum::synth
