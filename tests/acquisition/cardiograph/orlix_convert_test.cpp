// The cardiographs' buffers to 12-lead ECGs: averaging, lead formulas with the half-to-even scaling,
// the padding, the Orlix-06 type rule and spike repair; the directory and its recording times.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <limits>

#include "acquisition/cardiograph/orlix_convert.h"
#include "acquisition/cardiograph/orlix_directory.h"
#include "platform/date_time.h"

namespace veltrum::cardiograph {
namespace {

int R(double v) { return static_cast<int>(std::nearbyint(v)); }

// Raw channels of N averaged samples; raw(ch, i) gives raw sample i of channel ch.
template <class F>
std::vector<std::uint8_t> Raw03(int N, F raw, std::size_t extra = 0) {
  std::vector<std::uint8_t> b(36 * static_cast<std::size_t>(N) + extra, 0);
  for (int ch = 0; ch < 8; ++ch)
    for (int i = 0; i < 2 * N; ++i) {
      const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(raw(ch, i)));
      const std::size_t at = 2 * (static_cast<std::size_t>(2 * N) * ch + i);
      b[at] = static_cast<std::uint8_t>(u & 0xFF);
      b[at + 1] = static_cast<std::uint8_t>(u >> 8);
    }
  return b;
}

template <class F>
std::vector<std::uint8_t> Raw06(int N, F raw) {
  std::vector<std::uint8_t> b(32 * static_cast<std::size_t>(N), 0);
  for (int t = 0; t < 2 * N; ++t)
    for (int ch = 0; ch < 8; ++ch) {
      const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(raw(ch, t)));
      const std::size_t at = 2 * (8 * static_cast<std::size_t>(t) + ch);
      b[at] = static_cast<std::uint8_t>(u & 0xFF);
      b[at + 1] = static_cast<std::uint8_t>(u >> 8);
    }
  return b;
}

// One averaged value per channel: both raw samples of a pair hold a and b.
struct Pair {
  int a, b;
};

struct LeadCase {
  const char* name;
  Pair I, II, C1;
  std::array<int, 7> expected;  // leads I, II, III, aVR, aVL, aVF, V1
};

class Orlix03Leads : public ::testing::TestWithParam<LeadCase> {};

TEST_P(Orlix03Leads, AveragesTruncateAndLeadsRoundHalfToEven) {
  const LeadCase& c = GetParam();
  const auto raw = [&](int ch, int i) {
    const Pair p = ch == 0 ? c.I : ch == 1 ? c.II : ch == 2 ? c.C1 : Pair{0, 0};
    return i % 2 == 0 ? p.a : p.b;
  };
  const TECG e = ConvertOrlix03ECG(Raw03(4, raw), 4);
  for (int lead = 1; lead <= 7; ++lead) EXPECT_EQ(e.data[lead][1], c.expected[lead - 1]) << "lead " << lead;
}

// V1 = C1 × 0.26 with I = II = 0 shows the average itself: (−3, 0) → −1 → 0 (−2 would give −1);
// (3, 0) → 1 → 0 (2 would give 1); (−11, 0) → −5 → −1 (−6: −2); (11, 0) → 5 → 1 (6: 2).
INSTANTIATE_TEST_SUITE_P(
    Table, Orlix03Leads,
    ::testing::Values(LeadCase{"avg_minus_3_0", {0, 0}, {0, 0}, {-3, 0}, {0, 0, 0, 0, 0, 0, 0}},
                      LeadCase{"avg_3_0", {0, 0}, {0, 0}, {3, 0}, {0, 0, 0, 0, 0, 0, 0}},
                      LeadCase{"avg_minus_11_0", {0, 0}, {0, 0}, {-11, 0}, {0, 0, 0, 0, 0, 0, -1}},
                      LeadCase{"avg_11_0", {0, 0}, {0, 0}, {11, 0}, {0, 0, 0, 0, 0, 0, 1}},
                      LeadCase{"I100_II200", {100, 100}, {200, 200}, {0, 0}, {26, 52, 26, -39, 0, 39, -26}},
                      // 25 × 0.26 = 6.5 → 6 and 75 × 0.26 = 19.5 → 20 (halves to even).
                      LeadCase{"I25", {25, 25}, {0, 0}, {0, 0}, {6, 0, -6, -3, 6, -3, -2}},
                      LeadCase{"I75", {75, 75}, {0, 0}, {0, 0}, {20, 0, -20, -10, 20, -10, -6}}),
    [](const ::testing::TestParamInfo<LeadCase>& p) { return std::string(p.param.name); });

