// The synthetic ECG generator: its rhythm, wave supports, lead relations, layout and artefacts must be
// what its truth says, since the analysis tests measure against that truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "archive/archive_maker.h"
#include "archive/glob.h"
#include "archive/new_examination.h"
#include "archive/veltrum_ecg_db.h"
#include "tests/simulation/synth_make.h"
#include "simulation/synthesize.h"
#include "simulation/truth_json.h"
#include "tests/support/fresh_temp_dir.h"

namespace veltrum::synth {
namespace {

// Synthesises records from chosen options and holds the samples and the truth against values that
// follow from those options by arithmetic. Most tests go through Make, pick the beats with a QRS
// through QrsBeats and then read the signal at the positions the truth gives. Leads and samples
// count from 1, while the beat vectors count from 0, so beat 5 is b[4]. Time runs at 250 samples a
// second, 4 ms each, and 100 signal units are 1 mV. The artefact tests start from FlatOptions to
// see an artefact alone, and the last test sends records through an archive and back.
constexpr int kLeadV5 = 11;

// Row 0 takes the beats of both rows. The pointers lead into `t`, so the truth must outlive the
// vector, though the vector itself may be a temporary.
std::vector<const TruthBeat*> QrsBeats(const SynthTruth& t, int row = 0) {
  std::vector<const TruthBeat*> v;
  for (const TruthBeat& b : t.Beats)
    if (b.Kind != BeatKind::kBlockedP && (row == 0 || b.Row == row)) v.push_back(&b);
  return v;
}

// No waves at all: only the artefacts under test remain in the signal.
SynthOptions FlatOptions() {
  SynthOptions o;
  for (int k = 1; k <= kRecordedCount; ++k) {
    o.Sinus[k] = WaveAmps{};
    o.VentricularBeat[k] = WaveAmps{};
    o.EctopicP[k] = WaveAmps{};
  }
  return o;
}

// Standard deviation of one lead over the samples from..to, both ends included, as the root of
// mean square minus squared mean. It divides by n, not n - 1, and needs at least one sample in the
// range.
double Deviation(const tarr& e, int lead, int from, int to) {
  double sum = 0, sum2 = 0;
  for (int i = from; i <= to; ++i) {
    sum += e[lead][i];
    sum2 += static_cast<double>(e[lead][i]) * e[lead][i];
  }
  const double n = to - from + 1;
  return std::sqrt(sum2 / n - (sum / n) * (sum / n));
}

// ---- Rhythm.

struct RateCase {
  // Beats a minute, and the interval in samples that must result: 15000 / hr, rounded.
  double hr;
  int rr;
};

class RateTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateTest, EveryIntervalIsTheRoundedSinusInterval) {
  SynthOptions o;
  o.HeartRate = GetParam().hr;
  const SynthResult r = Make(o);
  const auto beats = QrsBeats(r.Truth);
  ASSERT_GE(beats.size(), 4u);
  EXPECT_EQ(r.Truth.NominalRR, GetParam().rr);
  for (std::size_t k = 1; k < beats.size(); ++k) {
    // The rounded interval itself is repeated. Adding up unrounded ones would give a mix of 240
    // and 241 at 240.5, and this check would fail.
    EXPECT_EQ(beats[k]->R - beats[k - 1]->R, GetParam().rr) << "beat " << k + 1;
    EXPECT_EQ(beats[k]->RRBefore, GetParam().rr);
  }
}

// 30 and 250 lie at the ends of the permitted rates; 29 and 251 are refused further down.
INSTANTIATE_TEST_SUITE_P(Rates, RateTest,
                         ::testing::Values(RateCase{62.5, 240}, RateCase{75, 200}, RateCase{30, 500},
                                           RateCase{250, 60},
                                           // 15000 / rate = 240.5 and 61.5: halves go to the even neighbour
                                           RateCase{15000 / 240.5, 240}, RateCase{15000 / 61.5, 62}));

struct CountCase {
  // Intervals in samples from one R to the next; a list of n of them can give at most n + 1 beats.
  std::vector<int> rr;
  int firstR;
  int beats;
};

class BeatCountTest : public ::testing::TestWithParam<CountCase> {};

// Beats are laid from FirstR along the list until the list is used up or the next R would pass
// sample 2500.
TEST_P(BeatCountTest, RecordHoldsTheBeatsTheIntervalsFit) {
  SynthOptions o;
  o.RRList = GetParam().rr;
  o.FirstR = GetParam().firstR;
  const SynthResult r = Make(o);
  const auto beats = QrsBeats(r.Truth);
  ASSERT_EQ(static_cast<int>(beats.size()), GetParam().beats);
  EXPECT_EQ(beats.front()->R, GetParam().firstR);
  EXPECT_LE(beats.back()->R, 2500);
}

std::vector<int> Repeat(int rr, int n) { return std::vector<int>(static_cast<std::size_t>(n), rr); }

// With 45 intervals of 61 the 42nd R would fall at 20 + 41 * 61 = 2521, so the count stays at 41.
// In the last case the fifth interval would lead to 3100 and goes unused.
INSTANTIATE_TEST_SUITE_P(
    Counts, BeatCountTest,
    ::testing::Values(CountCase{Repeat(83, 29), 15, 30},   // last R at 15 + 29 * 83 = 2422
                      CountCase{Repeat(80, 30), 18, 31},   // last R at 2418
                      CountCase{Repeat(62, 39), 19, 40},   // last R at 2437
                      CountCase{Repeat(61, 40), 20, 41},   // last R at 2460, the first within RWindow
                      CountCase{Repeat(61, 45), 20, 41},   // the record ends before the list
                      CountCase{{600, 600, 600, 600, 600}, 100, 5}));  // last R at 2500, the record's last sample

TEST(SynthRhythm, EctopicBeatsKeepOrResetTheSinusRhythm) {
  struct Case {
    BeatKind kind;
    // With beat 4 at 0 the sinus places are 200 and 400. The ventricular beat at 120 leaves 280 to
    // the place at 400; the supraventricular one at 140 starts a new count, so 200 follow; the
    // interpolated one at 100 lies between two sinus beats that keep their distance of 200.
    int before, after;  // intervals around beat 5 at 200 samples a beat
    bool hasP;
  } cases[] = {{BeatKind::kVentricular, 120, 280, false},   // compensatory: beats 4 to 6 span 2 intervals
               {BeatKind::kSupraventricular, 140, 200, true},  // the sinus node is reset
               {BeatKind::kInterpolated, 100, 100, false}};
  for (const Case& c : cases) {
    SynthOptions o;
    o.HeartRate = 75;
    if (c.kind == BeatKind::kVentricular) o.Ventricular = {5};
    if (c.kind == BeatKind::kSupraventricular) o.Supraventricular = {5};
    if (c.kind == BeatKind::kInterpolated) o.Interpolated = {5};
    const SynthResult r = Make(o);
    const auto b = QrsBeats(r.Truth);
    ASSERT_GE(b.size(), 7u);
    SCOPED_TRACE(BeatKindName(c.kind));
    EXPECT_EQ(b[4]->Kind, c.kind);
    EXPECT_EQ(b[4]->R - b[3]->R, c.before);
    EXPECT_EQ(b[5]->R - b[4]->R, c.after);
    // One interval later the rhythm is regular again, whichever kind came before.
    EXPECT_EQ(b[6]->R - b[5]->R, 200);
    EXPECT_EQ(b[5]->Kind, BeatKind::kNormal);
    EXPECT_EQ(b[4]->P.Present, c.hasP);
    EXPECT_EQ(b[4]->QrsWidth, c.kind == BeatKind::kSupraventricular ? 22 : 35);
  }
}

// The pause is named by the beat before it: 3 doubles the interval from beat 3 to beat 4. Wide
// beats are the 4th, 8th and so on; they keep their P, which sets them apart from ventricular
// beats.
TEST(SynthRhythm, PauseAndWideBeats) {
  SynthOptions o;
  o.HeartRate = 75;
  o.Pauses = {3};
  o.WideEvery = 4;
  const SynthResult r = Make(o);
  const auto b = QrsBeats(r.Truth);
  ASSERT_GE(b.size(), 9u);
  EXPECT_EQ(b[3]->R - b[2]->R, 400);
  for (std::size_t k = 0; k < b.size(); ++k) {
    const bool wide = (k + 1) % 4 == 0;
    EXPECT_EQ(b[k]->Wide, wide) << "beat " << k + 1;
    EXPECT_EQ(b[k]->QrsWidth, wide ? 35 : 22) << "beat " << k + 1;  // 90 ms is 22.5 samples: 22
    EXPECT_TRUE(b[k]->P.Present);
  }
}

TEST(SynthRhythm, SinusArrhythmiaSwingsTheIntervalWithinItsAmplitude) {
  SynthOptions o;
  o.HeartRate = 75;
  o.SinusArrhythmia = 0.1;
  const SynthResult r = Make(o);
  const auto b = QrsBeats(r.Truth);
  // Start values outside the possible range, so the first interval replaces both.
  int lo = 10000, hi = 0;
  for (std::size_t k = 1; k < b.size(); ++k) {
    lo = std::min(lo, b[k]->R - b[k - 1]->R);
    hi = std::max(hi, b[k]->R - b[k - 1]->R);
  }
  // A tenth of 200 is 20 samples either way. The spread must also exceed half of the possible 40,
  // or a generator that ignored the option would pass.
  EXPECT_GE(lo, 180);
  EXPECT_LE(hi, 220);
  EXPECT_GT(hi - lo, 20);
}

TEST(SynthRhythm, BlockedPLiesHalfwayBetweenConductedBeats) {
  SynthOptions o;
  // 15000 / 40 gives 375 samples between conducted beats.
  o.HeartRate = 40;  // ventricular rate; the atria beat at 80
  o.Block21 = true;
  const SynthResult r = Make(o);
  const auto b = QrsBeats(r.Truth);
  ASSERT_GE(b.size(), 5u);
  for (std::size_t k = 1; k < b.size(); ++k) {
    int blocked = 0;
    for (const TruthBeat& t : r.Truth.Beats) {
      // Keeps just the blocked P waves that start after the previous QRS has ended and before the
      // next conducted P; exactly one must remain in an interval.
      if (t.Kind != BeatKind::kBlockedP || t.P.On <= b[k - 1]->Qrs.Off || t.P.On >= b[k]->P.On) continue;
      ++blocked;
      // A blocked P has no QRS, and its R position stays 0, so R must not be used as a place in
      // the signal without looking at the kind.
      EXPECT_EQ(t.R, 0);
      EXPECT_FALSE(t.Qrs.Present);
      EXPECT_EQ(b[k]->P.On - t.P.On, 188);  // half of 375 samples, to the even neighbour
    }
    EXPECT_EQ(blocked, 1) << "interval " << k;
  }
}

TEST(SynthRhythm, AtrialFlutterAndFibrillationHaveNoP) {
  SynthOptions flutter;
  flutter.HeartRate = 75;
  flutter.Flutter = true;
  const SynthResult f = Make(flutter);
  const auto fb = QrsBeats(f.Truth);
  EXPECT_EQ(f.Truth.NominalRR, 200);  // four flutter waves of 50 samples
  for (std::size_t k = 1; k < fb.size(); ++k) EXPECT_EQ(fb[k]->R - fb[k - 1]->R, 200);
  // 2500 samples hold 50 waves of 50 samples; one fewer is accepted for the ends of the record.
  ASSERT_GE(f.Truth.FlutterWaves.size(), 49u);
  for (std::size_t k = 1; k < f.Truth.FlutterWaves.size(); ++k)
    EXPECT_EQ(f.Truth.FlutterWaves[k].Span.On - f.Truth.FlutterWaves[k - 1].Span.On, 50);

  SynthOptions fib;
  fib.HeartRate = 90;
  fib.Fibrillation = true;
  const SynthResult fr = Make(fib);
  const auto ib = QrsBeats(fr.Truth);
  int distinct = 0;
  for (std::size_t k = 1; k < ib.size(); ++k) {
    const int rr = ib[k]->R - ib[k - 1]->R;
    EXPECT_GE(rr, 116);  // 167 samples +- 30 %
    EXPECT_LE(rr, 217);
    // Counts the intervals that differ from the one before, which proves an irregular rhythm. The
    // first interval has no predecessor, and k - 2 would wrap around at k = 1.
    if (k > 1 && rr != ib[k - 1]->R - ib[k - 2]->R) ++distinct;
  }
  EXPECT_GT(distinct, 5);
  for (const auto* b : fb) EXPECT_FALSE(b->P.Present);
  for (const auto* b : ib) EXPECT_FALSE(b->P.Present);
}

// ---- Waves.

TEST(SynthWaves, EveryWaveIsBaselineJustOutsideItsSupport) {
  // 60 and 160 ms are the ends of the permitted QRS range; 59 and 161 are refused further down.
  for (double qrsMs : {60.0, 90.0, 160.0}) {
    SynthOptions o;
    o.HeartRate = 30;  // waves of one beat never meet those of the next
    o.QrsMs = qrsMs;
    o.Ventricular = {3};
    // A raised ST makes the stretch between QRS and T differ from the baseline. Therefore the
    // sample after the QRS and the one before the T are left out of the zero checks below.
    for (int k = 1; k <= kRecordedCount; ++k) o.Sinus[k].ST = 10;
    const SynthResult r = Make(o);
    SCOPED_TRACE(qrsMs);
    for (const auto* b : QrsBeats(r.Truth)) {
      EXPECT_EQ(b->Qrs.Off - b->Qrs.On + 1, b->QrsWidth);
      // The ST wave begins right after the QRS; its outer edge is the T's.
      for (const WaveSpan* w : {&b->P, &b->Qrs, &b->T, &b->U}) {
        if (!w->Present) continue;
        bool onMoves = false, offMoves = false;
        for (int l = 1; l <= 12; ++l) {
          // A wave that starts on sample 1 has no sample before it in the record; the end is
          // guarded likewise at 2500.
          if (w != &b->T && w->On > 1) {
            EXPECT_EQ(r.Ecg[l][w->On - 1], 0) << "lead " << l << " before " << w->On;
          }
          if (w != &b->Qrs && w->Off < 2500) {
            EXPECT_EQ(r.Ecg[l][w->Off + 1], 0) << "lead " << l << " after " << w->Off;
          }
          // The leads share one support, but a single lead may round to 0 at its edge. Some lead
          // must move on the first and on the last sample, or the truth would claim a wave wider
          // than the drawn one.
          onMoves = onMoves || r.Ecg[l][w->On] != 0;
          offMoves = offMoves || r.Ecg[l][w->Off] != 0;
        }
        EXPECT_TRUE(onMoves && offMoves) << "wave " << w->On << ".." << w->Off;
      }
    }
  }
}

TEST(SynthWaves, ApexOfEveryLeadHasItsTruthAmplitude) {
  SynthOptions o;
  o.HeartRate = 60;
  o.Ventricular = {4};
  const SynthResult r = Make(o);
  for (const auto* b : QrsBeats(r.Truth)) {
    for (int l = 1; l <= 12; ++l) {
      // Derived leads are rounded from rounded I and II: within one unit.
      EXPECT_NEAR(r.Ecg[l][b->R], b->Amps[l].R, 1.0) << "lead " << l << " beat at " << b->R;
      // Beat 4 is ventricular and has no P, so there is no peak to look up.
      if (b->P.Present) {
        EXPECT_NEAR(r.Ecg[l][b->P.Peak], b->Amps[l].P, 1.0) << "lead " << l;
      }
      EXPECT_NEAR(r.Ecg[l][b->T.Peak], b->Amps[l].T, 1.0) << "lead " << l;
    }
  }
}

TEST(SynthWaves, ChestLeadsShowTheRProgression) {
  const SynthResult r = Make(SynthOptions{});
  // The reference stays valid after the temporary vector is gone, since it refers to a beat inside
  // r.Truth.
  const TruthBeat& b = *QrsBeats(r.Truth).front();
  // R is compared from V1 up to V5 only; V6 is left out of the rise.
  for (int l = kLeadV1 + 1; l <= kLeadV1 + 4; ++l) EXPECT_GT(r.Ecg[l][b.R], r.Ecg[l - 1][b.R]) << "V" << l - 6;
  // S is stored as a negative number, so a greater value means a shallower S. The comparison
  // starts with V3 against V2.
  for (int l = kLeadV1 + 2; l <= kLeadV6; ++l) EXPECT_GT(b.Amps[l].S, b.Amps[l - 1].S) << "V" << l - 6;
  EXPECT_LT(b.Amps[kLeadV1].R, -b.Amps[kLeadV1].S);  // rS in V1
  EXPECT_GT(b.Amps[kLeadV6].R, -b.Amps[kLeadV6].S);  // qR in V6
}

TEST(SynthLeads, LimbLeadsObeyEinthovenAndGoldbergerOnEverySample) {
  SynthOptions o;
  o.Noise = 8;
  o.Hum = 15;
  o.Wander = 30;
  o.Spikes = 6;
  o.Ventricular = {4};
  const SynthResult r = Make(o);
  const tarr& e = r.Ecg;
  for (int i = 1; i <= 2500; ++i) {
    // III is the difference of the rounded II and I, so this relation is exact. The augmented
    // leads are halves and get rounded: I = 5 and II = 10 give aVR = -7.5, and either neighbour
    // leaves a remainder of 1 in the doubled form below.
    ASSERT_EQ(e[kLeadI][i] + e[kLeadIII][i], e[kLeadII][i]) << i;
    ASSERT_LE(std::abs(e[kLeadAVR][i] + e[kLeadAVL][i] + e[kLeadAVF][i]), 1) << i;
    ASSERT_LE(std::abs(2 * e[kLeadAVF][i] - (e[kLeadII][i] + e[kLeadIII][i])), 1) << i;
    ASSERT_LE(std::abs(2 * e[kLeadAVL][i] - (e[kLeadI][i] - e[kLeadIII][i])), 1) << i;
    ASSERT_LE(std::abs(2 * e[kLeadAVR][i] + (e[kLeadI][i] + e[kLeadII][i])), 1) << i;
  }
}

// ---- Recording layout.

TEST(SynthLayout, SixChannelsRecordTwoRowsOneAfterTheOther) {
  SynthOptions o;
  o.Channels = 6;
  o.HeartRate = 70;
  const SynthResult r = Make(o);
  // Lead numbers by row and channel: the limb leads with V1 to V3, then the augmented leads with
  // V4 to V6. The truth counts rows and channels from 1, this table from 0.
  const int rowLeads[2][6] = {{1, 2, 3, 7, 8, 9}, {4, 5, 6, 10, 11, 12}};
  for (int row = 1; row <= 2; ++row)
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(r.Truth.RowLeads[row][c], rowLeads[row - 1][c - 1]);
  EXPECT_EQ(r.Leads.Strok1, 6);
  for (int c = 1; c <= 12; ++c) EXPECT_EQ(r.Leads.Ot1[c], 0);

  // Both rows number their samples from 1, so a position in row 2 is 2500 later in time. At 70
  // beats a minute the interval is 214: a last R at 2400 in row 1 would put the first R of row 2
  // at 114.
  const auto row1 = QrsBeats(r.Truth, 1);
  const auto row2 = QrsBeats(r.Truth, 2);
  ASSERT_GE(row1.size(), 10u);
  ASSERT_GE(row2.size(), 10u);
  // The rhythm runs on across the rows.
  EXPECT_EQ(row2.front()->R + 2500 - row1.back()->R, r.Truth.NominalRR);
  for (const auto* b : row1)
    for (int l : rowLeads[0]) EXPECT_NEAR(r.Ecg[l][b->R], b->Amps[l].R, 1.0) << "row 1 lead " << l;
  for (const auto* b : row2)
    for (int l : rowLeads[1]) EXPECT_NEAR(r.Ecg[l][b->R], b->Amps[l].R, 1.0) << "row 2 lead " << l;
}

TEST(SynthLayout, EcgTypeSetsTheSamplesThatCarrySignal) {
  struct Case {
    std::int16_t type;
    // Samples that carry signal; those after them up to 2700 must be 0.
    int n;
  } cases[] = {{0, 800}, {1, 2500}, {2, 1300}, {3, 1250}, {4, 2500}};
  for (const Case& c : cases) {
    SynthOptions o;
    o.EcgType = c.type;
    // Noise keeps the signal moving between waves, so the last 100 samples deviate from their mean
    // even where no wave falls into them.
    o.Noise = 3;
    const SynthResult r = Make(o);
    SCOPED_TRACE(c.type);
    EXPECT_EQ(r.Leads.ecg_type, c.type);
    EXPECT_EQ(r.Leads.Strok1, 12);
    EXPECT_EQ(r.Truth.SamplesPerRow, c.n);
    EXPECT_LE(QrsBeats(r.Truth).back()->R, c.n);
    EXPECT_GT(Deviation(r.Ecg, kLeadV1, c.n - 99, c.n), 0.0);
    for (int l = 1; l <= 12; ++l)
      for (int i = c.n + 1; i <= 2700; ++i) ASSERT_EQ(r.Ecg[l][i], 0) << "lead " << l << " sample " << i;
  }
}

// ---- Artefacts and determinism.

TEST(SynthArtefacts, SameSeedSameRecordOtherSeedOtherNoise) {
  SynthOptions o;
  // Noise, spikes and fibrillation draw on the seed. Comparing the truth as JSON covers the beat
  // and spike positions as well as the signal.
  o.Noise = 5;
  o.Spikes = 3;
  o.Fibrillation = true;
  const SynthResult a = Make(o), b = Make(o);
  EXPECT_TRUE(a.Ecg == b.Ecg);
  EXPECT_EQ(TruthToJson(a.Truth), TruthToJson(b.Truth));
  o.Seed = 2;
  EXPECT_FALSE(Make(o).Ecg == a.Ecg);
}

TEST(SynthArtefacts, MeasuredNoiseMatchesTheOption) {
  for (double sigma : {2.0, 5.0, 20.0}) {
    SynthOptions o = FlatOptions();
    o.Noise = sigma;
    // A fixed seed makes the measured deviation the same on every run, so the tolerance cannot
    // fail by chance.
    o.Seed = 7;
    const SynthResult r = Make(o);
    SCOPED_TRACE(sigma);
    for (int k = 1; k <= kRecordedCount; ++k) {
      // Rounding to whole units adds a variance of 1/12.
      EXPECT_NEAR(Deviation(r.Ecg, RecordedLead(k), 1, 2500), std::sqrt(sigma * sigma + 1.0 / 12), 0.06 * sigma);
    }
    // III is II minus I. Independent noise in both adds up in variance, which makes the deviation
    // the square root of 2 times as large.
    EXPECT_NEAR(Deviation(r.Ecg, kLeadIII, 1, 2500), std::sqrt(2.0) * sigma, 0.08 * sigma);
  }
}

TEST(SynthArtefacts, MainsHumRepeatsEveryFiveSamples) {
  SynthOptions o = FlatOptions();
  o.Hum = 20;
  const SynthResult r = Make(o);
  for (int l = 1; l <= 12; ++l) {
    int hi = -1000, sum = 0;
    // 50 Hz at 250 samples a second has a period of 5 samples. The loop ends at 2495 so that i + 5
    // stays within the record.
    for (int i = 1; i <= 2495; ++i) ASSERT_EQ(r.Ecg[l][i + 5], r.Ecg[l][i]) << "lead " << l << " sample " << i;
    for (int i = 1; i <= 5; ++i) {
      hi = std::max(hi, std::abs(static_cast<int>(r.Ecg[l][i])));
      sum += r.Ecg[l][i];
    }
    // A sine sums to 0 over a whole period; what is left comes from rounding five samples.
    EXPECT_LE(std::abs(sum), 3) << "lead " << l;
    EXPECT_GE(hi, 8) << "lead " << l;  // at least cos(36 degrees) of the smallest limb-lead hum
  }
  // Two samples 72 degrees apart cannot both be near zero: for a hum of 20 their magnitudes add up
  // to at least 20 * sin(72 degrees) = 19, whatever the phase. The limit of 16 leaves room for
  // rounding.
  EXPECT_GE(std::abs(r.Ecg[kLeadV1][1]) + std::abs(r.Ecg[kLeadV1][2]), 16);
}

TEST(SynthArtefacts, DriftOnlyOnItsLeadsAndFromEachRowsStart) {
  SynthOptions o = FlatOptions();
  o.Drift = 10;  // units per second
  o.DriftLeads = {kLeadV5};
  // With six channels V5 is recorded in the second row. Its drift must start at 0 there, not at
  // the 100 units that the first ten seconds would have built up.
  o.Channels = 6;
  const SynthResult r = Make(o);
  EXPECT_EQ(r.Ecg[kLeadV5][1], 0);
  EXPECT_EQ(r.Ecg[kLeadV5][2500], 100);  // 2499 samples = 9.996 s
  for (int l = 1; l <= 12; ++l)
    if (l != kLeadV5) {
      // The last sample is where a drift on the wrong lead would be greatest.
      EXPECT_EQ(r.Ecg[l][2500], 0) << "lead " << l;
    }
}

TEST(SynthArtefacts, SpikesAndClipping) {
  SynthOptions o = FlatOptions();
  o.Spikes = 5;
  o.SpikeAmp = 200;
  const SynthResult r = Make(o);
  ASSERT_EQ(r.Truth.Spikes.size(), 5u);
  // The flat signal leaves the spike alone on its sample, so its height is exact; the sign may be
  // either.
  for (const TruthSpike& s : r.Truth.Spikes) EXPECT_EQ(std::abs(r.Ecg[s.Lead][s.Pos]), 200) << s.Pos;

  SynthOptions c;
  c.Clip = 60;
  const SynthResult rc = Make(c);
  for (int k = 1; k <= kRecordedCount; ++k) {
    int hi = 0;
    for (int i = 1; i <= 2500; ++i) hi = std::max(hi, std::abs(static_cast<int>(rc.Ecg[RecordedLead(k)][i])));
    EXPECT_EQ(hi, 60) << "lead " << RecordedLead(k);  // every recorded lead swings past 0.6 mV
  }
}

// ---- P waves per beat.

TEST(SynthPWaves, EachBeatTakesItsPRFromTheList) {
  SynthOptions o;
  o.PRListMs = {120, 240, 200};
  const SynthResult r = Make(o);
  const auto beats = QrsBeats(r.Truth);
  ASSERT_GE(beats.size(), 5u);
  // The PR runs from the start of the P to the start of the QRS: 120 ms / 4 = 30 samples.
  const int want[] = {30, 60, 50, 40, 40};  // samples; beats past the list take the 160 ms of PRMs
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(beats[k]->Qrs.On - beats[k]->P.On, want[k]) << "beat " << k + 1;
  EXPECT_GE(beats[0]->P.On, 1);  // the first P lies in the record with the longest PR
}

struct PFormCase {
  PShape shape;
  // A secondApex of 0 marks a form with a single apex or none; `middle` is the value at the centre
  // of the P.
  int firstApex, middle, secondApex;  // lead II, signal units; the table's P is 15 there
};

class SynthPFormTest : public ::testing::TestWithParam<PFormCase> {};

TEST_P(SynthPFormTest, FormOfTheThirdBeatsP) {
  const PFormCase& c = GetParam();
  SynthOptions o;
  // The list goes by beat, so the third entry shapes beat 3; beat 2 keeps the table's P and shows
  // that the form does not spread.
  o.PShapes = {PShape::kTable, PShape::kTable, c.shape};
  const SynthResult r = Make(o);
  const TruthBeat& b = *QrsBeats(r.Truth)[2];
  const TruthBeat& before = *QrsBeats(r.Truth)[1];
  EXPECT_EQ(b.PForm, c.shape);
  EXPECT_EQ(before.PForm, PShape::kTable);
  const nlohmann::json j = nlohmann::json::parse(TruthToJson(r.Truth));
  EXPECT_EQ(j["beats"][2]["p_shape"], PShapeName(c.shape));
  if (c.shape == PShape::kAbsent) {
    EXPECT_FALSE(b.P.Present);
    EXPECT_EQ(b.Amps[kLeadII].P, 0);
    // 40 samples are the default PR of 160 ms. Lead II must stay at the baseline there up to the
    // QRS.
    const int on = b.Qrs.On - 40;  // where the P would lie
    for (int i = on; i < b.Qrs.On; ++i) ASSERT_EQ(r.Ecg[kLeadII][i], 0) << i;
    return;
  }
  ASSERT_TRUE(b.P.Present);
  const int on = b.P.On;  // 25 samples: humps at on + 6 and on + 18, the middle at on + 12
  // A form with two humps reports the first one as its peak; the others peak in the middle.
  EXPECT_EQ(b.P.Peak, c.secondApex == 0 ? on + 12 : on + 6);
  EXPECT_NEAR(r.Ecg[kLeadII][b.P.Peak], c.firstApex, 1);
  EXPECT_NEAR(b.Amps[kLeadII].P, c.firstApex, 1);
  EXPECT_NEAR(r.Ecg[kLeadII][on + 12], c.middle, 1);
  if (c.secondApex != 0) {
    EXPECT_NEAR(r.Ecg[kLeadII][on + 18], c.secondApex, 1);
  }
  for (int l = 1; l <= 12; ++l) {
    EXPECT_EQ(r.Ecg[l][b.P.On - 1], 0) << l;
    EXPECT_EQ(r.Ecg[l][b.P.Off + 1], 0) << l;
  }
  // The flat P is exempt because its first and last samples round to 0.
  if (c.shape != PShape::kFlat) {  // 1.5 units rise to a whole unit only inside the wave
    EXPECT_NE(r.Ecg[kLeadII][b.P.On], 0);
    EXPECT_NE(r.Ecg[kLeadII][b.P.Off], 0);
  }
}

// The biphasic P is still slightly positive in the middle, and the notch is 15 / 2 = 7.5, rounded
// to 8.
INSTANTIATE_TEST_SUITE_P(Forms, SynthPFormTest,
                         ::testing::Values(PFormCase{PShape::kPositive, 15, 15, 0},
                                           PFormCase{PShape::kNegative, -15, -15, 0},
                                           PFormCase{PShape::kBiphasic, 15, 3, -15},  // the first half ends
                                           PFormCase{PShape::kNotched, 15, 8, 15},  // the notch at half height
                                           PFormCase{PShape::kFlat, 2, 2, 0},
                                           PFormCase{PShape::kAbsent, 0, 0, 0}));

TEST(SynthPWaves, UprightFormTurnsAnInvertedTableP) {
  // The supraventricular P of the table is inverted in II; the upright form shows it positive.
  SynthOptions o;
  o.Supraventricular = {3};
  o.PShapes = {PShape::kTable, PShape::kTable, PShape::kPositive};
  const SynthResult r = Make(o);
  // The form changes the sign but keeps the size of the ectopic P: 10, not the 15 of the sinus P.
  EXPECT_EQ(QrsBeats(r.Truth)[2]->Amps[kLeadII].P, 10);
}

// ---- Options refused and the truth file.

TEST(SynthOptionsCheck, OutOfRangeOptionsAreRefused) {
  // Each case changes fresh default options, so a refusal can only come from what its setter did.
  // The numeric limits are tried one step outside. NaN needs its own cases since a comparison with
  // it is false: a test for "below the minimum or above the maximum" would let it through.
  struct Case {
    const char* what;
    void (*set)(SynthOptions&);
  } cases[] = {{"rate 29", [](SynthOptions& o) { o.HeartRate = 29; }},
               {"rate 251", [](SynthOptions& o) { o.HeartRate = 251; }},
               {"qrs 59 ms", [](SynthOptions& o) { o.QrsMs = 59; }},
               {"qrs 161 ms", [](SynthOptions& o) { o.QrsMs = 161; }},
               {"8 channels", [](SynthOptions& o) { o.Channels = 8; }},
               {"flutter and fibrillation", [](SynthOptions& o) { o.Flutter = o.Fibrillation = true; }},
               {"ectopic first beat", [](SynthOptions& o) { o.Ventricular = {1}; }},
               {"two kinds", [](SynthOptions& o) { o.Ventricular = {4}; o.Supraventricular = {4}; }},
               {"negative noise", [](SynthOptions& o) { o.Noise = -1; }},
               {"drift on III", [](SynthOptions& o) { o.DriftLeads = {kLeadIII}; }},
               {"interval 0", [](SynthOptions& o) { o.RRList = {200, 0}; }},
               {"PR 39 ms", [](SynthOptions& o) { o.PRMs = 39; }},
               {"PR 401 ms in the list", [](SynthOptions& o) { o.PRListMs = {160, 401}; }},
               {"P 19 ms", [](SynthOptions& o) { o.PMs = 19; }},
               {"2:1 block without P", [](SynthOptions& o) { o.Block21 = true; o.PWave = PShape::kAbsent; }},
               // Not numbers or absurd: they would reach float-to-integer conversions that are undefined.
               {"rate nan", [](SynthOptions& o) { o.HeartRate = std::nan(""); }},
               {"qrs nan", [](SynthOptions& o) { o.QrsMs = std::nan(""); }},
               {"noise 1e9", [](SynthOptions& o) { o.Noise = 1e9; }},
               {"noise inf", [](SynthOptions& o) { o.Noise = INFINITY; }},
               {"hum nan", [](SynthOptions& o) { o.Hum = std::nan(""); }},
               {"wander 1e300", [](SynthOptions& o) { o.Wander = 1e300; }},
               {"drift -inf", [](SynthOptions& o) { o.Drift = -INFINITY; }},
               {"drift nan", [](SynthOptions& o) { o.Drift = std::nan(""); }},
               {"arrhythmia nan", [](SynthOptions& o) { o.SinusArrhythmia = std::nan(""); }},
               {"first R 2e9", [](SynthOptions& o) { o.FirstR = 2000000000; }},
               {"two billion spikes", [](SynthOptions& o) { o.Spikes = 2000000000; }}};
  for (const Case& c : cases) {
    SynthOptions o;
    c.set(o);
    // Calls Synthesize directly, since Make would fail the test on the very error expected here.
    const SynthResult r = Synthesize(o);
    EXPECT_NE(r.Error, "") << c.what;
    EXPECT_TRUE(r.Truth.Beats.empty()) << c.what;
  }
}

TEST(SynthTruthFile, JsonCarriesEveryBeatAndWave) {
  SynthOptions o;
  o.Ventricular = {3};
  o.Channels = 6;
  const SynthResult r = Make(o);
  const nlohmann::json j = nlohmann::json::parse(TruthToJson(r.Truth));
  ASSERT_EQ(j["beats"].size(), r.Truth.Beats.size());
  // JSON arrays count from 0: rows[1] is the second row, whose first channel is lead 4, aVR.
  EXPECT_EQ(j["rows"][1]["leads"][0], "AVR");
  const nlohmann::json& pvc = j["beats"][2];
  EXPECT_EQ(pvc["kind"], "ventricular");
  // A missing wave is written as null, which a reader can tell from a wave with zero amplitude.
  EXPECT_TRUE(pvc["p"].is_null());
  EXPECT_EQ(pvc["r"], r.Truth.Beats[2].R);
  EXPECT_EQ(pvc["qrs"]["on"], r.Truth.Beats[2].Qrs.On);
  EXPECT_EQ(pvc["t"]["off"], r.Truth.Beats[2].T.Off);
  EXPECT_DOUBLE_EQ(pvc["amplitudes"]["V6"]["R"].get<double>(), 130.0);
}

// ---- Stored as an examination.

class SynthStoreTest : public ::testing::Test {
 protected:
  // Gives the test an empty archive in a directory of its own. If the archive cannot be made, the
  // fatal assertion keeps the test body from running.
  void SetUp() override {
    dir_ = ::veltrum::test_support::FreshTempDir("veltrum_synth_");
    std::string error;
    ASSERT_EQ(MakeArchive(dir_, 10, error), 0) << error;
  }
  // Runs after a failed test too, so the directory does not stay behind.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(SynthStoreTest, StoredExaminationReadsBackTheSynthesisedEcg) {
  // Both layouts go into the same archive one after the other, so each pass must read by the
  // number that its own store call returned.
  for (int channels : {12, 6}) {
    SynthOptions o;
    o.Channels = channels;
    o.Noise = 4;
    o.Spikes = 4;
    o.Ventricular = {5};
    const SynthResult r = Make(o);
    int num = 0;
    {
      // The inner block destroys the writing database before a second one opens the archive. The
      // comparison thus reads what was stored, not what the first object still held in memory.
      TVeltrumECG_DB db;
      db.SetDBPath(dir_.string());
      // The number of the new examination comes back in `num`; r.Leads carries the layout that is
      // checked after reading.
      ASSERT_EQ(StoreNewExamination(db, r.Ecg, PassportInput{Ansi("СИНТЕЗ"), 1960, sFemale, Today()}, num, &r.Leads), 0);
    }
    TVeltrumECG_DB db;
    db.SetDBPath(dir_.string());
    // The path must be set before the number, and the number before the examination is read
    // through `p`.
    db.Pacient().SetPacientNum(num);
    const TPacientInfo& p = db.Pacient();
    SCOPED_TRACE(channels);
    EXPECT_EQ(p.OO().Strok1, channels);
    EXPECT_EQ(p.OO().ecg_type, 1);
    EXPECT_EQ(p.OO().nkat_w, num);
    for (int l = 1; l <= 12; ++l) {
      // aVL comes back as -aVR - aVF: the stored leads' own rounding may move it by one unit.
      const int tol = l == kLeadAVL ? 1 : 0;
      // The comparison uses the unfiltered signal, because a filter would change samples and the
      // match must be exact outside aVL.
      for (int i = 1; i <= 2500; ++i)
        ASSERT_LE(std::abs(p.T_WithOut_Filter()[l][i] - r.Ecg[l][i]), tol) << "lead " << l << " sample " << i;
    }
  }
}

}  // namespace
}  // namespace veltrum::synth
