#pragma once
// Dates as the platform's date serial: a double counting days from 30 December 1899, time as fraction.
#include <cstdint>
#include <string>

namespace veltrum {

using TDateTime = double;

bool IsValidDate(int year, int month, int day);
/// Day number of a valid date (EncodeDate(1899, 12, 30) = 0); callers check IsValidDate first.
TDateTime EncodeDate(int year, int month, int day);
/// Year, month and day of a day number (the fraction is ignored).
void DecodeDate(TDateTime d, int& year, int& month, int& day);
/// Today's date from the system clock (local time), without time of day.
TDateTime Today();
/// The current year (four digits).
int CurrentYear();

/// "YYYY-MM-DD" of a day number.
std::string FormatIsoDate(TDateTime d);
/// "DD.MM.YYYY" of a day number, the short date the program shows (as in its version text).
std::string FormatShortDate(TDateTime d);
/// "DD.MM.YY" of a day number: the two-digit-year short date of the registration journal and the archive list.
std::string FormatShortDateYY(TDateTime d);

/// Two-digit years: yy not above the current year's last two digits is 20yy, otherwise 19yy.
int FourDigitYear(int yy, int currentYear);

}  // namespace veltrum
