/*
 * Checks a delta code for 16-bit ECG samples, first on single channels and then on the three
 * records built from them. The helpers encode, decode and pick out single sign bits and
 * magnitudes, so the stored form is tested apart from the round trip. The encoder codes a sample
 * against the level the decoder will have reached, starting from 0, so what a clipped difference
 * leaves over is made up by later samples. Single channels count samples from 0, the records from
 * 1. Output is often prefilled with a marker value to show which places a call writes.
 */
#include "archive/delta_code.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/rounding.h"

namespace veltrum {
namespace {

// Sign bit and magnitude of sample i (0-based) of a coded channel, read straight from the byte format.
struct SampleCode {
  // Set for a fall; a zero difference leaves it clear.
  bool negative;
  int magnitude;
};
// A group is one sign byte, with bit k for its sample k, followed by up to eight magnitudes.
// Sample 10 has group offset 9 and k = 2, so its sign is bit 2 of byte 9 and its magnitude is byte
// 12.
SampleCode CodeOf(const std::vector<std::uint8_t>& code, int i) {
  const std::size_t group = static_cast<std::size_t>(i / 8) * 9;
  const int k = i % 8;
  return {((code[group] >> k) & 1) != 0, code[group + 1 + static_cast<std::size_t>(k)]};
}

// The 0xEE fill keeps a byte that the encoder leaves out from passing for a zero magnitude or an
// empty sign byte.
std::vector<std::uint8_t> Encode(const std::vector<std::int16_t>& x) {
  std::vector<std::uint8_t> code(static_cast<std::size_t>(CodedChannelBytes(static_cast<int>(x.size()))), 0xEE);
  EncodeChannel(x.data(), static_cast<int>(x.size()), code.data());
  return code;
}

// The sample count has to come from the caller because the coded bytes hold no length. The fill
// makes a sample the decoder skips stand out.
std::vector<std::int16_t> Decode(const std::vector<std::uint8_t>& code, int samples) {
  std::vector<std::int16_t> y(static_cast<std::size_t>(samples), 0x5555);
  DecodeChannel(code.data(), samples, y.data());
  return y;
}

TEST(DeltaCodeChannel, WorkedExampleClipsAndCarriesTheError) {
  const std::vector<std::int16_t> x = {5, 3, 3, 300, 10, -2, -2, 0};
  const std::vector<std::uint8_t> code = Encode(x);
  // The differences are 5, -2, 0, 297, -248, -12, 0 and 2. The 297 is clipped to 255, which leaves
  // the level at 3 + 255 = 258, and the next difference is taken from there: 10 - 258 = -248.
  // Falls at samples 1, 4 and 5 set bits 2 + 16 + 32 = 50.
  EXPECT_EQ(code, (std::vector<std::uint8_t>{50, 5, 2, 0, 255, 248, 12, 0, 2}));
  EXPECT_EQ(Decode(code, 8), (std::vector<std::int16_t>{5, 3, 3, 258, 10, -2, -2, 0}));
}

// A flat channel: |v| in clipped steps of 255 with the sign of v, the rest, then zero differences.
class FlatChannel : public ::testing::TestWithParam<int> {};

TEST_P(FlatChannel, ReachesTheLevelInClippedStepsThenCodesZeros) {
  const int v = GetParam();
  const int samples = ECGLen;
  const std::vector<std::int16_t> x(samples, static_cast<std::int16_t>(v));
  const std::vector<std::uint8_t> code = Encode(x);
  const std::vector<std::int16_t> y = Decode(code, samples);

  // For v = 1000 this gives 255, 255, 255 and 235. A multiple of 255 has no rest, so 32640 takes
  // exactly 128 full steps. The arithmetic is done in int because the magnitude of -32768 does not
  // fit in 16 bits.
  std::vector<int> steps(static_cast<std::size_t>(std::abs(v) / 255), 255);
  if (std::abs(v) % 255 != 0) steps.push_back(std::abs(v) % 255);
  int level = 0;
  for (int i = 0; i < samples; ++i) {
    const int m = i < static_cast<int>(steps.size()) ? steps[static_cast<std::size_t>(i)] : 0;
    level += v < 0 ? -m : m;
    const SampleCode c = CodeOf(code, i);
    ASSERT_EQ(c.magnitude, m) << "sample " << i + 1;
    // Once the level is reached the difference is 0, and its sign bit must be clear even in a
    // negative channel.
    ASSERT_EQ(c.negative, v < 0 && m > 0) << "sample " << i + 1;
    ASSERT_EQ(y[static_cast<std::size_t>(i)], level) << "sample " << i + 1;
  }
  EXPECT_EQ(y.back(), v);
}

// The values lie on both sides of one full step (255, 256) and at the 16-bit limits, where 32767
// and -32768 need 129 steps.
INSTANTIATE_TEST_SUITE_P(Levels, FlatChannel, ::testing::Values(0, 1, -1, 100, 255, -255, 256, 1000, -1000, 32767,
                                                                -32768, 32640, -32767));

TEST(DeltaCodeChannel, StepOf1000IsReachedAfterFourSamplesAndExactFromThen) {
  std::vector<std::int16_t> x(40, 0);
  for (std::size_t i = 10; i < x.size(); ++i) x[i] = 1000;
  const std::vector<std::uint8_t> code = Encode(x);
  const std::vector<std::int16_t> y = Decode(code, 40);
  // The rise starts from level 0 at sample 10: three full steps reach 765 and 235 completes 1000.
  const int expectedMagnitudes[] = {255, 255, 255, 235, 0, 0};
  const int expectedLevels[] = {255, 510, 765, 1000, 1000, 1000};
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(CodeOf(code, 10 + j).magnitude, expectedMagnitudes[j]) << j;
    EXPECT_FALSE(CodeOf(code, 10 + j).negative) << j;
    EXPECT_EQ(y[static_cast<std::size_t>(10 + j)], expectedLevels[j]) << j;
  }
  for (std::size_t i = 14; i < x.size(); ++i) EXPECT_EQ(y[i], 1000) << i;
  // And back down: the same clipped steps with the sign bits set.
  x.assign(40, 1000);
  // The fall starts at sample 20, long after the four samples the decoder needs to climb to 1000,
  // so it begins from the exact level.
  for (std::size_t i = 20; i < x.size(); ++i) x[i] = 0;
  const std::vector<std::uint8_t> down = Encode(x);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(CodeOf(down, 20 + j).magnitude, expectedMagnitudes[j]) << j;
    EXPECT_TRUE(CodeOf(down, 20 + j).negative) << j;
  }
  EXPECT_EQ(Decode(down, 40).back(), 0);
}