TEST(Orlix03Convert, PaddingCutAndLayout) {
  // 36 000 bytes: 1000 samples, then sample 1000 repeated up to 2500.
  const auto ramp = [](int ch, int i) { return ch == 0 ? 10 * (i / 2 + 1) : 0; };
  const std::vector<std::uint8_t> b1000 = Raw03(1000, ramp);
  ASSERT_EQ(b1000.size(), 36000u);
  const TECG e = ConvertOrlix03ECG(b1000, static_cast<int>(b1000.size() / 36));
  EXPECT_EQ(e.data[1][1], 3);
  EXPECT_EQ(e.data[1][999], R(9990 * 0.26));
  EXPECT_EQ(e.data[1][1000], R(10000 * 0.26));
  EXPECT_EQ(e.data[1][1001], e.data[1][1000]);
  EXPECT_EQ(e.data[1][2500], e.data[1][1000]);
  EXPECT_EQ(e.ekgtype, 2);
  EXPECT_EQ(e.strok, 12);
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(e.numotv[n], 0);

  // 3000 samples are cut to 2500.
  const TECG cut = ConvertOrlix03ECG(Raw03(3000, [](int ch, int i) { return ch == 1 ? (i / 2 < 2500 ? 100 : 1000) : 0; }), 3000);
  EXPECT_EQ(cut.data[2][2500], 26);
  EXPECT_EQ(cut.data[2][2501], 0);  // past the record: the buffer's room for averaged complexes stays empty

  // A size not a multiple of 36: N = size div 36, the remainder is not read.
  std::vector<std::uint8_t> odd = Raw03(10, [](int ch, int) { return ch == 1 ? 200 : 0; }, 35);
  odd.back() = 0x7F;
  const TECG o = ConvertOrlix03ECG(odd, static_cast<int>(odd.size() / 36));
  EXPECT_EQ(o.data[2][10], 52);
  EXPECT_EQ(o.data[2][2500], 52);
}

TEST(Orlix03Convert, ShortBufferIsReadAsFarAsItGoes) {
  // N claims more than the buffer holds: nothing outside it is read (ASan), the samples read are kept.
  const std::vector<std::uint8_t> b = Raw03(4, [](int ch, int) { return ch == 0 ? 100 : 0; });
  const TECG e = ConvertOrlix03ECG(std::vector<std::uint8_t>(b.begin(), b.begin() + 40), 4);
  EXPECT_EQ(e.data[1][1], 26);
  const TECG none = ConvertOrlix03ECG({}, 1000);
  EXPECT_EQ(none.data[1][1], 0);
}

TEST(Orlix06Convert, InterleavedChannels) {
  // Distinct constants per channel: each lands in its own lead.
  const int k[8] = {100, 200, 300, 400, 500, 600, 700, 800};
  const TECG e = ConvertOrlix06ECG(Raw06(10, [&](int ch, int) { return k[ch]; }), 10);
  EXPECT_EQ(e.data[1][1], 26);
  EXPECT_EQ(e.data[2][1], 52);
  EXPECT_EQ(e.data[3][1], 26);
  for (int v = 1; v <= 6; ++v) EXPECT_EQ(e.data[6 + v][1], R((k[1 + v] - 100.0) * 0.26)) << "V" << v;
  EXPECT_EQ(e.ekgtype, 2);
}

TEST(Orlix06Convert, TypeByLengthAndPadding) {
  const auto flat = [](int ch, int) { return ch == 0 ? 100 : 0; };
  const std::vector<std::uint8_t> b2600 = Raw06(2600, flat);
  ASSERT_EQ(b2600.size(), 83200u);
  const TECG t1 = ConvertOrlix06ECG(b2600, static_cast<int>(b2600.size() / 32));
  EXPECT_EQ(t1.ekgtype, 1);
  EXPECT_EQ(t1.data[1][2500], 26);
  EXPECT_EQ(t1.data[1][2501], 0);

  const std::vector<std::uint8_t> b1300 = Raw06(1300, [](int ch, int t) { return ch == 0 ? (t / 2 == 1299 ? 200 : 100) : 0; });
  ASSERT_EQ(b1300.size(), 41600u);
  const TECG t2 = ConvertOrlix06ECG(b1300, 1300);
  EXPECT_EQ(t2.ekgtype, 2);
  EXPECT_EQ(t2.data[1][1299], 26);
  EXPECT_EQ(t2.data[1][1300], 52);
  for (int s = 1301; s <= 2500; ++s) ASSERT_EQ(t2.data[1][s], t2.data[1][1300]) << s;
}

