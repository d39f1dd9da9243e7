// The generator's QRS, ST and hidden-P forms: the drawn waves lie where the truth says with the
// amplitudes the forms give them, only in their leads, the T still ends exactly where it did; the options
// are checked, and veltrum-tool synth takes them and writes them into the truth file.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "archive/glob.h"
#include "tests/tools/tool_runner.h"
#include "tests/simulation/synth_make.h"
#include "simulation/synthesize.h"
#include "simulation/truth_json.h"

namespace veltrum::synth {
namespace {

int Sample(const SynthResult& r, int lead, int t) { return r.Ecg[lead][t]; }

// The second conducted beat, well inside the record.
const TruthBeat& Beat(const SynthResult& r) { return r.Truth.Beats[1]; }

// rSR' in V1 and V2 only: r, S and R' at their truth apexes with a quarter, half and three quarters of
// the lead's R + |S|; the other leads keep the table's QRS.
TEST(SynthQrsForm, RsrPrimeInItsLeads) {
  SynthOptions o;
  o.QrsShape = QrsForm::kRsr;
  o.QrsFormLeads = {kLeadV1, kLeadV1 + 1};
  const SynthResult r = Make(o), table = Make(SynthOptions{});
  const TruthBeat& b = Beat(r);
  ASSERT_TRUE(b.Forms.R2.Present);
  EXPECT_LT(b.Forms.R.Peak, b.Forms.S.Peak);
  EXPECT_LT(b.Forms.S.Peak, b.Forms.R2.Peak);
  EXPECT_EQ(b.Forms.R2.Off, b.Qrs.Off);
  for (int l : {kLeadV1, kLeadV1 + 1}) {
    const double m = std::fabs(table.Truth.Beats[1].Amps[l].R) + std::fabs(table.Truth.Beats[1].Amps[l].S);
    EXPECT_NEAR(Sample(r, l, b.Forms.R.Peak), 0.25 * m, 1) << l;
    EXPECT_NEAR(Sample(r, l, b.Forms.S.Peak), -0.5 * m, 1) << l;
    EXPECT_NEAR(Sample(r, l, b.Forms.R2.Peak), 0.75 * m, 1) << l;
    EXPECT_NEAR(b.Amps[l].R, 0.25 * m, 1e-9) << l;
  }
  for (int t = b.Qrs.On; t <= b.Qrs.Off; ++t) EXPECT_EQ(Sample(r, kLeadV6, t), Sample(table, kLeadV6, t)) << t;
}

// QS: one negative wave over the whole complex, no sample above the base line.
TEST(SynthQrsForm, QsIsOneNegativeWave) {
  SynthOptions o;
  o.QrsShape = QrsForm::kQs;
  const SynthResult r = Make(o);
  const TruthBeat& b = Beat(r);
  for (int k = 1; k <= kRecordedCount; ++k) {
    const int l = RecordedLead(k);
    for (int t = b.Qrs.On; t <= b.Qrs.Off; ++t) EXPECT_LE(Sample(r, l, t), 0) << l << " at " << t;
    EXPECT_NEAR(Sample(r, l, b.Forms.Q.Peak), b.Amps[l].Q, 1) << l;
    EXPECT_LT(b.Amps[l].Q, -20) << l;
    EXPECT_EQ(b.Amps[l].R, 0) << l;
  }
}

// A notched R: after a narrow top the downstroke pauses on a shelf at half the R.
TEST(SynthQrsForm, NotchedRHasAShelf) {
  SynthOptions o;
  o.QrsShape = QrsForm::kNotched;
  o.QrsMs = 120;
  const SynthResult r = Make(o);
  const TruthBeat& b = Beat(r);
  ASSERT_TRUE(b.Forms.Shelf.Present);
  EXPECT_GE(b.Forms.Shelf.Peak - b.Forms.Shelf.On, 3);
  const double top = b.Amps[kLeadII].R;
  EXPECT_NEAR(Sample(r, kLeadII, b.Forms.R.Peak), top, 1);
  for (int t = b.Forms.Shelf.On; t <= b.Forms.Shelf.Peak; ++t) EXPECT_NEAR(Sample(r, kLeadII, t), top / 2, 3) << t;
}

struct StCase {
  StForm form;
  double atJ, atKink, atTOnset;  // the ST deviation for a level of -12
};

class SynthStFormTest : public ::testing::TestWithParam<StCase> {};

// The ST form's deviation at J, at the kink and at the T onset over the table's beat; the T still ends
// where the truth says.
TEST_P(SynthStFormTest, LevelsAtItsKnots) {
  const StCase& c = GetParam();
  SynthOptions o;
  o.StShape = c.form;
  o.StLevel = -12;
  o.UScale = 0;
  SynthOptions plain;
  plain.UScale = 0;
  const SynthResult r = Make(o), table = Make(plain);
  const TruthBeat& b = Beat(r);
  ASSERT_TRUE(b.Forms.StKink.Present);
  EXPECT_EQ(b.Forms.StKink.On, b.Qrs.Off + 1);
  EXPECT_EQ(b.Forms.StKink.Off, b.T.On);
  const auto deviation = [&](int l, int t) { return Sample(r, l, t) - Sample(table, l, t); };
  for (int l : {kLeadI, kLeadII, kLeadV1 + 2, kLeadV6}) {
    EXPECT_NEAR(deviation(l, b.Forms.StKink.On), c.atJ, 1) << l;
    EXPECT_NEAR(deviation(l, b.Forms.StKink.Peak), c.atKink, 1) << l;
    EXPECT_NEAR(deviation(l, b.Forms.StKink.Off), c.atTOnset, 1) << l;
    EXPECT_EQ(Sample(r, l, b.T.Off + 1), 0) << l;
    EXPECT_EQ(deviation(l, b.Forms.S.Peak), 0) << l;  // the S upstroke leads into the level
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, SynthStFormTest,
                         ::testing::Values(StCase{StForm::kHorizontal, -12, -12, -12},
                                           StCase{StForm::kUpsloping, -12, -6, 0},
                                           StCase{StForm::kDownsloping, -12, -18, -24},
                                           StCase{StForm::kKinked, -12, -18, -12}));

// A P on every T: the table's P amplitude at the truth's apex, on top of the T.
TEST(SynthHiddenP, OnEveryT) {
  SynthOptions o;
  o.PInT = 0.9;
  const SynthResult r = Make(o), table = Make(SynthOptions{});
  for (std::size_t i = 1; i + 1 < r.Truth.Beats.size(); ++i) {
    const TruthBeat& b = r.Truth.Beats[i];
    ASSERT_TRUE(b.Forms.HiddenP.Present) << i;
    EXPECT_EQ(b.Forms.HiddenP.Peak, b.T.On + static_cast<int>(std::lround(0.9 * (b.T.Off - b.T.On))));
    const int l = kLeadII;
    EXPECT_NEAR(Sample(r, l, b.Forms.HiddenP.Peak) - Sample(table, l, b.Forms.HiddenP.Peak), b.Amps[l].P, 1) << i;
  }
}

TEST(SynthFormOptions, CheckedAndNamed) {
  struct Case {
    const char* what;
    void (*set)(SynthOptions&);
  } cases[] = {{"QRS form in III", [](SynthOptions& o) { o.QrsFormLeads = {kLeadIII}; }},
               {"ST level 101", [](SynthOptions& o) { o.StLevel = 101; }},
               {"hidden P past the T", [](SynthOptions& o) { o.PInT = 1.5; }}};
  for (const Case& c : cases) {
    SynthOptions o;
    c.set(o);
    EXPECT_NE(Synthesize(o).Error, "") << c.what;
  }
  QrsForm q = QrsForm::kTable;
  EXPECT_TRUE(ParseQrsForm("qs", q));
  EXPECT_EQ(q, QrsForm::kQs);
  EXPECT_FALSE(ParseQrsForm("wide", q));
  StForm s = StForm::kTable;
  EXPECT_TRUE(ParseStForm("kinked", s));
  EXPECT_STREQ(StFormName(s), "kinked");
  EXPECT_FALSE(ParseStForm("coved", s));
}

class SynthFormTool : public tooltest::ToolArchiveTest {};

TEST_F(SynthFormTool, OptionsReachTheTruthFile) {
  const auto truthFile = root_ / "truth.json";
  const tooltest::RunResult r = Run({"synth", archive_.string(), "--truth", truthFile.string(), "--qrs-form", "rsr",
                                     "--qrs-form-leads", "7,8", "--st-form", "kinked", "--st-level", "-10",
                                     "--p-in-t", "0.8"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json beat = nlohmann::json::parse(tooltest::ReadFileBytes(truthFile))["beats"][1];
  EXPECT_EQ(beat["forms"]["qrs_form"], "rsr");
  EXPECT_EQ(beat["forms"]["st_form"], "kinked");
  EXPECT_EQ(beat["forms"]["st_level"], -10);
  EXPECT_FALSE(beat["forms"]["r2"].is_null());
  EXPECT_FALSE(beat["forms"]["hidden_p"].is_null());
  const tooltest::RunResult bad = Run({"synth", archive_.string(), "--st-form", "coved"});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.err.find("horizontal, upsloping"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace veltrum::synth
