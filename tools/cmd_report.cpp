// veltrum-tool report DIR N --pdf FILE [--rtf FILE] [--rules DIR] [--landscape] [--speed 25|50]
//                     [--gain 0|1|2] [--labels none|rr|hr] [--album] [--next-page]
//                     [--kind K]... [--leads MASK] [--save FOLDER]
// Analyses examination N as analyze does, composes the printed report with the conclusion (kind 1) and
// the table (kind 4) one after the other, prints it through the print service to a PDF of 600 dpi and
// writes it as RTF with the page set-up of saved reports. Prints
//   {"pages": n, "ecg_pages": [{"leads": [[...], [...]], "samples": n}], "conclusion_lines": n}
// With --kind K (0..6, repeatable) each kind is prepared by the print preview window offscreen (the
// options set its option controls first; --leads is the mask of kind 2) and printed through it, to FILE
// for one kind and to FILE with "-K" before its extension for several; --save FOLDER also saves each
// through the window's save with FOLDER as the program's folder (the question to open it answered No).
// Prints {"reports": [{"kind", "pdf", "pages", "orientation", "page_label", "ecg_pages", "saved"}],
// "conclusion_lines": n}.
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

#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/rule_base.h"
#include "platform/file_names.h"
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
#include "ui/windows/print/print_preview.h"
#include "tools/report_run.h"
#include "tools/tool_lock.h"

namespace veltrum::tool {
namespace {

struct ReportArgs {
  std::string Dir, Pdf, Rtf, Rules, Save;
  int Num = 0;
  ReportOptionArgs Options;
  std::vector<int> Kinds;
};

int Refuse(const std::string& text) {
  std::cerr << text << "\n";
  return kExitRefused;
}

int Fail(const std::string& text) {
  std::cerr << text << "\n";
  return 1;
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

// Every box is recorded; a question is answered No.
class AnswerNoBoxes : public ui::MessageBoxes {
 public:
  using MessageBoxes::Show;
  ui::BoxResult Show(ui::BoxKind, const QString&, const QString& text, ui::BoxButtons buttons) override {
    texts.push_back(text.toStdString());
    return buttons == ui::BoxButtons::Ok || buttons == ui::BoxButtons::OkCancel ? ui::BoxResult::Ok : ui::BoxResult::No;
  }
  std::optional<QString> InputBox(const QString&, const QString&, const QString&) override { return std::nullopt; }
  std::vector<std::string> texts;
};

std::string KindPdf(const std::string& pdf, int kind, bool several) {
  if (!several) return pdf;
  const std::filesystem::path p(pdf);
  return (p.parent_path() / (p.stem().string() + "-" + std::to_string(kind) + p.extension().string())).string();
}

// The kinds through the print preview: prepared, printed and (with --save) saved by the window.
int RunKinds(const ReportArgs& args, TVeltrumECG_DB& db, const ui::ReportOptions& options) {
  AnswerNoBoxes boxes;
  ui::TFPrintPreview preview(db, boxes, args.Save);
  nlohmann::ordered_json reports = nlohmann::ordered_json::array();
  for (const int kind : args.Kinds) {
    const std::string pdf = KindPdf(args.Pdf, kind, args.Kinds.size() > 1);
    preview.SetPrintService(ui::QtPrintService::ToPdf(QString::fromStdString(pdf)));
    preview.SetOptions(options);
    preview.PrintFiltered = options.filtered;  // the work window sets it before preparing
    preview.Prepare(static_cast<std::uint8_t>(kind), preview.PrintSpeed25, options.doctorDecision, options.leadMask);
    nlohmann::ordered_json r = {{"kind", kind},
                                {"pdf", pdf},
                                {"pages", preview.PageCount()},
                                {"orientation", preview.Report().orientation == ui::PageOrientation::Landscape ? "landscape" : "portrait"},
                                {"page_label", preview.LblPageNum->text().toStdString()},
                                {"ecg_pages", EcgPagesJson(preview.Report().ecgPages)}};
    boxes.texts.clear();
    if (const ui::PrintStatus s = preview.BtnPrintClick(); s != ui::PrintStatus::Printed)
      return Fail(ui::PrintStatusText(s).toStdString());
    if (!args.Save.empty()) {
      const std::optional<std::filesystem::path> saved = preview.BtnSaveDecisionClick();
      if (!saved) return Fail(boxes.texts.empty() ? std::string("Отчет не записан") : boxes.texts.back());
      r["saved"] = saved->string();
    }
    reports.push_back(r);
  }
  std::cout << nlohmann::ordered_json{{"reports", reports}, {"conclusion_lines", db.DMain.size()}}.dump() << "\n";
  return 0;
}

int RunReport(const ReportArgs& args) {
  ui::ReportOptions options;
  if (const auto refusal = CheckReportOptions(args.Options, options)) return Refuse(*refusal);
  if (!args.Rules.empty() && !std::filesystem::is_directory(args.Rules)) return Refuse("Нет папки базы правил " + args.Rules);
  for (const int k : args.Kinds)
    if (k < 0 || k >= ui::kReportKindCount) return Refuse("Вид отчета - от 0 до 6, задано: " + std::to_string(k));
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
  if (const std::string failure = AnalyseForReport(*db, args.Num, args.Rules); !failure.empty()) return Fail(failure);
  if (!args.Kinds.empty()) return RunKinds(args, *db, options);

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
  AddReportOptionFlags(*cmd, args->Options);
  cmd->add_option("--kind", args->Kinds, "report kind 0..6 through the print preview (repeatable)");
  cmd->add_option("--save", args->Save, "also save each kind through the preview, FOLDER as the program's folder");
  cmd->callback([args, &exitCode] {
    // One run at a time writes an archive's files; a folder without one is refused untouched.
    RunUnderFolderLock(args->Dir, exitCode, [&] { exitCode = RunReport(*args); });
  });
}

}  // namespace veltrum::tool
