#include "platform/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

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

std::string FormatFixedPrecision(double v, int precision, int decimals) {
  if (!std::isfinite(v)) return FormatFixed(v, 0, 0);
  const int p = std::clamp(precision, 1, 17);
  const int d = std::clamp(decimals, 0, 160);
  if (v == 0) return FormatFixed(0, 0, d);
  // The decimal exponent after rounding to p significant digits (a carry, 999.6 -> 1.00e3, counts).
  std::array<char, 40> buf{};
  const auto sci = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, p - 1);
  const std::string mantissaAndExp(buf.data(), sci.ptr);
  const std::size_t e = mantissaAndExp.find('e');
  const int exponent = std::stoi(mantissaAndExp.substr(e + 1));
  if (exponent + 1 > p) {
    std::string mantissa = mantissaAndExp.substr(0, e);
    if (mantissa.find('.') != std::string::npos) {
      mantissa.erase(mantissa.find_last_not_of('0') + 1);
      if (mantissa.back() == '.') mantissa.pop_back();
    }
    return mantissa + "E" + std::to_string(exponent);
  }
  // Decimals the significant digits leave: p - 1 - exponent, at least 0 here (more than p below 1).
  const int kept = std::min(d, p - 1 - exponent);
  std::string s = FormatFixed(v, 0, kept);
  if (kept < d) {
    if (kept == 0) s += '.';
    s.append(static_cast<std::size_t>(d - kept), '0');
  }
  return s;
}

std::string FormatInt(std::int64_t v, int n) {
  std::array<char, 24> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return PadLeft(std::string(buf.data(), res.ptr), n);
}

}  // namespace veltrum
