// veltrum-tool catalog DIR [--name TEXT] [--max-errors K] [--from YYYY-MM-DD] [--to YYYY-MM-DD]
//                          [--birth-year Y] [--sex M|F] [--exclude N]
// Loads the catalogue of a data folder, applies the filter as the archive window does and prints one JSON
// object per listed examination, in list order, then {"listed": L, "exact": E}.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "archive/catalog_arr.h"
#include "archive/glob.h"
#include "archive/records.h"
#include "archive/verification_passport.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/file_names.h"
#include "platform/ini_profile.h"
#include "platform/status.h"
#include "tools/commands.h"
#include "tools/tool_lock.h"

namespace veltrum::tool {
namespace {

struct CatalogArgs {
  std::string Dir;
  std::optional<std::string> Name, MaxErrors, From, To, BirthYear, Sex, Exclude;
};

// The criteria once checked.
struct Criteria {
  std::string name;  // 1251
  std::optional<int> maxErrors;
  TDateTime from = 0, to = 0;
  std::int32_t birthYear = 0;
  TGender gender = fgAny;
  std::int32_t exclude = -1;
};

bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

bool ParseDate(const std::string& text, TDateTime& date) {
  int y = 0, m = 0, d = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!ParseInt(text.substr(0, 4), y) || !ParseInt(text.substr(5, 2), m) || !ParseInt(text.substr(8, 2), d)) return false;
  if (!IsValidDate(y, m, d)) return false;
  date = EncodeDate(y, m, d);
  return true;
}

// Checks every option; the first bad one gives its Russian refusal text.
std::optional<std::string> CheckCriteria(const CatalogArgs& a, Criteria& c) {
  if (a.Name) c.name = codepage::Utf8ToAnsi1251(*a.Name);
  if (a.MaxErrors) {
    int k = 0;
    if (!ParseInt(*a.MaxErrors, k) || k < 0 || k > 5) return "Допустимое число ошибок - целое от 0 до 5, задано: " + *a.MaxErrors;
    c.maxErrors = k;
  }
  if (a.From && !ParseDate(*a.From, c.from)) return "Неверная дата (нужно ГГГГ-ММ-ДД): " + *a.From;
  if (a.To && !ParseDate(*a.To, c.to)) return "Неверная дата (нужно ГГГГ-ММ-ДД): " + *a.To;
  if (a.BirthYear && !ParseInt(*a.BirthYear, c.birthYear)) return "Год рождения должен быть целым числом, задано: " + *a.BirthYear;
  if (a.Sex) {
    if (*a.Sex == "M" || *a.Sex == "m") {
      c.gender = fgMale;
    } else if (*a.Sex == "F" || *a.Sex == "f") {
      c.gender = fgFemale;
    } else {
      return "Пол задаётся буквой M или F, задано: " + *a.Sex;
    }
  }
  if (a.Exclude && !ParseInt(*a.Exclude, c.exclude)) return "Номер обследования должен быть целым числом, задано: " + *a.Exclude;
  if (!std::filesystem::is_directory(a.Dir) || !FileExistsInFolder(a.Dir, files::kDan)) {
    return "Папка " + a.Dir + " не является архивом: нет файла dan.dta";
  }
  return std::nullopt;
}

// The budget is in force for the run even when the settings file could not take it: the user is told.
void TellNotKept(int status, const std::string& what) {
  if (status != 0)
    std::cerr << what << " в файле настроек " << EcgIniPath().string() << ": " << status::Text(status, status::Operation::File)
              << '\n';
}

void PrintList(const TCatalogArr& cat) {
  for (int i = 0; i < cat.ActualListSize(); ++i) {
    const int index = cat.GetRecIndex(i);
    const TShortInfoRec r = cat.GetShortInfo(index);
    nlohmann::ordered_json line;
    line["number"] = index + 1;
    line["name"] = codepage::Ansi1251ToUtf8(r.FIO.Str());
    line["date"] = FormatIsoDate(r.Date);
    // A verification has no birth year (its two digits 0 are not 2000), as the archive window shows it.
    line["birth_year"] = BirthYearGiven(r.FIO.Str(), r.BirthYear) ? nlohmann::ordered_json(r.BirthYear) : nullptr;
    line["sex"] = r.Gender ? "M" : "F";
    line["exact"] = cat.GetExactFit(i);
    std::cout << line.dump() << '\n';
  }
  nlohmann::ordered_json total;
  total["listed"] = cat.ActualListSize();
  total["exact"] = cat.ExactFitListSize();
  std::cout << total.dump() << '\n';
}

void RunCatalog(const CatalogArgs& args, int& exitCode) {
  Criteria c;
  if (const auto refusal = CheckCriteria(args, c)) {
    std::cerr << *refusal << '\n';
    exitCode = kExitRefused;
    return;
  }
  TCatalogArr cat;
  const std::uint8_t savedBudget = cat.MaxErrors();
  cat.SetDBPath(args.Dir);  // inactive: the criteria below do not rebuild the list yet
  const int written = c.maxErrors ? cat.SetMaxErrors(static_cast<std::uint8_t>(*c.maxErrors)) : 0;
  TellNotKept(written, "Число допустимых ошибок не сохранено");
  cat.SetFilter(c.name, "", "", c.birthYear, c.gender, c.from, c.to);
  cat.SetExcludePacienNum(c.exclude);
  cat.SetActive(true);
  exitCode = cat.DBLoaded() ? 0 : 1;  // when not loaded, the catalogue has shown why
  if (cat.DBLoaded()) PrintList(cat);
  // A budget given for one run is not left in the user's settings (nor put back where it never went).
  if (c.maxErrors && written == 0) TellNotKept(cat.SetMaxErrors(savedBudget), "Прежнее число допустимых ошибок не восстановлено");
}

}  // namespace

void AddCatalogCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<CatalogArgs>();
  CLI::App* cmd = app.add_subcommand("catalog", "list the examinations of an archive through the catalogue filter");
  cmd->add_option("DIR", args->Dir, "data folder")->required();
  cmd->add_option("--name", args->Name, "name criterion (surname and initials, any case)");
  cmd->add_option("--max-errors", args->MaxErrors, "error budget 0..5 for this run (default: ecg.ini)");
  cmd->add_option("--from", args->From, "first examination date, YYYY-MM-DD (inclusive)");
  cmd->add_option("--to", args->To, "last examination date, YYYY-MM-DD (inclusive)");
  cmd->add_option("--birth-year", args->BirthYear, "four-digit birth year (used from 1915)");
  cmd->add_option("--sex", args->Sex, "M or F");
  cmd->add_option("--exclude", args->Exclude, "examination number left out");
  cmd->callback([args, &exitCode] { RunReadingFolder(args->Dir, exitCode, [&] { RunCatalog(*args, exitCode); }); });
}

}  // namespace veltrum::tool