// Differences and sums wrap in 16 bits on both sides: a jump across the 16-bit limit is one small step.
struct WrapCase {
  // Becomes part of the test name, so it must be unique within the suite and hold no spaces or
  // punctuation.
  const char* name;
  std::int16_t from, to;
  bool negative;
  int magnitude;
  std::int16_t decoded;
};

class SixteenBitLimits : public ::testing::TestWithParam<WrapCase> {};

TEST_P(SixteenBitLimits, JumpAcrossTheLimitIsCodedAsTheWrappedDifference) {
  const WrapCase& c = GetParam();
  // Starting from 0, a level at either limit takes 129 clipped steps, so 299 samples are enough to
  // settle before the last one jumps.
  std::vector<std::int16_t> x(300, c.from);
  x[299] = c.to;
  const std::vector<std::uint8_t> code = Encode(x);
  const std::vector<std::int16_t> y = Decode(code, 300);
  EXPECT_EQ(y[298], c.from);  // the level has been reached before the jump
  EXPECT_EQ(CodeOf(code, 299).negative, c.negative);
  EXPECT_EQ(CodeOf(code, 299).magnitude, c.magnitude);
  EXPECT_EQ(y[299], c.decoded);
}

// From 32767 to -32768 the difference is -65535, which wraps to +1. From 32700 to -32700 it is
// -65400, which wraps to +136. In the last case the decoder ends at -33023 + 65536 = 32513, a
// single clipped step away from its start.
INSTANTIATE_TEST_SUITE_P(Cases, SixteenBitLimits,
                         ::testing::Values(WrapCase{"MaxToMin", 32767, -32768, false, 1, -32768},
                                           WrapCase{"MinToMax", -32768, 32767, true, 1, 32767},
                                           WrapCase{"NearMaxToNearMin", 32700, -32700, false, 136, -32700},
                                           // 0 - (-32768) wraps to -32768: a clipped fall that wraps past the top
                                           WrapCase{"MinToZero", -32768, 0, true, 255, -32768 - 255 + 65536}),
                         [](const ::testing::TestParamInfo<WrapCase>& p) { return std::string(p.param.name); });

