// veltrum-tool report DIR N --pdf FILE [--rtf FILE] [--rules DIR] [--landscape] [--speed 25|50]
//                     [--gain 0|1|2] [--labels none|rr|hr] [--album] [--next-page]
// Analyses examination N as analyze does, composes the printed report with the conclusion (kind 1) and
// the table (kind 4) one after the other, prints it through the print service to a PDF of 600 dpi and
// writes it as RTF with the page set-up of saved reports. Prints
//   {"pages": n, "ecg_pages": [{"leads": [[...], [...]], "samples": n}], "conclusion_lines": n}
// Bad options are refused with exit code 2, a failure (load, analysis file, print, save) exits 1; both
// with a Russian message on stderr. The platform is offscreen unless QT_QPA_PLATFORM is set.
#include <QApplication>
#include <QBuffer>
#include <QPdfWriter>

#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/program_entry.h"
#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/rule_base.h"
#include "platform/file_names.h"
#include "platform/folder_lock.h"
#include "platform/status.h"
#include "tools/analysis_run.h"
#include "tools/analyze_conclusion.h"
#include "tools/commands.h"
#include "tools/exam_report.h"
#include "tools/offscreen_qt.h"
#include "ui/document/paginator.h"
#include "ui/document/print_service.h"
#include "ui/document/rtf_writer.h"
#include "ui/report/report_composer.h"

