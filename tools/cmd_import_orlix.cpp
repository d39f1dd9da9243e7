// veltrum-tool import-orlix DIR --model 03|06: reads every ECG of a simulated cardiograph (the Orlix-06
// with every directory item ticked), as the import windows read them, and stores those read as new
// examinations with the patient data given, each analysed; prints what it read and stored as JSON:
//   {"entries": [{"id", "samples", "ecg_type", "number", "error"}], "stored": n}
// Without --fio nothing is stored: an entry needs a name, as the windows' check asks.
// Exit codes: 0 every ECG of the cardiograph stored; 1 the cardiograph stopped answering or a store failed
// (the message names the file); 2 refused (a bad argument, no connection, the patient data missing: nothing
// stored); 3 the folder's lock not held; 4 ECGs refused (unreadable, or fewer samples than the analysis can
// use): each named on stderr, the others stored.
#include <charconv>
#include <iostream>
#include <memory>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>

#include "acquisition/cardiograph/orlix_import.h"
#include "acquisition/cardiograph/orlix_simulator.h"
#include "archive/exam_store.h"
#include "archive/services.h"
#include "archive/veltrum_ecg_db.h"
#include "interpretation/conclusion/processing_order.h"
#include "platform/codepage.h"
#include "platform/status.h"
#include "tools/analyze_conclusion.h"
#include "tools/commands.h"
#include "tools/birth_year_arg.h"
#include "tools/sex_letter.h"
#include "tools/tool_lock.h"

namespace veltrum::tool {
namespace {

using cardiograph::TOrlixEntries;
using cardiograph::TOrlixLoadResult;

struct ImportOrlixArgs {
  std::string Dir;
  std::string Model;
  std::string Sim;
  std::string Fio;
  std::string BirthYear;
  std::string Sex = "M";
};

/// Some ECGs of the cardiograph were refused, the others stored.
constexpr int kExitECGsRefused = 4;

// Each ECG that was refused is told; true when there was one.
bool TellRefusedECGs(const TOrlixEntries& entries) {
  bool any = false;
  for (const cardiograph::TOrlixEntry& e : entries) {
    if (e.ReadOk) continue;
    std::cerr << "ЭКГ " << e.Id << " не сохранена: " << codepage::Ansi1251ToUtf8(e.Error) << "\n";
    any = true;
  }
  return any;
}

int Refuse(const std::string& text) {
  std::cerr << text << "\n";
  return kExitRefused;
}

int DeviceFailed(const std::string& utf8) {
  std::cerr << utf8 << ": ЭКГ не сохранены\n";
  return 1;
}

// The patient data for every entry; false with a Russian message on a bad value.
bool ParsePatient(const ImportOrlixArgs& a, int& yy, TSex& sex, std::string& error) {
  yy = -1;
  if (!a.BirthYear.empty()) {
    const std::optional<int> year = ParseBirthYear(a.BirthYear);
    if (!year) {
      error = BirthYearRefusal(a.BirthYear);
      return false;
    }
    yy = *year % 100;
  }
  if (!ParseSex(a.Sex, sex)) {
    error = "Пол задаётся буквой М или Ж (M или F), задано: " + a.Sex;
    return false;
  }
  return true;
}

TOrlixLoadResult Read(const ImportOrlixArgs& a, TOrlixEntries& entries, std::string& error) {
  using namespace cardiograph;
  int minIndex = 0, maxIndex = 0;
  const TOrlixLoadView view{{}, {}, {}, {}};
  if (a.Model == "03") {
    const std::unique_ptr<IOrlixComm> comm = MakeOrlix03Simulator(a.Sim);
    if (!comm) error = "Не удалось создать кардиограф по сценарию " + a.Sim;
    return comm ? LoadOrlix03(*comm, 1, entries, minIndex, maxIndex, view) : TOrlixLoadResult::NotConnected;
  }
  const std::unique_ptr<IOrlix06Control> comm = MakeOrlix06Simulator(a.Sim);
  if (!comm) {
    error = "Не удалось создать кардиограф по сценарию " + a.Sim;
    return TOrlixLoadResult::NotConnected;
  }
  std::vector<TOrlixListItem> items;
  if (Orlix06Status(comm.get(), 1, minIndex, maxIndex, items) == osNotConnected06) return TOrlixLoadResult::NotConnected;
  return LoadOrlix06(*comm, 1, items, entries, minIndex, maxIndex, view);
}

nlohmann::ordered_json EntriesJson(const TOrlixEntries& entries) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const cardiograph::TOrlixEntry& e : entries) {
    nlohmann::ordered_json j;
    j["id"] = e.Id;
    j["samples"] = e.Samples;
    j["ecg_type"] = e.ReadOk ? e.Pacient->ECG().ekgtype : 0;
    j["number"] = e.Number;
    j["error"] = e.ReadOk ? nlohmann::ordered_json() : nlohmann::ordered_json(codepage::Ansi1251ToUtf8(e.Error));
    list.push_back(j);
  }
  return list;
}

