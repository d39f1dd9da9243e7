// veltrum-tool dump DIR N --table T: analyses examination N of the archive in DIR as `analyze` does (with the
// rule base of --rules, else US beside the tool) and prints one developer dump of the analysis state in UTF-8:
//   filter | p | blocked | isoline | recognition | failures       the tables of "Отладочные данные"
//   params | params:lead:L | params:cycle:C                      the parameter table (all leads, lead L, cycle C)
//   samples:L[:SOURCE:SCALE:SHIFT]                               the listing of lead L (source 1 recorded,
//                                                                2 filtered, 3 cut out; default 2:1:0)
// A table or value it does not know is refused (exit 2).
#include <charconv>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/veltrum_ecg_db.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/status.h"
#include "tools/developer_runs.h"
#include "tools/analyze_conclusion.h"
#include "tools/commands.h"
#include "tools/exam_report.h"
#include "tools/tool_lock.h"
#include "ui/windows/service/analysis_dumps.h"

namespace veltrum::tool {
namespace {

struct DumpArgs {
  std::string Dir, Table, Rules;
  int Num = 0;
};

constexpr const char* kTableHelp =
    "filter, p, blocked, isoline, recognition, failures, params[:lead:L|:cycle:C], samples:L[:SOURCE:SCALE:SHIFT]";

std::vector<std::string_view> Split(std::string_view s) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t colon = s.find(':', from);
    parts.push_back(s.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
    if (colon == std::string_view::npos) return parts;
    from = colon + 1;
  }
}

std::optional<int> Number(std::string_view text) {
  int v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

using Dump = std::function<bool(ui::TDumpLines&)>;

// The dump a --table value names, or why it names none.
std::optional<Dump> ParseTable(const std::string& table, std::string& why) {
  const std::vector<std::string_view> p = Split(table);
  const auto plain = [](void (*f)(ui::TDumpLines&)) -> Dump {
    return [f](ui::TDumpLines& out) {
      f(out);
      return true;
    };
  };
  if (p.size() == 1) {
    if (p[0] == "filter") return plain(ui::DumpFilterTable);
    if (p[0] == "p") return plain(ui::DumpPWaveTable);
    if (p[0] == "blocked") return plain(ui::DumpBlockedPTable);
    if (p[0] == "isoline") return plain(ui::DumpIsolineAngles);
    if (p[0] == "recognition") return plain(ui::DumpRecognitionResults);
    if (p[0] == "failures") return plain(ui::DumpRecognitionFailures);
    if (p[0] == "params") return Dump([](ui::TDumpLines& out) { return ui::DumpParameterTable(out, 0, 1, 0), true; });
  }
  if (p[0] == "params" && p.size() == 3) {
    const std::optional<int> n = Number(p[2]);
    if (p[1] == "lead" && n && *n >= 1 && *n <= 12)
      return Dump([l = *n](ui::TDumpLines& out) { return ui::DumpParameterTable(out, 1, l, 0), true; });
    if (p[1] == "cycle" && n && *n >= 1 && *n <= 30)
      return Dump([c = *n](ui::TDumpLines& out) { return ui::DumpParameterTable(out, 0, 1, c), true; });
    why = "Отведение задаётся числом от 1 до 12, цикл - от 1 до 30: " + table;
    return std::nullopt;
  }
  if (p[0] == "samples" && (p.size() == 2 || p.size() == 5)) {
    const std::optional<int> lead = Number(p[1]);
    const std::optional<int> source = p.size() == 5 ? Number(p[2]) : 2;
    const std::optional<int> scale = p.size() == 5 ? Number(p[3]) : 1;
    const std::optional<int> shift = p.size() == 5 ? Number(p[4]) : 0;
    if (!lead || *lead < 1 || *lead > 12 || !source || *source < 1 || *source > 3 || !scale || *scale == 0 || !shift) {
      why = "Отведение 1..12, источник 1..3, масштаб - целое число, кроме 0, сдвиг - целое число: " + table;
      return std::nullopt;
    }
    return Dump([=](ui::TDumpLines& out) {
      return ui::DumpLeadSamples(out, *source, *lead, 1, *shift, *scale, ui::kLeadListingLast);
    });
  }
  why = "Таблица " + table + " не известна; таблицы: " + kTableHelp;
  return std::nullopt;
}

int Refuse(const std::string& text) {
  std::cerr << text << "\n";
  return kExitRefused;
}

int RunDump(const DumpArgs& a) {
  std::string why;
  const std::optional<Dump> dump = ParseTable(a.Table, why);
  if (!dump) return Refuse(why);
  if (!TVeltrumECG_DB::CheckDB(a.Dir)) return Refuse("В папке " + a.Dir + " нет архива ЭКГ");
  // Held from the read on, so that the examination analysed is the one read, never a store half made.
  const FolderLock lock(a.Dir);
  if (LockRefused(lock)) return kExitLockNotHeld;
  auto db = std::make_unique<TVeltrumECG_DB>();
  db->SetDBPath(a.Dir);
  TPacientInfo& pat = db->Pacient();
  if (a.Num < 1 || a.Num > pat.DBSize()) return Refuse(status::Text(status::kOutsideArchive) + ": " + std::to_string(a.Num));
  pat.SetAutoLoadInfo(false);
  pat.SetPacientNum(a.Num);
  if (const int s = pat.LoadInfo(true); s != 0) {
    ReportLoadFailure(pat, s);
    return 1;
  }
  if (!StoredExamination(pat)) return Refuse(NotStoredText(a.Num));
  const nlohmann::ordered_json ruleBase = PrepareConclusion(ConclusionArgs{a.Rules, false});
  if (!a.Rules.empty() && ruleBase["rule_load_error"].get<int>() != 0)
    return Refuse("Ошибка загрузки базы правил из папки " + a.Rules);
  SetMainDB(db.get());
  const int io = AnalyseForDumps(*db, a.Num, ruleBase);
  int result = 0;
  if (io != 0) {
    std::cerr << "Ошибка записи файла " << files::kZakl << ": " << status::Text(io) << "\n";
    result = 1;
  } else {
    ui::TDumpLines lines;
    (*dump)(lines);
    for (const std::string& line : lines) std::cout << codepage::Ansi1251ToUtf8(line) << "\n";
  }
  SetMainDB(nullptr);
  return result;
}

}  // namespace

void AddDumpCommand(CLI::App& app, int& exitCode) {
  auto args = std::make_shared<DumpArgs>();
  CLI::App* cmd = app.add_subcommand("dump", "a developer dump of the analysis state of one examination (UTF-8)");
  cmd->add_option("DIR", args->Dir, "data folder")->required();
  cmd->add_option("N", args->Num, "examination number")->required();
  cmd->add_option("--table", args->Table, std::string("the dump: ") + kTableHelp)->required();
  cmd->add_option("--rules", args->Rules, "rule-base folder (default US beside the tool)");
  cmd->callback([args, &exitCode] { exitCode = RunDump(*args); });
}

}  // namespace veltrum::tool
