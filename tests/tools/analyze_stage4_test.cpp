// The stage-4 steps of veltrum-tool analyze and its per-cycle "blocked_p", on the row tables of a
// synthetic 2:1 block (stages 2 and 3 are read off the generator's truth until the stage-3 run and
// the averaged complex print their own values).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "interpretation/analysis/stage4_driver_state.h"
#include "tests/interpretation/analysis/stage4_fixture.h"
#include "tools/analyze_stage4.h"

namespace veltrum {
namespace {

using Json = nlohmann::ordered_json;

Json RowsWithCycles(int count) {
  Json cycles = Json::array();
  for (int c = 1; c <= count; ++c) cycles.push_back({{"qrs_on", Arrays().RowPt6[1][c]}});
  return Json::array({{{"row", 1}, {"cycles", cycles}}});
}

TEST(AnalyzeStage4, BlockedPOfEveryLeadPerCycle) {
  synth::SynthOptions o;
  o.HeartRate = 30;
  o.Block21 = true;
  const test::RowFromTruth t = test::LoadSynthetic(o);
  tool::RunShapeAndQTSteps();
  tool::RunConductionAndLateSteps();
  const int cycles = Arrays().Cikl[1];
  Json rows = RowsWithCycles(cycles);
  tool::AddBlockedP(rows);
  const Json& printed = rows[0]["cycles"];
  ASSERT_EQ(static_cast<int>(printed.size()), cycles);
  for (int c = 1; c <= cycles; ++c) {
    const Json& b = printed[static_cast<std::size_t>(c - 1)]["blocked_p"];
    ASSERT_EQ(b.size(), 12u);
    for (int l = 1; l <= 12; ++l) EXPECT_EQ(b[static_cast<std::size_t>(l - 1)], Arrays().PPosBlocked[l][c]);
    if (c > 1) {
      EXPECT_NEAR(b[kLeadII - 1].get<int>(), t.blockedApex[static_cast<std::size_t>(c - 1)], 2) << "cycle " << c;
    }
  }
  EXPECT_EQ(printed[0]["blocked_p"], Json(std::vector<int>(12, 0)));  // cycle 1 is never searched
  const TMeasRec& m = Glob().CurMeas;
  EXPECT_EQ(Stage4().RhythmCand[8], 1);  // a candidate until the rhythm choice runs
  EXPECT_EQ(m.TC[0][pmHR], 30);
  EXPECT_EQ(m.Tp0[ftBradyTachy], 2);
}

}  // namespace
}  // namespace veltrum
