#pragma once
// A copy of the rule base the build compiles from rules/default (the loader may create its work files in
// the folder), loaded for the test's life.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "interpretation/conclusion/rule_base.h"

namespace veltrum::testing {

class DefaultBase {
 public:
  DefaultBase()
      : dir_(std::filesystem::temp_directory_path() / ("veltrum_default_us_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::copy(VELTRUM_DEFAULT_RULES_DIR, dir_, std::filesystem::copy_options::recursive);
    report_ = LoadRuleBase(dir_);
  }
  ~DefaultBase() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  DefaultBase(const DefaultBase&) = delete;
  DefaultBase& operator=(const DefaultBase&) = delete;
  const RuleLoadReport& Report() const { return report_; }

 private:
  std::filesystem::path dir_;
  RuleLoadReport report_;
};

}  // namespace veltrum::testing
