/*
 * Keeps the report's date and age boxes consistent and counts examination records by gender, area,
 * doctor and finding. The counting runs through TStatCounter: the constructor takes the code sets
 * of parts and groups from the findings list, Add filters and tallies one record, and Result
 * derives the totals that need the finished tally. The list and file functions differ only in
 * where the records come from, and CountStatFileFindings builds the findings list first.
 */
#include "ui/windows/statistics/stat_count.h"

#include <algorithm>

#include "platform/number_format.h"

namespace veltrum::ui {

namespace {
int ClampMonth(int m) { return std::clamp(m, 1, 12); }
}  // namespace

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  month = ClampMonth(month);
  // The clamp keeps the table index within 0..11. February has 29 days in 2000 but 28 in 1900.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

void StartMonthChanged(TStatDateBoxes& b) {
  b.StartMonth = ClampMonth(b.StartMonth);
  if (b.EndMonth < b.StartMonth) b.EndMonth = b.StartMonth;
  b.StartDayMax = DaysInMonth(b.Year, b.StartMonth);
  b.StartDay = 1;
}

void EndMonthChanged(TStatDateBoxes& b) {
  b.EndMonth = ClampMonth(b.EndMonth);
  if (b.EndMonth < b.StartMonth) b.StartMonth = b.EndMonth;
  b.EndDayMax = DaysInMonth(b.Year, b.EndMonth);
  b.EndDay = b.EndDayMax;
}

void StartDayChanged(TStatDateBoxes& b) {
  if (b.StartMonth == b.EndMonth && b.EndDay < b.StartDay) b.EndDay = b.StartDay;
}

void EndDayChanged(TStatDateBoxes& b) {
  if (b.StartMonth == b.EndMonth && b.EndDay < b.StartDay) b.StartDay = b.EndDay;
}

void MinAgeChanged(TStatAgeBoxes& b) {
  if (b.Min < 0) b.Min = 0;  // 0 is the blank box
}

void MaxAgeChanged(TStatAgeBoxes& b) {
  // With Min 40 and an empty box, typing 5 gives Max 40; OldMax is then 40, so the next change
  // stands as typed.
  if (b.Max > 0 && b.Min > 0 && b.OldMax == 0) b.Max = b.Min;
  b.OldMax = b.Max;
  if (b.Max < 0) b.Max = 0;
}

TDateTime StatReportDate(int year, int month, int day) {
  month = ClampMonth(month == 0 ? 1 : month);
  const int last = DaysInMonth(year, month);
  day = day <= 0 ? 1 : std::min(day, last);
  return EncodeDate(year, month, day);
}

// Counts are zeroed because the copied list may carry old ones. An entry with Code 0 heads a part
// (Groupe 0) or a group, and its RC becomes the set Add tests.
TStatCounter::TStatCounter(const TStatFilter& f, const std::vector<TRes>& res) : f_(f) {
  c_.Findings = res;
  for (TRes& r : c_.Findings) {
    r.Count = 0;
    if (r.Groupe == 0 && r.Code == 0 && r.Part >= 1 && r.Part <= kStatPartCount) c_.PartSets[r.Part] = r.RC;
    if (r.Groupe >= 1 && r.Groupe <= kStatGroupCount && r.Code == 0) c_.GroupSets[r.Groupe] = r.RC;
  }
}

void TStatCounter::Add(const TStatistic& r) {
  TStatCount& c = c_;
  if (r.ExamDate < f_.D1 || r.ExamDate > f_.D2) return;
  if (f_.Gender == TStatGender::MaleOnly && !r.Gender) return;
  if (f_.Gender == TStatGender::FemaleOnly && r.Gender) return;
  // Only years are subtracted: born in 1960, with TodayYear 2000, is 40 on any day.
  const int age = f_.TodayYear - r.BirthYear;
  if (f_.MinAge > 0 && age < f_.MinAge) return;
  if (f_.MaxAge > 0 && age > f_.MaxAge) return;
  (r.Gender ? c.Male : c.Female) += 1;
  c.Areas[r.AreaCode] += 1;
  c.Doctors[r.DoctorCode] += 1;
  // Occurrences counts repeats, the set does not: codes 5, 5, 9 add two to Occurrences[5], yet a
  // part holding both codes gains one patient.
  TResults codes;
  for (const std::uint8_t k : r.ResultCodes) {
    if (k == 0) continue;
    c.Occurrences[k] += 1;
    codes.set(k);
  }
  if (codes.any()) {
    for (int p = 1; p <= kStatPartCount; ++p) c.PartPatients[p] += (c.PartSets[p] & codes).any() ? 1 : 0;
    for (int g = 1; g <= kStatGroupCount; ++g) c.GroupPatients[g] += (c.GroupSets[g] & codes).any() ? 1 : 0;
  }
  c.Total += 1;
}

// Works on a copy, so calling it again or adding more records doubles nothing.
TStatCount TStatCounter::Result() const {
  TStatCount c = c_;
  for (int k = 1; k < 256; ++k) {
    if (c.Occurrences[k] == 0) continue;
    for (TRes& r : c.Findings) {
      if (r.RC.test(static_cast<std::size_t>(k))) r.Count += c.Occurrences[k];
    }
  }
  for (const TRes& r : c.Findings) c.FoundEntries += r.Count > 0 ? 1 : 0;
  // Slot 0 means not set and is left out.
  for (int s = 1; s < 256; ++s) {
    c.AreaSlots += c.Areas[s] > 0 ? 1 : 0;
    c.DoctorSlots += c.Doctors[s] > 0 ? 1 : 0;
  }
  return c;
}

TStatCount CountStatistics(const std::vector<TStatistic>& records, const TStatFilter& f, const std::vector<TRes>& res) {
  TStatCounter counter(f, res);
  for (const TStatistic& r : records) counter.Add(r);
  return counter.Result();
}

// The result is stored whatever the status, so a failed read leaves the records counted up to
// then.
int CountStatFile(const std::filesystem::path& file, const TStatFilter& f, const std::vector<TRes>& res, TStatCount& out) {
  TStatCounter counter(f, res);
  const int s = ForEachStatRecord(file, [&counter](const TStatistic& r) { counter.Add(r); });
  out = counter.Result();
  return s;
}

// Reads the file twice; the first pass ignores the filter, so the findings list does not depend on
// it. If that pass fails, the result is an empty count.
int CountStatFileFindings(const std::filesystem::path& file, const TStatFilter& f, const RuleBase& rules, TStatCount& out) {
  TResults codes;
  const int s = ForEachStatRecord(file, [&codes](const TStatistic& r) {
    for (const std::uint8_t k : r.ResultCodes)
      if (k != 0) codes.set(k);
  });
  if (s != 0) {
    out = TStatCounter({}, {}).Result();
    return s;
  }
  return CountStatFile(file, f, BuildResultsMenu(rules, codes).Res, out);
}

std::string StatPercentText(int v, int of) {
  return FormatFixedPrecision(of > 0 ? static_cast<double>(v) / of * 100 : 0.0, 4, 2);
}

}  // namespace veltrum::ui
