// Source -> files -> source -> files, byte for byte, on a source that uses every field; decompiling
// without the name map; programs written only when they are not the derived ones.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tools/rules/rule_compiler.h"
#include "tools/rules/rule_decompiler.h"

namespace veltrum::rules {
namespace {

std::string ReadFixture(const char* name) {
  std::ifstream in(std::string(VELTRUM_RULES_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CompileResult MustCompile(const std::string& yaml, const char* what) {
  CompileResult r = CompileRuleSource(yaml, what);
  EXPECT_FALSE(r.diags.HasErrors()) << what << "\n" << r.diags.Format() << "\n" << yaml;
  return r;
}

void ExpectSameFiles(const CompiledRules& a, const CompiledRules& b, bool withNameMap) {
  const auto fa = EncodeRuleFiles(a), fb = EncodeRuleFiles(b);
  // An ASSERT, because the loop indexes both lists with one counter.
  ASSERT_EQ(fa.size(), fb.size());
  for (std::size_t i = 0; i < fa.size(); ++i) {
    // Generated names such as compound_644 differ from those of the first source, so the name map
    // can't match once the names were cleared.
    if (!withNameMap && fa[i].first == kNameMapFile) continue;
    EXPECT_EQ(fa[i].first, fb[i].first);
    // Compared inside EXPECT_TRUE so that a failure prints the file name and not the whole
    // contents.
    EXPECT_TRUE(fa[i].second == fb[i].second) << fa[i].first << " differs";
  }
}

TEST(RoundTrip, EveryFieldByteForByte) {
  const CompileResult first = MustCompile(ReadFixture("every_field.yaml"), "every_field.yaml");
  const DecompileResult d = DecompileRules(first.compiled);
  EXPECT_TRUE(d.notes.empty()) << d.notes.front();
  const CompileResult second = MustCompile(d.yaml, "decompiled");
  ExpectSameFiles(first.compiled, second.compiled, true);
  // The decompiled source is stable.
  EXPECT_EQ(DecompileRules(second.compiled).yaml, d.yaml);
  // The given static program is not the derived one, so it is written; the raw dynamics program too.
  EXPECT_NE(d.yaml.find("\nprogram: [S_SINUS, STE_PAIR"), std::string::npos) << d.yaml;
  EXPECT_NE(d.yaml.find("\ndynamics_program: [-5, 1, -6, 1, -7, 28, -2, 5, -7, 4]"), std::string::npos);
}

TEST(RoundTrip, WithoutNameMapNamesAreGenerated) {
  CompileResult first = MustCompile(ReadFixture("every_field.yaml"), "every_field.yaml");
  first.compiled.names.clear();
  const DecompileResult d = DecompileRules(first.compiled);
  EXPECT_NE(d.yaml.find("- name: compound_644"), std::string::npos);
  EXPECT_NE(d.yaml.find("- name: statement_2"), std::string::npos);
  EXPECT_NE(d.yaml.find("fixed_role: \"номер, читаемый программой (роль не записана)\""), std::string::npos);
  const CompileResult second = MustCompile(d.yaml, "decompiled");
  ExpectSameFiles(first.compiled, second.compiled, false);
}

TEST(RoundTrip, DerivedProgramIsNotWritten) {
  const CompileResult first = MustCompile(R"yaml(
conditions:
  - {name: F, type: feature, feature: ftSex, values: [1]}
  - {name: K, type: compound, of: [F]}
  - {name: D, type: compound, set: dynamics, of: [F]}
statements:
  - {name: S, num: 2, ru: "А", short_ru: "А", parts: [K]}
  - {name: T, num: 4, ru: "Б", short_ru: "Б", mark: dynamics, parts: [D]}
print_order: [S, T]
)yaml", "small");
  const DecompileResult d = DecompileRules(first.compiled);
  // The search also finds "dynamics_program:", so it covers both programs.
  EXPECT_EQ(d.yaml.find("program:"), std::string::npos) << d.yaml;
  ExpectSameFiles(first.compiled, MustCompile(d.yaml, "decompiled").compiled, true);
}

TEST(RoundTrip, FilesItCannotGiveBackAreReported) {
  CompileResult first = MustCompile(ReadFixture("every_field.yaml"), "every_field.yaml");
  first.compiled.rules->CompoundConds[1].SubNot[2] = 2;  // the same meaning as 1, another byte
  const DecompileResult d = DecompileRules(first.compiled);
  // The source word "not" compiles to 1, so a stored 2 can't come back. One note must name the
  // file that would differ.
  ASSERT_EQ(d.notes.size(), 1u);
  EXPECT_NE(d.notes[0].find("us5.dta"), std::string::npos) << d.notes[0];
}

}  // namespace
}  // namespace veltrum::rules