TEST(Orlix06Convert, SpikesTakeTheSampleBefore) {
  // Lead I samples 50, 900, 950, 100 (raw ÷ 0.26) become 50, 50, 50, 100; a first sample of 900 stays.
  const double lead[] = {50, 900, 950, 100};
  const TECG e = ConvertOrlix06ECG(Raw06(4, [&](int ch, int t) { return ch == 0 ? static_cast<int>(lead[t / 2] / 0.26) : 0; }), 4);
  EXPECT_EQ(e.data[1][1], 50);
  EXPECT_EQ(e.data[1][2], 50);
  EXPECT_EQ(e.data[1][3], 50);
  EXPECT_EQ(e.data[1][4], 100);

  const TECG first = ConvertOrlix06ECG(Raw06(2, [](int ch, int t) { return ch == 0 ? (t < 2 ? 3462 : 100) : 0; }), 2);
  EXPECT_EQ(first.data[1][1], 900);
  EXPECT_EQ(first.data[1][2], 26);
}

TEST(OrlixEncode, RoundTripThroughTheConversion) {
  tarr ecg{};
  for (int s = 1; s <= ECGLen; ++s) {
    ecg[1][s] = static_cast<std::int16_t>(s % 200 - 100);
    ecg[2][s] = static_cast<std::int16_t>(150 - s % 300);
    for (int v = 7; v <= 12; ++v) ecg[v][s] = static_cast<std::int16_t>((s * v) % 400 - 200);
  }
  const TOrlixChannels c = ChannelsOfECG(ecg, ECGLen);
  for (const bool six : {false, true}) {
    const std::vector<std::uint8_t> b = six ? EncodeOrlix06ECG(c) : EncodeOrlix03ECG(c);
    const TECG e = six ? ConvertOrlix06ECG(b, static_cast<int>(b.size() / 32)) : ConvertOrlix03ECG(b, static_cast<int>(b.size() / 36));
    for (int lead : {1, 2, 7, 12})
      for (int s = 1; s <= ECGLen; s += 97) EXPECT_NEAR(e.data[lead][s], ecg[lead][s], 1) << lead << " " << s << " " << six;
  }
}

TEST(Orlix06Directory, EntriesAndRemainder) {
  const std::vector<TOrlix06DirEntry> in = {{3, 46371.5}, {-5, 0.25}, {9, std::numeric_limits<double>::quiet_NaN()}};
  std::vector<std::uint8_t> bytes = EncodeOrlix06Directory(in);
  ASSERT_EQ(bytes.size(), 36u);
  bytes.resize(40, 0xFF);  // 40 bytes: still three entries
  const std::vector<TOrlix06DirEntry> out = ParseOrlix06Directory(bytes);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].Id, 3);
  EXPECT_EQ(out[0].Time, 46371.5);
  EXPECT_EQ(out[1].Id, -5);
  EXPECT_TRUE(std::isnan(out[2].Time));
  EXPECT_TRUE(ParseOrlix06Directory({}).empty());
}

TEST(Orlix06Directory, RecordingTimes) {
  const TDateTime day = EncodeDate(2026, 12, 15);
  struct Case {
    double t;
    TDateTime date;
    int minutes;
    bool valid;
  } cases[] = {
      {day + (9 * 60 + 30) / 1440.0, day, 9 * 60 + 30, true},
      {day + 0.999999, day, 23 * 60 + 59, true},   // 23:59:59.9: not the next day
      {day, day, 0, true},
      {std::numeric_limits<double>::quiet_NaN(), Today(), 0, false},
      {std::numeric_limits<double>::infinity(), Today(), 0, false},
      {1e300, Today(), 0, false},
      {-1e9, Today(), 0, false},
  };
  for (const Case& c : cases) {
    const TRecordingTime r = RecordingTime(c.t);
    EXPECT_EQ(r.Valid, c.valid) << c.t;
    EXPECT_EQ(r.Date, c.date) << c.t;
    EXPECT_EQ(r.Minutes, c.minutes) << c.t;
  }
}

}  // namespace
}  // namespace veltrum::cardiograph
