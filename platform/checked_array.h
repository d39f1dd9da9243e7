#pragma once
// Arrays with the index ranges of the system's tables (1-based, or with a 0 slot).
// Out-of-range access traps where VELTRUM_CHECKED_ARRAYS is set (debug and sanitizer builds).
#include <array>
#include <cstdio>
#include <cstdlib>

namespace veltrum {

[[noreturn]] inline void ArrayIndexTrap(int index, int lo, int hi) {
  std::fprintf(stderr, "checked array: index %d outside %d..%d\n", index, lo, hi);
  std::abort();
}

/// A fixed array of T indexed Lo..Hi inclusive.
template <typename T, int Lo, int Hi>
class CheckedArray {
  static_assert(Hi >= Lo, "empty index range");

 public:
  static constexpr int kLow = Lo;
  static constexpr int kHigh = Hi;
  static constexpr int kSize = Hi - Lo + 1;

  constexpr T& operator[](int i) {
    Check(i);
    return data_[static_cast<std::size_t>(i - Lo)];
  }
  constexpr const T& operator[](int i) const {
    Check(i);
    return data_[static_cast<std::size_t>(i - Lo)];
  }
  /// True when i lies inside Lo..Hi.
  static constexpr bool InRange(int i) { return i >= Lo && i <= Hi; }
  constexpr void Fill(const T& v) { data_.fill(v); }
  constexpr T* Data() { return data_.data(); }
  constexpr const T* Data() const { return data_.data(); }
  constexpr auto begin() { return data_.begin(); }
  constexpr auto end() { return data_.end(); }
  constexpr auto begin() const { return data_.begin(); }
  constexpr auto end() const { return data_.end(); }
  friend bool operator==(const CheckedArray&, const CheckedArray&) = default;

 private:
  static constexpr void Check([[maybe_unused]] int i) {
#if defined(VELTRUM_CHECKED_ARRAYS) && VELTRUM_CHECKED_ARRAYS
    if (i < Lo || i > Hi) ArrayIndexTrap(i, Lo, Hi);
#endif
  }
  std::array<T, static_cast<std::size_t>(Hi - Lo + 1)> data_{};
};

/// Two-dimensional table [Lo1..Hi1][Lo2..Hi2].
template <typename T, int Lo1, int Hi1, int Lo2, int Hi2>
using CheckedArray2 = CheckedArray<CheckedArray<T, Lo2, Hi2>, Lo1, Hi1>;

/// Three-dimensional table.
template <typename T, int Lo1, int Hi1, int Lo2, int Hi2, int Lo3, int Hi3>
using CheckedArray3 = CheckedArray<CheckedArray<CheckedArray<T, Lo3, Hi3>, Lo2, Hi2>, Lo1, Hi1>;

/// Fills every element of a nested checked array with v.
template <typename T, typename A>
void FillAll(A& a, const T& v) {
  if constexpr (requires { a.Fill(v); }) {
    a.Fill(v);
  } else {
    for (auto& inner : a) FillAll(inner, v);
  }
}

}  // namespace veltrum
