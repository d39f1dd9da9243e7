#include "tools/rules/rule_output.h"

#include <sstream>
#include <system_error>
#include <vector>

#include "platform/file_names.h"
#include "platform/record_file.h"

namespace veltrum::rules {
namespace {

template <class Rec>
std::vector<std::uint8_t> Bytes(const Rec& r) {
  std::vector<std::uint8_t> b(Rec::kSize);
  r.Encode(b.data());
  return b;
}

template <class Rec, int Cap>
std::vector<std::uint8_t> Bytes(const RuleTable<Rec, Cap>& t) {
  std::vector<std::uint8_t> b(static_cast<std::size_t>(t.Count) * Rec::kSize);
  for (int k = 1; k <= t.Count; ++k) t[k].Encode(b.data() + static_cast<std::size_t>(k - 1) * Rec::kSize);
  return b;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> EncodeRuleFiles(const CompiledRules& c) {
  const RuleBase& rb = *c.rules;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  auto add = [&files](std::string_view name, std::vector<std::uint8_t> bytes) {
    files.emplace_back(std::string(name), std::move(bytes));
  };
  add(rulefiles::kUs0, Bytes(rb.StaticProgram));
  add(rulefiles::kUs1, Bytes(rb.FeatureConds));
  add(rulefiles::kUs2, Bytes(rb.ValueConds));
  add(rulefiles::kUs3, Bytes(rb.ColumnConds));
  add(rulefiles::kUs4, Bytes(rb.LeadPairConds));
  add(rulefiles::kUs5, Bytes(rb.CompoundConds));
  add(rulefiles::kUs6, Bytes(rb.CountConds));
  add(rulefiles::kUsp, Bytes(rb.StatementGroups));
  add(rulefiles::kUs7, Bytes(rb.Statements));
  add(rulefiles::kUs8, Bytes(rb.StatementRefs));
  add(rulefiles::kUd0, Bytes(rb.DynamicProgram));
  add(rulefiles::kUd5, Bytes(rb.DynCompoundConds));
  add(rulefiles::kUd6, Bytes(rb.DynCountConds));
  add(rulefiles::kUd9, Bytes(rb.DynamicsConds));
  add(rulefiles::kUd10, Bytes(rb.PresenceConds));
  add(rulefiles::kUd91, Bytes(rb.DynamicsRemarks));
  add(rulefiles::kUd92, Bytes(rb.DynamicsTable));
  if (c.diagnoses) add(files::kDia, Bytes(*c.diagnoses));
  const std::string map = (c.source.empty() ? std::string() : "source\t" + c.source + "\n") + FormatNameMap(c.names);
  add(kNameMapFile, std::vector<std::uint8_t>(map.begin(), map.end()));
  return files;
}

int WriteRuleFiles(const CompiledRules& c, const std::filesystem::path& dir, std::string& failedFile) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const auto& [name, bytes] : EncodeRuleFiles(c)) {
    if (const int s = WriteWholeFileAtomic(ResolveInFolder(dir, name), bytes)) {
      failedFile = name;
      return s;
    }
  }
  return 0;
}

CompiledRules ReadCompiledRules(const std::filesystem::path& dir, RuleLoadReport& report) {
  CompiledRules c;
  report = ReadRuleFiles(dir, *c.rules);
  std::vector<std::uint8_t> bytes;
  if (ReadWholeFile(ResolveInFolder(dir, files::kDia), bytes) == 0 && bytes.size() >= Tdia::kSize)
    c.diagnoses = Tdia::Decode(bytes.data());
  if (ReadWholeFile(ResolveInFolder(dir, kNameMapFile), bytes) == 0)
    c.names = ParseNameMap(std::string(bytes.begin(), bytes.end()));
  return c;
}

std::string FormatNameMap(const NameMap& m) {
  std::string out;
  for (const auto& [key, e] : m) {
    out += std::string(Info(key.first).word) + "\t" + std::to_string(key.second) + "\t" + e.name;
    if (!e.fixedRole.empty()) out += "\t" + e.fixedRole;
    out += "\n";
  }
  return out;
}

NameMap ParseNameMap(const std::string& text) {
  NameMap m;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      f.push_back(line.substr(start, tab - start));
    f.push_back(line.substr(start));
    if (f.size() < 3) continue;
    const auto kind = KindOfMapWord(f[0]);
    char* end = nullptr;
    const long num = std::strtol(f[1].c_str(), &end, 10);
    if (!kind || *end != '\0' || f[2].empty()) continue;
    m[{*kind, static_cast<int>(num)}] = {f[2], f.size() > 3 ? f[3] : std::string()};
  }
  return m;
}

}  // namespace veltrum::rules
