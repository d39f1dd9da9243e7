// veltrum-tool record DIR [--groups] [--repeat] [--fio TEXT --birth-year YY --sex M|F] [--sim FILE]
//                         [--module N]
// Records an ECG from the cardio module as the recording window does, without the window: the module
// library of CommDll beside the tool (--module in place of `cardiomodule` of ecg.ini), driven by the
// simulated module's script when --sim is given; every box is answered with OK and printed on stderr.
// A new examination under the next number (the passport from --fio, --birth-year, --sex), or with
// --repeat the current examination recorded again. Prints one JSON line:
//   {"number", "stored", "mr", "channels", "delivered": [12 counts of the last delivery]}
// Exit 0 stored, 1 not stored, 2 refused.
#include <QApplication>
#include <QCoreApplication>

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
#include "tools/sex_letter.h"
#include "tools/tool_lock.h"

namespace veltrum::tool {
namespace {

struct RecordArgs {
  std::string Dir, Fio, Sex, Sim;
  std::optional<int> BirthYear;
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

// The checks of the patient data, in the window's order and with its texts.
std::string PassportFault(const RecordArgs& a, TSex& sex) {
  if (a.Fio.empty()) return "Пожалуйста, введите ФИО пациента";
  if (!a.BirthYear || *a.BirthYear < 0 || *a.BirthYear > 99)
    return "Необходимо ввести последние 2 цифры года рождения пациента!";
  if (!ParseSex(a.Sex, sex)) return "Пожалуйста, введите пол пациента";
  return {};
}

int RunRecord(const RecordArgs& a) {
  if (!IsArchive(a.Dir)) return Refuse("Папка " + a.Dir + " не является архивом ЭКГ");
  TSex sex = sMale;
  if (!a.Repeat)
    if (const std::string fault = PassportFault(a, sex); !fault.empty()) return Refuse(fault);
  if (!a.Sim.empty()) {
    if (!std::filesystem::is_regular_file(a.Sim)) return Refuse("Нет файла сценария " + a.Sim);
    setenv("VELTRUM_CM_SIM", std::filesystem::absolute(a.Sim).c_str(), 1);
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
    p.SetBirthYear(static_cast<std::int16_t>(*a.BirthYear));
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
  cmd->add_option("--birth-year", args->BirthYear, "last two digits of the birth year");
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
