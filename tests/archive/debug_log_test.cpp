// The debug log: lines reach the pane only in an active (debug) log and never during a batch run.
#include "archive/debug_log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "tests/support/batch_mode_guard.h"

namespace veltrum {
namespace {

using veltrum::test_support::BatchModeGuard;

// Keeps the lines in order of arrival and counts the Clear calls, since an empty list alone cannot
// tell a clear from nothing having been written.
class RecordingPane : public DebugLinePane {
 public:
  void Append(const std::string& line) override { lines.push_back(line); }
  void Clear() override {
    lines.clear();
    ++clears;
  }
  std::vector<std::string> lines;
  int clears = 0;
};

// Fails on both calls, so a test can tell whether the log lets an exception from its pane reach
// the caller.
class ThrowingPane : public DebugLinePane {
 public:
  void Append(const std::string&) override { throw std::runtime_error("pane failed"); }
  void Clear() override { throw std::runtime_error("pane failed"); }
};

struct LogCase {
  const char* name;
  bool active;
  bool batch;
  bool linesTaken;
};

class DebugLogTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(DebugLogTest, LinesOnlyInAnActiveLogOutsideBatchRuns) {
  TDebugLog log(GetParam().active);
  RecordingPane pane;
  log.AttachPane(&pane);
  // The pane is attached before the guard is built, so only the two AddLine calls run under the
  // batch setting of the case.
  BatchModeGuard batch(GetParam().batch);
  log.AddLine("R-peaks: 12");
  // An empty line must arrive as an entry of its own.
  log.AddLine("");
  const std::vector<std::string> expected =
      GetParam().linesTaken ? std::vector<std::string>{"R-peaks: 12", ""} : std::vector<std::string>{};
  EXPECT_EQ(pane.lines, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DebugLogTest,
                         ::testing::Values(LogCase{"Active", true, false, true},
                                           LogCase{"ActiveInBatch", true, true, false},
                                           LogCase{"Inactive", false, false, false},
                                           LogCase{"InactiveInBatch", false, true, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(DebugLog, ClearEmptiesThePaneAndAnActiveLogStartsEmpty) {
  TDebugLog log(true);
  RecordingPane pane;
  pane.lines = {"left over"};
  log.AttachPane(&pane);
  EXPECT_TRUE(pane.lines.empty());
  log.AddLine("a");
  log.ClearAll();
  EXPECT_TRUE(pane.lines.empty());
  // One clear comes from AttachPane, which removes the left-over line, and the other from
  // ClearAll.
  EXPECT_EQ(pane.clears, 2);
}

TEST(DebugLog, NeverRaisesWithoutAPaneOrWithAFailingOne) {
  TDebugLog log(true);
  EXPECT_NO_THROW(log.AddLine("no window yet"));
  EXPECT_NO_THROW(log.ClearOnlyView());
  ThrowingPane pane;
  // Attaching a pane to an active log clears it, so the exception arises here as well as in
  // AddLine.
  EXPECT_NO_THROW(log.AttachPane(&pane));
  EXPECT_NO_THROW(log.AddLine("dropped"));
}

TEST(DebugLog, WindowSitsOnTheBottomRightOfTheScreen) {
  EXPECT_EQ(DebugWindowPlacement(1280, 1024), (DebugWindowRect{640, 683, 640, 341}));
  // Odd sizes round down: 1081 / 3 gives height 360 and top 1081 - 360 = 721, while 1921 / 2 gives
  // 960 for both left edge and width.
  EXPECT_EQ(DebugWindowPlacement(1921, 1081), (DebugWindowRect{960, 721, 960, 360}));
}

TEST(DebugLog, TheProgramsLogFollowsTheBuild) { EXPECT_EQ(FDebug().Active(), IsDebugBuild()); }

}  // namespace
}  // namespace veltrum
