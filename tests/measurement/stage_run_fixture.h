#pragma once
// A fixture that runs the analysis as the driver does on a record put into an examination object:
// the preparation (filtered, first R-peak search), then stage 1 and, where asked, stage 2; the
// conclusion files lie in a temporary folder of the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "archive/pacient_info.h"
#include "measurement/prepare/ecg_prepare.h"
#include "measurement/stage2/repol_stage.h"
#include "measurement/stage1/stage1_cycles.h"
#include "tests/measurement/analysis_fixture.h"
#include "tests/support/fresh_temp_dir.h"

namespace veltrum::test {

class StageRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::veltrum::test_support::FreshTempDir("veltrum_stage_");
    zakl_ = dir_ / "t_zakl.txt";
  }
  void TearDown() override {
    Glob().ZaklFile.Close();
    Glob().DomFile.Close();
    std::filesystem::remove_all(dir_);
  }

  /// Puts the ECG into the examination object and prepares it.
  void Prepare(const tarr& ecg, int channels) {
    TECG e{};
    e.data = ecg;
    e.strok = channels;
    e.ekgtype = 1;
    pacient_.SetECG(e);
    Glob().AnExamNum = 1;
    Glob().AnalysisFailed = false;
    Glob().TraceStage1 = Glob().TraceStage2 = 0;
    PrepareEcgFrom(pacient_, true);
  }

  /// Preparation and stage 1.
  void Run(const tarr& ecg, int channels = 12) {
    Prepare(ecg, channels);
    ASSERT_FALSE(Glob().AnalysisFailed) << "preparation";
    Glob().ZaklFile.Assign(zakl_);
    Glob().ZaklFile.Rewrite();
    Stage1Cycles();
    Glob().ZaklFile.Close();
  }
  void Run(const synth::SynthResult& s) { Run(s.Ecg, s.Truth.Channels); }

  /// Preparation, stage 1 and stage 2; the patient's sex letter (866) and age as the work window sets them.
  void RunStages12(const synth::SynthResult& s, int age = 50) {
    Run(s);
    ASSERT_FALSE(Glob().AnalysisFailed) << "stage 1";
    Glob().AnAge = static_cast<std::int16_t>(age);
    Stage2Repolarization();
  }

  std::string ZaklBytes() const {
    std::ifstream f(zakl_, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  std::filesystem::path dir_;   ///< the data folder of the test's conclusion files
  std::filesystem::path zakl_;  ///< its t_zakl.txt
  TPacientInfo pacient_;
};

}  // namespace veltrum::test
