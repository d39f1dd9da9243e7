#pragma once
// Fixtures of the stage-3 recognisers: a cleared recognition state, signals drawn from corners in the
// layout stage 2 leaves in Sig (5-sample block means at the centres 3, 8, 13, ... with -900 between, the
// QRS span at full rate), hand-made vertex tables, and the recognition context of one complex.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/flank_approx.h"
#include "measurement/stage3/p_wave_recognition.h"
#include "measurement/stage3/q_onset_recognition.h"
#include "measurement/stage1/qrs_delineation.h"
#include "measurement/stage3/recognition_context.h"
#include "measurement/stage3/ref_point_rules.h"
#include "measurement/stage3/sj_recognition.h"
#include "measurement/stage3/stt_recognition.h"
#include "platform/rounding.h"
#include "tests/measurement/cycle_fixture.h"

namespace veltrum::test {

/// Empty recognition state: signals 0, stage-3 tables cleared, one 12-channel row of 2500 samples,
/// no trace, a fresh description and context, a fresh polyline (heights 0 too).
inline void ResetRecognition() {
  AnalysisGlobals& g = Glob();
  AnalysisArrays& a = Arrays();
  FillAll(g.AnalysisECG, std::int16_t{0});
  FillAll(a.Sig, std::int16_t{0});
  ClearStage3Tables();
  ClearStage3PassTables();
  FillAll(a.Xt, std::int16_t{0});
  for (LeadCyc40* t : {&a.R, &a.S0, &a.Q0, &a.Qn, &a.ST}) FillAll(*t, std::int16_t{0});
  FillAll(a.isk, std::uint8_t{0});
  a.Trem.Fill(0);
  g.LeadsPerRow = 12;
  g.RowCount = 1;
  g.SamplesPerRow = 2500;
  g.AvgComplexPass = false;
  g.TraceStage3a = g.TraceStage3b = 0;
  g.WorkSign = 0;
  g.CurMeas = TMeasRec{};
  Flank() = FlankApproxState{};
  RefRules() = RefPointRulesState{};
  CurQrsPoints() = QrsPoints{};
}

/// Rebuilds Sig of one lead from AnalysisECG as stage 2 lays it out: the mean of each complete block of
/// five samples at its centre (3, 8, 13, ...) and -900 between, the samples qn..st at full rate, and the
/// samples qn - 1 and st + 1 blanked. Samples behind the row are not touched.
inline void LayOutSig(int lead, const std::vector<std::pair<int, int>>& qrsSpans) {
  const auto& x = Glob().AnalysisECG[lead];
  auto& sig = Arrays().Sig[lead];
  const int n = Glob().SamplesPerRow;
  for (int i = 1; i <= n; ++i) sig[i] = kBlankSample;
  for (int b = 1; b + 4 <= n - 1; b += 5) {
    double sum = 0;
    for (int i = b; i < b + 5; ++i) sum += x[i];
    sig[b + 2] = static_cast<std::int16_t>(RoundHalfEven(sum / 5));
  }
  for (const auto& [qn, st] : qrsSpans) {
    for (int i = qn; i <= st; ++i) sig[i] = x[i];
    sig[qn - 1] = kBlankSample;
    sig[st + 1] = kBlankSample;
  }
}

/// Draws a lead's AnalysisECG from corners; Sig gets the same samples at full rate (no blanks).
inline void DrawLead(int lead, const Corners& corners) {
  Draw(Glob().AnalysisECG[lead], corners);
  Arrays().Sig[lead] = Glob().AnalysisECG[lead];
}

/// The window and base line of a left flank: D1 .. BaseX with the base line through both window ends'
/// signal (BaseY at BaseX, ValD1 at D1), D2 and the left-walk angle B0; RecogCtx().D1Orig := D1.
inline void SetLeftWindow(int lead, int d1, int baseX, int d2) {
  FlankApproxState& f = Flank();
  const auto& sig = Arrays().Sig[lead];
  f.D1 = static_cast<std::int16_t>(d1);
  f.D2 = static_cast<std::int16_t>(d2);
  f.BaseX = static_cast<std::int16_t>(baseX);
  f.BaseY = sig[baseX];
  f.ValD1 = sig[d1];
  f.ValD2 = sig[d2];
  f.BaseSlope = static_cast<double>(f.BaseY - f.ValD1) / (baseX - d1);
  f.B0 = -std::atan(f.BaseSlope / 2) * 180 / std::numbers::pi;
  RecogCtx().D1Orig = static_cast<std::int16_t>(d1);
}

/// The base line of a right flank: through Sig at baseX (BaseY) and at d2 (ValD2), its angle B0 in the
/// direction of the right walk.
inline void SetRightWindow(int lead, int baseX, int d2) {
  FlankApproxState& f = Flank();
  const auto& sig = Arrays().Sig[lead];
  f.BaseX = static_cast<std::int16_t>(baseX);
  f.D2 = static_cast<std::int16_t>(d2);
  f.BaseY = sig[baseX];
  f.ValD2 = sig[d2];
  f.BaseSlope = static_cast<double>(f.ValD2 - f.BaseY) / (d2 - baseX);
  f.B0 = std::atan(f.BaseSlope / 2) * 180 / std::numbers::pi;
}

/// One vertex of a hand-made polyline: position, segment angle, segment length, height, isoline point
/// and apex (0 = none).
struct HandVertex {
  int b = 0, a = 0, d = 0, h = 0, biz = 0, bwer = 0;
};

/// Writes a hand-made polyline into the vertex tables (jk = number of vertices); the rest stay 0.
inline void SetPolyline(const std::vector<HandVertex>& vertices) {
  FlankApproxState& f = Flank();
  for (VertexColumn* t : {&f.B, &f.Biz, &f.Bwer, &f.A, &f.Anach, &f.D, &f.H}) t->Fill(0);
  int k = 0;
  for (const HandVertex& v : vertices) {
    ++k;
    f.B[k] = static_cast<std::int16_t>(v.b);
    f.A[k] = static_cast<std::int16_t>(v.a);
    f.D[k] = static_cast<std::int16_t>(v.d);
    f.H[k] = static_cast<std::int16_t>(v.h);
    f.Biz[k] = static_cast<std::int16_t>(v.biz);
    f.Bwer[k] = static_cast<std::int16_t>(v.bwer);
  }
  f.jk = static_cast<std::int16_t>(k);
}

/// The recognition context of one complex (fields not named keep 0; pass 1).
struct ContextSetup {
  int rowQrsOnset = 0, pSearchLimit = 0, onsetStep = 0, pass = 1;
};
inline void SetContext(const ContextSetup& c) {
  RecognitionContext& x = RecogCtx();
  x.Stage3Pass = static_cast<std::uint8_t>(c.pass);
  x.RowQrsOnset = static_cast<std::int16_t>(c.rowQrsOnset);
  x.PSearchLimit = static_cast<std::int16_t>(c.pSearchLimit);
  x.OnsetStep = static_cast<std::int16_t>(c.onsetStep);
  x.ExpJ = static_cast<std::int16_t>(c.rowQrsOnset + 40);
}

/// The QRS points of one lead and cycle that the flank approximation takes as centre and far points.
inline void SetQrsPoints(int lead, int cycle, int q0, int r, int s0) {
  AnalysisArrays& a = Arrays();
  a.Q0[lead][cycle] = static_cast<std::int16_t>(q0);
  a.R[lead][cycle] = static_cast<std::int16_t>(r);
  a.S0[lead][cycle] = static_cast<std::int16_t>(s0);
}

/// A drawn complex of one lead and cycle of row 1 and what the driver knows of it; by default a QRS
/// from 470 (its span kept at full rate from 468 to 522) with R at 490 and S at 505.
struct DrawnComplex {
  Corners signal;                    ///< AnalysisECG of the lead; Sig is laid out from it as stage 2 does
  int q0 = 470, r = 490, s0 = 505;   ///< the cycle's QRS points (far point and centre of the flank)
  int qn = 468, st = 522;            ///< the QRS span kept at full rate
  int rowQrsOnset = 470;             ///< the row's QRS onset
  int windowStart = 300;       ///< the previous T end (left window end)
  int windowEnd = 700;         ///< the cycle's T end
};

/// Draws the complex, sets the context and the left window as the stage-3 driver does (anchor before
/// the row's onset, window from the previous T end), and approximates the left flank.
inline void PrepareLeftFlank(int lead, int cycle, const DrawnComplex& c) {
  Draw(Glob().AnalysisECG[lead], c.signal);
  LayOutSig(lead, {{c.qn, c.st}});
  SetQrsPoints(lead, cycle, c.q0, c.r, c.s0);
  Arrays().Xt[1][std::max(cycle - 1, 0)] = static_cast<std::int16_t>(c.windowStart);
  Arrays().Xt[1][cycle] = static_cast<std::int16_t>(c.windowEnd);
  SetContext({.rowQrsOnset = c.rowQrsOnset});
  FlankApproxState& f = Flank();
  f.BaseX = static_cast<std::int16_t>(NearestValidSample(lead, c.rowQrsOnset - 1));
  f.D1 = static_cast<std::int16_t>(NearestValidSample(lead, c.windowStart));
  SetLeftFlankBase(1, lead, cycle);
  ApproxFlank(lead, cycle, -1);
}

/// The left side of a drawn complex: the polyline, RecognizeQOnset and, unless rejected, RecognizePWave.
inline void RecognizeLeftSide(int lead, int cycle, const DrawnComplex& c) {
  PrepareLeftFlank(lead, cycle, c);
  std::int16_t cursor = 0;
  if (Arrays().RecogFail[lead][cycle] == 0) RecognizeQOnset(cursor, lead, cycle);
  if (Arrays().RecogFail[lead][cycle] == 0) RecognizePWave(cursor, cycle == 0 ? 0 : 1, lead, cycle);
}

/// The whole of a drawn complex as the driver runs it: the left side, then the right flank's base line
/// and polyline, RecognizeSJ and RecognizeSTT, each while RecogFail stays 0 (cycle 1 of row 1).
inline void RecognizeWholeComplex(int lead, const DrawnComplex& c) {
  RecognizeLeftSide(lead, 1, c);
  if (Arrays().RecogFail[lead][1] != 0) return;
  std::int16_t cursor = 0;
  SetRightFlankBase(lead, 1);
  ApproxFlank(lead, 1, 1);
  if (Arrays().RecogFail[lead][1] == 0) RecognizeSJ(cursor, lead, 1);
  if (Arrays().RecogFail[lead][1] == 0) RecognizeSTT(cursor, 1, lead, 1);
}

/// A sinus complex with the given P wave corners before it (QRS onset 470, R 100 at 490, S -20 at 505).
inline DrawnComplex WithP(const Corners& p) {
  DrawnComplex c;
  c.signal = {{1, 0}};
  c.signal.insert(c.signal.end(), p.begin(), p.end());
  c.signal.insert(c.signal.end(), {{470, 0}, {490, 100}, {505, -20}, {520, 0}, {2700, 0}});
  return c;
}

}  // namespace veltrum::test
