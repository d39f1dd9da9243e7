/*
 * Sets up the shared state from which one complex is recognised and checks the result afterwards.
 * Nothing is returned: the values go into RecogCtx() and Flank(), so the calls have an order.
 * SetCycleContext comes first because the anchor is placed from its RowQrsOnset, the left base
 * line needs BaseX and D1 already set, and the right base line overwrites BaseSlope and B0 once
 * the left side has been recognised.
 */
#include "measurement/stage3/recognition_context.h"

#include <algorithm>
#include <cmath>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/flank_approx.h"
#include "measurement/stage3/ref_point_rules.h"
#include "measurement/stage3/signal_reads.h"

namespace veltrum {

void SetCycleContext(int row, int cycle) {
  const AnalysisArrays& a = Arrays();
  RecognitionContext& c = RecogCtx();
  c.RowQrsOnset = c.Stage3Pass == 1 ? a.X6[row][cycle] : a.RowPt6[row][cycle];
  c.PSearchLimit = c.ExpTOnset = c.ExpTEnd = c.ExpUEnd = 0;
  c.ExpJ = c.RowQrsOnset + 40;
  if (c.Stage3Pass != 2 || a.Eks[row][cycle] != 0) return;
  const int prevTEnd = a.Xt[row][cycle - 1];
  int limit = 0;
  if (cycle > 1 && a.RowPConfirmed[row][cycle - 1] == 1 && prevTEnd > 0) limit = prevTEnd;
  // A non-zero Op1 replaces the limit taken from the previous T end, but that T end stays a lower
  // bound: with onset 300, Op1 80 and T end 240 the limit is 240, not 220.
  if (a.Op1 != 0) limit = c.RowQrsOnset - a.Op1;
  c.PSearchLimit = std::max({limit, 5, prevTEnd});
  const int last = Glob().SamplesPerRow - 3;
  const auto expected = [&](std::int16_t op, std::int16_t& value) {
    if (op != 0) value = c.RowQrsOnset - op;
    // The cap also applies when op is 0, so the default ExpJ stays inside the row while an unset T
    // or U expectation remains 0. Offsets are subtracted, so a point after the onset has a
    // negative one: onset 300 and op -45 give 345.
    value = std::min<int>(value, last);
  };
  expected(a.Op13, c.ExpJ);
  expected(a.Op15, c.ExpTOnset);
  expected(a.Op18, c.ExpTEnd);
  expected(a.Op20, c.ExpUEnd);
}

void SetLeftFlankBase(int row, int lead, int cycle) {
  const AnalysisArrays& a = Arrays();
  FlankApproxState& f = Flank();
  RecognitionContext& c = RecogCtx();
  c.D1Orig = f.D1;
  f.D2 = NearestValidSample(lead, a.Xt[row][cycle]);
  f.BaseY = SigAt(lead, f.BaseX);
  f.ValD1 = SigAt(lead, f.D1);
  f.ValD2 = SigAt(lead, f.D2);
  f.BaseSlope = SlopeOf(f.D1, f.ValD1, f.BaseX, f.BaseY);
  const int stepLeft = f.BaseY - f.ValD1, stepRight = f.BaseY - f.ValD2;
  c.OnsetStep = stepLeft > 12 && stepRight > 12 ? stepLeft : 0;
  if (cycle > 1 && a.RowPSteep[row][cycle] == 1 && a.RowPt6[row][cycle - 1] > 0) {
    // A steep P wave: the base line runs from the previous QRS onset instead.
    const int prevOnset = a.RowPt6[row][cycle - 1];
    f.BaseSlope = SlopeOf(prevOnset, EcgAt(lead, prevOnset), f.BaseX, f.BaseY);
  }
  // The slope is halved because one sample step counts as two amplitude units. A line rising 2
  // units per sample gives -45 here and +45 on the right flank.
  f.B0 = -57.29578 * std::atan(f.BaseSlope / 2);
}

void SetRightFlankBase(int lead, int cycle) {
  FlankApproxState& f = Flank();
  f.BaseY = SigAt(lead, f.BaseX);
  f.ValD1 = SigAt(lead, f.D1);
  f.ValD2 = SigAt(lead, f.D2);
  if (f.BaseX < f.D2) {
    f.BaseSlope = SlopeOf(f.BaseX, f.BaseY, f.D2, f.ValD2);
  } else {
    f.BaseSlope = SlopeOf(f.D1, f.ValD1, f.BaseX, f.BaseY);  // 0 when D1 is not before BaseX either
  }
  const double uiz = Arrays().uiz[lead][cycle];
  // With a chord slope of 0.30, a uiz of 0.10 replaces it, while 0.27 is within the margin and
  // does not.
  if (std::abs(uiz) < std::abs(f.BaseSlope) - 0.05) f.BaseSlope = uiz;
  f.B0 = 57.29578 * std::atan(f.BaseSlope / 2);
}

void CheckRecognizedComplex(int lead, int cycle) {
  AnalysisArrays& a = Arrays();
  if (Param(4) == 0 && Param(7) == 0 && Param(10) == 0) {
    a.RecogFail[lead][cycle] = 1;
  } else if (a.Trem[lead] > 4) {
    Shape(2) = 0;
  }
}

}  // namespace veltrum
