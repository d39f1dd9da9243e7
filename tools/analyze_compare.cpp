/*
 * Lets one examination be analysed as the earlier side of a comparison before the current one.
 * Loading comes first and checks the number, so that a refusal costs no analysis. The second step
 * runs the earlier analysis through shared globals, prepares the current examination again and
 * hands over the carried codes. A failure in either step prints to stderr, releases the main
 * database object and sets the exit code, so the caller only has to stop.
 */
#include "tools/analyze_compare.h"

#include <iostream>

#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/comparison_order.h"
#include "interpretation/conclusion/conclusion_state.h"
#include "platform/file_names.h"
#include "platform/status.h"
#include "tools/analysis_run.h"
#include "tools/analyze_conclusion.h"
#include "tools/commands.h"
#include "tools/exam_report.h"

namespace veltrum::tool {
namespace {

using Json = nlohmann::ordered_json;

// The result is false on every call, so that a check can refuse and leave in one return statement.
bool Refuse(const std::string& text, int code, int& exitCode) {
  std::cerr << text << "\n";
  SetMainDB(nullptr);
  exitCode = code;
  return false;
}

}  // namespace

void AddCompareOption(CLI::App& cmd, CompareArgs& args) {
  args.Option = cmd.add_option("--compare", args.Number,
                               "M: analyse examination M first as the earlier ECG of the same patient and print "
                               "the dynamics of N against it (\"compare\": number, failed, levels)");
}

bool LoadComparedExamination(TVeltrumECG_DB& db, int current, const CompareArgs& args, int& exitCode) {
  if (!args.Given()) return true;
  TPacientInfo& p = db.Pacient4Di();
  const int m = args.Number;
  if (m < 1 || m > p.DBSize())
    return Refuse("Номер исследования для сравнения вне архива: " + std::to_string(m) + " (в архиве 1.." +
                      std::to_string(p.DBSize()) + ")",
                  kExitRefused, exitCode);
  if (m == current)
    return Refuse("Исследование для сравнения должно отличаться от анализируемого: " + std::to_string(m), kExitRefused,
                  exitCode);
  // Automatic loading is off only while the number changes; the explicit load below then yields a
  // status that can be reported. It is on again before any failure return.
  p.SetAutoLoadInfo(false);
  p.SetPacientNum(m);
  p.SetAutoLoadInfo(true);
  if (const int s = p.LoadInfo(true); s != 0) {
    ReportLoadFailure(p, s);
    SetMainDB(nullptr);
    exitCode = 1;
    return false;
  }
  // Asked after the load, because it judges the record just read into p.
  if (!StoredExamination(p))
    return Refuse("Исследование для сравнения " + std::to_string(m) + " не записано в архив", kExitRefused, exitCode);
  return true;
}

std::optional<Json> AnalyseComparedExamination(TVeltrumECG_DB& db, const std::string& dir, int current,
                                               const CompareArgs& args, int& exitCode) {
  // A null JSON value still fills the optional, so a run without the option stays distinct from
  // the empty optional of a failure.
  if (!args.Given()) return Json();
  Startup().CurExamNum = current;
  Glob().CmpDgnCode1 = Glob().CmpDgnCode2 = 0;
  const EarlierEcgOutcome earlier = AnalyseEarlierEcg(AnalysisCallsIn(dir));
  const AnalysisRunOutcome& run = earlier.run;
  // Read before the current examination is prepared again, since that preparation clears the
  // failure flag.
  const bool failed = Glob().AnalysisFailed;
  // The run's own status comes first; the conclusion file is asked only when that is 0, and the
  // message picks the file name by the same test.
  if (const int io = run.IoStatus != 0 ? run.IoStatus : Glob().ZaklFile.IOResult(); io != 0) {
    std::cerr << "Ошибка записи файла " << (run.IoStatus != 0 ? run.IoFile : files::kZakl) << " (сравнение): "
              << status::Text(io, status::Operation::File) << "\n";
    SetMainDB(nullptr);
    exitCode = 1;
    return std::nullopt;
  }
  PrepareExamination(db, current);
  SetCarriedCodes(earlier.carry);
  const Json levels = failed ? Json::object() : LevelsJson(ConclusionWriter().PrevLevelSnapshot.Levels);
  return Json{{"number", args.Number}, {"failed", failed}, {"levels", levels}};
}

}  // namespace veltrum::tool
