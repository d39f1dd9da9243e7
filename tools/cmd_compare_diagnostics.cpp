// veltrum-tool compare-diagnostics DIR --prev NAME --new NAME [--from N] [--to M] [--rules DIR] [--png FILE]
// The compare-diagnostics batch over the archive in DIR without its dialogs (the release program has no
// menu entry for it): the examinations N..M (default 1 to the archive size) analysed again by the
// program's analysis order with the rule base of --rules (default US beside the tool), compared with
// the result file NAME.dta of --prev and written into that of --new, on the offscreen platform. Prints
// {"lines": [the report's lines]}; --png saves the picture of the report window. A refusal of the batch
// (a missing previous file, a bad name or range) exits 2 with its Russian message, nothing written; a run
// in which an examination failed (its cause in the report) exits 1, the earlier result file as it was.
#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/rule_base.h"
#include "platform/codepage.h"
#include "tools/analyze_conclusion.h"
#include "tools/commands.h"
#include "tools/offscreen_qt.h"
#include "tools/tool_ecg_work.h"
#include "tools/tool_lock.h"
#include "ui/windows/service/compare_diagnostics_form.h"

namespace veltrum::tool {
namespace {

struct CompareDiagnosticsArgs {
  std::string Dir, Prev, New, From, To, Rules, Png;
};

// The batch's boxes: only its refusals (and, in a debug build, its failures) come here; they are kept.
class KeptBoxes : public ui::MessageBoxes {
 public:
  using MessageBoxes::Show;
  ui::BoxResult Show(ui::BoxKind, const QString&, const QString& text, ui::BoxButtons) override {
    texts.push_back(text.toStdString());
    return ui::BoxResult::Ok;
  }
  std::optional<QString> InputBox(const QString&, const QString&, const QString& value) override { return value; }
  std::vector<std::string> texts;
};

int Run(const CompareDiagnosticsArgs& args) {
  if (!TVeltrumECG_DB::CheckDB(args.Dir)) {
    std::cerr << "В папке " << args.Dir << " нет архива ЭКГ\n";
    return kExitRefused;
  }
  if (!args.Rules.empty() && !std::filesystem::is_directory(args.Rules)) {
    std::cerr << "Нет папки базы правил " << args.Rules << "\n";
    return kExitRefused;
  }
  const FolderLock lock(args.Dir);
  if (LockRefused(lock)) return kExitLockNotHeld;
  PrepareOffscreenQt(true);
  static int argc = 1;
  static char name[] = "veltrum-tool";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

  auto db = std::make_unique<TVeltrumECG_DB>();
  db->SetDBPath(args.Dir);
  SetMainDB(db.get());
  const nlohmann::ordered_json ruleBase = PrepareConclusion({args.Rules, false});
  if (!args.Rules.empty() && ruleBase["rule_load_error"].get<int>() != 0) {
    std::cerr << "Ошибка загрузки базы правил из папки " << args.Rules << "\n";
    SetMainDB(nullptr);
    return 1;
  }
  TToolECGWork ecgWork(*db);
  KeptBoxes boxes;
  ui::TForm11 report(boxes);
  // No progress window here: the events are let through as it would, without a window raised on every paint.
  ui::TCompareProgress progress;
  progress.Step = [](int) { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
  ui::TCompareFields fields{QString::fromStdString(args.Prev), QString::fromStdString(args.New),
                            QString::fromStdString(args.From.empty() ? "1" : args.From),
                            QString::fromStdString(args.To.empty() ? std::to_string(db->DBSize()) : args.To)};
  ui::TCompareDiagnosticsIo io{ecgWork,
                               boxes,
                               {},
                               progress,
                               [&report](const std::string& line) { report.AddLine(line); },
                               [&report] { report.Clear(); }};
  const ui::TCompareOutcome out = ui::CompareDiagnostics(*db, Rules(), fields, io);
  SetMainDB(nullptr);
  if (out.Refused) {
    std::cerr << codepage::Trim(out.Message.toStdString()) << "\n";
    return kExitRefused;
  }
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();
  for (const std::string& line : report.Lines()) lines.push_back(codepage::Ansi1251ToUtf8(line));
  if (!args.Png.empty()) {
    report.ShowNonModal();
    QApplication::processEvents();
    const bool saved = SavePng(report.grab().toImage(), args.Png);
    report.close();
    if (!saved) {
      std::cerr << "Не удалось записать файл " << args.Png << "\n";
      return 1;
    }
  }
  std::cout << nlohmann::ordered_json{{"lines", lines}}.dump() << "\n";
  return out.Failed == 0 && out.ResultWritten ? 0 : 1;
}

}  // namespace

void AddCompareDiagnosticsCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<CompareDiagnosticsArgs>();
  CLI::App* cmd = app.add_subcommand(
      "compare-diagnostics", "analyse a range again and compare its result codes with an earlier run (JSON, PNG)");
  cmd->add_option("DIR", args->Dir, "data folder")->required();
  cmd->add_option("--prev", args->Prev, "the previous result file NAME.dta of the data folder")->required();
  cmd->add_option("--new", args->New, "the new result file NAME.dta (the first 20 characters)")->required();
  cmd->add_option("--from", args->From, "first examination number (default 1)");
  cmd->add_option("--to", args->To, "last examination number (default the archive size)");
  cmd->add_option("--rules", args->Rules, "rule-base folder (default US beside the tool)");
  cmd->add_option("--png", args->Png, "save the picture of the report window");
  cmd->callback([args, &exitCode] { exitCode = Run(*args); });
}

}  // namespace veltrum::tool
