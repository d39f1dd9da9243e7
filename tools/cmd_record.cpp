// veltrum-tool record DIR [--groups] [--repeat] [--fio TEXT --birth-year YY --sex M|F] [--sim FILE]
//                         [--module N]
// Records an ECG from the cardio module as the recording window does, without the window: the module
// library of CommDll beside the tool (--module in place of `cardiomodule` of ecg.ini), driven by the
// simulated module's script when --sim is given (offscreen, where no one can press the module monitor's
// button, its default script without it); every box is answered with OK and printed on stderr. The
// birth year is given with two or four digits (tools/birth_year_arg.h).
// A new examination under the next number (the passport from --fio, --birth-year, --sex), or with
// --repeat the current examination recorded again. Prints one JSON line:
//   {"number", "stored", "mr", "channels", "delivered": [12 counts of the last delivery]}
// Exit 0 stored, 1 not stored, 2 refused.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryFile>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "acquisition/cardio_module/start_reg.h"
#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "archive/records.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/file_names.h"
#include "platform/date_time.h"
#include "tools/commands.h"
#include "tools/offscreen_qt.h"
#include "tools/birth_year_arg.h"
#include "tools/sex_letter.h"
#include "tools/tool_lock.h"

namespace veltrum::tool {
namespace {

struct RecordArgs {
  std::string Dir, Fio, Sex, Sim, BirthYear;
  std::optional<int> Module;
  bool Groups = false;
  bool Repeat = false;
};

int Refuse(const std::string& utf8) {
  std::cerr << utf8 << "\n";
  return kExitRefused;
}

bool IsArchive(const std::string& dir) {
  return FileExistsInFolder(dir, files::kKat) && FileExistsInFolder(dir, files::kEkg2) &&
         FileExistsInFolder(dir, files::kDan);
}

// The checks of the patient data, in the window's order and with its texts; a birth year given in
// neither spelling is refused as the other commands refuse it.
std::string PassportFault(const RecordArgs& a, int& yy, TSex& sex) {
  if (a.Fio.empty()) return "Пожалуйста, введите ФИО пациента";
  if (a.BirthYear.empty()) return "Необходимо ввести последние 2 цифры года рождения пациента!";
  const std::optional<int> year = ParseBirthYear(a.BirthYear);
  if (!year) return BirthYearRefusal(a.BirthYear);
  yy = *year % 100;
  if (!ParseSex(a.Sex, sex)) return "Пожалуйста, введите пол пациента";
  return {};
}

int RunRecord(const RecordArgs& a) {
  if (!IsArchive(a.Dir)) return Refuse("Папка " + a.Dir + " не является архивом ЭКГ");
  TSex sex = sMale;
  int yy = 0;
  if (!a.Repeat)
    if (const std::string fault = PassportFault(a, yy, sex); !fault.empty()) return Refuse(fault);
  if (!a.Sim.empty()) {
    if (!std::filesystem::is_regular_file(a.Sim)) return Refuse("Нет файла сценария " + a.Sim);
    setenv("VELTRUM_CM_SIM", std::filesystem::absolute(a.Sim).c_str(), 1);
  }
  // Offscreen nobody can press the simulated module's "Записать": without a script it follows its
  // default one (every key at its default: the rhythm its monitor shows), and says so.
  QTemporaryFile defaultScript(QDir::tempPath() + QStringLiteral("/veltrum-cm-sim-XXXXXX.json"));
  const QString platform = QGuiApplication::platformName();
  if (qEnvironmentVariableIsEmpty("VELTRUM_CM_SIM") && (platform == "offscreen" || platform == "minimal")) {
    if (!defaultScript.open() || defaultScript.write("{}") != 2 || !defaultScript.flush())
      return Refuse("Не удалось записать сценарий имитатора кардиомодуля во временную папку");
    setenv("VELTRUM_CM_SIM", defaultScript.fileName().toStdString().c_str(), 1);
    std::cerr << "Без экрана и без --sim имитатор кардиомодуля записывает по сценарию по умолчанию\n";
  }
  const FolderLock lock(a.Dir);
  if (LockRefused(lock)) return kExitLockNotHeld;
  TVeltrumECG_DB db;
  db.SetDBPath(a.Dir);
  if (a.Repeat && (db.Pacient().PacientNum() < 1 || db.Pacient().PacientNum() > db.DBSize())) return Refuse("В архиве нет текущего обследования");
  if (!a.Repeat) db.NewRecord();
  cm::TCardioRecorder rec(QCoreApplication::applicationDirPath().toStdString());
  rec.Module = a.Module;
  cm::TRegCMSteps steps;
  steps.RepeatReg = a.Repeat;
  steps.SaveInfoToPacient = [&](TPacientInfo& p) {
    p.SetInputDate(Today());
    p.SetFIO(Ansi(a.Fio));
    p.SetBirthYear(static_cast<std::int16_t>(yy));
    p.SetSex(sex);
  };
  StderrMessageSink boxes;
  const cm::TRegResult r = cm::StartRegRecord(rec, db, boxes, a.Groups ? 2 : 1, steps);
  const bool stored = r == cm::TRegResult::Stored && !Glob().VerificationMode;
  nlohmann::ordered_json out{{"number", db.Pacient().PacientNum()},
                             {"stored", stored},
                             {"mr", rec.mr},
                             {"channels", a.Groups ? 6 : 12},
                             {"delivered", rec.Delivered()}};
  std::cout << out.dump() << "\n";
  return stored ? 0 : 1;
}

}  // namespace

void AddRecordCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<RecordArgs>();
  CLI::App* cmd = app.add_subcommand("record", "record an ECG from the cardio module into an archive (headless)");
  cmd->add_option("DIR", args->Dir, "data folder")->required();
  cmd->add_flag("--groups", args->Groups, "two groups of six leads");
  cmd->add_flag("--repeat", args->Repeat, "record the current examination again");
  cmd->add_option("--fio", args->Fio, "patient name");
  cmd->add_option("--birth-year", args->BirthYear, "birth year, two or four digits");
  cmd->add_option("--sex", args->Sex, "М or Ж (M or F)");
  cmd->add_option("--sim", args->Sim, "script of the simulated module (JSON)");
  cmd->add_option("--module", args->Module, "cardiomodule value in place of ecg.ini's");
  cmd->callback([args, &exitCode] {
    PrepareOffscreenQt(false);
    int argc = 1;
    char name[] = "veltrum-tool";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    exitCode = RunRecord(*args);
  });
}

}  // namespace veltrum::tool
