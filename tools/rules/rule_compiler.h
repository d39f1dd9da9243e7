#pragma once
// The rule compiler: the YAML rule source (format in tools/rules/README.md) into the tables of the
// rule-base folder. It numbers the records from free pools that avoid the numbers the writers read by
// number, resolves the names, derives the programs from what each record reads (or checks the given
// ones), validates, and fills the gaps of every table with records that never hold.
#include <optional>
#include <string>

#include "tools/rules/rule_output.h"
#include "tools/rules/rule_source.h"

namespace veltrum::rules {

struct CompileResult {
  CompiledRules compiled;  ///< complete only when diags has no errors
  Diagnostics diags;
};

/// A source is read only up to this size (the default base is about 64 KB).
inline constexpr std::size_t kMaxSourceBytes = 4u << 20;

/// Reads a source file for the compiler: a regular file of at most kMaxSourceBytes (a folder, a device,
/// a pipe or a larger file are refused without reading them); nothing and an error in diags otherwise.
std::optional<std::string> ReadSourceFile(const std::string& path, Diagnostics& diags);

/// Compiles a rule source; fileName is the name the diagnostics begin with. A source without statements
/// is refused (every ECG would get the norm line) unless requireStatements is false: the tests of the
/// condition engine compile condition tables alone.
CompileResult CompileRuleSource(const std::string& yamlText, const std::string& fileName,
                                bool requireStatements = true);

/// The record a gap of a table is filled with: it never holds (statements: the phrase " ").
SourceRecord GapRecord(Kind kind, int num);

}  // namespace veltrum::rules
