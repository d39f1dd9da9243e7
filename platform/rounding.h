#pragma once
// Rounding of the system: halves go to the even neighbour; truncation only where asked.
#include <cmath>
#include <cstdint>

namespace veltrum {

/// Nearest integer, halves to even (0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -2.5 -> -2, 62.5 -> 62).
inline int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }
inline std::int64_t RoundHalfEven64(double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }

/// Truncation toward zero.
inline int TruncToZero(double v) { return static_cast<int>(std::trunc(v)); }

/// Wraps an int into signed 16 bits as the 16-bit arithmetic of the records does.
inline std::int16_t Wrap16(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

}  // namespace veltrum
