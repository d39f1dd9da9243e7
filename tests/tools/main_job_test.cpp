// The main job of ./run.sh (scripts/main-job.sh) as a new user meets it: with the project's shared data
// it stores and analyses real records; without it it says so in Russian and still prepares the archive;
// a relative data folder is the caller's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/tools/tool_runner.h"

namespace {

using namespace veltrum::tooltest;

class MainJob : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("veltrum_main_job_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "caller");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs the script from root_/caller with the shared data at `shared`.
  RunResult RunJob(const std::string& shared, const std::string& folder, const std::string& flag = "") const {
    const std::string cmd = "cd '" + (root_ / "caller").string() + "' && VELTRUM_SHARED_DATA='" + shared + "' '" +
                            VELTRUM_SOURCE_DIR + "/scripts/main-job.sh' '" + VELTRUM_TOOL_PATH + "' '" + folder +
                            "' " + flag + " 2>'" + (root_ / "stderr.txt").string() + "'";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[65536];
    std::size_t n;
    while (p != nullptr && (n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = p != nullptr ? pclose(p) : -1;
    r.exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = ReadFileBytes(root_ / "stderr.txt");
    return r;
  }

  fs::path root_;
};

TEST_F(MainJob, WithoutTheSharedDataSaysSoAndLeavesAnEmptyArchive) {
  const RunResult r = RunJob((root_ / "no-shared").string(), "relative/DTA");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("размеченными записями ЭКГ"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("В архиве нет исследований"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(root_ / "caller" / "relative" / "DTA" / "dan.dta"));
}

TEST_F(MainJob, WithTheSharedDataStoresAndAnalysesTheRecords) {
  if (const std::string missing = test_support::MissingShared({"ludb"}); !missing.empty()) GTEST_SKIP() << missing;
  const RunResult r = RunJob(test_support::SharedData().string(), "DTA");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A short summary: one line per examination, then the conclusion text; no JSON.
  for (const char* line : {"  №1  ", "  №5  ", "ПАЦИЕНТ 5", "Всего исследований: 5", "Анализ исследования 5:",
                           "Заключение:", "полный результат в JSON"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("{\""), std::string::npos) << r.out;
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_TRUE(fs::exists(root_ / "caller" / "DTA" / "dan.dta"));
  // The conclusion's lines come from the analysis: the same text as the JSON of the second run holds.
  const RunResult json = RunJob(test_support::SharedData().string(), "DTA", "--json");
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_NE(json.out.find("\"listed\":5"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("{\"exam\":5,"), std::string::npos) << json.out;
  const std::size_t at = json.out.find("\"main\":[{\"style\":");
  if (at == std::string::npos) {  // no rule base beside the tool in this build: the summary says so
    EXPECT_NE(json.out.find("\"rule_load_error\":1"), std::string::npos) << json.out;
    EXPECT_NE(r.out.find("база правил не загружена"), std::string::npos) << r.out;
    return;
  }
  const std::size_t text = json.out.find("\"text\":\"", at) + 8;
  std::string first = json.out.substr(text, json.out.find('"', text) - text);
  first.erase(0, first.find_first_not_of(' '));
  EXPECT_NE(r.out.find("  " + first), std::string::npos) << first << "\n" << r.out;
}

TEST_F(MainJob, UnknownOptionIsRefused) {
  const RunResult r = RunJob((root_ / "no-shared").string(), "DTA", "--bogus");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("Неизвестный параметр: --bogus"), std::string::npos) << r.err;
}

TEST_F(MainJob, RunScriptPrintsItsUsageOnHelpInAnyPosition) {
  for (const std::string args : {"--help", "DTA --help", "--headless -h"}) {
    const std::string cmd = "cd '" + (root_ / "caller").string() + "' && '" + VELTRUM_SOURCE_DIR + "/run.sh' " + args;
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    std::size_t n;
    while (p != nullptr && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = p != nullptr ? pclose(p) : -1;
    EXPECT_EQ(WEXITSTATUS(st), 0) << args;
    EXPECT_NE(out.find("Использование: ./run.sh [--headless|--gui] [--json]"), std::string::npos) << args << out;
    EXPECT_FALSE(fs::exists(root_ / "caller" / "--help")) << args;
  }
}

}  // namespace
