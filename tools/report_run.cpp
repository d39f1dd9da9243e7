/*
 * Declares and checks the report flags, and analyses one examination so that a report can be
 * composed from the globals afterwards. The analysis loads the rule base, takes the diagnosis
 * copies, makes db the main database for the length of the run, and turns an I/O failure into a
 * text.
 */
#include "tools/report_run.h"

#include "archive/analysis_globals.h"
#include "platform/file_names.h"
#include "platform/status.h"
#include "tools/analysis_run.h"
#include "tools/analyze_conclusion.h"

namespace veltrum::tool {

void AddReportOptionFlags(CLI::App& cmd, ReportOptionArgs& args) {
  cmd.add_flag("--landscape", args.Landscape, "landscape pages");
  cmd.add_option("--speed", args.Speed, "ECG pages at 25 or 50 mm/s");
  cmd.add_option("--gain", args.Gain, "0: 1 mV = 1 cm, 1: 0.5 cm, 2: 2 cm");
  cmd.add_option("--labels", args.Labels, "beat labels: none, rr or hr");
  cmd.add_flag("--album", args.Album, "for the album: no surname, landscape, conclusion on the next page");
  cmd.add_flag("--next-page", args.NextPage, "the conclusion starts on a new page");
  cmd.add_option("--leads", args.Leads, "lead mask of kind 2 (bit n = lead n, default 8190)");
}

// Every check comes before the first write to o, so a refusal leaves o as the caller passed it.
std::optional<std::string> CheckReportOptions(const ReportOptionArgs& a, ui::ReportOptions& o) {
  if (a.Speed != "25" && a.Speed != "50") return "Скорость - 25 или 50 мм/сек, задано: " + a.Speed;
  if (a.Gain != "0" && a.Gain != "1" && a.Gain != "2") return "Масштаб - 0, 1 или 2, задано: " + a.Gain;
  if (a.Labels != "none" && a.Labels != "rr" && a.Labels != "hr") return "Метки - none, rr или hr, задано: " + a.Labels;
  // The upper bound keeps the cast to 16 bits below lossless. The default 8190 is bits 1 to 12;
  // bit 0 is not a lead.
  if (a.Leads < 1 || a.Leads > 0xFFFF) return "Маска отведений - от 1 до 65535, задано: " + std::to_string(a.Leads);
  o.orientation = a.Landscape ? ui::PageOrientation::Landscape : ui::PageOrientation::Portrait;
  o.speed25 = a.Speed == "25";
  // Works because the check above let through only a single digit: "2" gives 2.
  o.gainOption = a.Gain[0] - '0';
  o.hrRrMode = a.Labels == "rr" ? ui::kRrLabels : a.Labels == "hr" ? ui::kHrLabels : ui::kNoBeatLabels;
  o.album = a.Album;
  o.decisionOnNextPage = a.NextPage;
  o.leadMask = static_cast<std::uint16_t>(a.Leads);
  return std::nullopt;
}

namespace {

// The analysis run as analyze runs it (stages 1 to 4 fill CurMeas), then the conclusion lists read back
// from the conclusion file. 0 or the I/O status of the run.
int Analyse(TVeltrumECG_DB& db, int num, const nlohmann::ordered_json& ruleBase) {
  // Cleared first, so that no measurement of an earlier examination remains in the record.
  Glob().CurMeas = TMeasRec{};
  PrepareExamination(db, num);
  bool stage1Reached = false;
  // Tells afterwards whether the callback ran, since a status of 0 alone does not say that a
  // conclusion was written.
  bool written = false;
  const auto writeConclusion = [&] {
    ConclusionJson(db, ruleBase);
    written = true;
  };
  if (const int io = RunStages(db.DBPath(), stage1Reached, nullptr, nullptr, writeConclusion); io != 0) return io;
  if (!written) db.LoadDecision();  // a refused run: its file holds the refusal
  return 0;
}

}  // namespace

std::string AnalyseForReport(TVeltrumECG_DB& db, int num, const std::string& rules) {
  const nlohmann::ordered_json ruleBase = PrepareConclusion(ConclusionArgs{rules, false});
  // A load error ends the run only when the caller named a folder; with an empty `rules` the
  // analysis goes on.
  if (!rules.empty() && ruleBase["rule_load_error"].get<int>() != 0) return "Ошибка загрузки базы правил из папки " + rules;
  Glob().StdDiagnsCopy = db.StdDiagns();  // the copies the work window takes for its reports
  OwnDiagnsCopy() = db.Diagns();
  TVeltrumECG_DB* before = MainDB();
  SetMainDB(&db);
  const int io = Analyse(db, num, ruleBase);
  // Put back before io is looked at, so a failed run restores the previous main database too.
  SetMainDB(before);
  if (io != 0) return "Ошибка записи файла " + std::string(files::kZakl) + ": " + status::Text(io);
  return {};
}

}  // namespace veltrum::tool
