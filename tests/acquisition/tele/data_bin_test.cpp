// Data.bin of a tele-ECG job: the derived leads, the frames taken, and the files refused.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "acquisition/tele/simulators/tele_sim.h"
#include "acquisition/tele/tele_qor_work.h"

namespace veltrum::acquisition {
namespace {

std::istringstream Stream(const sim::Bytes& b) { return std::istringstream(std::string(b.begin(), b.end())); }

// A Data.bin of 8 channels whose frames hold the given first two values and then 10, 20, .. 60.
sim::Bytes Frames(std::initializer_list<std::pair<int, int>> s01) {
  auto ecg = std::make_unique<tarr>();
  int i = 0;
  for (const auto& [s0, s1] : s01) {
    ++i;
    (*ecg)[1][i] = static_cast<std::int16_t>(s0);
    (*ecg)[2][i] = static_cast<std::int16_t>(s1);
    for (int v = 0; v < 6; ++v) (*ecg)[7 + v][i] = static_cast<std::int16_t>(10 * (v + 1));
  }
  return sim::DataBinBytes(*ecg, 8, i);
}

TEST(DataBin, LimbLeadsDerivedWithHalvesToEven) {
  struct Case {
    int s0, s1;
    int III, aVR, aVL, aVF;
  };
  const Case cases[] = {
      {3, 4, 1, -4, 1, 2},    // -3.5 rounds to -4, 4 - round(1.5) = 2
      {1, 4, 3, -2, -1, 4},   // -2.5 to -2, round(0.5) = 0
      {-3, -2, 1, 2, -2, -0},  // 2.5 to 2, -3 - round(-1) = -2, -2 - round(-1.5) = 0
      {5, 3, -2, -4, 3, 1},   // round(1.5) = 2, round(2.5) = 2
  };
  for (const Case& c : cases) {
    auto leads = std::make_unique<tarr>();
    auto s = Stream(Frames({{c.s0, c.s1}}));
    ASSERT_EQ(ReadChannels(s, *leads), 1);
    const tarr& l = *leads;
    EXPECT_EQ(l[1][1], c.s0);
    EXPECT_EQ(l[2][1], c.s1);
    EXPECT_EQ(l[3][1], c.III) << c.s0 << " " << c.s1;
    EXPECT_EQ(l[4][1], c.aVR) << c.s0 << " " << c.s1;
    EXPECT_EQ(l[5][1], c.aVL) << c.s0 << " " << c.s1;
    EXPECT_EQ(l[6][1], c.aVF) << c.s0 << " " << c.s1;
    for (int v = 0; v < 6; ++v) EXPECT_EQ(l[7 + v][1], 10 * (v + 1));
  }
}

TEST(DataBin, FramesTakenUpTo2700) {
  auto ecg = std::make_unique<tarr>(sim::SimulatedEcg(2));
  struct Case {
    int frames;
    int read;
  };
  for (const Case c : {Case{2500, 2500}, Case{3000, 2700}, Case{1, 1}}) {
    auto leads = std::make_unique<tarr>();
    (*leads)[7][2600] = 5;  // the array is zeroed before the frames
    auto s = Stream(sim::DataBinBytes(*ecg, 8, c.frames));
    ASSERT_EQ(ReadChannels(s, *leads), c.read) << c.frames;
    for (int i = 1; i <= c.read; ++i) {
      ASSERT_EQ((*leads)[1][i], (*ecg)[1][std::min(i, 2700)]) << i;
      ASSERT_EQ((*leads)[12][i], (*ecg)[12][std::min(i, 2700)]) << i;
    }
    for (int i = c.read + 1; i <= ECGBufLen; ++i)
      for (int L = 1; L <= 12; ++L) ASSERT_EQ((*leads)[L][i], 0) << L << " " << i;
  }
}

// More than eight channels: the rest of each frame is skipped, not read as the next frame.
TEST(DataBin, ExtraChannelsAreSkipped) {
  auto ecg = std::make_unique<tarr>(sim::SimulatedEcg(4));
  auto leads = std::make_unique<tarr>();
  auto s = Stream(sim::DataBinBytes(*ecg, 11, 2500));
  ASSERT_EQ(ReadChannels(s, *leads), 2500);
  EXPECT_EQ((*leads)[2][2500], (*ecg)[2][2500]);
  EXPECT_EQ((*leads)[12][1234], (*ecg)[12][1234]);
}

TEST(DataBin, ShortLastFrameReadsAsZero) {
  auto leads = std::make_unique<tarr>();
  sim::Bytes b = Frames({{1, 2}, {7, 9}});
  b.resize(b.size() - 13);  // frame 2 keeps s0 and half of s1
  auto s = Stream(b);
  ASSERT_EQ(ReadChannels(s, *leads), 2);
  EXPECT_EQ((*leads)[1][2], 7);
  EXPECT_EQ((*leads)[2][2], 9 & 0xFF);
  EXPECT_EQ((*leads)[12][2], 0);
  // No frame at all after the descriptors: the first frame is read in any case, as zeros.
  sim::Bytes none = Frames({{1, 2}});
  none.resize(none.size() - 16);
  auto n = Stream(none);
  EXPECT_EQ(ReadChannels(n, *leads), 1);
  EXPECT_EQ((*leads)[2][1], 0);
}

TEST(DataBin, RefusedAtOnce) {
  auto ecg = std::make_unique<tarr>(sim::SimulatedEcg());
  sim::Bytes cutDescriptors = sim::DataBinBytes(*ecg, 8, 0);
  cutDescriptors.resize(cutDescriptors.size() - 3);
  const std::pair<const char*, sim::Bytes> cases[] = {
      {"no channels", sim::DataBinBytes(*ecg, 0, 2500)},
      {"seven channels", sim::DataBinBytes(*ecg, 7, 2500)},
      {"empty file", {}},
      {"one byte", {8}},
      {"descriptors past the end", cutDescriptors},
  };
  for (const auto& [name, bytes] : cases) {
    auto leads = std::make_unique<tarr>();
    (*leads)[1][1] = 5;
    auto s = Stream(bytes);
    EXPECT_THROW(ReadChannels(s, *leads), TTeleJobError) << name;
    EXPECT_EQ((*leads)[1][1], 0) << name;
  }
  auto leads = std::make_unique<tarr>();
  EXPECT_THROW(ReadChannelsFile("/nonexistent/Data.bin", *leads), TTeleJobError);
}

// Values whose derived leads leave the 16-bit range are held at its ends, never wrapped round.
TEST(DataBin, DerivedLeadsHeldInRange) {
  auto leads = std::make_unique<tarr>();
  auto s = Stream(Frames({{-32768, 32767}}));
  ReadChannels(s, *leads);
  EXPECT_EQ((*leads)[3][1], 32767);
  EXPECT_EQ((*leads)[6][1], 32767);  // 32767 + 16384
}

}  // namespace
}  // namespace veltrum::acquisition
