// Stage 1 over every real annotated record: no trap of a checked table, no hang, and results
// inside the ranges the later stages rely on.
#include <gtest/gtest.h>

#include <set>

#include "analysis_fixture.h"
#include "measurement/ecg_prepare.h"
#include "measurement/stage1_cycles.h"

namespace veltrum {
namespace {

TEST(Stage1LudbTest, EveryRecordGivesCyclesInRange) {
  const std::filesystem::path dir = test::SharedData() / "ludb";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no shared data";
  const std::set<int> classes{0, 3, 4}, codes{0, 1, 5, 6, 7, 8};
  int records = 0, refused = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".dat") continue;
    tarr ecg;
    ASSERT_TRUE(test::ReadWfdb16(e.path(), ecg)) << e.path();
    test::LoadIntoAnalysis(ecg, Otved::Default(1));
    PrepareRow(1);
    Glob().AnalysisFailed = false;
    Stage1Cycles();
    ++records;
    if (Glob().AnalysisFailed) {
      ++refused;
      continue;
    }
    const AnalysisArrays& a = Arrays();
    ASSERT_LE(a.Cikl[1], 30) << e.path();
    EXPECT_GE(a.Css, 20) << e.path();
    EXPECT_LE(a.Css, 250) << e.path();
    EXPECT_GE(a.macss, a.micss) << e.path();  // rates: the shortest interval gives the highest
    for (int k = 1; k <= a.Cikl[1]; ++k) {
      EXPECT_TRUE(classes.count(a.Eks[1][k])) << e.path() << " cycle " << k;
      EXPECT_TRUE(codes.count(a.Arit[1][k])) << e.path() << " cycle " << k;
    }
  }
  EXPECT_GT(records, 0);
  EXPECT_LE(refused * 10, records) << refused << " of " << records << " refused";
}

}  // namespace
}  // namespace veltrum