TEST(DeltaCodeChannel, RampThatWrapsThroughTheLimitDecodesExactlyAtEverySample) {
  std::vector<std::int16_t> x(ECGLen);
  // The difference is -20 at each sample, even from -32760 to 32756 where the value wraps, so
  // nothing is clipped and the round trip has to be exact.
  for (int i = 0; i < ECGLen; ++i) x[static_cast<std::size_t>(i)] = Wrap16(-20 * (i + 1));  // passes -32768
  EXPECT_EQ(Decode(Encode(x), ECGLen), x);
}

TEST(DeltaCodeChannel, DecoderSumsWrapInSixteenBits) {
  // 129 clipped rises of 255 go past 32767 and come out wrapped.
  std::vector<std::int16_t> x(200, 32767);
  // A channel that only rises gives sign bytes of 0. The loop below replaces just the magnitudes
  // and skips those sign bytes, so the decoder adds 255 at each sample.
  std::vector<std::uint8_t> code = Encode(x);
  for (int i = 0; i < 200; ++i) code[static_cast<std::size_t>(i / 8 * 9 + 1 + i % 8)] = 255;
  const std::vector<std::int16_t> y = Decode(code, 200);
  EXPECT_EQ(y[127], 32640);
  // After 128 rises the level is 32640; one more gives 32895, which wraps to -32641.
  EXPECT_EQ(y[128], Wrap16(32640 + 255));
  EXPECT_LT(y[128], 0);
}

// Where a channel ends: S samples take floor(S/8) groups of 9 bytes and a last group of 1 + S mod 8.
struct ExtentCase {
  int samples;
  int bytes;
};

class ChannelExtent : public ::testing::TestWithParam<ExtentCase> {};

