// veltrum-tool stats DIR [--year Y] [--rebuild all|year] [--from-archive] [--add N] [--pdf FILE]
// The yearly statistics of the archive in DIR, headless: an optional rebuild (every year, or year Y) with
// a new interpretation of every ECG (the work window's analysis as the tools run it, TToolECGWork) or,
// with --from-archive, from the stored conclusions; an optional add of examination N as the work window
// adds it; then the report of year Y (default the latest) over the whole year, printed to a PDF with
// --pdf. Prints
// {"years": [...], "records": {"YYYY": k}, "total", "male", "female", "findings", "pages"}.
#include <QApplication>

#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/catalog_arr.h"
#include "archive/glob.h"
#include "archive/services.h"
#include "archive/stat_file.h"
#include "archive/stat_rebuild.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/rule_base.h"
#include "platform/date_time.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "tools/commands.h"
#include "tools/offscreen_qt.h"
#include "tools/tool_ecg_work.h"
#include "tools/tool_lock.h"
#include "ui/windows/archive/katalog_logic.h"
#include "ui/windows/statistics/statistic_form.h"

namespace veltrum::tool {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Turns the parsed options into one run over an archive folder. RunStats checks the arguments,
// takes the folder lock, starts offscreen Qt and opens the database with its rules, then hands
// over to Run. Run works in a fixed order: rebuild, add, list the year files, count one year,
// print. The listing comes after both writing steps, so the report includes what they changed. The
// JSON line is written last, so a run that fails or is refused on the way leaves stdout without
// it.
struct StatsArgs {
  std::string Dir, Rebuild, Pdf, Rules;
  // 0 or less counts as not given, since the code tests for Year > 0.
  int Year = 0;
  // 0 or less adds nothing.
  int Add = 0;
  bool FromArchive = false;
};

/// The years of the folder's files and their record counts.
Json YearRecords(const fs::path& dir, Json& years) {
  // The callers take years.back() as the latest year, so the order in which StatFilesIn lists the
  // files decides which year that is.
  Json records = Json::object();
  years = Json::array();
  for (const fs::path& f : StatFilesIn(dir)) {
    const std::int64_t size = GetFileSize64(f);
    // A file shorter than its caption is skipped, so StatRecordCount gets only sizes that hold at
    // least the caption.
    if (size < kStatCaptionSize) continue;
    TStatCaption c;
    if (ReadStatCaption(f, c) != 0) continue;
    // The year comes from the caption inside the file, not from the file's name.
    years.push_back(c.StatYear);
    records[std::to_string(c.StatYear)] = StatRecordCount(size);
  }
  return records;
}

int Run(const StatsArgs& args, TVeltrumECG_DB& db) {
  const fs::path dir = db.DBPath();
  if (!args.Rebuild.empty()) {
    TCatalogArr cat;
    cat.SetDBPath(db.DBPath());
    cat.SetDBLastNum(db.LastNum().Num());
    cat.SetActive(true);
    TStatRebuildCalls calls;
    TToolECGWork ecgWork(db);
    // The callback refers to ecgWork, so it may be called only while this block is running.
    calls.Processing = [&ecgWork] { ecgWork.Processing(); };
    try {
      if (args.Rebuild == "all") {
        RecalcAll(db, cat, args.FromArchive, calls);
      } else {
        Json years;
        YearRecords(dir, years);
        // An explicit --year wins, then the last year listed, then the current year when the
        // folder has no statistics file. With files listed as 2022, 2023 and no --year, 2023 is
        // rebuilt.
        const int year = args.Year > 0 ? args.Year : (years.empty() ? CurrentYear() : years.back().get<int>());
        RecalcYear(db, cat, year, args.FromArchive, calls);
      }
    } catch (const std::exception& e) {
      // The exception text is in code page 1251, while stderr gets UTF-8.
      std::cerr << codepage::Ansi1251ToUtf8(e.what()) << "\n";
      return 1;
    }
  }
  if (args.Add > 0) {
    // The comma operator prints the message and then yields the exit code as the return value. N
    // equal to DBSize() is still accepted.
    if (args.Add > db.DBSize()) return std::cerr << "Номер обследования вне архива: " << args.Add << "\n", kExitRefused;
    // StatEntryOf is given the database's current patient, so the number has to be set first.
    db.Pacient().SetPacientNum(args.Add);
    if (AddStatInfo(dir, StatEntryOf(db.Pacient())) != 0) return 1;
  }
  Json years;
  Json records = YearRecords(dir, years);
  // Without any file the year becomes 0, not the current year as in the rebuild. The tests for
  // year > 0 below then leave the period at 0 and the file unread.
  const int year = args.Year > 0 ? args.Year : (years.empty() ? 0 : years.back().get<int>());
  Json out = {{"years", years}, {"records", records}};
  TStatCaption caption;
  const fs::path file = StatFileOfYear(dir, year);
  ui::TStatReportInput in;
  in.LongCaption = Startup().LongCaption;
  in.YearText = std::to_string(year);
  in.Filter.TodayYear = CurrentYear();
  in.Filter.D1 = year > 0 ? EncodeDate(year, 1, 1) : 0;
  in.Filter.D2 = year > 0 ? EncodeDate(year, 12, 31) : 0;
  // The result of a counter that has seen no record is the starting value. It stays in the report
  // when the year has no records.
  in.Count = ui::TStatCounter(in.Filter, {}).Result();
  // The records are counted as they are read, never held whole.
  const std::int64_t size = GetFileSize64(file);
  // The order of the tests matters: the caption is read only for a real year and a file long
  // enough to hold it. The read also fills caption, from which the area and doctor names are taken
  // below.
  const bool readable = year > 0 && size >= kStatCaptionSize && ReadStatCaption(file, caption) == 0;
  const bool anyRecords = readable && StatRecordCount(size) > 0;
  if (anyRecords && ui::CountStatFileFindings(file, in.Filter, Rules(), in.Count) != 0)
    return std::cerr << "Файл статистики " << file.string() << " не прочитан\n", 1;
  in.Areas = ui::StatNameList(caption.Area);
  in.Doctors = ui::StatNameList(caption.Doctor);
  in.Rules = &Rules();
  const ui::RichDocument doc = ui::StatReportDocument(in);
  out["total"] = in.Count.Total;
  out["male"] = in.Count.Male;
  out["female"] = in.Count.Female;
  out["findings"] = in.Count.FoundEntries;
  // A year without records reports 0 pages, although the document is still built and --pdf still
  // prints it.
  out["pages"] = anyRecords ? ui::StatReportPageCount(doc) : 0;
  if (!args.Pdf.empty()) {
    const auto pdf = ui::QtPrintService::ToPdf(QString::fromStdString(args.Pdf));
    const ui::PrintStatus st = pdf->Print(doc, ui::StatReportStyleSheet(), ui::StatPrintJob());
    if (st != ui::PrintStatus::Printed) return std::cerr << ui::PrintStatusText(st).toStdString() << "\n", 1;
  }
  std::cout << out.dump() << "\n";
  return 0;
}

int RunStats(const StatsArgs& args) {
  if (!args.Rebuild.empty() && args.Rebuild != "all" && args.Rebuild != "year")
    return std::cerr << "--rebuild: all или year\n", kExitRefused;
  if (!TVeltrumECG_DB::CheckDB(args.Dir)) return std::cerr << "В папке " << args.Dir << " нет архива ЭКГ\n", kExitRefused;
  // Declared before the application and the database, so it is released after both are destroyed.
  const FolderLock lock(args.Dir);
  if (LockRefused(lock)) return kExitLockNotHeld;
  PrepareOffscreenQt(true);
  // QApplication keeps references to argc and argv for its whole life, hence the static storage.
  static int argc = 1;
  static char name[] = "veltrum-tool";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  StderrMessageSink sink;
  // The sink is a local object, so the previous one is put back before the return.
  MessageSink* before = SetMessages(&sink);
  // applicationDirPath() needs the application object, so the default folder can be worked out
  // only after app exists.
  const std::string rules =
      args.Rules.empty() ? (fs::path(QCoreApplication::applicationDirPath().toStdString()) / "US").string() : args.Rules;
  auto db = std::make_unique<TVeltrumECG_DB>();
  int result = 0;
  if (!services::StartUpDatabase(*db, args.Dir, rules, false)) {
    std::cerr << "В папке " << args.Dir << " нет архива ЭКГ\n";
    result = 1;
  } else {
    const RuleLoadReport loaded = LoadRuleBase(rules);
    // A rule base that fails to load is reported, but the run goes on and can still end with exit
    // code 0.
    if (loaded.ruleLoadError != 0) std::cerr << "База правил в папке " << rules << " не загружена: заключение не составлено\n";
    result = Run(args, *db);
  }
  // Cleared while db still exists, so the global pointer does not outlive the database.
  SetMainDB(nullptr);
  SetMessages(before);
  return result;
}

}  // namespace

void AddStatsCommand(CLI::App& app, int& exitCode) {
  // The callback runs after this function has returned. It holds a share of args, which keeps the
  // option targets alive, but exitCode is held by reference and must outlive the parsing.
  auto args = std::make_shared<StatsArgs>();
  CLI::App* cmd = app.add_subcommand("stats", "the yearly statistics: rebuild, add, report (JSON, PDF)");
  cmd->add_option("DIR", args->Dir, "data folder")->required();
  cmd->add_option("--year", args->Year, "the year of the report and of --rebuild year (default the latest)");
  cmd->add_option("--rebuild", args->Rebuild, "all | year: rebuild the statistics from the archive");
  cmd->add_flag("--from-archive", args->FromArchive, "rebuild from the stored conclusions, without a new analysis");
  cmd->add_option("--add", args->Add, "add examination N to the statistics of its year");
  cmd->add_option("--pdf", args->Pdf, "print the report to this PDF file");
  cmd->add_option("--rules", args->Rules, "rule-base folder (default US beside the tool)");
  cmd->callback([args, &exitCode] { exitCode = RunStats(*args); });
}

}  // namespace veltrum::tool
