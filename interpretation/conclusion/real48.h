#pragma once
// The 6-byte real of the rule files. Byte 0 is the exponent biased by 129 (0 means the value 0,
// whatever the other bytes hold); bytes 1..5 hold a 39-bit fraction, least significant byte first,
// with the sign in bit 7 of byte 5: value = (-1)^s * (1 + f / 2^39) * 2^(e - 129).
#include <array>
#include <cstdint>
#include <optional>

namespace veltrum {

using Real48Bytes = std::array<std::uint8_t, 6>;

/// The exact value of a 6-byte real (every one fits a double).
double DecodeReal48(const std::uint8_t* b);

/// The nearest 6-byte real (fraction rounded half to even); magnitudes below 2^-128 become 0.
/// Empty for NaN, infinities and magnitudes that round to 2^127 or more.
std::optional<Real48Bytes> EncodeReal48(double v);

}  // namespace veltrum
