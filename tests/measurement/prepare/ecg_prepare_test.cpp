// The preparation: row filters, spike repair, noise estimate, and the whole preparation of stored
// examinations (synthetic ones in a fresh archive, real annotated ones from the shared data).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "archive/pacient_info.h"
#include "measurement/prepare/ecg_prepare.h"
#include "measurement/rpeaks/r_peak_search.h"
#include "tests/measurement/analysis_fixture.h"

namespace veltrum {
namespace {

// ---- Spike repair and clipping.

struct SpikeCase {
  const char* what;
  std::vector<int> before;  // samples 1.. of lead 1 (the rest 0)
  int at;
  int after;
};

class RemoveSpikesTest : public ::testing::TestWithParam<SpikeCase> {};

TEST_P(RemoveSpikesTest, RepairsSpikesOnly) {
  const SpikeCase& c = GetParam();
  Glob().SamplesPerRow = 2500;
  Glob().AnalysisECG[1].Fill(0);
  for (std::size_t k = 0; k < c.before.size(); ++k) Glob().AnalysisECG[1][static_cast<int>(k) + 1] = static_cast<std::int16_t>(c.before[k]);
  RemoveSpikes(1);
  EXPECT_EQ(Glob().AnalysisECG[1][c.at], c.after) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveSpikesTest,
    ::testing::Values(SpikeCase{"one-sample spike", {0, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0}, 9, 0},
                      SpikeCase{"negative spike between 10 and 20", {0, 0, 0, 0, 0, 0, 0, 10, -30, 20, 20, 20}, 9, 15},
                      SpikeCase{"small jump kept", {0, 0, 0, 0, 0, 0, 0, 0, 19, 0, 0, 0}, 9, 19},
                      SpikeCase{"apex of a steep slope kept", {0, 0, 0, 0, 0, 10, 20, 30, 40, 30, 20, 10}, 9, 40},
                      SpikeCase{"clipped above 900", {0, 0, 0, 0, 0, 0, 950, 960, 970, 980, 990, 999}, 9, 900},
                      SpikeCase{"clipped below -900", {0, 0, 0, 0, 0, 0, -950, -960, -970, -980, -990, -999}, 9, -900},
                      SpikeCase{"before sample 5 untouched", {0, 0, 50, 0, 0, 0, 0, 0}, 3, 50}));

// ---- Noise estimate.

struct NoiseCase {
  const char* what;
  int period;      // samples of one up-and-down wave; 0 = flat
  int amplitude;
  int from, to;
  int tremLo, tremHi;
};

class EstimateNoiseTest : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(EstimateNoiseTest, MeasuresTheSmallWaves) {
  const NoiseCase& c = GetParam();
  Glob().AnalysisECG[3].Fill(0);
  if (c.period > 0)
    for (int i = 1; i <= 2500; ++i)
      Glob().AnalysisECG[3][i] = static_cast<std::int16_t>((i % c.period) < c.period / 2 ? c.amplitude : 0);
  Arrays().Trem[3] = 99;
  EstimateNoise(c.from, c.to, 3);
  EXPECT_GE(Arrays().Trem[3], c.tremLo) << c.what;
  EXPECT_LE(Arrays().Trem[3], c.tremHi) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, EstimateNoiseTest,
                         ::testing::Values(NoiseCase{"flat", 0, 0, 100, 300, 0, 0},
                                           NoiseCase{"window below 30 samples", 4, 10, 100, 129, 0, 0},
                                           NoiseCase{"period 4, 10 units", 4, 10, 100, 300, 9, 10},
                                           NoiseCase{"period 6, 20 units", 6, 20, 100, 300, 18, 20},
                                           NoiseCase{"slow waves are no tremor", 60, 50, 100, 300, 0, 0}));

// ---- Mains hum: removed by the smoothing, the QRS restored.

TEST(PrepareRowTest, MainsHumIsRemovedAndTheRAmplitudeKept) {
  synth::SynthOptions o;
  o.HeartRate = 70;
  const synth::SynthResult clean = test::SynthOrDie(o);
  o.Hum = 40;
  const synth::SynthResult hum = test::SynthOrDie(o);
  test::LoadIntoAnalysis(hum.Ecg, hum.Leads);
  PrepareRow(1);
  ASSERT_FALSE(Glob().AnalysisFailed);
  const tarr& x = Glob().AnalysisECG;
  for (int lead : {kLeadII, kLeadV1 + 3}) {
    int worst = 0;
    for (const auto& b : clean.Truth.Beats) {
      // Base line between T end and the next P: at most a few units of hum left (it was 80 peak to peak).
      for (int i = b.T.Off + 10; i <= b.T.Off + 40 && i <= 2490; ++i)
        worst = std::max(worst, std::abs(x[lead][i] - clean.Ecg[lead][i]));
      const int rClean = clean.Ecg[lead][b.R];
      EXPECT_NEAR(x[lead][b.R], rClean, 0.1 * std::abs(rClean) + 5) << "lead " << lead << " R " << b.R;
    }
    EXPECT_LE(worst, 8) << "lead " << lead;
  }
}

// ---- Whole preparations of stored examinations.

/// An examination object holding the ECG as an import delivers it (no archive behind it).
class PrepareEcgTest : public ::testing::Test {
 protected:
  void Store(const tarr& ecg, int strok, int ecgType) {
    TECG e{};
    e.data = ecg;
    e.strok = strok;
    e.ekgtype = static_cast<std::int16_t>(ecgType);
    pacient_.SetECG(e);
    Glob().AnExamNum = 3;
    Glob().AnalysisFailed = false;
  }
  void Prepare(bool filter) { PrepareEcgFrom(pacient_, filter); }
  TPacientInfo& Pacient() { return pacient_; }

