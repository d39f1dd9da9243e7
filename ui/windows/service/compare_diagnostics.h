#pragma once
// The compare-diagnostics batch: a range of examinations analysed again with the current analysis and
// rule base, each one's result codes compared with those of an earlier run's result file and written
// into a new result file (one 11-byte Zaklu record per examination, record n - 1 for examination n), the
// new codes and comment stored with the examination, and a report of one line per changed examination.
//
// Faults of the original order mended here (formats unchanged):
//  - every check (names, numbers, range) runs before anything is written, and a refusal leaves the
//    dialog open on its field;
//  - the previous file is read at the start and the new one written to a temporary file beside it and renamed
//    over its name at the end, so the same name for both compares with the earlier run and then replaces
//    it; with the same name the new file starts as a copy of the previous one, so a run over part of the
//    archive keeps the earlier run's other records;
//  - both names are plain (Latin letters, digits, "_", "-"), and the new one names no file the program
//    keeps in the data folder;
//  - an examination whose load failed or whose analysis raised is neither stored nor given codes in the
//    new file: the report says "Ошибка при обработке номера: " + n with the cause; a failed save is
//    reported too; a run with such failures leaves the earlier result file as it was (a broken run
//    loses nothing);
//  - a record past the end of a shorter previous file reads as empty;
//  - the run holds the data folder's lock throughout: a lock another program keeps is waited for once,
//    and without it (the wait cancelled, the lock file refused) the run is refused before anything is
//    written; its refusals, and a debug build's box for each examination that failed, are shown once the
//    run has let the lock go, so that no box keeps another program's store waiting;
//  - the elapsed time comes from a monotonic clock.
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "archive/glob.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/rule_base.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/work_windows.h"

namespace veltrum::ui {

/// Longest name of the new result file, without its folder and ".dta".
constexpr int kResultNameLength = 20;

/// The edits of the dialog as they hold their texts.
struct TCompareFields {
  QString Prev;   ///< Edit1, "  Предыдущий файл"
  QString New;    ///< Edit2, "  Файл результата"
  QString First;  ///< Edit3, "С  "
  QString Last;   ///< Edit4, "По"
};

enum class TCompareField { Prev, New, First, Last };

/// What the batch shows while it runs: the progress window with its bar from first to last.
struct TCompareProgress {
  std::function<void(int first, int last)> Begin;
  std::function<void(int n)> Step;  ///< before examination n; lets pending events through
  std::function<void()> End;
};

/// Everything the batch reaches outside the archive; tests give fakes.
struct TCompareDiagnosticsIo {
  TECGWorkWindow& ECGWork;  ///< its Processing analyses the current examination
  MessageBoxes& boxes;
  std::function<void()> CloseDialog;  ///< closes the dialog once every check has passed
  TCompareProgress progress;
  std::function<void(const std::string& line)> AddLine;  ///< a report line (code page 1251)
  std::function<void()> ClearReport;
};

struct TCompareOutcome {
  bool Refused = false;  ///< a check refused: nothing was written
  TCompareField Focus = TCompareField::Prev;
  QString Message;               ///< the refusal as shown
  std::int64_t ElapsedMs = 0;    ///< the run's time on the monotonic clock
  int Failed = 0;                ///< examinations not loaded, analysed, written or stored
  bool ResultWritten = false;    ///< the new result file took its name (only after a run without failures)
};

/// The batch over db's archive (the database's current examination is the one analysed, Pacient4Di is
/// set to none). BatchMode is set first and left set; ProcessMode is 6 while it runs, 3 after it.
TCompareOutcome CompareDiagnostics(TVeltrumECG_DB& db, const RuleBase& rules, const TCompareFields& fields,
                                   TCompareDiagnosticsIo& io);

/// The short Russian name of statement `code` (1251); empty for a code outside the table.
std::string StatementShortName(const RuleBase& rules, int code);

/// The report line of examination n: n + " --- " and " " + the short name of each code of `before` not in
/// `after`, then "   +++ " and " " + the name of each code of `after` not in `before` (n directly followed
/// by "   +++ " when none was lost). Code 0 is skipped on both sides. Empty when nothing changed.
std::string DiagnosticChangeLine(std::int32_t n, const TResultCodes& before, const TResultCodes& after,
                                 const std::function<std::string(int)>& shortName);

/// The time line: minutes + ":" + seconds + "." + milliseconds, without padding; the hours are not shown.
std::string BatchTimeText(std::int64_t elapsedMs);

/// The header line: "    файл " + newName (the two cut to 29 characters) + "  " (cut to 31 in all),
/// then first, "-", last, "   сравн. с ", prevName, "  " and the previous file's record count (1251).
std::string CompareHeaderLine(const std::string& newName, int first, int last, const std::string& prevName,
                              std::int64_t prevCount);

/// A name made of Latin letters, digits, "_" and "-" only (not empty).
bool PlainResultName(const QString& name);
/// A name (without ".dta") of a file the program keeps in the data folder, in any case: dan, dan2, kat,
/// Otv, dgncodes, ekg2, ekgd, ekgp, pos, pos_1, pos_2, Travon, d<N>, stat<N>, Travon<N>.
bool ArchiveFileName(const QString& name);

}  // namespace veltrum::ui
