#pragma once
// A birth year on the tools' command lines, in either spelling: its last two digits (0..99), as the
// passport stores them and the recording window takes them, or four digits. One rule reads both, the
// system's rule of two-digit years: yy not above this year's last two digits is 20yy, otherwise 19yy;
// so four digits name one of the hundred years up to this one, the years the passport's field holds.
#include <charconv>
#include <optional>
#include <string>

#include "archive/new_examination.h"
#include "platform/date_time.h"

namespace veltrum::tool {

/// The four-digit year of "Y" or "YY" (0..99) or of "YYYY" (one of the hundred years up to this one);
/// none for anything else.
inline std::optional<int> ParseBirthYear(const std::string& text) {
  int first = 0, last = 0;
  StorableBirthYears(Today(), first, last);
  int v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end || v < 0) return std::nullopt;
  if (text.size() <= 2) return FourDigitYear(v, last);
  if (text.size() == 4 && v >= first && v <= last) return v;
  return std::nullopt;
}

/// The refusal of a birth year ParseBirthYear does not read (UTF-8).
inline std::string BirthYearRefusal(const std::string& text) {
  int first = 0, last = 0;
  StorableBirthYears(Today(), first, last);
  return "Год рождения задаётся двумя последними цифрами (0..99) или четырьмя, от " + std::to_string(first) +
         " до " + std::to_string(last) + " (в паспорте хранятся две последние цифры года), задано: " + text;
}

}  // namespace veltrum::tool