// A length divisible by 8 has no last partial group: 1248 samples take 156 * 9 = 1404 bytes, while
// 2500 take 312 * 9 + 1 + 4 = 2813.
TEST_P(ChannelExtent, LastByteIsTheLastMagnitudeAndNothingIsWrittenBehindIt) {
  const ExtentCase& c = GetParam();
  ASSERT_EQ(CodedChannelBytes(c.samples), c.bytes);
  // The last four samples fall (sign bits set); the unused high bits of the last sign byte stay 0.
  std::vector<std::int16_t> x(static_cast<std::size_t>(c.samples), 0);
  // For 9 samples, samples 5 to 8 become -1, -2, -3 and -4, and the last is then set to -7. The
  // lower bound of 0 keeps the index valid for a channel of one sample.
  for (int i = std::max(0, c.samples - 4); i < c.samples; ++i) {
    x[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(c.samples - 5 - i);
  }
  x.back() = -7;
  // The last magnitude is the drop from the sample before it, or from the starting level 0 when
  // there is only one. With 9 samples it is -3 + 7 = 4.
  const int before = c.samples > 1 ? x[x.size() - 2] : 0;
  // The 16 extra bytes keep their fill only if the encoder stops at the computed length.
  std::vector<std::uint8_t> code(static_cast<std::size_t>(c.bytes) + 16, 0xEE);
  EncodeChannel(x.data(), c.samples, code.data());
  for (std::size_t i = static_cast<std::size_t>(c.bytes); i < code.size(); ++i) ASSERT_EQ(code[i], 0xEE) << i;
  EXPECT_EQ(code[static_cast<std::size_t>(c.bytes - 1)], before - (-7));
  const int lastK = (c.samples - 1) % 8;
  const std::uint8_t lastSign = code[static_cast<std::size_t>((c.samples - 1) / 8 * 9)];
  EXPECT_EQ(lastSign >> (lastK + 1), 0) << "bits after the last sample";
  EXPECT_TRUE((lastSign >> lastK) & 1);
  code.resize(static_cast<std::size_t>(c.bytes));
  EXPECT_EQ(Decode(code, c.samples), x);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ChannelExtent,
                         ::testing::Values(ExtentCase{1, 2}, ExtentCase{8, 9}, ExtentCase{9, 11},
                                           ExtentCase{TestECGLen, 1404}, ExtentCase{ECGLen, 2813}));

// ---- The three stores.

// A sawtooth near 0 with differences well inside 255, distinct per channel, so it decodes exactly.
std::int16_t Wave(int channel, int i) { return static_cast<std::int16_t>((i * (channel + 3)) % 200 - 100 + channel); }

// Fills the leads up to ECGBufLen, so samples behind ECGLen hold data that the code must not
// store.
std::unique_ptr<tarr> WaveECG() {
  auto t = std::make_unique<tarr>();
  for (int lead = 1; lead <= 12; ++lead)
    for (int i = 1; i <= ECGBufLen; ++i) (*t)[lead][i] = Wave(lead, i);
  return t;
}

TEST(MainECG, ChannelKHoldsLeadStoredLeadNumsKAndDecodesBackIntoIt) {
  const auto src = WaveECG();
  auto code = std::make_unique<tarr3>();
  EncodeMainECG(*src, *code);
  // Position k - 1 names the lead stored in channel k. III and aVL have no channel; the decoder
  // computes them from the stored leads.
  const int expectedLeads[] = {kLeadI, kLeadII, 7, 8, 9, 10, 11, 12, kLeadAVR, kLeadAVF};
  for (int k = 1; k <= 10; ++k) {
    // Decoding each channel on its own checks the storage order, which a round trip alone would
    // not reveal if encoder and decoder shared the same wrong order.
    std::vector<std::int16_t> y(ECGLen);
    DecodeChannel((*code)[k].Data(), ECGLen, y.data());
    for (int i = 1; i <= ECGLen; ++i) ASSERT_EQ(y[static_cast<std::size_t>(i - 1)], Wave(expectedLeads[k - 1], i)) << k;
  }
  auto t = std::make_unique<tarr>();
  // 4321 lies outside the range of the wave, so a sample left unwritten cannot match by chance.
  FillAll(*t, std::int16_t{4321});
  DecodeMainECG(*code, *t);
  for (int lead : expectedLeads)
    for (int i = 1; i <= ECGLen; ++i) ASSERT_EQ((*t)[lead][i], (*src)[lead][i]) << lead << " " << i;
  for (int i = 1; i <= ECGLen; ++i) {
    ASSERT_EQ((*t)[kLeadIII][i], (*src)[kLeadII][i] - (*src)[kLeadI][i]) << i;
    ASSERT_EQ((*t)[kLeadAVL][i], -(*src)[kLeadAVR][i] - (*src)[kLeadAVF][i]) << i;
  }
  // Samples 2501..2700 hold the averaged complexes of the analysis: never written by the decoder.
  for (int lead = 1; lead <= 12; ++lead)
    for (int i = ECGLen + 1; i <= ECGBufLen; ++i) ASSERT_EQ((*t)[lead][i], 4321) << lead << " " << i;
}

TEST(MainECG, DerivedLeadsUseSixteenBitArithmetic) {
  struct At {
    int sample;
    std::int16_t I, II, aVR, aVF, III, aVL;
  };
  const At cases[] = {{1200, 100, 150, -125, 100, 50, 25},
                      {1800, -32768, 32767, -32768, 0, -1, -32768},
                      {2500, 20, -30, 40, -50, -50, 10}};
  auto src = WaveECG();
  for (const At& c : cases) {
    // A plateau long enough for the code to reach the extreme levels.
    for (int i = c.sample - 200; i <= c.sample; ++i) {
      (*src)[kLeadI][i] = c.I;
      (*src)[kLeadII][i] = c.II;
      (*src)[kLeadAVR][i] = c.aVR;
      (*src)[kLeadAVF][i] = c.aVF;
    }
  }
  auto code = std::make_unique<tarr3>();
  EncodeMainECG(*src, *code);
  auto t = std::make_unique<tarr>();
  DecodeMainECG(*code, *t);
  for (const At& c : cases) {
    EXPECT_EQ((*t)[kLeadIII][c.sample], c.III) << c.sample;
    EXPECT_EQ((*t)[kLeadAVL][c.sample], c.aVL) << c.sample;
  }
}

// Zero bytes mean zero differences from level 0, so the stored leads and the two derived from them
// come out as 0, while the sample behind ECGLen keeps its fill.
TEST(MainECG, RecordNeverWrittenDecodesToZeros) {
  auto code = std::make_unique<tarr3>();
  auto t = std::make_unique<tarr>();
  FillAll(*t, std::int16_t{9});
  DecodeMainECG(*code, *t);
  for (int lead = 1; lead <= 12; ++lead) {
    for (int i = 1; i <= ECGLen; ++i) ASSERT_EQ((*t)[lead][i], 0) << lead << " " << i;
    EXPECT_EQ((*t)[lead][ECGLen + 1], 9);
  }
}

struct SelectorCase {
  int selector;
  bool decodes;
};

class LongECG : public ::testing::TestWithParam<SelectorCase> {};

// The selector only decides whether anything is decoded. A valid one yields the first three of the
// nine blocks of 2500 samples and leaves the rest alone; any other sets all 22500 samples to 0.
TEST_P(LongECG, DecodesOnlyForLeads1To12AndKeepsSamplesBehind7500) {
  auto src = std::make_unique<TLongECG>();
  // Sample 2501 is 7 and the one before it is -99, so a level carried over from block 1 would give
  // a first magnitude of 106 in place of 7.
  for (int i = 1; i <= 22500; ++i) (*src)[i] = Wave(1 + (i - 1) / 2500, i);
  auto code = std::make_unique<tarrd>();
  EncodeLongECG(*src, *code);
  // Every block starts again from 0: the first magnitude of block 2 is its first sample itself.
  EXPECT_EQ((*code)[2][2], std::abs(Wave(2, 2501)));
  auto ecg = std::make_unique<TLongECG>();
  ecg->Fill(77);
  DecodeLongECG(*code, GetParam().selector, *ecg);
  for (int i = 1; i <= 22500; ++i) {
    const int expected = !GetParam().decodes ? 0 : i <= 7500 ? (*src)[i] : 77;
    ASSERT_EQ((*ecg)[i], expected) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(LongLeadReg, LongECG,
                         ::testing::Values(SelectorCase{0, false}, SelectorCase{13, false}, SelectorCase{-1, false},
                                           SelectorCase{1, true}, SelectorCase{2, true}, SelectorCase{12, true}));

class TestECG : public ::testing::TestWithParam<SelectorCase> {};

// Only 1248 samples per channel are stored, which fills whole groups of eight. The decoder gives
// the last two places the value of sample 1248, so the 999 and -999 in the source must not come
// back.
TEST_P(TestECG, DecodesOnlyForTypes1To6AndRepeatsSample1248) {
  auto src = std::make_unique<TTestECG>();
  for (int c = 1; c <= 3; ++c) {
    for (int i = 1; i <= 1250; ++i) (*src)[c][i] = Wave(c + 3, i);
    (*src)[c][1249] = 999;  // not stored
    (*src)[c][1250] = -999;
  }
  auto code = std::make_unique<tarrp>();
  EncodeTestECG(*src, *code);
  auto ecg = std::make_unique<TTestECG>();
  // An invalid selector has to overwrite this fill with zeros in all 1250 places of each channel.
  FillAll(*ecg, std::int16_t{55});
  DecodeTestECG(*code, GetParam().selector, *ecg);
  for (int c = 1; c <= 3; ++c) {
    for (int i = 1; i <= 1250; ++i) {
      const int expected = !GetParam().decodes ? 0 : i <= TestECGLen ? (*src)[c][i] : (*src)[c][TestECGLen];
      ASSERT_EQ((*ecg)[c][i], expected) << c << " " << i;
    }
  }
}

// 0 and 7 lie just outside the valid range, 1 and 6 are its ends.
INSTANTIATE_TEST_SUITE_P(TestECGType, TestECG,
                         ::testing::Values(SelectorCase{0, false}, SelectorCase{7, false}, SelectorCase{-2, false},
                                           SelectorCase{1, true}, SelectorCase{6, true}));

}  // namespace
}  // namespace veltrum
