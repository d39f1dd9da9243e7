#include "platform/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace veltrum {
namespace {

std::string PadLeft(std::string s, int width) {
  if (width > static_cast<int>(s.size())) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

// "-0.00" and "-0" become "0.00" and "0": a value shown as zero has no sign.
void DropSignOfZero(std::string& s) {
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
}

}  // namespace

std::string FormatFixed(double v, int w, int d) {
  // The largest double has 309 integer digits; 160 decimals are far more than any caller prints.
  constexpr int kMaxDecimals = 160;
  std::array<char, 320 + kMaxDecimals> buf{};
  const int decimals = std::clamp(d, 0, kMaxDecimals);
  // to_chars rounds the exact binary value, ties to even, and never looks at the locale.
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
  std::string s(buf.data(), res.ptr);
  DropSignOfZero(s);
  return PadLeft(std::move(s), w);
}

std::string FormatInt(std::int64_t v, int n) {
  std::array<char, 24> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return PadLeft(std::string(buf.data(), res.ptr), n);
}

}  // namespace veltrum
