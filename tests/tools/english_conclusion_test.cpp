// The English conclusion (analyze --english) of the default rule base on the shared annotated records:
// no Cyrillic letter in any line, the comment included, beyond the few texts that exist in Russian only
// (the refusals of the analysis). The Russian conclusion of a record does carry Cyrillic, so the check
// sees a Russian text where one is left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/tool_runner.h"

namespace veltrum::tooltest {
namespace {

using nlohmann::json;

constexpr int kSharedRecords = 60;

// Lines written in Russian in both languages: the refusal texts of the analysis.
const std::set<std::string> kRussianOnly = {"Отказ", "Мало нормальных кардиоциклов ",
                                            "Мало нормальных комплексов, трудно разобраться "};

/// True when the UTF-8 text holds a Cyrillic letter (U+0400..U+04FF: lead bytes 0xD0..0xD3).
bool HasCyrillic(const std::string& utf8) {
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0xD0 && b <= 0xD3) return true;
  }
  return false;
}

TEST(CyrillicCheck, FindsCyrillicOnly) {
  EXPECT_TRUE(HasCyrillic("во всех указ. ECG AVL"));
  EXPECT_TRUE(HasCyrillic(" Sokolow > 35.0 мм"));
  EXPECT_TRUE(HasCyrillic("Ё"));
  EXPECT_FALSE(HasCyrillic(" R (AVL)  +  S (V3)  > 28.0 mm "));
  EXPECT_FALSE(HasCyrillic("QRS axis 45°, 0.1 µV"));  // Latin-1 signs are not Cyrillic
}

class SharedRecordsConclusion : public ToolArchiveTest {
 protected:
  void SetUp() override {
    ToolArchiveTest::SetUp();
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) xdg_ = v;
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);  // no settings file: the default keys
    if (const std::string missing = test_support::MissingShared({"ludb"}); !missing.empty()) GTEST_SKIP() << missing;
    ludbArchive_ = root_ / "LUDB";
    ASSERT_EQ(Run({"make-archive", ludbArchive_.string(), "--size", std::to_string(kSharedRecords + 1)}).exitCode, 0);
    const fs::path ludb = test_support::SharedFile("ludb");
    for (int rec = 1; rec <= kSharedRecords; ++rec) {
      const fs::path hea = ludb / (std::to_string(rec) + ".hea");
      const RunResult r = Run({"import-wfdb", ludbArchive_.string(), hea.string(), "--name", "LUDB"});
      ASSERT_EQ(r.exitCode, 0) << "record " << rec << ": " << r.err;
    }
  }
  void TearDown() override {
    if (xdg_.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", xdg_.c_str(), 1);
    ToolArchiveTest::TearDown();
  }
  json Analyze(int exam, bool english) const {
    std::vector<std::string> args = {"analyze", ludbArchive_.string(), std::to_string(exam), "--rules",
                                     VELTRUM_DEFAULT_RULES_DIR};
    if (english) args.push_back("--english");
    const RunResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0) << "record " << exam << ": " << r.err;
    return r.exitCode == 0 ? json::parse(r.out) : json();
  }
  /// The lines of the conclusion and the comment that carry Cyrillic, outside the Russian-only texts.
  static std::vector<std::string> CyrillicLines(const json& out) {
    std::vector<std::string> found;
    for (const char* part : {"main", "dynamics", "recommendations"})
      for (const json& line : out["conclusion"][part]) {
        const std::string text = line["text"].get<std::string>();
        if (HasCyrillic(text) && kRussianOnly.count(text) == 0) found.push_back(text);
      }
    const std::string comment = out["comment"].get<std::string>();
    if (HasCyrillic(comment)) found.push_back("comment: " + comment);
    return found;
  }
  std::string xdg_;
  fs::path ludbArchive_;
};

TEST_F(SharedRecordsConclusion, EnglishConclusionsHoldNoRussian) {
  std::map<int, std::vector<std::string>> russianInEnglish;
  int leadLines = 0;
  for (int rec = 1; rec <= kSharedRecords; ++rec) {
    const json en = Analyze(rec, true);
    ASSERT_TRUE(en.contains("conclusion")) << "record " << rec;
    ASSERT_FALSE(en["conclusion"]["main"].empty()) << "record " << rec;
    const std::vector<std::string> lines = CyrillicLines(en);
    if (!lines.empty()) russianInEnglish[rec] = lines;
    for (const json& line : en["conclusion"]["main"]) {
      const std::string text = line["text"].get<std::string>();
      if (text.find(" in ") != std::string::npos || text.find("Sokolow") != std::string::npos) ++leadLines;
    }
  }
  for (const auto& [rec, lines] : russianInEnglish)
    for (const std::string& line : lines) ADD_FAILURE() << "record " << rec << ": \"" << line << "\"";
  // The explanations that carried the Russian words (leads of the ST, T, Q and R criteria, Sokolow) are there.
  EXPECT_GT(leadLines, 40);
  EXPECT_FALSE(CyrillicLines(Analyze(1, false)).empty()) << "the Russian conclusion of the same record";
}

}  // namespace
}  // namespace veltrum::tooltest
