/*
 * Converts between calendar dates and day serials and turns serials into text. Both directions
 * pass through a count of days from 1970-01-01, worked out in integers alone, and a constant
 * offset moves that count to the serial's own origin. The text functions and the current-year
 * lookup decode a serial first, so they share one calendar rule.
 */
#include "platform/date_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace veltrum {
namespace {

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  // Rounds down for negative years too: -1 falls in era -1, which leaves 399 as yoe.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Months count from March as 0, so the leap day ends the year and moves no month's start: 1
  // April gives (153 * 1 + 2) / 5 + 0 = 31.
  const unsigned doy = static_cast<unsigned>((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing by 365: the last day of an era, 146096, gives 145999 /
  // 365 = 399, where plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

constexpr std::int64_t kSerialEpoch = -25569;  // 1899-12-30 in days from 1970-01-01

}  // namespace

bool IsValidDate(int year, int month, int day) {
  // The month must be checked before it indexes kDays.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int dim = (month == 2 && leap) ? 29 : kDays[month - 1];
  return day <= dim;
}

TDateTime EncodeDate(int year, int month, int day) {
  return static_cast<double>(DaysFromCivil(year, month, day) - kSerialEpoch);
}

void DecodeDate(TDateTime d, int& year, int& month, int& day) {
  CivilFromDays(static_cast<std::int64_t>(std::floor(d)) + kSerialEpoch, year, month, day);
}

TDateTime Today() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int CurrentYear() {
  int y, m, d;
  DecodeDate(Today(), y, m, d);
  return y;
}

std::string FormatIsoDate(TDateTime d) {
  int y, m, day;
  DecodeDate(d, y, m, day);
  // Room for any int in each field, so the text is never cut.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, day);
  return buf;
}

std::string FormatShortDate(TDateTime d) {
  int y, m, day;
  DecodeDate(d, y, m, day);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", day, m, y);
  return buf;
}

std::string FormatShortDateYY(TDateTime d) {
  int y, m, day;
  DecodeDate(d, y, m, day);
  char buf[40];
  // The second remainder keeps a negative year's digits positive: -1 gives 99.
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", day, m, ((y % 100) + 100) % 100);
  return buf;
}

// With 2024 as the current year, 24 becomes 2024 and 25 becomes 1925.
int FourDigitYear(int yy, int currentYear) { return yy <= currentYear % 100 ? 2000 + yy : 1900 + yy; }

}  // namespace veltrum