namespace veltrum::tool {
namespace {

struct ReportArgs {
  std::string Dir, Pdf, Rtf, Rules;
  int Num = 0;
  std::string Speed = "25", Gain = "0", Labels = "none";
  bool Landscape = false, Album = false, NextPage = false;
};

std::optional<std::string> CheckOptions(const ReportArgs& a, ui::ReportOptions& o) {
  if (a.Speed != "25" && a.Speed != "50") return "Скорость - 25 или 50 мм/сек, задано: " + a.Speed;
  if (a.Gain != "0" && a.Gain != "1" && a.Gain != "2") return "Масштаб - 0, 1 или 2, задано: " + a.Gain;
  if (a.Labels != "none" && a.Labels != "rr" && a.Labels != "hr") return "Метки - none, rr или hr, задано: " + a.Labels;
  if (!a.Rules.empty() && !std::filesystem::is_directory(a.Rules)) return "Нет папки базы правил " + a.Rules;
  o.orientation = a.Landscape ? ui::PageOrientation::Landscape : ui::PageOrientation::Portrait;
  o.speed25 = a.Speed == "25";
  o.gainOption = a.Gain[0] - '0';
  o.hrRrMode = a.Labels == "rr" ? ui::kRrLabels : a.Labels == "hr" ? ui::kHrLabels : ui::kNoBeatLabels;
  o.album = a.Album;
  o.decisionOnNextPage = a.NextPage;
  return std::nullopt;
}

int Refuse(const std::string& text) {
  std::cerr << text << "\n";
  return kExitRefused;
}

int Fail(const std::string& text) {
  std::cerr << text << "\n";
  return 1;
}

// The analysis run as analyze runs it (stages 1 to 4 fill CurMeas), then the conclusion lists read back
// from the conclusion file. 0 or the I/O status of the run.
int Analyse(TVeltrumECG_DB& db, int num, const nlohmann::ordered_json& ruleBase) {
  Glob().CurMeas = TMeasRec{};
  PrepareExamination(db, num);
  bool stage1Reached = false;
  bool written = false;
  const auto writeConclusion = [&] {
    ConclusionJson(db, ruleBase);
    written = true;
  };
  if (const int io = RunStages(db.DBPath(), stage1Reached, nullptr, nullptr, writeConclusion); io != 0) return io;
  if (!written) db.LoadDecision();  // a refused run: its file holds the refusal
  return 0;
}

int PageCount(const ui::RichDocument& doc, ui::PageOrientation orientation) {
  QBuffer sink;
  sink.open(QIODevice::WriteOnly);
  QPdfWriter device(&sink);
  device.setResolution(ui::QtPrintService::kPdfDpi);
  return ui::Paginator(doc, ui::PrintStyleSheet(), orientation, ui::kReportMargins, device).PageCount();
}

nlohmann::ordered_json EcgPagesJson(const std::vector<ui::EcgPageInfo>& pages) {
  auto out = nlohmann::ordered_json::array();
  for (const ui::EcgPageInfo& p : pages) out.push_back({{"leads", {p.leads[0], p.leads[1]}}, {"samples", p.samples}});
  return out;
}

int RunReport(const ReportArgs& args) {
  ui::ReportOptions options;
  if (const auto refusal = CheckOptions(args, options)) return Refuse(*refusal);
  if (!TVeltrumECG_DB::CheckDB(args.Dir)) return Refuse("В папке " + args.Dir + " нет архива ЭКГ");
  PrepareOffscreenQt(false);
  static int argc = 1;
  static char name[] = "veltrum-tool";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  auto db = std::make_unique<TVeltrumECG_DB>();
  db->SetDBPath(args.Dir);
  TPacientInfo& pat = db->Pacient();
  if (args.Num < 1 || args.Num > pat.DBSize())
    return Refuse(status::Text(status::kOutsideArchive) + ": " + std::to_string(args.Num));
  pat.SetAutoLoadInfo(false);
  pat.SetPacientNum(args.Num);
  if (const int s = pat.LoadInfo(true); s != 0) return Fail(status::Text(s));
  if (!StoredExamination(pat)) return Refuse(NotStoredText(args.Num));
  const nlohmann::ordered_json ruleBase = PrepareConclusion(ConclusionArgs{args.Rules, false});
  if (!args.Rules.empty() && ruleBase["rule_load_error"].get<int>() != 0)
    return Fail("Ошибка загрузки базы правил из папки " + args.Rules);
  if (Startup().LongCaption.empty()) Startup().LongCaption = app::LongCaptionText(GetVersionText());
  Glob().StdDiagnsCopy = db->StdDiagns();  // the copies the work window takes for its reports
  OwnDiagnsCopy() = db->Diagns();
  SetMainDB(db.get());
  const int io = Analyse(*db, args.Num, ruleBase);
  SetMainDB(nullptr);
  if (io != 0) return Fail("Ошибка записи файла " + std::string(files::kZakl) + ": " + status::Text(io));

  const ui::ReportOptions o = ui::WithAlbumOptions(options);
  auto printer = ui::QtPrintService::ToPdf(QString::fromStdString(args.Pdf));
  const ui::ReportSources src = ui::ReportSourcesOf(*db);
  const ui::BeatRows beats = ui::BeatRowsOfAnalysis();
  ui::ComposedReport report = ui::ComposeReport(ui::kReportWithConclusion, pat, src, beats, o, *printer);
  ui::ComposedReport table = ui::ComposeReport(ui::kReportTable, pat, src, beats, o, *printer);
  std::get<ui::Paragraph>(table.doc.Items().front()).pageBreakBefore = true;  // the table on a page of its own
  report.doc.Append(table.doc);

  ui::PrintJob job;
  job.title = QStringLiteral("Велтрум-12. ЭКГ");
  job.orientation = o.orientation;
  job.margins = ui::kReportMargins;
  const ui::StyleSheet sheet = ui::PrintStyleSheet();
  if (const ui::PrintStatus s = printer->Print(report.doc, sheet, job); s != ui::PrintStatus::Printed)
    return Fail(ui::PrintStatusText(s).toStdString());
  if (!args.Rtf.empty() && ui::SaveRtfFile(args.Rtf, report.doc, sheet, o.orientation) != 0)
    return Fail("Не удалось записать файл " + args.Rtf);
  const nlohmann::ordered_json out = {{"pages", PageCount(report.doc, o.orientation)},
                                      {"ecg_pages", EcgPagesJson(report.ecgPages)},
                                      {"conclusion_lines", db->DMain.size()}};
  std::cout << out.dump() << "\n";
  return 0;
}

}  // namespace

void AddReportCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<ReportArgs>();
  CLI::App* cmd = app.add_subcommand("report", "analyse examination N, print its report to PDF (and RTF)");
  cmd->add_option("DIR", args->Dir, "data folder")->required();
  cmd->add_option("N", args->Num, "examination number")->required();
  cmd->add_option("--pdf", args->Pdf, "the PDF file to write")->required();
  cmd->add_option("--rtf", args->Rtf, "also save the report as RTF");
  cmd->add_option("--rules", args->Rules, "rule-base folder to load");
  cmd->add_flag("--landscape", args->Landscape, "landscape pages");
  cmd->add_option("--speed", args->Speed, "ECG pages at 25 or 50 mm/s");
  cmd->add_option("--gain", args->Gain, "0: 1 mV = 1 cm, 1: 0.5 cm, 2: 2 cm");
  cmd->add_option("--labels", args->Labels, "beat labels: none, rr or hr");
  cmd->add_flag("--album", args->Album, "for the album: no surname, landscape, conclusion on the next page");
  cmd->add_flag("--next-page", args->NextPage, "the conclusion starts on a new page");
  cmd->callback([args, &exitCode] {
    // One run at a time writes an archive's files; a folder without one is refused untouched.
    const std::unique_ptr<FolderLock> lock =
        TVeltrumECG_DB::CheckDB(args->Dir) ? std::make_unique<FolderLock>(args->Dir) : nullptr;
    exitCode = RunReport(*args);
  });
}

}  // namespace veltrum::tool
