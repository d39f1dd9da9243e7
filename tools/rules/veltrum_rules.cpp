// veltrum-rules: the rule compiler of the workstation.
//   compile SRC.yaml OUT   the YAML rule source into the rule-base folder OUT
//   decompile DIR OUT.yaml a rule-base folder back into its source
//   check DIR              loads DIR as the program does and prints the load report as JSON
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "archive/analysis_globals.h"
#include "interpretation/rule_base.h"
#include "platform/record_file.h"
#include "platform/status.h"
#include "tools/cli_rules.h"
#include "tools/rules/rule_compiler.h"
#include "tools/rules/rule_decompiler.h"

namespace {

using namespace veltrum;

int Compile(const std::string& src, const std::string& out) {
  std::ifstream in(src, std::ios::binary);
  if (!in) {
    std::cerr << "Не удалось прочитать файл " << src << "\n";
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  rules::CompileResult r = rules::CompileRuleSource(text, src);
  std::cerr << r.diags.Format();
  if (r.diags.HasErrors()) {
    std::cerr << "База правил не записана: в исходном тексте есть ошибки\n";
    return 1;
  }
  std::error_code ec;
  r.compiled.source = std::filesystem::absolute(src, ec).lexically_normal().string();
  std::string failed;
  if (const int s = rules::WriteRuleFiles(r.compiled, out, failed)) {
    std::cerr << "Не удалось записать файл " << failed << ": " << status::Text(s) << "\n";
    return 1;
  }
  return 0;
}

int Decompile(const std::string& dir, const std::string& out) {
  RuleLoadReport report;
  const rules::CompiledRules c = rules::ReadCompiledRules(dir, report);
  if (static_cast<int>(report.failed.size()) == static_cast<int>(report.counts.size())) {
    std::cerr << "В папке " << dir << " нет файлов базы правил\n";
    return 1;
  }
  for (const auto& f : report.failed) std::cerr << f.file << ": " << status::Text(f.status) << "\n";
  const rules::DecompileResult r = rules::DecompileRules(c);
  for (const std::string& n : r.notes) std::cerr << n << "\n";
  if (const int s = WriteWholeFileAtomic(out, std::span(reinterpret_cast<const std::uint8_t*>(r.yaml.data()), r.yaml.size()))) {
    std::cerr << "Не удалось записать файл " << out << ": " << status::Text(s) << "\n";
    return 1;
  }
  return 0;
}

int Check(const std::string& dir) {
  const RuleLoadReport r = LoadRuleBase(dir);
  nlohmann::ordered_json j;
  j["rule_load_error"] = r.ruleLoadError;
  j["failed"] = nlohmann::json::array();
  for (const auto& f : r.failed) j["failed"].push_back({{"file", f.file}, {"status", f.status}});
  j["counts"] = nlohmann::ordered_json::object();
  for (const auto& [file, n] : r.counts) j["counts"][file] = n;
  j["dynamics_failed"] = r.dynamicsFailed;
  std::cout << j.dump(2) << "\n";
  return r.staticsFailed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"veltrum-rules: компилятор базы правил"};
  app.require_subcommand(1);
  int exitCode = 0;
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
    return tool::ReportParseError(app, e, "veltrum-rules");
  }
  return exitCode;
}
