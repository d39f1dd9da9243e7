#pragma once
// The chain harness of the stage-3 recognisers: a synthetic record goes through the preparation and
// stages 1 and 2 as the analysis runs them; the harness then stands in for the stage-3 driver's window
// of one complex and runs the recognisers on it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/pacient_info.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/prepare/ecg_prepare.h"
#include "measurement/stage3/flank_approx.h"
#include "measurement/stage3/p_wave_recognition.h"
#include "measurement/stage3/q_onset_recognition.h"
#include "measurement/stage3/recognition_context.h"
#include "measurement/stage2/repol_stage.h"
#include "measurement/stage3/sj_recognition.h"
#include "measurement/stage3/ref_point_rules.h"
#include "measurement/stage1/stage1_cycles.h"
#include "measurement/stage3/stt_recognition.h"
#include "tests/measurement/analysis_fixture.h"
#include "tests/measurement/stage3/recognition_fixture.h"

namespace veltrum::test {

class RecognitionChain {
 public:
  /// Synthesises the record and runs the preparation and stages 1 and 2. Ok() tells whether they
  /// accepted the record.
  explicit RecognitionChain(const synth::SynthOptions& o) : synth_(SynthOrDie(o)) {
    zakl_ = std::filesystem::temp_directory_path() / ("veltrum_chain_" + std::to_string(::getpid()) + ".txt");
    TECG e{};
    e.data = synth_.Ecg;
    e.strok = static_cast<std::uint8_t>(synth_.Truth.Channels);
    e.ekgtype = 1;
    pacient_.SetECG(e);
    AnalysisGlobals& g = Glob();
    g.AnExamNum = 1;
    g.AnalysisFailed = false;
    g.TraceStage1 = g.TraceStage2 = g.TraceStage3a = g.TraceStage3b = 0;
    g.AvgComplexPass = false;
    PrepareEcgFrom(pacient_, true);
    if (g.AnalysisFailed) return;
    g.ZaklFile.Assign(zakl_);
    g.ZaklFile.Rewrite();
    Stage1Cycles();
    if (!g.AnalysisFailed) Stage2Repolarization();
    g.ZaklFile.Close();
    if (g.AnalysisFailed) return;
    ClearStage3Tables();
    ClearStage3PassTables();
    ok_ = true;
  }
  ~RecognitionChain() { std::filesystem::remove(zakl_); }
  RecognitionChain(const RecognitionChain&) = delete;
  RecognitionChain& operator=(const RecognitionChain&) = delete;

  bool Ok() const { return ok_; }
  const synth::SynthResult& Synth() const { return synth_; }

  /// The truth beat of cycle k of the row (its R between the row's QRS bounds); null when none.
  const synth::TruthBeat* Truth(int row, int k) const {
    const AnalysisArrays& a = Arrays();
    for (const auto& b : synth_.Truth.Beats)
      if (b.Row == row && b.R > 0 && b.R >= a.X6[row][k] && b.R <= a.QrsEnd[row][k]) return &b;
    return nullptr;
  }

  /// True when stage 2 found the T end of cycle k (a cycle cut by the record's end has none, and its
  /// complex no right window).
  bool TEndFound(int row, int k) const { return Arrays().Xt[row][k] > 0; }

  /// The left side of cycle `cycle` of `lead` in pass 1, as the stage-3 driver runs it: the context of
  /// the cycle, the base-line anchor before the row's QRS onset, the window from the previous T end,
  /// the left polyline, RecognizeQOnset and RecognizePWave; the description is stored in RefPts, C3, P3.
  void RecognizeLeft(int row, int lead, int cycle) { Recognize(row, lead, cycle, false); }

  /// The whole complex: the left side, then the right flank's base line and polyline, RecognizeSJ,
  /// RecognizeSTT and the driver's check of the result; stored likewise, with the hidden P.
  void RecognizeComplex(int row, int lead, int cycle) { Recognize(row, lead, cycle, true); }

 private:
  void Recognize(int row, int lead, int cycle, bool rightSide) {
    AnalysisArrays& a = Arrays();
    FlankApproxState& f = Flank();
    RecogCtx().Stage3Pass = 1;
    SetCycleContext(row, cycle);
    Glob().LeadNameTmp = LeadNames()[lead];
    a.RecogFail[lead][cycle] = 0;
    ClearComplexDescription();
    if (a.R[lead][cycle] == 0 || a.isk[lead][cycle] > 3) {
      a.RecogFail[lead][cycle] = 2;
    } else {
      f.BaseX = static_cast<std::int16_t>(NearestValidSample(lead, RecogCtx().RowQrsOnset - 1));
      f.D1 = static_cast<std::int16_t>(NearestValidSample(lead, a.Xt[row][cycle - 1]));
      if (f.D1 >= f.BaseX) f.D1 = static_cast<std::int16_t>(NearestValidSample(lead, f.BaseX - 5));
      if (f.D1 >= f.BaseX) {
        a.RecogFail[lead][cycle] = 1;
      } else {
        SetLeftFlankBase(row, lead, cycle);
        std::int16_t cursor = 0;
        if (std::abs(f.B0) <= 15 || f.BaseX - f.D1 < 15) {
          ApproxFlank(lead, cycle, -1);
          if (a.RecogFail[lead][cycle] == 0) RecognizeQOnset(cursor, lead, cycle);
          if (a.RecogFail[lead][cycle] == 0) RecognizePWave(cursor, row, lead, cycle);
        } else {
          a.RecogFail[lead][cycle] = 1;
        }
        if (rightSide && a.RecogFail[lead][cycle] == 0) RecognizeRight(cursor, row, lead, cycle);
      }
    }
    StoreComplexDescription(lead, cycle);
  }

  static void RecognizeRight(std::int16_t& cursor, int row, int lead, int cycle) {
    AnalysisArrays& a = Arrays();
    SetRightFlankBase(lead, cycle);
    if (std::abs(Flank().B0) > 14) {
      a.RecogFail[lead][cycle] = 1;
      return;
    }
    ApproxFlank(lead, cycle, 1);
    if (a.RecogFail[lead][cycle] == 0) RecognizeSJ(cursor, lead, cycle);
    if (a.RecogFail[lead][cycle] == 0) {
      RecognizeSTT(cursor, row, lead, cycle);
      CheckRecognizedComplex(lead, cycle);
    }
  }

  synth::SynthResult synth_;
  TPacientInfo pacient_;
  std::filesystem::path zakl_;
  bool ok_ = false;
};

}  // namespace veltrum::test
