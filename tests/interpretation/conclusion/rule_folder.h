/*
 * Gives a test a directory of its own on disk, which lives as long as the object. Write compiles a
 * YAML text, keeps the result in memory and puts the rule files into the directory; Remove, Resize
 * and WriteBytes can then take away or alter single files by name. Write is optional: a test that
 * needs only an empty place for output uses Dir, File and Exists alone.
 */
#pragma once
// A temporary rule-base folder for the loader tests, filled by the rule compiler from a YAML source.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_names.h"
#include "platform/record_file.h"
#include "tools/rules/rule_compiler.h"
#include "tests/support/fresh_temp_dir.h"

namespace veltrum::testing {

class RuleFolder {
 public:
  RuleFolder() {
    dir_ = test_support::FreshTempDir("veltrum_us_");
  }
  ~RuleFolder() {
    // With an error_code remove_all reports a failure instead of throwing, so a failed removal
    // cannot throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Not copyable: two objects would hold one directory, and the first to go would delete it under
  // the other.
  RuleFolder(const RuleFolder&) = delete;
  RuleFolder& operator=(const RuleFolder&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  std::filesystem::path File(std::string_view name) const { return ResolveInFolder(dir_, name); }
  bool Exists(std::string_view name) const { return FileExistsInFolder(dir_, name); }

  /// Compiles the source and writes its files; the compiled rules stay in Compiled().
  void Write(const std::string& yaml) {
    compiled_ = rules::CompileRuleSource(yaml, "test.yaml");
    // A failed ASSERT leaves only Write; the calling test runs on, with the failure recorded.
    ASSERT_FALSE(compiled_.diags.HasErrors()) << compiled_.diags.Format();
    std::string failed;
    ASSERT_EQ(rules::WriteRuleFiles(compiled_.compiled, dir_, failed), 0) << failed;
  }
  const rules::CompiledRules& Compiled() const { return compiled_.compiled; }

  // A name that is not there is no error, so tests also call this before the file has been made.
  void Remove(std::string_view name) const { std::filesystem::remove(File(name)); }
  void Resize(std::string_view name, std::size_t bytes) const { std::filesystem::resize_file(File(name), bytes); }
  void WriteBytes(std::string_view name, const std::vector<std::uint8_t>& bytes) const {
    ASSERT_EQ(RewriteFile(File(name), bytes), 0);
  }

 private:
  std::filesystem::path dir_;
  // Starts with empty rules, so Compiled() is usable before the first Write.
  rules::CompileResult compiled_{{}, rules::Diagnostics("test.yaml")};
};

/// A small rule base with a record in every file.
inline const char* kSmallRuleSource = R"yaml(
conditions:
  - {name: HR_LOW, type: value, column: pmHR, op: "<", limit: 40}
  - {name: C, type: compound, of: [HR_LOW]}
  - {name: K, type: count, need: 1, of: [C]}
  - {name: D, type: compound, set: dynamics, of: [HR_LOW]}
  - {name: DK, type: count, set: dynamics, need: 1, of: [D]}
  - {name: CH, type: change, a: pmHR, op: ">", limit: 10}
  - {name: P, type: presence, statements: [S], presence: present}
  - {name: F, type: feature, feature: ftSex, values: [1]}
  - {name: LP, type: lead_pair, a: pmR, lead_a: aVL, b: pmS, lead_b: V3, form: sum, op: ">", limit: 28}
  - {name: COL, type: column, a: pmR, b: pmS, op: ">", limit: 0, scope: V1}
statements:
  - {name: S, num: 2, ru: "Брадикардия", short_ru: "Бради", urgency: 1, parts: [K, F, LP, COL]}
texts:
  - {name: R, side1: {ru: "(выраженная)", when: [HR_LOW]}}
print_order: [S]
groups: [{title: "Ритм", members: [S]}]
remarks: [{text: "число", statements: [S], increase: CH}]
dynamics_table: [{statement: S, appear: [{when: DK, value: 2}]}]
)yaml";

}  // namespace veltrum::testing
