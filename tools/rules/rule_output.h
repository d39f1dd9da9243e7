#pragma once
// A compiled rule base as the compiler hands it out and the decompiler takes it in: the tables of the
// rule-base folder, the diagnosis list dia.dta (when the source has one) and the name map, a text file
// beside the rule files that keeps the source names (the system never reads it).
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive/records.h"
#include "interpretation/conclusion/rule_base.h"
#include "tools/rules/rule_vocabulary.h"

namespace veltrum::rules {

/// names.map: a first line "source TAB <path of the source file>" when the source is known, then one
/// line per named record, "<kind word> TAB <number> TAB <name> [TAB <fixed role>]", UTF-8.
inline constexpr std::string_view kNameMapFile = "names.map";

struct NameMapEntry {
  std::string name;
  std::string fixedRole;
  friend bool operator==(const NameMapEntry&, const NameMapEntry&) = default;
};
using NameMap = std::map<std::pair<Kind, int>, NameMapEntry>;

struct CompiledRules {
  std::unique_ptr<RuleBase> rules = std::make_unique<RuleBase>();
  std::optional<Tdia> diagnoses;
  NameMap names;
  std::string source;  ///< the source file compiled (absolute path); names the base in names.map
};

/// The bytes of every file of a compiled rule base, named as in the folder (dia.dta only when present,
/// the name map last).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> EncodeRuleFiles(const CompiledRules& c);

/// Writes the seventeen rule files, dia.dta (when present) and the name map into dir (created when
/// missing), each file through a temporary file and a rename. Returns 0 or the status of the first
/// failed file, whose name goes into failedFile.
int WriteRuleFiles(const CompiledRules& c, const std::filesystem::path& dir, std::string& failedFile);

/// Reads the rule files, dia.dta and the name map of a folder (each file on its own).
CompiledRules ReadCompiledRules(const std::filesystem::path& dir, RuleLoadReport& report);

std::string FormatNameMap(const NameMap& m);
NameMap ParseNameMap(const std::string& text);

}  // namespace veltrum::rules
