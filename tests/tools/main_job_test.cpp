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
  RunResult RunJob(const std::string& shared, const std::string& folder) const {
    const std::string cmd = "cd '" + (root_ / "caller").string() + "' && VELTRUM_SHARED_DATA='" + shared + "' '" +
                            VELTRUM_SOURCE_DIR + "/scripts/main-job.sh' '" + VELTRUM_TOOL_PATH + "' '" + folder +
                            "' 2>'" + (root_ / "stderr.txt").string() + "'";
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
  const RunResult r = RunJob(std::getenv("VELTRUM_SHARED_DATA"), "DTA");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"listed\":5"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Анализ исследования 5:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("{\"exam\":5,"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(root_ / "caller" / "DTA" / "dan.dta"));
}

}  // namespace
