#pragma once
// Fixed-length strings of the record files: a length byte (0..N) and N character bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace veltrum {

/// string[N]: N+1 bytes. Bytes after the length are kept as they are (writers leave what the buffer held).
template <int N>
struct FixedString {
  static constexpr int kCapacity = N;
  std::uint8_t len = 0;
  std::array<char, N> chars{};

  /// The counted characters; a length byte above N counts as N.
  std::string Str() const { return std::string(chars.data(), static_cast<std::size_t>(Length())); }
  int Length() const { return std::min<int>(len, N); }
  bool Empty() const { return Length() == 0; }
  /// Stores s cut to N characters; bytes behind the new length keep their old values.
  void Assign(std::string_view s) {
    const std::size_t n = std::min<std::size_t>(s.size(), N);
    std::copy_n(s.data(), n, chars.data());
    len = static_cast<std::uint8_t>(n);
  }
  /// Empties the string and zeroes the character bytes.
  void Clear() {
    len = 0;
    chars.fill(0);
  }
  static FixedString From(std::string_view s) {
    FixedString f;
    f.Assign(s);
    return f;
  }
  friend bool operator==(const FixedString&, const FixedString&) = default;
};

}  // namespace veltrum
