// The analysis run: the conclusion file after a refusal (with and without a reason line), its
// truncation by the next run, the empty t_dom.txt, the result codes of a refused ECG, the passport codes
// in verification mode and a data folder in which the files cannot be created.
#include "interpretation/analysis/analysis_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "archive/analysis_globals.h"
#include "tests/measurement/stage_run_fixture.h"

namespace veltrum {
namespace {

std::string Line(const char* utf8) { return Ansi(utf8) + "\r\n"; }

// Stage 1 finds one normal cycle only: the first R is cut by the record start, the last lies 60
// samples before its end.
tarr OneNormalCycle() {
  synth::SynthOptions o;
  o.FirstR = 18;
  o.RRList = {1200, 1202};
  return test::SynthOrDie(o).Ecg;
}

class AnalysisRun : public test::StageRunTest {
 protected:
  // A previous ECG's conclusion: urgency and result codes set.
  void SetUp() override {
    StageRunTest::SetUp();
    Glob().CurZaklu.cito = 1;
    for (int k = 1; k <= 10; ++k) Glob().CurZaklu.zakl[k] = static_cast<std::uint8_t>(10 + k);
    Glob().VerificationMode = false;
  }
  void TearDown() override {
    Glob().VerificationMode = false;
    StageRunTest::TearDown();
  }
  std::uintmax_t DomSize() const { return std::filesystem::file_size(dir_ / "t_dom.txt"); }
};

TEST_F(AnalysisRun, StageOneRefusalEndsTheFileAndLeavesNoResultCodes) {
  Prepare(OneNormalCycle(), 12);
  const AnalysisRunOutcome run = RunAnalysisIn(dir_);
  EXPECT_EQ(run.IoStatus, 0);
  EXPECT_EQ(run.StagesDone, 0);
  EXPECT_TRUE(Glob().AnalysisFailed);
  EXPECT_FALSE(Glob().ZaklFile.IsOpen());
  EXPECT_EQ(ZaklBytes(), "1\r\n" + Line("Мало нормальных кардиоциклов ") + "2\r\n" + Line("Отказ"));
  EXPECT_EQ(Glob().CurZaklu.cito, 4);
  EXPECT_EQ(Glob().CurZaklu.zakl, TResultCodes{});
}

TEST_F(AnalysisRun, RefusalWithoutReasonAndTheNextRunTruncates) {
  Prepare(OneNormalCycle(), 12);
  RunAnalysisIn(dir_);
  ASSERT_EQ(ZaklBytes().substr(0, 3), "1\r\n");
  Prepare(tarr{}, 12);  // a flat ECG: the R-peak search fails without a reason line
  const AnalysisRunOutcome run = RunAnalysisIn(dir_);
  EXPECT_EQ(run.IoStatus, 0);
  EXPECT_TRUE(Glob().AnalysisFailed);
  EXPECT_EQ(ZaklBytes(), "1\r\n2\r\n" + Line("Отказ"));
}

TEST_F(AnalysisRun, DomFileIsEmptyAfterEveryRun) {
  {
    std::ofstream old(dir_ / "t_dom.txt", std::ios::binary);
    old << "left by another program\r\n";
  }
  Prepare(OneNormalCycle(), 12);
  RunAnalysisIn(dir_);
  EXPECT_EQ(DomSize(), 0u);
  EXPECT_TRUE(Glob().DomFile.IsOpen());
  Prepare(tarr{}, 12);
  RunAnalysisIn(dir_);
  EXPECT_EQ(DomSize(), 0u);
}

TEST_F(AnalysisRun, VerificationClearsThePassportDiagnosisCodes) {
  for (const bool verification : {false, true}) {
    Prepare(OneNormalCycle(), 12);
    Glob().AnIsh.kd1 = 21;
    Glob().AnIsh.kd2 = 7;
    Glob().VerificationMode = verification;
    RunAnalysisIn(dir_);
    EXPECT_EQ(Glob().AnIsh.kd1, verification ? 0 : 21);
    EXPECT_EQ(Glob().AnIsh.kd2, verification ? 0 : 7);
  }
}

TEST_F(AnalysisRun, FilesThatCannotBeCreatedAreReported) {
  Prepare(tarr{}, 12);
  const AnalysisRunOutcome run = RunAnalysisIn(dir_ / "missing");
  EXPECT_NE(run.IoStatus, 0);
  EXPECT_TRUE(Glob().AnalysisFailed);
  EXPECT_EQ(Glob().CurZaklu.cito, 4);
}

}  // namespace
}  // namespace veltrum
