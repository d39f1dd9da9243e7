// Fuzz target: the rule compiler on a YAML source. Input: the source text. The compiler ends in
// diagnostics, never in an exception, and every diagnostic has a line; what it compiles without an
// error is a base the loader's check accepts.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "interpretation/conclusion/rule_base_check.h"
#include "tools/rules/rule_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltrum;
  fuzz::SilenceMessages();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const rules::CompileResult r = rules::CompileRuleSource(text, "fuzz.yaml");
  for (const rules::Diagnostic& d : r.diags.List()) fuzz::Check(d.line >= 0 && !d.text.empty(), "a diagnostic says what and where");
  if (!r.diags.HasErrors()) {
    const RuleLoadReport read;
    fuzz::Check(CheckRuleBase(*r.compiled.rules, read).empty(), "a compiled base passes the loader's check");
  }
  return 0;
}
