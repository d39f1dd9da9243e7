/*
 * Converts between double and the 6-byte real by splitting a value into exponent and fraction; the
 * leading 1 is not stored, so decoding adds it and encoding drops it.
 */
#include "interpretation/conclusion/real48.h"

#include <cmath>

namespace veltrum {
namespace {
constexpr int kBias = 129;
constexpr int kFractionBits = 39;
}  // namespace

double DecodeReal48(const std::uint8_t* b) {
  const int e = b[0];
  if (e == 0) return 0.0;
  std::uint64_t f = 0;
  for (int i = 4; i >= 1; --i) f = (f << 8) | b[i];
  f |= static_cast<std::uint64_t>(b[5] & 0x7F) << 32;
  const double m = std::ldexp(static_cast<double>((std::uint64_t{1} << kFractionBits) | f), e - kBias - kFractionBits);
  return (b[5] & 0x80) != 0 ? -m : m;
}

std::optional<Real48Bytes> EncodeReal48(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  Real48Bytes r{};
  if (v == 0.0) return r;
  int ex = 0;
  const double m = std::frexp(std::fabs(v), &ex);  // |v| = m * 2^ex, m in [0.5, 1)
  // For v = -3, m is 0.75 and ex is 2, so e is 130 and f is 2^38; the bytes become 130, 0, 0, 0,
  // 0, 192.
  int e = ex - 1 + kBias;
  double f = std::nearbyint((2.0 * m - 1.0) * std::ldexp(1.0, kFractionBits));
  if (f >= std::ldexp(1.0, kFractionBits)) {  // rounded up to the next power of two
    f = 0;
    ++e;
  }
  // Tested after the carry above, since rounding up can lift e from 255 to 256.
  if (e > 255) return std::nullopt;
  if (e < 1) return r;
  const auto fi = static_cast<std::uint64_t>(f);
  r[0] = static_cast<std::uint8_t>(e);
  for (int i = 1; i <= 4; ++i) r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(fi >> (8 * (i - 1)));
  r[5] = static_cast<std::uint8_t>((fi >> 32) & 0x7F);
  if (v < 0) r[5] |= 0x80;
  return r;
}

}  // namespace veltrum
