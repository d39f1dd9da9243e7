// Generator options of AV conduction and morphology: complete AV block, PR patterns with dropped
// beats, pre-excitation, QRS alternans, limb and chest voltage scales and a frontal axis in degrees.
// The analysis tests measure against the truth these give, so truth and signal must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "archive/glob.h"
#include "tests/simulation/synth_make.h"
#include "simulation/synthesize.h"

namespace veltrum::synth {
namespace {

// Splits the truth into lone P waves (true) and every beat of another kind (false), so the false
// list also holds escape and ventricular beats. The pointers lead into t.Beats: the truth must
// outlive the list.
std::vector<const TruthBeat*> OfKind(const SynthTruth& t, bool blockedP) {
  std::vector<const TruthBeat*> v;
  for (const TruthBeat& b : t.Beats)
    if ((b.Kind == BeatKind::kBlockedP) == blockedP) v.push_back(&b);
  return v;
}

// Every P wave of the record in time order, conducted or not.
std::vector<int> POnsets(const SynthTruth& t) {
  std::vector<int> v;
  for (const TruthBeat& b : t.Beats)
    if (b.P.Present) v.push_back(b.P.On);
  return v;
}

// Net QRS of the drawn signal: the largest sample minus the depth of the lowest inside the QRS.
double NetQrs(const SynthResult& r, const TruthBeat& b, int lead) {
  // Both extremes start at zero, so a QRS that never goes below the baseline has depth 0. With a
  // peak of 100 and a lowest sample of -30 the net is 70.
  int hi = 0, lo = 0;
  for (int i = b.Qrs.On; i <= b.Qrs.Off; ++i) {
    hi = std::max<int>(hi, r.Ecg[lead][i]);
    lo = std::min<int>(lo, r.Ecg[lead][i]);
  }
  return hi + lo;
}

double AxisOf(double netI, double netIII) {
  double a = std::atan((2 * netIII + netI) / (std::sqrt(3.0) * netI)) * 180 / std::numbers::pi;
  if (netI < 0) a += a > 0 ? -180 : 180;
  return a;
}

TEST(SynthConduction, CompleteBlockLetsTheAtriaBeatApart) {
  SynthOptions o;
  o.HeartRate = 40;
  o.AtrialRate = 90;
  const SynthResult r = Make(o);
  const auto qrs = OfKind(r.Truth, false);
  const auto p = OfKind(r.Truth, true);
  // The counts keep the loops below from passing on an almost empty record.
  ASSERT_GE(qrs.size(), 5u);
  ASSERT_GE(p.size(), 12u);
  for (std::size_t k = 0; k < qrs.size(); ++k) {
    EXPECT_EQ(qrs[k]->Kind, BeatKind::kEscape);
    EXPECT_FALSE(qrs[k]->P.Present);
    EXPECT_EQ(qrs[k]->QrsWidth, 22);
    if (k > 0) {
      // One sample is 4 ms: 40 beats per minute are 1500 ms, or 375 samples. The atrial 90 per
      // minute are 666.7 ms, rounded to 167 samples.
      EXPECT_EQ(qrs[k]->R - qrs[k - 1]->R, 375);
    }
  }
  for (std::size_t k = 1; k < p.size(); ++k) EXPECT_EQ(p[k]->P.On - p[k - 1]->P.On, 167);
  // The P nearest before each QRS lies at a different distance every time: no conduction.
  int lo = 10000, hi = 0;
  for (const TruthBeat* q : qrs) {
    int nearest = -1;
    // The P waves are in time order, so the last one that passes the test is the nearest.
    for (const TruthBeat* a : p)
      if (a->P.On < q->Qrs.On) nearest = a->P.On;
    // A QRS ahead of the first P has no distance to measure.
    if (nearest < 0) continue;
    lo = std::min(lo, q->Qrs.On - nearest);
    hi = std::max(hi, q->Qrs.On - nearest);
  }
  // Two P intervals are 334 samples, so each QRS falls 41 samples later in the atrial cycle than
  // the one before, until the distance wraps at 167. Conducted beats would keep it constant.
  EXPECT_GT(hi - lo, 50);
}

struct PatternCase {
  // The list repeats over the record, one entry per P wave; 0 means that P is not conducted.
  std::vector<int> pr;  // ms
};

class PRPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(PRPatternTest, AtriaRegularEachPConductsWithItsPR) {
  SynthOptions o;
  o.HeartRate = 75;
  o.ConductionPR = GetParam().pr;
  const SynthResult r = Make(o);
  const std::vector<int> pOn = POnsets(r.Truth);
  ASSERT_GE(pOn.size(), 10u);
  // 75 per minute are 800 ms, or 200 samples, and a dropped beat must not disturb this spacing.
  for (std::size_t k = 1; k < pOn.size(); ++k) EXPECT_EQ(pOn[k] - pOn[k - 1], 200);
  std::size_t k = 0;
  int lastR = 0;
  for (const TruthBeat& b : r.Truth.Beats) {
    // The pattern advances on every entry of Beats, blocked ones included, so each entry must
    // stand for exactly one P. The trace below shows k after the increment, counting beats from 1.
    const int pr = GetParam().pr[k++ % GetParam().pr.size()];
    SCOPED_TRACE(k);
    if (pr == 0) {
      EXPECT_EQ(b.Kind, BeatKind::kBlockedP);
      continue;
    }
    EXPECT_EQ(b.Kind, BeatKind::kNormal);
    EXPECT_EQ(b.Qrs.On - b.P.On, std::nearbyint(pr / 4.0));
    // A blocked P leaves lastR alone, so the interval spans the pause: the pattern 200, 0 gives
    // 400 samples between R waves. The first conducted beat has no predecessor and reports 0.
    EXPECT_EQ(b.RRBefore, lastR > 0 ? b.R - lastR : 0);
    lastR = b.R;
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, PRPatternTest,
                         ::testing::Values(PatternCase{{160, 240, 300, 0}},  // Wenckebach 4:3
                                           PatternCase{{160, 160, 0}},       // Mobitz II 3:2
                                           PatternCase{{200, 0}},            // 2:1
                                           PatternCase{{280}}));             // first-degree block

TEST(SynthConduction, FirstConductedBeatWhereASinusRecordHasIt) {
  SynthOptions sinus;
  SynthOptions pattern;
  pattern.ConductionPR = {160, 200, 0};
  // The temporary records live until the end of this statement, so the pointers are still valid
  // when R is read.
  EXPECT_EQ(OfKind(Make(sinus).Truth, false).front()->R, OfKind(Make(pattern).Truth, false).front()->R);
}

TEST(SynthMorphology, DeltaWaveStartsTheQrsEarlierWithAShortPR) {
  SynthOptions plain;
  SynthOptions wpw;
  wpw.DeltaMs = 40;
  const SynthResult a = Make(plain), b = Make(wpw);
  const TruthBeat& p = *OfKind(a.Truth, false)[2];
  const TruthBeat& d = *OfKind(b.Truth, false)[2];
  EXPECT_EQ(d.R, p.R);
  EXPECT_EQ(d.P.On, p.P.On);             // the P-J interval stays
  // 40 ms of delta are 10 samples. The P and R stay in place, so the PR shrinks from 40 samples to
  // 30 and the QRS widens by the same 10.
  EXPECT_EQ(d.Qrs.On, p.Qrs.On - 10);
  EXPECT_EQ(d.Qrs.On - d.P.On, 30);      // PR 120 ms
  EXPECT_EQ(d.QrsWidth, p.QrsWidth + 10);
  EXPECT_EQ(d.Amps[kLeadII].Q, 0);        // no septal q
  // The delta rises slowly from its onset: positive in II, below the R's steep part.
  EXPECT_EQ(b.Ecg[kLeadII][d.Qrs.On - 1], a.Ecg[kLeadII][d.Qrs.On - 1]);
  int prev = b.Ecg[kLeadII][d.Qrs.On];
  // Only the samples between the two QRS onsets are checked, where the delta stands alone; a step
  // above 4 units would already be a steep upstroke.
  for (int i = d.Qrs.On + 1; i < p.Qrs.On; ++i) {
    EXPECT_GE(b.Ecg[kLeadII][i], prev) << i;
    EXPECT_LE(b.Ecg[kLeadII][i] - prev, 4) << i;
    prev = b.Ecg[kLeadII][i];
  }
  EXPECT_GT(prev, 0);
  for (const TruthBeat* v : OfKind(b.Truth, true)) EXPECT_FALSE(v->Qrs.Present);
}

TEST(SynthMorphology, AlternansMakesEverySecondQrsSmaller) {
  SynthOptions o;
  o.Alternans = 0.3;
  const SynthResult r = Make(o);
  const auto qrs = OfKind(r.Truth, false);
  ASSERT_GE(qrs.size(), 6u);
  for (std::size_t k = 0; k < qrs.size(); ++k)
    for (int l = 1; l <= 12; ++l) {
      // Odd indices are the reduced beats, at 1 - 0.3 of the first one's R; the T wave must not
      // alternate.
      EXPECT_NEAR(qrs[k]->Amps[l].R, (k % 2 == 1 ? 0.7 : 1.0) * qrs[0]->Amps[l].R, 1e-9) << k << " " << l;
      EXPECT_EQ(qrs[k]->Amps[l].T, qrs[0]->Amps[l].T);
    }
  // The drawn samples are whole numbers, hence a tolerance of 2 units where the truth allows 1e-9.
  EXPECT_NEAR(NetQrs(r, *qrs[1], 11), 0.7 * NetQrs(r, *qrs[0], 11), 2);
}

TEST(SynthMorphology, LimbAndChestScales) {
  SynthOptions plain;
  SynthOptions low;
  low.LimbScale = 0.4;
  low.ChestScale = 0.5;
  const SynthResult a = Make(plain), b = Make(low);
  const TruthBeat& p = *OfKind(a.Truth, false)[1];
  const TruthBeat& q = *OfKind(b.Truth, false)[1];
  for (int l = 1; l <= 12; ++l) {
    // Leads are numbered from 1 with the limb leads first, up to aVF; the rest are chest leads.
    const double f = l <= kLeadAVF ? 0.4 : 0.5;
    EXPECT_NEAR(q.Amps[l].R, f * p.Amps[l].R, 1e-9) << l;
    EXPECT_NEAR(q.Amps[l].P, f * p.Amps[l].P, 1e-9) << l;
    EXPECT_NEAR(q.Amps[l].T, f * p.Amps[l].T, 1e-9) << l;
  }
  EXPECT_NEAR(b.Ecg[kLeadAVF][q.R], 0.4 * a.Ecg[kLeadAVF][p.R], 1);
}

class AxisTest : public ::testing::TestWithParam<double> {};

TEST_P(AxisTest, LimbLeadsShowTheAxis) {
  SynthOptions o;
  o.AxisDeg = GetParam();
  const SynthResult r = Make(o);
  const TruthBeat& b = *OfKind(r.Truth, false)[2];
  // Q and S carry their negative sign in the truth, so a plain sum is the net deflection.
  const auto net = [&](int l) { return b.Amps[l].R + b.Amps[l].S + b.Amps[l].Q; };
  EXPECT_NEAR(AxisOf(net(kLeadI), net(kLeadIII)), GetParam(), 1e-6);
  // The drawn signal gives it within a few degrees (samples are rounded to whole units).
  EXPECT_NEAR(AxisOf(NetQrs(r, b, kLeadI), NetQrs(r, b, kLeadIII)), GetParam(), 3);
  // The table of default amplitudes has its own order: V1 is entry 3 there, not entry kLeadV1.
  EXPECT_EQ(b.Amps[kLeadV1].R, DefaultSinusAmps()[3].R);  // chest leads keep theirs
}

INSTANTIATE_TEST_SUITE_P(Angles, AxisTest, ::testing::Values(120.0, 91.0, 70.0, 31.0, 0.0, -30.0, -75.0, 150.0));

TEST(SynthMorphology, AxisLeavesVentricularBeats) {
  SynthOptions o;
  o.AxisDeg = -60;
  o.Ventricular = {4};
  const SynthResult r = Make(o);
  for (const TruthBeat& b : r.Truth.Beats)
    if (b.Kind == BeatKind::kVentricular) {
      EXPECT_EQ(b.Amps[kLeadI].R, DefaultVentricularAmps()[1].R);
    }
}

TEST(SynthOptionsRefused, ConductionAndMorphology) {
  // Each case starts from default options and changes only what it names, so a refusal comes from
  // that setting or combination. A non-empty result of the validation counts as refused.
  auto refused = [](auto set) {
    SynthOptions o;
    set(o);
    return !ValidateSynthOptions(o).empty();
  };
  EXPECT_TRUE(refused([](SynthOptions& o) { o.AtrialRate = 10; }));
  EXPECT_TRUE(refused([](SynthOptions& o) { o.AtrialRate = 80; o.Block21 = true; }));
  EXPECT_TRUE(refused([](SynthOptions& o) { o.AtrialRate = 80; o.ConductionPR = {160}; }));
  // A pattern of zeros alone would never conduct a beat.
  EXPECT_TRUE(refused([](SynthOptions& o) { o.ConductionPR = {0, 0}; }));
  EXPECT_TRUE(refused([](SynthOptions& o) { o.ConductionPR = {30}; }));
  EXPECT_TRUE(refused([](SynthOptions& o) { o.ConductionPR = {160, 0}; o.Ventricular = {3}; }));
  EXPECT_TRUE(refused([](SynthOptions& o) { o.DeltaMs = 61; }));  // would start inside the P
  // A reduction of 1 would leave every second QRS with a factor of 0.
  EXPECT_TRUE(refused([](SynthOptions& o) { o.Alternans = 1; }));
  EXPECT_TRUE(refused([](SynthOptions& o) { o.LimbScale = -1; }));
  EXPECT_TRUE(refused([](SynthOptions& o) { o.AxisDeg = 200; }));
  // The accepted side of the limits: 60 ms of delta passes where 61 is refused, and -180 degrees
  // is still a valid axis.
  EXPECT_FALSE(refused([](SynthOptions& o) { o.DeltaMs = 60; o.AxisDeg = -180; o.AtrialRate = 70; }));
}

}  // namespace
}  // namespace veltrum::synth
