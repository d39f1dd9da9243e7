// Fuzz target: the rule-base loader as the program and `veltrum-rules check` run it, and the reading
// and decompiling of a rule folder. Input: [file][bytes]: the first byte (mod 17) picks the rule file
// (us0.dta, us1.dta ... ud92.dta in load order) whose content the bytes replace in a copy of the default
// rule base; the other files stay the default ones. A load that reports the statics failed keeps
// RuleLoadError at 1 (a sound one at 0), no file stays open, and a file that differs from the one the
// compile wrote is found by the recorded checksums.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "archive/analysis_globals.h"
#include "fuzz/fuzz_support.h"
#include "interpretation/conclusion/rule_base.h"
#include "tools/rules/rule_decompiler.h"
#include "tools/rules/rule_output.h"

namespace {

using namespace veltrum;
namespace fs = std::filesystem;

constexpr std::array<std::string_view, 17> kFiles = {
    rulefiles::kUs0, rulefiles::kUs1, rulefiles::kUs2, rulefiles::kUs3, rulefiles::kUs4, rulefiles::kUs5,
    rulefiles::kUs6, rulefiles::kUsp, rulefiles::kUs7, rulefiles::kUs8, rulefiles::kUd0, rulefiles::kUd5,
    rulefiles::kUd6, rulefiles::kUd9, rulefiles::kUd10, rulefiles::kUd91, rulefiles::kUd92};

// The copy of the default base the inputs go into, and the default bytes of every file.
struct Base {
  fs::path dir;
  std::array<std::vector<std::uint8_t>, kFiles.size()> original;
};

const Base& DefaultBase() {
  static const Base base = [] {
    Base b;
    b.dir = fuzz::Scratch("rule_files") / "US";
    fs::create_directories(b.dir);
    for (const auto& e : fs::directory_iterator(VELTRUM_DEFAULT_RULES_DIR))
      fs::copy_file(e.path(), b.dir / e.path().filename(), fs::copy_options::overwrite_existing);
    for (std::size_t i = 0; i < kFiles.size(); ++i)
      fuzz::Check(ReadWholeFile(b.dir / std::string(kFiles[i]), b.original[i]) == 0, "default rule file read");
    return b;
  }();
  return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::SilenceMessages();
  const Base& base = DefaultBase();
  fuzz::Input in(data, size);
  const std::size_t which = in.Byte() % kFiles.size();
  const auto bytes = in.Rest();
  const fs::path file = base.dir / std::string(kFiles[which]);
  fuzz::Put(file, bytes);

  const RuleLoadReport r = LoadRuleBase(base.dir);
  fuzz::Check((Glob().RuleLoadError != 0) == r.staticsFailed, "RuleLoadError is 1 exactly when the statics failed");
  fuzz::Check(Rules().StaticsFailed == r.staticsFailed && Rules().DynamicsFailed == r.dynamicsFailed, "the flags follow the report");
  fuzz::Check(OpenRuleFileCount() == 0, "no rule file stays open");
  const bool same = std::equal(bytes.begin(), bytes.end(), base.original[which].begin(), base.original[which].end());
  fuzz::Check(same || !rules::VerifyRecordedFiles(base.dir).empty(), "a changed file differs from its recorded checksum");

  RuleLoadReport read;
  const rules::CompiledRules c = rules::ReadCompiledRules(base.dir, read);
  fuzz::Check(read.staticsFailed || !r.staticsFailed, "what the loader refuses, the tools' read refuses");
  const rules::DecompileResult d = rules::DecompileRules(c);
  fuzz::Check(!d.yaml.empty(), "a source is written");

  fuzz::Put(file, base.original[which]);
  return 0;
}
