// Stage 1 over whole synthetic records with known truth, run as the analysis runs it: the stored
// examination is prepared (filtered, first R-peak search), then the cardiocycles are built.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "archive/pacient_info.h"
#include "measurement/prepare/ecg_prepare.h"
#include "measurement/stage1/stage1_cycles.h"
#include "platform/rounding.h"
#include "tests/measurement/analysis_fixture.h"
#include "tests/measurement/stage_run_fixture.h"

namespace veltrum {
namespace {

const std::string& FewCyclesLine() {
  static const std::string line = Ansi("Мало нормальных кардиоциклов ") + "\r\n";
  return line;
}

synth::SynthOptions Sinus(double rate = 75) {
  synth::SynthOptions o;
  o.HeartRate = rate;
  return o;
}

synth::SynthOptions Intervals(int firstR, std::vector<int> rr) {
  synth::SynthOptions o;
  o.FirstR = firstR;
  o.RRList = std::move(rr);
  return o;
}

/// Adds scale times the complex of `from` around sample `at` (P to T) to the given leads of `to`.
void AddBeat(tarr& to, const tarr& from, int at, const std::vector<int>& leads, double scale) {
  for (int lead : leads)
    for (int i = at - 60; i <= at + 60; ++i)
      to[lead][i] = static_cast<std::int16_t>(to[lead][i] + RoundHalfEven(scale * from[lead][i]));
}

using Stage1Test = test::StageRunTest;

/// QRS onset of the truth beat whose R apex is at `r`; 0 when there is none.
int QrsOnOfR(const synth::SynthResult& s, int r) {
  for (const auto& b : s.Truth.Beats)
    if (b.R == r) return b.Qrs.On;
  return 0;
}

/// Truth beat of the row whose R lies between the row onset and end of cycle k; null when none does.
const synth::TruthBeat* TruthOfCycle(const synth::SynthResult& s, int row, int k) {
  const AnalysisArrays& a = Arrays();
  const int qrsOn = a.X6[row][k], qrsOff = a.QrsEnd[row][k];
  for (const auto& b : s.Truth.Beats)
    if (b.Row == row && b.R > 0 && b.R >= qrsOn && b.R <= qrsOff) return &b;
  return nullptr;
}

// ---- QRS onset and end of the cycles against the truth.

struct WidthCase {
  double qrsMs;
  int channels;
  double noise;
  std::uint64_t seed;
};

class Stage1QrsBoundsTest : public Stage1Test, public ::testing::WithParamInterface<WidthCase> {};

// What the delineation achieves: on clean signals the row onset X6 and end QrsEnd of every normal
// cycle lie within 3 samples (12 ms) of the truth and Qs00 within 3 samples of the true width. With
// 3 units of white noise single cycles stray up to 8 samples (the slow start of a wide complex drowns)
// and the mean error up to 4, the end running late; Qs00 then runs short on wide complexes (the typical complex is taken from
// the shorter ones), so it is not compared.
TEST_P(Stage1QrsBoundsTest, CyclesMatchTheTrueQrs) {
  const WidthCase c = GetParam();
  synth::SynthOptions o = Sinus(70);
  o.QrsMs = c.qrsMs;
  o.Channels = c.channels;
  o.Noise = c.noise;
  o.Seed = c.seed;
  const synth::SynthResult s = test::SynthOrDie(o);
  Run(s);
  ASSERT_FALSE(Glob().AnalysisFailed);
  const bool clean = c.noise == 0;
  const int maxTol = clean ? 3 : 8, meanTol = clean ? 3 : 4;
  const AnalysisArrays& a = Arrays();
  for (int r = 1; r <= Glob().RowCount; ++r) {
    const int beats = static_cast<int>(test::TruthR(s, r).size());
    int normal = 0, sumOn = 0, sumOff = 0;
    for (int k = 1; k <= a.Cikl[r]; ++k) {
      if (a.Eks[r][k] != 0) continue;
      ++normal;
      const synth::TruthBeat* b = TruthOfCycle(s, r, k);
      ASSERT_NE(b, nullptr) << "row " << r << " cycle " << k;
      EXPECT_NEAR(a.X6[r][k], b->Qrs.On, maxTol) << "row " << r << " cycle " << k;
      EXPECT_NEAR(a.QrsEnd[r][k], b->Qrs.Off, maxTol) << "row " << r << " cycle " << k;
      sumOn += std::abs(a.X6[r][k] - b->Qrs.On);
      sumOff += std::abs(a.QrsEnd[r][k] - b->Qrs.Off);
    }
    // Only a complex at the record's edges may be missed or excluded.
    ASSERT_GE(normal, beats - 2) << "row " << r;
    EXPECT_LE(sumOn, meanTol * normal) << "row " << r;
    EXPECT_LE(sumOff, meanTol * normal) << "row " << r;
  }
  if (clean) {
    EXPECT_NEAR(a.Qs00, s.Truth.Beats.front().QrsWidth, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, Stage1QrsBoundsTest,
                         ::testing::Values(WidthCase{60, 12, 0, 1}, WidthCase{80, 12, 0, 1}, WidthCase{100, 12, 0, 1},
                                           WidthCase{120, 12, 0, 1}, WidthCase{140, 12, 0, 1},
                                           WidthCase{160, 12, 0, 1}, WidthCase{90, 6, 0, 1}, WidthCase{160, 6, 0, 1},
                                           WidthCase{60, 12, 3, 6}, WidthCase{90, 12, 3, 2},
                                           WidthCase{150, 12, 3, 4}, WidthCase{160, 12, 3, 7}));

// ---- Premature beats: the class of the cycle and the rhythm code of the interval before it.

/// Cycle of the row holding the first truth beat of the given kind; 0 when none holds it.
int CycleOfKind(const synth::SynthResult& s, synth::BeatKind kind) {
  for (int k = 1; k <= Arrays().Cikl[1]; ++k) {
    const synth::TruthBeat* b = TruthOfCycle(s, 1, k);
    if (b != nullptr && b->Kind == kind) return k;
  }
  return 0;
}

struct EctopyCase {
  const char* what;
  bool ventricular;
  double coupling;  // part of the interval
  int eks;          // class of the premature cycle
  int arit;         // rhythm code written on it
  int ekstr;
};

class Stage1EctopyTest : public Stage1Test, public ::testing::WithParamInterface<EctopyCase> {};

TEST_P(Stage1EctopyTest, PrematureCycleIsClassed) {
  const EctopyCase c = GetParam();
  synth::SynthOptions o = Sinus();
  if (c.ventricular) {
    o.Ventricular = {5};
    o.VentricularCoupling = c.coupling;
  } else {
    o.Supraventricular = {5};
    o.SupraventricularCoupling = c.coupling;
  }
  const synth::SynthResult s = test::SynthOrDie(o);
  Run(s);
  ASSERT_FALSE(Glob().AnalysisFailed) << c.what;
  const int k = CycleOfKind(s, c.ventricular ? synth::BeatKind::kVentricular : synth::BeatKind::kSupraventricular);
  ASSERT_GT(k, 1) << c.what;
  const AnalysisArrays& a = Arrays();
  EXPECT_EQ(a.Eks[1][k], c.eks) << c.what;
  EXPECT_EQ(a.Arit[1][k], c.arit) << c.what;
  EXPECT_EQ(a.Ekstr, c.ekstr) << c.what;
  for (int m = 1; m <= a.Cikl[1]; ++m)
    if (m != k) {
      EXPECT_NE(a.Eks[1][m], 4) << c.what << ": only the premature cycle is ectopic-like, not " << m;
    }
}

// Sinus interval 200. A supraventricular beat resets the rhythm: 140 then 200 is premature with a
// long partner (code 5, rule of R_R - RR > 50 and p < 0.8); 170 then 200 is only shortened (code 1).
INSTANTIATE_TEST_SUITE_P(
    Beats, Stage1EctopyTest,
    ::testing::Values(EctopyCase{"wide ventricular beat, coupling 0.6", true, 0.6, 4, 0, 1},
                      EctopyCase{"wide ventricular beat, coupling 0.75", true, 0.75, 4, 0, 1},
                      EctopyCase{"narrow supraventricular beat, coupling 0.7", false, 0.7, 0, 5, 0},
                      EctopyCase{"narrow supraventricular beat, coupling 0.85", false, 0.85, 0, 1, 0}));

// ---- A pause with a low beat the R-peak search missed.

struct PauseCase {
  const char* what;
  std::vector<int> leads;  // leads that carry the hidden beat
  double scale;
  bool inserted;
  bool onsetFound;
};

class Stage1MissedBeatTest : public Stage1Test, public ::testing::WithParamInterface<PauseCase> {};

// Beats every 200 samples with a pause of 400 after the R at 900; the hidden beat is the sinus beat at
// 1100 of the regular record, added to a few leads only so that the R-peak search (three confirming
// leads) does not take it. Its QRS onset and that of the beat after the pause are the regular record's.
// A low beat is found in lead I from 0.61 of the full one on (lead I's swing over 1.85 of the typical,
// measured on the smoothed R rising over 16 ms), so the low case lies clear of that limit.
TEST_P(Stage1MissedBeatTest, PauseIsSearched) {
  const PauseCase c = GetParam();
  const synth::SynthResult regular = test::SynthOrDie(Sinus());
  const int hiddenOn = QrsOnOfR(regular, 1100), afterOn = QrsOnOfR(regular, 1300);
  synth::SynthOptions o = Sinus();
  o.Pauses = {5};
  synth::SynthResult s = test::SynthOrDie(o);
  Run(s);
  ASSERT_FALSE(Glob().AnalysisFailed);
  const int plainCycles = Arrays().Cikl[1];
  ASSERT_EQ(Arrays().Arit[1][6], 6) << "the pause";
  ASSERT_EQ(Arrays().RR[1][5], 400);

  AddBeat(s.Ecg, regular.Ecg, 1100, c.leads, c.scale);
  Run(s);
  ASSERT_FALSE(Glob().AnalysisFailed) << c.what;
  const AnalysisArrays& a = Arrays();
  if (!c.inserted) {
    EXPECT_EQ(a.Cikl[1], plainCycles) << c.what;
    EXPECT_EQ(a.Arit[1][6], 6) << c.what;
    EXPECT_EQ(a.RR[1][5], 400) << c.what;
    return;
  }
  ASSERT_EQ(a.Cikl[1], plainCycles + 1) << c.what;
  EXPECT_EQ(a.Eks[1][6], 4) << c.what;
  // The pause code is cleared before the cycles move up, so neither part keeps it.
  EXPECT_EQ(a.Arit[1][6], 0) << c.what;
  EXPECT_EQ(a.Arit[1][7], 0) << c.what;
  EXPECT_NEAR(a.X6[1][7], afterOn, 3) << c.what;
  if (c.onsetFound) {
    EXPECT_NEAR(a.X6[1][6], hiddenOn, 3) << c.what;
    EXPECT_EQ(a.RR[1][5], a.X6[1][6] - a.X6[1][5]) << c.what;
    EXPECT_EQ(a.RR[1][5] + a.RR[1][6], 400) << c.what;
  } else {
    // Leads in the weaker half of the lead order give no first onset: the beat keeps class 4 without
    // a row onset and the pause stays unsplit.
    EXPECT_EQ(a.X6[1][6], 0) << c.what;
    EXPECT_EQ(a.RR[1][5], 400) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, Stage1MissedBeatTest,
    ::testing::Values(PauseCase{"beat in I and II", {kLeadI, kLeadII}, 1.0, true, true},
                      PauseCase{"low beat in I and II", {kLeadI, kLeadII}, 0.65, true, true},
                      PauseCase{"beat in II and V6", {kLeadII, kLeadV6}, 1.0, true, true},
                      PauseCase{"beat in II only", {kLeadII}, 1.0, false, false},
                      PauseCase{"beat too low (0.3) in all leads", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0.3, false, false},
                      PauseCase{"beat in I and aVF, no row onset", {kLeadI, kLeadAVF}, 1.0, true, false}));

// ---- RR irregularity.

std::vector<int> Repeated(int rr, int count) { return std::vector<int>(count, rr); }

std::vector<int> WithInterval(int at, int rr) {
  std::vector<int> v = Repeated(200, 11);
  v[at] = rr;
  return v;
}

struct IrregularCase {
  const char* what;
  synth::SynthOptions options;
  int arW;
};

class Stage1IrregularityTest : public Stage1Test, public ::testing::WithParamInterface<IrregularCase> {};

TEST_P(Stage1IrregularityTest, MarksIrregularRR) {
  const IrregularCase& c = GetParam();
  Run(test::SynthOrDie(c.options));
  ASSERT_FALSE(Glob().AnalysisFailed) << c.what;
  EXPECT_EQ(Arrays().Ar_w, c.arW) << c.what;
}

synth::SynthOptions Fibrillation() {
  synth::SynthOptions o = Sinus(80);
  o.Fibrillation = true;
  return o;
}

synth::SynthOptions SinusArrhythmia(double swing) {
  synth::SynthOptions o = Sinus(70);
  o.SinusArrhythmia = swing;
  return o;
}

// 270 after 200 differs by more than 62; 250 after 200 is 50 longer but not 1.4 times as long.
INSTANTIATE_TEST_SUITE_P(Records, Stage1IrregularityTest,
                         ::testing::Values(IrregularCase{"regular", Sinus(), 0},
                                           IrregularCase{"fibrillation", Fibrillation(), 1},
                                           IrregularCase{"one interval of 270", Intervals(100, WithInterval(5, 270)), 1},
                                           IrregularCase{"one interval of 250", Intervals(100, WithInterval(5, 250)), 0},
                                           IrregularCase{"sinus arrhythmia 5 %", SinusArrhythmia(0.05), 0},
                                           IrregularCase{"sinus arrhythmia 30 %", SinusArrhythmia(0.3), 1}));

// ---- Refusals: the conclusion file holds exactly what the analysis wrote.

struct RefusalCase {
  const char* what;
  tarr (*ecg)();
  bool withText;
};

tarr FlatEcg() { return tarr{}; }

// Two beats in every lead and a third in V2 only: the R-peak search finds 2 cycles.
tarr TwoCycles() {
  tarr ecg = test::SynthOrDie(Intervals(500, {1200})).Ecg;
  AddBeat(ecg, test::SynthOrDie(Sinus()).Ecg, 1100, {kLeadV1 + 1}, 1.0);
  return ecg;
}

// The first R at sample 18 is cut by the record start and the last lies 60 samples before the end:
// one normal cycle is left at the final survey.
tarr OneNormalCycle() { return test::SynthOrDie(Intervals(18, {1200, 1202})).Ecg; }

class Stage1RefusalTest : public Stage1Test, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Stage1RefusalTest, RefusesWithItsText) {
  const RefusalCase& c = GetParam();
  TECG e{};
  e.data = c.ecg();
  e.strok = 12;
  e.ekgtype = 1;
  pacient_.SetECG(e);
  PrepareEcgFrom(pacient_, true);
  Glob().AnalysisFailed = false;  // the preparation's own search may fail too; stage 1 must find out itself
  Glob().ZaklFile.Assign(zakl_);
  Glob().ZaklFile.Rewrite();
  Stage1Cycles();
  Glob().ZaklFile.Close();
  EXPECT_TRUE(Glob().AnalysisFailed) << c.what;
  EXPECT_EQ(ZaklBytes(), c.withText ? FewCyclesLine() : std::string()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Records, Stage1RefusalTest,
                         ::testing::Values(RefusalCase{"all-flat ECG: the R-peak search fails", FlatEcg, false},
                                           RefusalCase{"two cycles", TwoCycles, true},
                                           RefusalCase{"one normal cycle", OneNormalCycle, true}));

// ---- Heart rate and its range.

struct RateCase {
  const char* what;
  synth::SynthOptions options;
  int css, micss, macss, rrNormal;
};

class Stage1RatesTest : public Stage1Test, public ::testing::WithParamInterface<RateCase> {};

TEST_P(Stage1RatesTest, RatesFromTheIntervals) {
  const RateCase& c = GetParam();
  Run(test::SynthOrDie(c.options));
  ASSERT_FALSE(Glob().AnalysisFailed) << c.what;
  const AnalysisArrays& a = Arrays();
  EXPECT_EQ(a.Css, c.css) << c.what;
  EXPECT_EQ(a.micss, c.micss) << c.what;
  EXPECT_EQ(a.macss, c.macss) << c.what;
  EXPECT_EQ(a.RRNormal, c.rrNormal) << c.what;
}

synth::SynthOptions WithPause() {
  synth::SynthOptions o = Sinus();
  o.Pauses = {5};
  return o;
}

synth::SynthOptions WithSupraventricular() {
  synth::SynthOptions o = Sinus();
  o.Supraventricular = {5};
  return o;
}

// Rates per minute are 15000 / interval, halves to even: 240 samples is 62.5, so 62. The pause of 400
// gives 37.5, so 38. No interval below the start value 1000 leaves macss there, and it becomes 15.
INSTANTIATE_TEST_SUITE_P(
    Records, Stage1RatesTest,
    ::testing::Values(RateCase{"interval 200", Sinus(75), 75, 75, 75, 200},
                      RateCase{"interval 150", Sinus(100), 100, 100, 100, 150},
                      RateCase{"interval 240", Intervals(120, Repeated(240, 9)), 62, 62, 62, 240},
                      RateCase{"pause of 400", WithPause(), 75, 38, 75, 220},
                      RateCase{"supraventricular beat after 140", WithSupraventricular(), 75, 75, 107, 195},
                      RateCase{"intervals of 1050", Intervals(200, Repeated(1050, 2)), 14, 14, 15, 1050}));

// ---- The cap of 30 cycles.

class Stage1CapTest : public Stage1Test, public ::testing::WithParamInterface<int> {};

// Beats every 60 samples (250 per minute) from sample 70. At this rate each QRS starts on the T wave of
// the beat before; the first has none, so the onset of the second walks back into the first T. The
// onsets are compared from the third cycle on.
TEST_P(Stage1CapTest, KeepsAtMost30Cycles) {
  const int beats = GetParam();
  const synth::SynthResult s = test::SynthOrDie(Intervals(70, Repeated(60, beats - 1)));
  Run(s);
  ASSERT_FALSE(Glob().AnalysisFailed) << beats;
  const AnalysisArrays& a = Arrays();
  EXPECT_EQ(a.Cikl[1], 30) << beats;
  for (int k = 1; k <= a.Cikl[1]; ++k) {
    if (k >= 3) {
      EXPECT_NEAR(a.X6[1][k], s.Truth.Beats[static_cast<std::size_t>(k - 1)].Qrs.On, 3) << beats << " cycle " << k;
    }
    if (k < a.Cikl[1]) {
      EXPECT_EQ(a.RR[1][k], 60) << beats << " cycle " << k;
    }
  }
  EXPECT_EQ(a.Css, 250) << beats;
}

INSTANTIATE_TEST_SUITE_P(Beats, Stage1CapTest, ::testing::Values(30, 31, 40, 41));

// ---- Base-line drift: a lead drifting 0.16 units per sample (0.4 mV/s) or more is excluded.

struct DriftCase {
  double unitsPerSecond;
  bool excluded;
};

class Stage1DriftTest : public Stage1Test, public ::testing::WithParamInterface<DriftCase> {};

TEST_P(Stage1DriftTest, DriftingLeadIsExcludedFromItsCycles) {
  synth::SynthOptions o = Sinus(75);
  o.Drift = GetParam().unitsPerSecond;
  o.DriftLeads = {kLeadV1 + 1};  // V2 only
  Run(synth::Synthesize(o));
  ASSERT_FALSE(Glob().AnalysisFailed);
  const AnalysisArrays& a = Arrays();
  const int cikl = a.Cikl[1];
  ASSERT_GE(cikl, 8);
  const int v2 = kLeadV1 + 1;
  for (int k = 1; k <= cikl - 1; ++k) {
    ASSERT_GT(a.uiz[v2][k], kMissingReal) << k;
    EXPECT_NEAR(a.uiz[v2][k], GetParam().unitsPerSecond / 250, 0.03) << k;
    EXPECT_EQ(a.isk[v2][k] == 5, GetParam().excluded) << k;
    EXPECT_LT(a.isk[kLeadV1 + 2][k], 4) << "V3 does not drift, cycle " << k;
  }
  // The last interval excludes the last cycle as well.
  EXPECT_EQ(a.isk[v2][cikl] == 5, GetParam().excluded);
}

INSTANTIATE_TEST_SUITE_P(Drifts, Stage1DriftTest,
                         ::testing::Values(DriftCase{50, true},     // 0.2 units per sample
                                           DriftCase{-50, true},    // falling the same way
                                           DriftCase{25, false}));  // 0.1 units per sample

}  // namespace
}  // namespace veltrum
