#pragma once
// What the statistics report counts, without a screen: the date and age boxes' rules, the report's
// span of days, and the count of one year's records by gender, area, doctor and findings.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/stat_file.h"
#include "platform/date_time.h"
#include "ui/windows/archive/katalog_logic.h"

namespace veltrum::ui {

// ---- boxes ----

/// The four date boxes of the report and the day boxes' maxima.
struct TStatDateBoxes {
  int Year = 2000;  ///< the chosen year, for the length of February
  int StartMonth = 1, StartDay = 1, StartDayMax = 31;
  int EndMonth = 12, EndDay = 31, EndDayMax = 31;
};
/// Days of a month of a year.
int DaysInMonth(int year, int month);
/// Month clamped to 1..12; a later start month pulls the end month along; start day 1 of its month.
void StartMonthChanged(TStatDateBoxes& b);
/// Month clamped to 1..12; an end month before the start month pulls it along; end day the last of its month.
void EndMonthChanged(TStatDateBoxes& b);
/// In one month, the other end follows a day that passed it.
void StartDayChanged(TStatDateBoxes& b);
void EndDayChanged(TStatDateBoxes& b);

/// The age boxes (0..99; 0 is a blank box) and the last maximum.
struct TStatAgeBoxes {
  int Min = 0, Max = 0, OldMax = 0;
};
void MinAgeChanged(TStatAgeBoxes& b);
/// A maximum typed into an empty box while a minimum is set starts from the minimum.
void MaxAgeChanged(TStatAgeBoxes& b);

// ---- count ----

enum class TStatGender { Any, MaleOnly, FemaleOnly };

struct TStatFilter {
  TDateTime D1 = 0, D2 = 0;  ///< inclusive day numbers
  TStatGender Gender = TStatGender::Any;
  int MinAge = 0, MaxAge = 0;  ///< 0: no bound
  int TodayYear = 2000;        ///< the age is counted today, not at the examination
};

/// Day number of month/day in `year` with the report's normalising: month 0 → 1, above 12 → 12; day 0 → 1,
/// beyond the month → its last day.
TDateTime StatReportDate(int year, int month, int day);

constexpr int kStatPartCount = 7;
constexpr int kStatGroupCount = 45;

struct TStatCount {
  int Total = 0, Male = 0, Female = 0;
  std::array<int, 256> Areas{};    ///< per slot, 0 = not set
  std::array<int, 256> Doctors{};
  std::array<int, 256> Occurrences{};  ///< per result code 1..255
  std::vector<TRes> Findings;          ///< the findings list with each entry's Count
  std::array<TResults, kStatPartCount + 1> PartSets{};  ///< 1..7
  std::array<int, kStatPartCount + 1> PartPatients{};
  std::array<TResults, kStatGroupCount + 1> GroupSets{};  ///< 1..45
  std::array<int, kStatGroupCount + 1> GroupPatients{};
  int FoundEntries = 0;  ///< m: entries with a Count
  int AreaSlots = 0;     ///< nA: slots 1..255 with a count
  int DoctorSlots = 0;   ///< nD
};

/// Counts the records that pass the filter against the findings list `res` (the archive window's
/// `Res`), one record at a time, so that a year's file is counted as it is read. Parts and groups
/// outside 1..7 and 1..45 take no patients.
class TStatCounter {
 public:
  TStatCounter(const TStatFilter& f, const std::vector<TRes>& res);
  void Add(const TStatistic& r);
  /// The count of the records added, with the findings' totals.
  TStatCount Result() const;

 private:
  TStatFilter f_;
  TStatCount c_;
};

/// The count of a list of records.
TStatCount CountStatistics(const std::vector<TStatistic>& records, const TStatFilter& f, const std::vector<TRes>& res);
/// The count of a year's file, read by records (never whole into memory); 0 or the I/O status of the read.
int CountStatFile(const std::filesystem::path& file, const TStatFilter& f, const std::vector<TRes>& res, TStatCount& out);
/// The report's count of a year's file against the findings list of `rules` over every result code the
/// file holds, whoever stored its records (an archive's list of findings knows only the examinations it
/// loaded, and the ring of numbers replaces examinations whose records stay counted). 0 or the I/O status
/// of the reads.
int CountStatFileFindings(const std::filesystem::path& file, const TStatFilter& f, const RuleBase& rules, TStatCount& out);

/// A part's or group's share as the report writes it: v / of × 100 in fixed 4.2; "0" parts give 0.
std::string StatPercentText(int v, int of);

}  // namespace veltrum::ui
