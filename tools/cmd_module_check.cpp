// veltrum-tool module-check DIR N --png FILE [--rules DIR]: analyses examination N of the archive in DIR as
// the ECG work window does with "-QOR", shows the module check report "Проверка КМ" offscreen, saves its
// picture and prints {"hr", "r": [12], "t": [12], "marked": [lead names]} (the unsnapped values).
#include <QApplication>
#include <QImage>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "archive/services.h"
#include "archive/simulator_mark.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/status.h"
#include "tools/commands.h"
#include "tools/exam_report.h"
#include "tools/developer_runs.h"
#include "tools/offscreen_qt.h"
#include "tools/tool_lock.h"
#include "ui/windows/service/module_check_window.h"

namespace veltrum::tool {
namespace {

// Runs the checks from cheapest to dearest, then analyses one examination under a folder lock and
// shows the result in an offscreen window. The picture comes from that window, but the JSON comes
// from the process-wide start-up results, so both depend on the analysis having run first. Once
// the database is open, refusals and failures are carried in a result variable to a common end
// that clears the main database pointer.
struct ModuleCheckArgs {
  std::string Dir, Png, Rules;
  int Num = 0;
};

int Refuse(const std::string& text) {
  std::cerr << text << "\n";
  return kExitRefused;
}

int RunModuleCheck(const ModuleCheckArgs& a) {
  if (!TVeltrumECG_DB::CheckDB(a.Dir)) return Refuse("В папке " + a.Dir + " нет архива ЭКГ");
  // An empty --rules skips this test and selects the US folder beside the tool further down.
  if (!a.Rules.empty() && !std::filesystem::is_directory(a.Rules)) return Refuse("Нет папки базы правил " + a.Rules);
  PrepareOffscreenQt(true);
  // Static because QApplication refers to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "veltrum-tool";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  const std::string rules =
      a.Rules.empty() ? (std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "US").string()
                      : a.Rules;
  auto db = std::make_unique<TVeltrumECG_DB>();
  if (!services::StartUpDatabase(*db, a.Dir, rules, false)) return Refuse("В папке " + a.Dir + " нет архива ЭКГ");
  int result = 0;
  // The number is checked before it is selected; with 100 examinations, 0 and 101 are both
  // refused.
  if (a.Num < 1 || a.Num > db->DBSize()) {
    result = Refuse(status::Text(status::kOutsideArchive) + ": " + std::to_string(a.Num));
  } else {
    db->Pacient().SetPacientNum(a.Num);
    if (!StoredExamination(db->Pacient())) {
      result = Refuse(NotStoredText(a.Num));
    } else if (const FolderLock lock(a.Dir); LockRefused(lock)) {
      // The lock is declared in the condition, so it also lives through the else branch: the
      // folder stays held during the analysis, the picture and the output.
      result = kExitLockNotHeld;
    } else {
      AnalyseForModuleCheck(*db, a.Dir);
      ui::TFRealPov window;
      window.ShowReport(HasSimulatorMark(db->Pacient()));
      // Lets pending layout and paint events run before the window is grabbed.
      QApplication::processEvents();
      // Without --png the first operand is false and no file is written. A failed save gives exit
      // code 1 and no JSON.
      if (!a.Png.empty() && !SavePng(window.grab().toImage(), a.Png)) {
        std::cerr << "Не удалось записать файл " << a.Png << "\n";
        result = 1;
      } else {
        std::cout << ModuleCheckJson(Startup().QORResults).dump() << "\n";
      }
      // Closes the report whether or not the picture was saved.
      window.CloseReport();
    }
  }
  // Cleared before db is destroyed on return.
  SetMainDB(nullptr);
  return result;
}

}  // namespace

void AddModuleCheckCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<ModuleCheckArgs>();
  CLI::App* cmd = app.add_subcommand("module-check", "the module check report of a verification recording (JSON, PNG)");
  cmd->add_option("DIR", args->Dir, "data folder")->required();
  cmd->add_option("N", args->Num, "examination number")->required();
  cmd->add_option("--png", args->Png, "save the picture of the report window");
  cmd->add_option("--rules", args->Rules, "rule-base folder (default US beside the tool)");
  // args is captured by value, because parsing fills it after this function has ended.
  cmd->callback([args, &exitCode] { exitCode = RunModuleCheck(*args); });
}

}  // namespace veltrum::tool