int RunImport(const ImportOrlixArgs& a) {
  if (a.Model != "03" && a.Model != "06") return Refuse("Модель кардиографа - 03 или 06, задано: " + a.Model);
  int yy = -1;
  TSex sex = sMale;
  std::string error;
  if (!ParsePatient(a, yy, sex, error)) return Refuse(error);
  if (!a.Sim.empty()) {
    cardiograph::TOrlixSimScript script;
    if (!cardiograph::LoadOrlixSimScript(a.Sim, script, error)) return Refuse(error);
  }
  if (!TVeltrumECG_DB::CheckDB(a.Dir)) return Refuse("Архив не найден в папке " + a.Dir);
  auto db = std::make_unique<TVeltrumECG_DB>();
  if (!services::StartUpDatabase(*db, a.Dir, "", true)) return kExitRefused;

  TOrlixEntries entries;
  TOrlixLoadResult r = TOrlixLoadResult::NotConnected;
  // A device that stops answering raises, as the windows meet it: told, and nothing is stored.
  try {
    r = Read(a, entries, error);
  } catch (const std::exception& e) {
    return DeviceFailed(e.what());
  } catch (...) {
    return DeviceFailed("Кардиограф не отвечает");
  }
  if (!error.empty()) return Refuse(error);
  if (r == TOrlixLoadResult::NotConnected) return Refuse("Нет связи с кардиографом!");
  if (r == TOrlixLoadResult::DirectoryFailed) return Refuse("нет связи с кардиографом!");
  if (r == TOrlixLoadResult::ListUnreadable) return Refuse(codepage::Ansi1251ToUtf8(cardiograph::OrlixListUnreadableText()));

  // The patient data as the frame would store them: a birth year that passed its check, a constitution.
  for (cardiograph::TOrlixEntry& e : entries) {
    e.Pacient->SetFIO(codepage::Utf8ToAnsi1251(a.Fio));
    e.Pacient->SetSex(sex);
    if (yy >= 0) e.Pacient->SetBirthYear(static_cast<std::int16_t>(yy));
    e.BirthYearEntered = yy >= 0;
    e.ConstitutionEntered = true;
  }
  cardiograph::TOrlixSaveResult saved;
  int exitCode = 0;
  if (const cardiograph::TOrlixCheck check = cardiograph::CheckPacients(entries); check.Index >= 0) {
    std::cerr << "ЭКГ не сохранены: " << codepage::Ansi1251ToUtf8(cardiograph::OrlixMissingText(check.Missing))
              << " (--fio, --birth-year)\n";
    exitCode = kExitRefused;
  } else {
    const nlohmann::ordered_json ruleBase = PrepareConclusion(ConclusionArgs{});
    const ProcessingCalls calls = ProcessingCallsIn(*db, a.Dir);
    saved = cardiograph::SaveOrlixEntries(*db, entries, {[&] { ProcessExamination(*db, calls); }, {}});
    if (saved.Status != 0) {
      std::cerr << "ЭКГ не сохранена: " << StoreFailureText(saved.Status, saved.FailedFile) << "\n";
      exitCode = 1;
    }
    if (TellRefusedECGs(entries) && exitCode == 0) exitCode = kExitECGsRefused;
  }
  nlohmann::ordered_json out;
  out["entries"] = EntriesJson(entries);
  out["stored"] = saved.Stored;
  std::cout << out.dump(2) << "\n";
  return exitCode;
}

}  // namespace

void AddImportOrlixCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<ImportOrlixArgs>();
  CLI::App* cmd = app.add_subcommand("import-orlix", "read a simulated Orlix cardiograph and store its ECGs, analysed");
  cmd->add_option("DIR", args->Dir, "data folder of the archive")->required();
  cmd->add_option("--model", args->Model, "03 or 06")->required();
  cmd->add_option("--sim", args->Sim, "simulator script (JSON); default: VELTRUM_ORLIX_SIM or three ECGs");
  cmd->add_option("--fio", args->Fio, "patient name for every ECG; without it nothing is stored");
  cmd->add_option("--birth-year", args->BirthYear, "birth year, two or four digits");
  cmd->add_option("--sex", args->Sex, "М or Ж (M or F)");
  cmd->callback([args, &exitCode] {
    // One run at a time writes an archive's files; a folder without one is refused untouched.
    RunUnderFolderLock(args->Dir, exitCode, [&] { exitCode = RunImport(*args); });
  });
}

}  // namespace veltrum::tool
