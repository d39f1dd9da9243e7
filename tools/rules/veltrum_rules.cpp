// veltrum-rules: the rule compiler of the workstation.
//   compile SRC.yaml OUT   the YAML rule source into the rule-base folder OUT
//   decompile DIR OUT.yaml a rule-base folder back into its source
//   check DIR              loads DIR as the program does and prints the load report as JSON
#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "archive/analysis_globals.h"
#include "interpretation/conclusion/rule_base.h"
#include "platform/record_file.h"
#include "platform/status.h"
#include "tools/cli_rules.h"
#include "tools/rules/rule_compiler.h"
#include "tools/rules/rule_decompiler.h"

namespace {

using namespace veltrum;

// Each stage returns 1 before the next begins, so WriteRuleFiles is reached only with a source
// that was read and compiled without errors.
int Compile(const std::string& src, const std::string& out) {
  rules::Diagnostics readDiags(src);
  const std::optional<std::string> text = rules::ReadSourceFile(src, readDiags);
  if (!text) {
    std::cerr << readDiags.Format() << "База правил не записана: исходный текст не прочитан\n";
    return 1;
  }
  rules::CompileResult r = rules::CompileRuleSource(*text, src);
  // Diagnostics are printed before the error test, so those of a successful compile are shown too.
  std::cerr << r.diags.Format();
  if (r.diags.HasErrors()) {
    std::cerr << "База правил не записана: в исходном тексте есть ошибки\n";
    return 1;
  }
  std::error_code ec;
  // The path is made absolute so that the recorded source does not depend on the folder the tool
  // was started in; "a/../r.yaml" becomes r.yaml under the current folder. With the error_code
  // overload a failure yields an empty path instead of an exception, and the compile goes on.
  r.compiled.source = std::filesystem::absolute(src, ec).lexically_normal().string();
  std::string failed;
  // Nonzero means failure; `failed` then supplies the file name for the message.
  if (const int s = rules::WriteRuleFiles(r.compiled, out, failed)) {
    std::cerr << "Не удалось записать файл " << failed << ": " << status::Text(s, status::Operation::File)
              << "\nБаза правил в " << out << " оставлена прежней\n";
    return 1;
  }
  return 0;
}

// The damaged files of a folder: what its read and its check found, then the files that differ from
// what the compile recorded in the name map.
std::vector<RuleLoadReport::Failure> Damaged(const std::string& dir, const RuleLoadReport& report) {
  // Load failures come first and keep their own status. A recorded-file mismatch is appended only
  // for a file not yet listed, so the result is longer than report.failed exactly when a mismatch
  // was new. Check relies on that difference for its exit code.
  std::vector<RuleLoadReport::Failure> out = report.failed;
  for (const rules::FileMismatch& m : rules::VerifyRecordedFiles(dir)) {
    const bool listed = std::any_of(out.begin(), out.end(), [&m](const RuleLoadReport::Failure& f) { return f.file == m.file; });
    if (!listed) out.push_back({m.file, status::kRuleFileChanged, m.text});
  }
  return out;
}

std::string FailureText(const std::string& dir, const RuleLoadReport::Failure& f) {
  return (std::filesystem::path(dir) / f.file).string() + ": " + status::Text(f.status, status::Operation::File) +
         (f.detail.empty() ? "" : ": " + f.detail);
}

int Decompile(const std::string& dir, const std::string& out) {
  RuleLoadReport report;
  const rules::CompiledRules c = rules::ReadCompiledRules(dir, report);
  // As many failures as counted files is taken as a folder without a rule base, which gives one
  // message instead of a line per file. This test precedes Damaged for that reason.
  if (static_cast<int>(report.failed.size()) == static_cast<int>(report.counts.size())) {
    std::cerr << "В папке " << dir << " нет файлов базы правил\n";
    return 1;
  }
  // One damaged file is enough to stop: nothing is written to `out`, since a source made from a
  // partly read base would lack its records.
  const std::vector<RuleLoadReport::Failure> damaged = Damaged(dir, report);
  if (!damaged.empty()) {
    for (const auto& f : damaged) std::cerr << FailureText(dir, f) << "\n";
    std::cerr << "Исходный текст не записан: база правил в " << dir << " повреждена\n";
    return 1;
  }
  const rules::DecompileResult r = rules::DecompileRules(c);
  // Notes are informational: they go to stderr and do not affect the exit code.
  for (const std::string& n : r.notes) std::cerr << n << "\n";
  if (const int s = WriteWholeFileAtomic(out, std::span(reinterpret_cast<const std::uint8_t*>(r.yaml.data()), r.yaml.size()))) {
    std::cerr << "Не удалось записать файл " << out << ": " << status::Text(s, status::Operation::File) << "\n";
    return 1;
  }
  return 0;
}

// The JSON report is printed whether or not files failed, and only the return value tells the
// outcome. A load failure that leaves staticsFailed unset is reported with code 0; with one such
// failure and one new mismatch, damaged holds 2 entries against 1 and the code is 1.
int Check(const std::string& dir) {
  const RuleLoadReport r = LoadRuleBase(dir);
  const std::vector<RuleLoadReport::Failure> damaged = Damaged(dir, r);
  // The ordered variant keeps the keys in the order they are added below.
  nlohmann::ordered_json j;
  j["rule_load_error"] = r.ruleLoadError;
  j["failed"] = nlohmann::json::array();
  for (const auto& f : damaged) {
    nlohmann::ordered_json e{{"file", f.file}, {"status", f.status}};
    if (!f.detail.empty()) e["detail"] = f.detail;
    j["failed"].push_back(e);
  }
  j["counts"] = nlohmann::ordered_json::object();
  for (const auto& [file, n] : r.counts) j["counts"][file] = n;
  j["dynamics_failed"] = r.dynamicsFailed;
  // Only the JSON goes to stdout; the readable failure lines go to stderr, so the output can be
  // piped to a parser.
  std::cout << j.dump(2) << "\n";
  for (const auto& f : damaged) std::cerr << FailureText(dir, f) << "\n";
  // A file that is not the one its compile wrote is a mixed or damaged base, whichever set it is in.
  return r.staticsFailed || damaged.size() > r.failed.size() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"veltrum-rules: компилятор базы правил"};
  app.require_subcommand(1);
  // The callbacks run inside app.parse and leave their result here through the reference capture,
  // so it is read only after parsing.
  int exitCode = 0;
  // Subcommands share these variables, which works because exactly one subcommand is accepted per
  // run.
  std::string src, out, dir;
  CLI::App* compile = app.add_subcommand("compile", "исходный текст YAML в папку базы правил");
  compile->add_option("SRC", src, "исходный текст (YAML, UTF-8)")->required();
  compile->add_option("OUT", out, "папка базы правил")->required();
  compile->callback([&] { exitCode = Compile(src, out); });
  CLI::App* decompile = app.add_subcommand("decompile", "папку базы правил обратно в исходный текст");
  decompile->add_option("DIR", dir, "папка базы правил")->required();
  decompile->add_option("OUT", out, "исходный текст (YAML)")->required();
  decompile->callback([&] { exitCode = Decompile(dir, out); });
  CLI::App* check = app.add_subcommand("check", "загрузить папку, как программа, и вывести отчёт (JSON)");
  check->add_option("DIR", dir, "папка базы правил")->required();
  check->callback([&] { exitCode = Check(dir); });
  tool::ApplyCommandLineRules(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also reports --help through this exception type, so arriving here does not by itself
    // mean a wrong command line.
    return tool::ReportParseError(app, e, "veltrum-rules");
  }
  return exitCode;
}
