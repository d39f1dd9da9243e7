// The measurement record: its stored layout of 5008 bytes and whole-record copies.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "archive/analysis_globals.h"

namespace veltrum {
namespace {

// Gives each element within a table its own value, so a shifted or swapped element shows up in a
// comparison. Columns stay below the row factor: TC[1][2] is 102.25, and TP[1][1] is -17. The
// fraction .25 is exact in binary, which permits comparison without tolerance.
TMeasRec Distinct() {
  TMeasRec m;
  m.ExamNum = -123456;
  for (int r = 0; r <= 12; ++r)
    for (int c = 1; c <= 44; ++c) m.TC[r][c] = r * 100 + c + 0.25;
  for (int l = 1; l <= 12; ++l)
    for (int c = 1; c <= 15; ++c) m.TP[l][c] = static_cast<std::int16_t>(-(l * 16 + c));
  for (int j = 1; j <= 34; ++j) m.Tp0[j] = static_cast<std::int16_t>(1000 + j);
  return m;
}

double F64At(const std::array<std::uint8_t, TMeasRec::kSize>& b, std::size_t off) {
  std::uint64_t bits = 0;
  // Starts at the highest byte, so the value comes out the same whatever the byte order of the
  // host.
  for (int k = 7; k >= 0; --k) bits = bits << 8 | b[off + static_cast<std::size_t>(k)];
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

int I16At(const std::array<std::uint8_t, TMeasRec::kSize>& b, std::size_t off) {
  // The cast restores the sign: bytes EF FF combine to 65519 and become -17.
  return static_cast<std::int16_t>(b[off] | b[off + 1] << 8);
}

TEST(MeasurementRecord, StoredLayoutIsPackedLittleEndian) {
  std::array<std::uint8_t, TMeasRec::kSize> b{};
  Distinct().Encode(b.data());
  EXPECT_EQ(TMeasRec::kSize, 5008u);
  EXPECT_EQ(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24, -123456);
  // Rows follow one another, 44 doubles each, after the 4 bytes of ExamNum. The last TC value
  // starts at 4 + 571 * 8 = 4572, so TP begins at 4580.
  const struct {
    int row, col;
    std::size_t offset;
  } tc[] = {{0, 1, 4}, {0, 44, 4 + 43 * 8}, {1, 1, 4 + 44 * 8}, {12, 44, 4 + (13 * 44 - 1) * 8}};
  for (const auto& c : tc) EXPECT_EQ(F64At(b, c.offset), c.row * 100 + c.col + 0.25) << c.row << "," << c.col;
  EXPECT_EQ(I16At(b, 4580), -(1 * 16 + 1));        // TP[1][1] right after TC
  EXPECT_EQ(I16At(b, 4580 + 179 * 2), -(12 * 16 + 15));  // TP[12][15]
  EXPECT_EQ(I16At(b, 4940), 1001);                 // Tp0[1]
  EXPECT_EQ(I16At(b, 5006), 1034);                 // Tp0[34], the last two bytes
}

TEST(MeasurementRecord, DecodeGivesBackTheRecord) {
  std::array<std::uint8_t, TMeasRec::kSize> b{};
  const TMeasRec m = Distinct();
  m.Encode(b.data());
  EXPECT_EQ(TMeasRec::Decode(b.data()), m);
}

}  // namespace
}  // namespace veltrum
