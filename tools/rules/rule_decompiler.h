#pragma once
// The decompiler: a compiled rule base back into its YAML source. Names come from the name map beside
// the files, else they are generated ("<kind>_<number>"); a program is written only when it is not the
// one the compiler derives from the written source; numbers only where the free pools would not give
// them back. Compiling the result gives the same files byte for byte for what the compiler wrote.
#include <string>
#include <vector>

#include "tools/rules/rule_output.h"

namespace veltrum::rules {

struct DecompileResult {
  std::string yaml;                 ///< UTF-8
  std::vector<std::string> notes;   ///< files the written source does not give back byte for byte, and why
};

DecompileResult DecompileRules(const CompiledRules& c);

}  // namespace veltrum::rules