  TPacientInfo pacient_;
};

synth::SynthResult Sinus() {
  synth::SynthOptions o;
  o.HeartRate = 72;
  o.Noise = 3;
  o.Hum = 10;
  return test::SynthOrDie(o);
}

TEST_F(PrepareEcgTest, FilteredEcgGoesBackToTheExamination) {
  const synth::SynthResult s = Sinus();
  Store(s.Ecg, 12, 1);
  Prepare(true);
  EXPECT_FALSE(Glob().AnalysisFailed);
  EXPECT_EQ(Glob().PrepExamNum, 3);
  EXPECT_EQ(Glob().LeadsPerRow, 12);
  EXPECT_EQ(Glob().RowCount, 1);
  EXPECT_EQ(Glob().SamplesPerRow, 2500);
  EXPECT_EQ(Glob().AnalysisECG2, Pacient().T_WithOut_Filter());
  EXPECT_NE(Glob().AnalysisECG, Pacient().T_WithOut_Filter());
  EXPECT_EQ(Pacient().T_With_Filter(), Glob().AnalysisECG);
  EXPECT_EQ(test::Matched(test::TruthR(s, 1), test::FoundBeats(1), 12), static_cast<int>(test::TruthR(s, 1).size()));
}

// Without filtering the analysis signal and the examination's filtered ECG are the stored samples.
TEST_F(PrepareEcgTest, WithoutFilterTheStoredSamplesAreAnalysed) {
  Store(Sinus().Ecg, 12, 1);
  Prepare(false);
  EXPECT_EQ(Glob().AnalysisECG, Pacient().T_WithOut_Filter());
  EXPECT_EQ(Pacient().T_With_Filter(), Pacient().T_WithOut_Filter());
}

// An examination with the diagnosis code 21 is analysed unfiltered: neither row filter touches it.
TEST(PrepareRowTest, DiagnosisCode21IsLeftUnfiltered) {
  const synth::SynthResult s = Sinus();
  for (int row = 1; row <= 2; ++row) {
    for (bool second : {false, true}) {
      test::LoadIntoAnalysis(s.Ecg, s.Leads);
      (second ? Glob().AnIsh.kd2 : Glob().AnIsh.kd1) = 21;
      PrepareRow(1);
      EXPECT_EQ(Glob().AnalysisECG, s.Ecg);
      Glob().LeadsPerRow = 6;
      Glob().SamplesPerRow = 800;
      PrepareRowShort(row);
      EXPECT_EQ(Glob().AnalysisECG, s.Ecg);
    }
  }
}

// The recording's shape from the lead table; the filters touch samples 1..N only.
struct ShapeCase {
  int strok, ecgType;
  int leadsPerRow, rows, samples;
};

class PrepareEcgShapeTest : public PrepareEcgTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(PrepareEcgShapeTest, DerivesTheShapeAndKeepsTheSamplesBehindTheRecord) {
  const ShapeCase c = GetParam();
  synth::SynthOptions o;
  o.HeartRate = 80;
  o.Channels = c.leadsPerRow;
  o.EcgType = static_cast<std::int16_t>(c.ecgType);
  o.Noise = 2;
  tarr ecg = test::SynthOrDie(o).Ecg;
  for (int l = 1; l <= 12; ++l)
    for (int i = c.samples + 1; i <= ECGBufLen; ++i) ecg[l][i] = static_cast<std::int16_t>((i * 7 + l) % 50);
  Store(ecg, c.strok, c.ecgType);
  Prepare(true);
  EXPECT_EQ(Glob().LeadsPerRow, c.leadsPerRow);
  EXPECT_EQ(Glob().RowCount, c.rows);
  EXPECT_EQ(Glob().SamplesPerRow, c.samples);
  EXPECT_FALSE(Glob().AnalysisFailed);
  for (int l = 1; l <= 12; ++l)
    for (int i = c.samples + 1; i <= ECGBufLen; ++i) ASSERT_EQ(Glob().AnalysisECG[l][i], ecg[l][i]) << l << " " << i;
  EXPECT_NE(Glob().AnalysisECG[1], ecg[1]);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PrepareEcgShapeTest,
                         ::testing::Values(ShapeCase{12, 1, 12, 1, 2500}, ShapeCase{0, 1, 6, 2, 2500},
                                           ShapeCase{6, 2, 6, 2, 1300}, ShapeCase{12, 3, 12, 1, 1250},
                                           ShapeCase{12, 4, 12, 1, 2500}, ShapeCase{12, 0, 12, 1, 800},
                                           ShapeCase{6, 0, 6, 2, 800}));

// ---- The fewest samples the preparation can see anything in (kMinAnalysedSamples).

// An ECG of type 2 as the imports deliver a short one: the first `n` samples of `first`, the rest of each
// lead repeating sample n.
tarr PaddedAfter(const tarr& first, int n) {
  tarr ecg = first;
  for (int l = 1; l <= 12; ++l)
    for (int i = n + 1; i <= ECGBufLen; ++i) ecg[l][i] = first[l][n];
  return ecg;
}

// A large zig-zag of period 4 in every lead (what makes the preparation smooth a second time, reaching
// furthest back), its last samples set apart.
tarr ZigZag(int n) {
  tarr x{};
  for (int l = 1; l <= 12; ++l) {
    for (int i = 1; i <= ECGBufLen; ++i) x[l][i] = static_cast<std::int16_t>(i % 4 == 0 ? 6000 : i % 4 == 2 ? -6000 : 0);
    x[l][n - 1] = 6000;
    x[l][n] = -6000;
  }
  return x;
}

int Candidates() {
  int n = 0;
  for (int l = 1; l <= 12; ++l) n += Arrays().PeakCnt[l];
  return n;
}

// Below the minimum the R-peak search finds no candidate in any lead, whatever the samples (a sinus
// rhythm's start, a large zig-zag); at the minimum the zig-zag's last samples already reach the search's
// first trigger (samples 22 and 27 of the smoothed lead), so it is the fewest the imports may store.
TEST_F(PrepareEcgTest, FewerSamplesThanTheMinimumShowNothingToTheRPeakSearch) {
  const tarr sinus = Sinus().Ecg;
  for (const tarr& first : {sinus, ZigZag(kMinAnalysedSamples - 1)}) {
    Store(PaddedAfter(first, kMinAnalysedSamples - 1), 12, 2);
    Prepare(true);
    EXPECT_TRUE(Glob().AnalysisFailed);
    EXPECT_EQ(Candidates(), 0);
  }
  Store(PaddedAfter(ZigZag(kMinAnalysedSamples), kMinAnalysedSamples), 12, 2);
  Prepare(true);
  EXPECT_GT(Candidates(), 0);
}

TEST_F(PrepareEcgTest, OtherChannelCountsAreRefused) {
  for (int strok : {1, 3, 4, 24}) {
    Store(Sinus().Ecg, strok, 1);
    Prepare(true);
    EXPECT_TRUE(Glob().AnalysisFailed) << strok;
    EXPECT_EQ(Glob().RowCount, 0) << strok;
    EXPECT_EQ(Glob().AnalysisECG, Pacient().T_WithOut_Filter()) << strok;
  }
}

// ---- Real annotated records: every QRS the cardiologists marked (lead ii) is found.

TEST(PrepareRowLudbTest, EveryMarkedQrsIsFound) {
  const std::filesystem::path dir = test::SharedData() / "ludb";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << test::MissingShared({"ludb"});
  for (int rec : {1, 8, 14, 22, 35, 38, 54, 57}) {
    tarr ecg;
    ASSERT_TRUE(test::ReadWfdb16(dir / (std::to_string(rec) + ".dat"), ecg)) << rec;
    std::ifstream jf(dir / (std::to_string(rec) + ".json"));
    const nlohmann::json j = nlohmann::json::parse(jf);
    std::vector<int> marked;
    for (const auto& w : j["leads"]["ii"])
      if (w["wave"] == "QRS") marked.push_back(w["peak"].get<int>() / 2 + 1);
    test::LoadIntoAnalysis(ecg, Otved::Default(1));
    PrepareRow(1);
    ASSERT_FALSE(Glob().AnalysisFailed) << rec;
    EXPECT_EQ(test::Matched(marked, test::FoundBeats(1), 37), static_cast<int>(marked.size())) << "record " << rec;
  }
}

}  // namespace
}  // namespace veltrum
