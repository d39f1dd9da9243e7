// veltrum-tool import-wfdb DIR RECORD.hea: stores 10 s of a WFDB record as a new examination of the
// archive, exactly as a recording is stored, and prints the new examination number.
#include <samplerate.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "archive/exam_store.h"
#include "archive/new_examination.h"
#include "archive/services.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/codepage.h"
#include "platform/rounding.h"
#include "platform/status.h"
#include "tools/commands.h"
#include "tools/birth_year_arg.h"
#include "tools/sex_letter.h"
#include "tools/exam_report.h"
#include "tools/wfdb/wfdb_reader.h"
#include "tools/tool_lock.h"

namespace veltrum::tool {
namespace {

constexpr double kTargetRate = 250;
// Seconds read behind the 10 s taken, so that the resampling filter has the samples after them.
constexpr double kResampleMarginS = 1;

struct ImportArgs {
  std::string Dir;
  std::string Header;
  std::string Name;
  std::string BirthYear;  // the three options are checked here, so that bad values are refused in Russian
  std::string Sex = "M";
  std::string Start = "0";
};

// The options as numbers; false with a Russian message on a bad value.
bool ParseOptions(const ImportArgs& args, int& birthYear, double& start, std::string& error) {
  // The catalogue lists no examination without a name: it would be stored and never found.
  if (codepage::Trim(args.Name).empty()) {
    error = "Не задано имя пациента: укажите --name (фамилия и инициалы)";
    return false;
  }
  birthYear = 0;
  if (!args.BirthYear.empty()) {
    const std::optional<int> year = ParseBirthYear(args.BirthYear);
    if (!year) {
      error = BirthYearRefusal(args.BirthYear);
      return false;
    }
    birthYear = *year;
  }
  if (TSex sex = sMale; !ParseSex(args.Sex, sex)) {
    error = "Пол задаётся буквой М или Ж (M или F), задано: " + args.Sex;
    return false;
  }
  char* end = nullptr;
  start = std::strtod(args.Start.c_str(), &end);
  if (args.Start.empty() || *end != '\0' || !(start >= 0) || !std::isfinite(start)) {
    error = "Начало отрезка задаётся неотрицательным числом секунд, задано: " + args.Start;
    return false;
  }
  return true;
}

// Lead names of the header, any case, to the system's lead numbers.
int LeadNumber(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::map<std::string, int> kLeads = {
      {"i", 1}, {"ii", 2}, {"iii", 3}, {"avr", 4}, {"avl", 5}, {"avf", 6}, {"v1", 7},
      {"v2", 8}, {"v3", 9}, {"v4", 10}, {"v5", 11}, {"v6", 12}};
  const auto it = kLeads.find(name);
  return it == kLeads.end() ? 0 : it->second;
}

// Band-limited resampling to 250 Hz.
bool Resample(const std::vector<double>& in, double rate, std::vector<double>& out) {
  if (rate == kTargetRate) {
    out = in;
    return true;
  }
  // Values far beyond any ECG are held inside the float range the resampler works in.
  std::vector<float> src(in.size());
  std::transform(in.begin(), in.end(), src.begin(), [](double v) { return static_cast<float>(std::clamp(v, -1e30, 1e30)); });
  const double ratio = kTargetRate / rate;
  std::vector<float> dst(static_cast<std::size_t>(std::ceil(static_cast<double>(src.size()) * ratio)) + 16);
  SRC_DATA d{};
  d.data_in = src.data();
  d.input_frames = static_cast<long>(src.size());
  d.data_out = dst.data();
  d.output_frames = static_cast<long>(dst.size());
  d.src_ratio = ratio;
  if (src_simple(&d, SRC_SINC_BEST_QUALITY, 1) != 0) return false;
  out.assign(dst.begin(), dst.begin() + d.output_frames_gen);
  return true;
}

bool Refuse(const std::string& text, int& exitCode) {
  std::cerr << text << "\n";
  exitCode = kExitRefused;
  return false;
}

// The 10 s from the start, in signal units rounded half to even and clipped to 16 bits.
bool BuildECG(const WfdbRecord& rec, double start, tarr& ecg, int& exitCode) {
  std::map<int, const WfdbSignal*> leads;
  for (const WfdbSignal& s : rec.signals)
    if (int n = LeadNumber(s.name); n > 0) leads[n] = &s;
  for (int lead = 1; lead <= 12; ++lead)
    if (!leads.count(lead))
      return Refuse("В записи нет отведения " + codepage::Ansi1251ToUtf8(LeadNames()[lead].Str()), exitCode);
  const double firstSample = start * kTargetRate;
  if (firstSample > 1e8) return Refuse("Запись короче 10 с от заданного начала", exitCode);
  const int first = RoundHalfEven(firstSample);
  FillAll(ecg, std::int16_t{0});
  for (int lead = 1; lead <= 12; ++lead) {
    std::vector<double> v;
    if (!Resample(leads[lead]->units, rec.frequency, v)) return Refuse("Не удалось пересчитать частоту записи", exitCode);
    if (static_cast<int>(v.size()) < first + ECGLen)
      return Refuse("Запись короче 10 с от заданного начала", exitCode);
    for (int i = 1; i <= ECGLen; ++i) {
      const double x = std::clamp<double>(v[static_cast<std::size_t>(first + i - 1)], -32768, 32767);
      ecg[lead][i] = static_cast<std::int16_t>(RoundHalfEven(x));
    }
  }
  return true;
}

PassportInput Passport(const ImportArgs& args, int birthYear) {
  PassportInput p;
  p.name = codepage::Utf8ToAnsi1251(args.Name);
  p.birthYear = birthYear;
  p.sex = sMale;
  ParseSex(args.Sex, p.sex);  // checked with the other options
  p.inputDate = Today();
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  p.ecgTime = static_cast<std::int16_t>(tm.tm_hour * 60 + tm.tm_min);
  return p;
}

void RunImport(const ImportArgs& args, int& exitCode) {
  // Everything is checked before the archive is touched.
  int birthYear = 0;
  double start = 0;
  std::string error;
  if (!ParseOptions(args, birthYear, start, error)) {
    Refuse(error, exitCode);
    return;
  }
  WfdbRecord rec;
  if (!ReadWfdbRecord(args.Header, start + ECGLen / kTargetRate + kResampleMarginS, rec, error)) {
    Refuse(error, exitCode);
    return;
  }
  auto ecg = std::make_unique<tarr>();
  if (!BuildECG(rec, start, *ecg, exitCode)) return;
  if (!TVeltrumECG_DB::CheckDB(args.Dir)) {
    Refuse("Архив не найден в папке " + args.Dir, exitCode);
    return;
  }
  auto db = std::make_unique<TVeltrumECG_DB>();
  if (!services::StartUpDatabase(*db, args.Dir, "", true)) {
    exitCode = kExitRefused;
    return;
  }
  int number = 0;
  ReplacedExamination replaced;
  std::string failedFile;
  if (const int s = StoreNewExamination(*db, *ecg, Passport(args, birthYear), number, nullptr, &replaced, &failedFile);
      s != 0) {
    std::cerr << "Исследование не сохранено: " << StoreFailureText(s, failedFile) << "\n";
    exitCode = 1;
    return;
  }
  ReportReplaced(replaced);
  std::cout << number << "\n";
  exitCode = 0;
}

}  // namespace

void AddImportWfdbCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<ImportArgs>();
  CLI::App* cmd = app.add_subcommand("import-wfdb", "store 10 s of a WFDB record (formats 16, 212) as a new examination");
  cmd->add_option("DIR", args->Dir, "data folder of the archive")->required();
  cmd->add_option("RECORD", args->Header, "header file RECORD.hea")->required();
  cmd->add_option("--name", args->Name, "patient name (FIO), required");
  cmd->add_option("--birth-year", args->BirthYear, "birth year, two or four digits");
  cmd->add_option("--sex", args->Sex, "М or Ж (M or F)");
  cmd->add_option("--start", args->Start, "start of the 10 s in seconds");
  cmd->callback([args, &exitCode] {
    // One run at a time writes an archive's files; a folder without one is refused untouched.
    RunUnderFolderLock(args->Dir, exitCode, [&] { RunImport(*args, exitCode); });
  });
}

}  // namespace veltrum::tool
