#pragma once
// The two rebuilds of the yearly statistics from the archive: every examination of the catalogue (or of
// one year) loaded, optionally interpreted anew and saved, and added to the statistics. The new files
// are written into a folder of their own beside the old ones and take their place only when the loop
// has run through, so a rebuild that ends by an exception leaves the statistics as they were; the old
// files are moved aside until every new one is in place, and put back when one cannot be.
// The caller owns the catalogue's other filters (the archive window stores, clears and restores them).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "archive/catalog_arr.h"
#include "archive/stat_file.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/date_time.h"

namespace veltrum {

/// The calls a rebuild makes outside the archive; empty ones are skipped.
struct TStatRebuildCalls {
  /// The whole analysis and conclusion of db's current examination (the work window's Processing). Run
  /// with CurZaklu cleared; an exception from it counts as a refused analysis, except TAnalysisOutputError
  /// (its conclusion file could not be written), which ends the rebuild with nothing stored for it.
  std::function<void()> Processing;
  std::function<void()> ProcessMessages;  ///< lets pending window messages run
  std::function<void()> ClearDebugView;   ///< the debug window's view cleared before each analysis
  std::function<void(int last)> ProgressShow;                          ///< bar 0 .. last
  std::function<void(int position, const std::string& label)> ProgressStep;  ///< label in 1251
  std::function<void()> ProgressClose;
  std::function<TDateTime()> Now;  ///< the clock of the remaining-time estimate (the system clock when empty)
};

/// A load, an analysis output or a save that failed during a rebuild (text in 1251, naming the
/// examination); it ends the rebuild before anything is written over that examination's records.
class TStatRebuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The accumulated time a rebuild starts with: about 0.38 s for each of a first 32000 examinations, in days.
constexpr TDateTime kStatRebuildStartTime = 0.142044722222;

/// The progress label of step i (0-based) of n: "k из n ( p% )", and when the step took time
/// " осталось H:mm:ss ;  ms" with the remaining time accumulated / (i + 32001) × (n − i) (1251).
std::string StatRebuildLabel(int i, int n, TDateTime stepTime, TDateTime accumulated);
/// "H:mm:ss" of the time part of t (the long time format).
std::string FormatLongTime(TDateTime t);

/// Rebuilds every year: the old stat*.dta give way to the new files; with onlyFromArchive the stored
/// conclusions are taken as they are and nothing is written to the archive. An empty catalogue ends
/// with no statistics files.
void RecalcAll(TVeltrumECG_DB& db, TCatalogArr& cat, bool onlyFromArchive, const TStatRebuildCalls& calls);
/// Rebuilds one year: the catalogue's dates are set to that year for the loop and put back after it.
void RecalcYear(TVeltrumECG_DB& db, TCatalogArr& cat, int year, bool onlyFromArchive, const TStatRebuildCalls& calls);

/// What AddStatInfo is given for db's current examination: input date, four-digit birth year, sex, area,
/// doctor and the result codes of FZaklu.
TStatEntry StatEntryOf(TPacientInfo& p);

}  // namespace veltrum
