// veltrum-tool tele-read --temp12 FILE | --job FOLDER: what the readers of the telephone ECG and of the
// tele-ECG job read, as JSON. temp12: {"taken": [values taken per lead]}; a job: the measurement's object
// and time, the patient found through it and the frames of Data.bin. A reader's refusal ends with its
// error on stderr and exit code 1.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "acquisition/tele/tele_qor_work.h"
#include "acquisition/tele/temp12.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/file_names.h"
#include "tools/commands.h"
#include "ui/windows/program/tele_job.h"

namespace veltrum::tool {
namespace {

namespace acq = acquisition;
using nlohmann::ordered_json;

struct TeleReadArgs {
  std::string Temp12;
  std::string Job;
};

// "YYYY-MM-DD HH:MM:SS" of a date-time (the seconds rounded, halves to even).
std::string FormatDateTime(TDateTime d) {
  const double day = std::floor(d);
  int seconds = static_cast<int>(std::nearbyint((d - day) * 86400));
  double whole = day;
  if (seconds >= 86400) {
    seconds -= 86400;
    whole += 1;
  }
  char t[32];
  std::snprintf(t, sizeof t, " %02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return FormatIsoDate(whole) + t;
}

std::string Utf8(const std::string& ansi) { return codepage::Ansi1251ToUtf8(ansi); }

int ReadTemp12(const std::string& file) {
  auto ft = std::make_unique<tarr>();
  const acq::TTemp12Read r = acq::ReadTemp12File(file, *ft);
  if (!r.ok) {
    std::cerr << "Ошибка при чтении ЭКГ из программы \"ЭКГ по телефону\": " << file << "\n";
    return 1;
  }
  std::cout << ordered_json{{"taken", r.taken}}.dump() << "\n";
  return 0;
}

int ReadJob(const std::string& jobFolder) {
  try {
    const std::string folder = ui::JobFolderPath(jobFolder);
    const acq::TMeasurementInfo m = acq::ReadMeasurementInfo(folder);
    // In the order of the job run: the patient folder, Data.bin there, the patient, the samples.
    const std::string patientFolder = ui::PatientFolderPath(folder, m.ObjectID);
    if (!FileExistsInFolder(folder, "Data.bin")) throw acq::TTeleJobError("Не получен файл с ЭКГ!");
    const acq::TPatientInfo p = acq::ReadPatientInfo(patientFolder);
    auto leads = std::make_unique<tarr>();
    const int frames = acq::ReadChannelsFile(ResolveInFolder(folder, "Data.bin"), *leads);
    ordered_json j{{"object_id", Utf8(m.ObjectID)},
                   {"created", FormatDateTime(m.DateTimeOfCreated)},
                   {"name", Utf8(p.Name)},
                   {"birth_date", p.BirthDate == 0 ? std::string() : FormatIsoDate(std::floor(p.BirthDate))},
                   {"gender", p.Gender ? "М" : "Ж"},
                   {"constitution", p.Constitution},
                   {"diagnoses", {p.Diagnose1, p.Diagnose2}},
                   {"frames", frames}};
    std::cout << j.dump(2) << "\n";
    return 0;
  } catch (const acq::TTeleJobError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}

}  // namespace

void AddTeleReadCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<TeleReadArgs>();
  CLI::App* cmd = app.add_subcommand("tele-read", "what the telephone-ECG and tele-ECG job readers read, as JSON");
  auto* t = cmd->add_option("--temp12", args->Temp12, "the telephone receiver's temp12.bin");
  auto* j = cmd->add_option("--job", args->Job, "a tele-ECG job folder");
  t->excludes(j);
  cmd->require_option(1);
  cmd->callback([args, &exitCode] { exitCode = args->Temp12.empty() ? ReadJob(args->Job) : ReadTemp12(args->Temp12); });
}

}  // namespace veltrum::tool
