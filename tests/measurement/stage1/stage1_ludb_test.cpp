// Stage 1 over every real annotated record: no trap of a checked table, no hang, and results
// inside the ranges the later stages rely on.
#include <gtest/gtest.h>

#include <set>

#include "tests/measurement/analysis_fixture.h"
#include "measurement/prepare/ecg_prepare.h"
#include "measurement/stage1/stage1_cycles.h"

namespace veltrum {
namespace {

TEST(Stage1LudbTest, EveryRecordGivesCyclesInRange) {
  const auto files = test::LudbRecords();
  if (files.empty()) GTEST_SKIP() << test::MissingShared({"ludb"});
  const std::set<int> classes{0, 3, 4}, codes{0, 1, 5, 6, 7, 8};
  int records = 0, refused = 0;
  for (const auto& path : files) {
    ASSERT_TRUE(test::PrepareAndRunStage1(path)) << path;
    ++records;
    if (Glob().AnalysisFailed) {
      ++refused;
      continue;
    }
    const AnalysisArrays& a = Arrays();
    ASSERT_LE(a.Cikl[1], 30) << path;
    EXPECT_GE(a.Css, 20) << path;
    EXPECT_LE(a.Css, 250) << path;
    EXPECT_GE(a.macss, a.micss) << path;  // rates: the shortest interval gives the highest
    for (int k = 1; k <= a.Cikl[1]; ++k) {
      EXPECT_TRUE(classes.count(a.Eks[1][k])) << path << " cycle " << k;
      EXPECT_TRUE(codes.count(a.Arit[1][k])) << path << " cycle " << k;
    }
  }
  EXPECT_GT(records, 0);
  EXPECT_LE(refused * 10, records) << refused << " of " << records << " refused";
}

}  // namespace
}  // namespace veltrum
