#pragma once
// The chain harness of the stage-3 recognisers: a synthetic record goes through the preparation and
// stage 1 as the analysis runs them; the harness then stands in for stage 2 (Sig laid out as stage 2
// leaves it around each lead's QRS span, the T end Xt of every cycle taken from the truth) and for the
// stage-3 driver's window of one complex, and runs the left-side recognisers on it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/pacient_info.h"
#include "measurement/analysis_arrays.h"
#include "measurement/complex_description.h"
#include "measurement/ecg_prepare.h"
#include "measurement/flank_approx.h"
#include "measurement/p_wave_recognition.h"
#include "measurement/q_onset_recognition.h"
#include "measurement/recognition_context.h"
#include "measurement/ref_point_rules.h"
#include "measurement/stage1_cycles.h"
#include "tests/measurement/analysis_fixture.h"
#include "tests/measurement/recognition_fixture.h"

namespace veltrum::test {

class RecognitionChain {
 public:
  /// Synthesises the record and runs the preparation, stage 1 and the stand-in for stage 2. Ok() tells
  /// whether stage 1 accepted the record.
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
    g.ZaklFile.Close();
    if (g.AnalysisFailed) return;
    ClearStage3Tables();
    ClearStage3PassTables();
    StandInForStage2();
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

  /// The left side of cycle `cycle` of `lead` in pass 1, as the stage-3 driver runs it: the context of
  /// the cycle, the base-line anchor before the row's QRS onset, the window from the previous T end,
  /// the left polyline, RecognizeQOnset and RecognizePWave; the description is stored in RefPts, C3, P3.
  void RecognizeLeft(int row, int lead, int cycle) {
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
        if (std::abs(f.B0) <= 15 || f.BaseX - f.D1 < 15) {
          ApproxFlank(lead, cycle, -1);
          std::int16_t cursor = 0;
          if (a.RecogFail[lead][cycle] == 0) RecognizeQOnset(cursor, lead, cycle);
          if (a.RecogFail[lead][cycle] == 0) RecognizePWave(cursor, row, lead, cycle);
        } else {
          a.RecogFail[lead][cycle] = 1;
        }
      }
    }
    StoreComplexDescription(lead, cycle);
  }

 private:
  // Stage 2 as far as the recognisers need it: the T end of each cycle and the cut-out signal.
  void StandInForStage2() {
    AnalysisArrays& a = Arrays();
    const int perRow = Glob().LeadsPerRow;
    for (int r = 1; r <= Glob().RowCount; ++r) {
      const int n = a.Cikl[r];
      for (int k = 1; k <= n && k <= 30; ++k) {
        const synth::TruthBeat* b = Truth(r, k);
        a.Xt[r][k] = static_cast<std::int16_t>(b != nullptr && b->T.Present ? b->T.Off : 0);
      }
      const synth::TruthBeat* first = Truth(r, 1);
      const synth::TruthBeat* before = nullptr;
      for (const auto& b : synth_.Truth.Beats)
        if (first != nullptr && b.Row == r && b.R > 0 && b.R < first->R) before = &b;
      if (before != nullptr && before->T.Present && before->T.Off > 0) {
        a.Xt[r][0] = static_cast<std::int16_t>(before->T.Off);
      } else if (n >= 2 && a.Xt[r][1] > 0) {  // as stage 2 estimates it: one interval R to T end earlier
        const int lead = a.Porad[r][1];
        const int t0 = a.R[lead][1] - (a.R[lead][2] - a.Xt[r][1]);
        if (t0 > 0) a.Xt[r][0] = static_cast<std::int16_t>(t0);
      }
      for (int c = 1; c <= perRow; ++c) {
        const int lead = LeadOfColumn(r, c, perRow);
        std::vector<std::pair<int, int>> spans;
        for (int k = 1; k <= n; ++k)
          if (a.R[lead][k] > 0 && a.Qn[lead][k] > 1 && a.ST[lead][k] > a.Qn[lead][k])
            spans.emplace_back(a.Qn[lead][k], a.ST[lead][k]);
        LayOutSig(lead, spans);
      }
    }
  }

  synth::SynthResult synth_;
  TPacientInfo pacient_;
  std::filesystem::path zakl_;
  bool ok_ = false;
};

}  // namespace veltrum::test
