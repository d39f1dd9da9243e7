#pragma once
// Fixtures of the stage-4 tests: an empty analysis as stage 4 opens it (measurement tables blank,
// the stage-4 clear done), lead complexes set directly into the stage-3 tables and CurMeas, and the
// row tables of a synthetic record taken from its truth.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/rounding.h"
#include "simulation/synthesize.h"

namespace veltrum::test {

using Columns29 = CheckedArray<double, 1, 29>;

/// Blank measurement tables, an adult without passport data, lpr channels per row, 2500 samples,
/// then the clear that opens stage 4.
inline void ResetStage4(int lpr = 12) {
  static const auto blank = std::make_unique<AnalysisArrays>();
  Arrays() = *blank;
  AnalysisGlobals& g = Glob();
  FillAll(g.AnalysisECG, std::int16_t{0});
  g.AnIsh = Ishod{};
  g.AnAge = 40;
  g.LeadsPerRow = static_cast<std::uint8_t>(lpr);
  g.RowCount = static_cast<std::int16_t>(12 / lpr);
  g.SamplesPerRow = 2500;
  g.VerificationMode = false;
  g.AvgIntervalSec = 0;
  g.QTNormSamples = 0;
  g.SPNorm = 0;
  g.CurMeas = TMeasRec{};
  ClearStage4();
  g.TraceStage4 = 0;
}

/// Cycles 1..count of a row: normal, main amplitude group, QRS onset at 250 c.
inline void SetNormalCycles(int row, int count) {
  AnalysisArrays& a = Arrays();
  a.Cikl[row] = static_cast<std::uint8_t>(count);
  for (int c = 1; c <= count; ++c) {
    a.Eks[row][c] = 0;
    a.CycWideClass[row][c] = 0;
    a.RowPt6[row][c] = static_cast<std::int16_t>(250 * c);
  }
}

/// One lead whose averaged complex, representative cycle and every usable cycle of its row show the
/// same values. The averaged ST is set just above the representative cycle's, so that the merge takes
/// the representative cycle's repolarisation columns unchanged.
inline void SetLeadComplex(int lead, const Columns29& v, int row = 1) {
  AnalysisArrays& a = Arrays();
  TMeasRec& m = Glob().CurMeas;
  for (int k = 1; k <= 29; ++k) {
    m.TC[lead][k] = v[k];
    a.C3[lead][0][k] = v[k];
    for (int c = 1; c <= a.Cikl[row]; ++c) a.C3[lead][c][k] = v[k];
  }
  m.TC[lead][pmST] = v[pmST] + (v[pmST] >= 0 ? 0.05 : -0.05);
}

struct RowFromTruth {
  std::vector<int> blockedApex;  ///< apex of the blocked P before each QRS cycle (index = cycle - 1; 0 = none)
};

/// Row 1's cycle tables from the truth of a 12-channel record, as stages 1 to 3 would give them for
/// a clean record: QRS and P onsets, T ends, RR, the normal RR and the rates.
inline RowFromTruth LoadSynthetic(const synth::SynthResult& s, const synth::SynthOptions& o) {
  test::ResetStage4(12);
  Glob().AnalysisECG = s.Ecg;
  AnalysisArrays& a = Arrays();
  RowFromTruth t{{0}};
  int c = 0, pendingBlocked = 0;
  for (const synth::TruthBeat& b : s.Truth.Beats) {
    if (b.Kind == synth::BeatKind::kBlockedP) {
      pendingBlocked = b.P.Peak;
      continue;
    }
    ++c;
    a.Eks[1][c] = 0;
    a.RowPt1[1][c] = static_cast<std::int16_t>(b.P.On);
    a.RowPt6[1][c] = static_cast<std::int16_t>(b.Qrs.On);
    a.Xt[1][c] = static_cast<std::int16_t>(b.T.Off);
    a.RR[1][c - 1] = static_cast<std::int16_t>(c > 1 ? b.RRBefore : 0);
    if (c > 1) t.blockedApex.push_back(pendingBlocked);
    pendingBlocked = 0;
  }
  a.Cikl[1] = static_cast<std::uint8_t>(c);
  a.RR_[1] = a.R_R = static_cast<std::int16_t>(synth::NominalRR(o));
  a.Css = a.micss = a.macss = static_cast<std::int16_t>(RoundHalfEven(15000.0 / a.R_R));
  return t;
}

inline RowFromTruth LoadSynthetic(const synth::SynthOptions& o) {
  const synth::SynthResult s = synth::Synthesize(o);
  if (!s.Error.empty()) std::abort();
  return LoadSynthetic(s, o);
}

/// The QRS amplitudes in mm (10 units) of every QRS cycle of row 1 and every lead, read off the drawn
/// signal of a clean record the way the averaged-complex measurement reports them: R the highest
/// sample of the QRS above the base line, Q and S the depths of the lowest before and after it. The
/// first cycle stands for the averaged complex (TC) until that measurement runs here.
inline void MeasureQrsFromSignal(const synth::SynthResult& s) {
  AnalysisArrays& a = Arrays();
  TMeasRec& m = Glob().CurMeas;
  int c = 0;
  for (const synth::TruthBeat& b : s.Truth.Beats) {
    if (b.Kind == synth::BeatKind::kBlockedP) continue;
    ++c;
    for (int l = 1; l <= 12; ++l) {
      const auto& x = s.Ecg[l];
      int apex = b.Qrs.On;
      for (int i = b.Qrs.On; i <= b.Qrs.Off; ++i)
        if (x[i] > x[apex]) apex = i;
      int q = 0, sDepth = 0;
      for (int i = b.Qrs.On; i <= b.Qrs.Off; ++i) {
        int& depth = i < apex ? q : sDepth;
        depth = std::max(depth, -static_cast<int>(x[i]));
      }
      auto& v = a.C3[l][c];
      v[pmR] = std::max(0, static_cast<int>(x[apex])) / 10.0;
      v[pmQ] = q / 10.0;
      v[pmS] = sDepth / 10.0;
      if (c == 1)
        for (int k : {pmR, pmQ, pmS}) m.TC[l][k] = a.C3[l][0][k] = v[k];
    }
  }
}

}  // namespace veltrum::test
