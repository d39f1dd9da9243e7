// veltrum-tool module-check and dump on an examination made from the module test signal: the heart rate and
// the marks the report shows, its picture, the verification's passport without a birth year in the
// catalogue, the examination and the printed page, the block titles of the parameter table and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/tool_runner.h"

namespace {

using namespace veltrum::tooltest;
using nlohmann::json;

class DeveloperTools : public ToolArchiveTest {
 protected:
  // The test signal stored as examination 1.
  void SetUp() override {
    ToolArchiveTest::SetUp();
    const RunResult r = Run({"synth", archive_.string(), "--verification", "--name", "ПОВЕРКА КМ №15"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.out, "1\n");
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
};

TEST_F(DeveloperTools, ModuleCheckOfTheTestSignal) {
  const fs::path png = root_ / "check.png";
  const RunResult r = Run({"module-check", archive_.string(), "1", "--png", png.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_GE(j["hr"].get<double>(), 43);
  EXPECT_LE(j["hr"].get<double>(), 47);
  ASSERT_EQ(j["r"].size(), 12u);
  ASSERT_EQ(j["t"].size(), 12u);
  // The amplitudes as measured: near the middle of their bands (aVR: its S and upright T).
  for (int lead : {0, 1, 3}) EXPECT_NEAR(std::abs(j["r"][lead].get<double>()), 16, 1.5) << lead;
  for (int lead : {4, 5}) EXPECT_NEAR(std::abs(j["r"][lead].get<double>()), 8, 0.7) << lead;
  for (int lead = 6; lead < 12; ++lead) EXPECT_NEAR(std::abs(j["r"][lead].get<double>()), 5.3, 0.5) << lead;
  for (int lead : {0, 1, 3}) EXPECT_NEAR(std::abs(j["t"][lead].get<double>()), 4, 0.5) << lead;
  for (const auto& lead : j["marked"]) EXPECT_NE(lead, "III");  // III is never marked
  const std::string bytes = ReadFileBytes(png);
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.compare(1, 3, "PNG"), 0);
  // The same report through `window`.
  const RunResult w = Run({"window", "module-check", archive_.string(), "--num", "1"});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  EXPECT_EQ(json::parse(w.out)["hr"], j["hr"]);
}

// The debug log window through `window`: as a debug build makes it, with its lines, the empty one kept.
TEST_F(DeveloperTools, DebugWindowWithItsLines) {
  const fs::path png = root_ / "debug.png";
  const RunResult r = Run({"window", "debug", archive_.string(), "--num", "1", "--png", png.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["caption"], "Debug");
  EXPECT_EQ(j["active"], true);
  EXPECT_EQ(j["stays_on_top"], true);
  EXPECT_EQ(j["lines"], json::parse(R"(["Обследование № 1: ПОВЕРКА КМ №15", "", "каналов в строке: 12"])"));
  EXPECT_EQ(ReadFileBytes(png).compare(1, 3, "PNG"), 0);
}

// The check of an examination the simulated module recorded from its own test signal: the rate and every
// amplitude lie inside their bands, so the report marks no lead.
TEST_F(DeveloperTools, ModuleCheckOfARecordedVerification) {
  const fs::path script = root_ / "verification.json";
  std::ofstream(script) << R"({"signal": "verification"})";
  const RunResult rec = Run({"record", archive_.string(), "--fio", "ПОВЕРКА КМ №15", "--birth-year", "60", "--sex", "M",
                             "--sim", script.string()});
  ASSERT_EQ(rec.exitCode, 0) << rec.err;
  ASSERT_EQ(json::parse(rec.out)["number"], 2);
  const fs::path png = root_ / "recorded.png";
  const RunResult r = Run({"module-check", archive_.string(), "2", "--png", png.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_GE(j["hr"].get<double>(), 43);
  EXPECT_LE(j["hr"].get<double>(), 47);
  EXPECT_EQ(j["marked"], json::array()) << r.out;
  EXPECT_EQ(ReadFileBytes(png).compare(1, 3, "PNG"), 0);
}

// A verification's passport as the verification run stores it (the two digits of the birth year 0): the
// catalogue, the examination and the printed page agree that it has no birth year and so no age, where
// a patient of the year 2000 (the same digits) has both.
TEST_F(DeveloperTools, VerificationHasNoBirthYearAnywhere) {
  struct Case {
    const char* name;
    bool verification;
  } cases[] = {{"ПОВЕРКА КМ №16", true}, {"ПЕТРОВ П.П.", false}};
  for (const Case& c : cases) {
    const RunResult made = Run({"synth", archive_.string(), "--verification", "--name", c.name, "--birth-year", "2000"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const std::string num = made.out.substr(0, made.out.find('\n'));
    const json expected = c.verification ? json(nullptr) : json(2000);
    const RunResult catalog = Run({"catalog", archive_.string()});
    ASSERT_EQ(catalog.exitCode, 0) << catalog.err;
    json row;
    for (const std::string& l : Lines(catalog.out))
      if (const json j = json::parse(l); j.contains("number") && std::to_string(j["number"].get<int>()) == num) row = j;
    EXPECT_EQ(row["birth_year"], expected) << c.name << "\n" << catalog.out;
    const RunResult show = Run({"show", archive_.string(), num});
    ASSERT_EQ(show.exitCode, 0) << show.err;
    const json shown = json::parse(show.out);
    EXPECT_EQ(shown["birth_year"], expected) << c.name;
    const fs::path pdf = root_ / (num + ".pdf");
    const RunResult report = Run({"report", archive_.string(), num, "--pdf", pdf.string()});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    const RunResult text = RunProgram("pdftotext", {"-layout", pdf.string(), "-"}, root_);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::string age = std::to_string(std::stoi(shown["input_date"].get<std::string>().substr(0, 4)) - 2000);
    const std::string line = "№" + num + " " + c.name + (c.verification ? "" : ", год рожд.2000, возр." + age) + ", пол:М\n";
    EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
    EXPECT_EQ(text.out.find("год рожд.") != std::string::npos, !c.verification) << text.out;
  }
}

TEST_F(DeveloperTools, ParameterTableBlockTitles) {
  const RunResult r = Run({"dump", archive_.string(), "1", "--table", "params"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> l = Lines(r.out);
  ASSERT_GT(l.size(), 60u);
  EXPECT_EQ(l[0].rfind("1  ПОВЕРКА КМ №15   ", 0), 0u) << l[0];
  EXPECT_EQ(l[1], "Цикл=0");
  EXPECT_EQ(l[2], "TC[n,i]    TP[n,i]");
  EXPECT_EQ(l[3], "                                             А М П Л И Т У Д Ы");
  EXPECT_EQ(l[19], "                      У Г Л Ы                        Д Л И Т Е Л Ь Н О С Т И");
  EXPECT_EQ(l[36], "               П Р И З Н А К И ");
  EXPECT_EQ(l[67], "Tp0[j]");
  const RunResult lead = Run({"dump", archive_.string(), "1", "--table", "params:lead:2"});
  ASSERT_EQ(lead.exitCode, 0) << lead.err;
  EXPECT_EQ(Lines(lead.out)[1], "Отв.=II");
  const RunResult samples = Run({"dump", archive_.string(), "1", "--table", "samples:2:1:2:0"});
  ASSERT_EQ(samples.exitCode, 0) << samples.err;
  EXPECT_EQ(Lines(samples.out).size(), 2700u);
  for (const char* t : {"filter", "p", "blocked", "isoline", "recognition", "failures"})
    EXPECT_EQ(Run({"dump", archive_.string(), "1", "--table", t}).exitCode, 0) << t;
}

TEST_F(DeveloperTools, RefusesWhatItCannotShow) {
  for (const char* t : {"nothing", "params:lead:13", "params:cycle:x", "samples:2:1:0:0", "samples:0"})
    EXPECT_EQ(Run({"dump", archive_.string(), "1", "--table", t}).exitCode, 2) << t;
  EXPECT_EQ(Run({"dump", archive_.string(), "2", "--table", "params"}).exitCode, 2);  // nothing stored there
  EXPECT_EQ(Run({"module-check", archive_.string(), "6"}).exitCode, 2);              // outside the archive
}

}  // namespace
