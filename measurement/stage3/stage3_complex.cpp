// The lead loop of stage 3 (one try over the leads of one cycle: window, base line, the two flanks and
// their recognisers, the stored description) and the agreement of the cycle that follows it.
#include <cmath>
#include <cstdlib>
#include <string>

#include "archive/debug_log.h"
#include "measurement/stage3/agreement.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/flank_approx.h"
#include "measurement/stage3/p_wave_recognition.h"
#include "measurement/stage3/q_onset_recognition.h"
#include "measurement/stage3/recognition_context.h"
#include "measurement/stage3/ref_point_rules.h"
#include "measurement/stage3/signal_reads.h"
#include "measurement/stage3/sj_recognition.h"
#include "measurement/stage3/stage3_points.h"
#include "measurement/stage3/stage3_rows.h"
#include "measurement/stage3/stt_recognition.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

AnalysisArrays& A() { return Arrays(); }
FlankApproxState& F() { return Flank(); }
std::int16_t Nvs(int lead, int pos) { return static_cast<std::int16_t>(NearestValidSample(lead, pos)); }

void TraceLead(int lead, int tryNo, int row, int cycle) {
  if (Glob().TraceStage3a <= 0) return;
  FDebug().AddLine("N=" + std::to_string(lead) + " " + std::string(LeadNames()[lead].Str()) + Ansi("  Прох=") +
                   std::to_string(tryNo) + "  istl=" + std::to_string(row) + " ci= " + std::to_string(cycle));
}

void TraceApproxFailure(const char* utf8Text) {
  if (Glob().TraceStage3a > 0) FDebug().AddLine(Ansi(utf8Text) + std::string(Glob().LeadNameTmp.Str()));
}

// Step 6.4: the base-line anchor just before the row's QRS onset; in the first try of pass 1 the lead's
// own onset Qn when it lies closer to the lead's isoline.
void PlaceAnchor(int lead, int cycle, int tryNo) {
  AnalysisArrays& a = A();
  F().BaseX = Nvs(lead, RecogCtx().RowQrsOnset - 1);
  const int qn = a.Qn[lead][cycle];
  // The lead's own onset competes only when its isoline data are present; otherwise the anchor
  // from the row's onset stands.
  if (tryNo == 1 && RecogCtx().Stage3Pass == 1 && qn > 0 && a.diz[lead][cycle] > 0 && a.uiz[lead][cycle] > kMissingReal) {
    const int izl = a.izl[lead][cycle];
    const double uiz = a.uiz[lead][cycle];
    // Signed distance of the signal at p from the line through sample izl with slope uiz. With izl
    // = 200 at level 10, uiz = 0.1 and a level of 15 at p = 220, it is 10 + 2 - 15 = -3.
    const auto offIsoline = [&](int p) { return SigAt(lead, izl) + (p - izl) * uiz - SigAt(lead, p); };
    if (std::abs(offIsoline(qn)) < std::abs(offIsoline(F().BaseX))) F().BaseX = static_cast<std::int16_t>(qn);
  }
  // A lead without an onset of its own takes the anchor, so Qn is filled from here on and an
  // existing value is kept.
  if (a.Qn[lead][cycle] == 0) a.Qn[lead][cycle] = F().BaseX;
}

// Step 6.5, last part: past the tail of a previous T that ends without a U wave.
void PassTTail(int lead, int prev) {
  // Points 18 and 20 coinciding is what marks a T without a separate U. A D1 already beyond that
  // end needs no further move.
  const int p18 = StoredPt(lead, prev, 18);
  if (p18 <= 0 || StoredPt(lead, prev, 20) != p18 || F().D1 > p18) return;
  // Point 17 is preferred as the apex, with 16 used when it is absent; the sign of h then tells an
  // upright T from an inverted one.
  const int apex = StoredPt(lead, prev, 17) != 0 ? StoredPt(lead, prev, 17) : StoredPt(lead, prev, 16);
  if (apex <= 0) return;
  const int h = SigAt(lead, apex) - SigAt(lead, p18);
  if (std::abs(h) <= 5) return;
  const int base = SigAt(lead, F().BaseX);
  // D1 moves to c only if the signal is still returning from the T by more than 2 units and c is
  // no farther from the anchor's level. For an upright T with D1 at level 20, c at 12 and the
  // anchor at 5, the drop is 8 and the distance shrinks from 15 to 7, so it moves.
  const auto moveTo = [&](int c) {
    const int drop = SigAt(lead, F().D1) - SigAt(lead, c);
    const bool closer = std::abs(base - SigAt(lead, c)) <= std::abs(base - SigAt(lead, F().D1));
    if (closer && ((h > 0 && drop > 2) || (h < 0 && drop < -2))) F().D1 = static_cast<std::int16_t>(c);
  };
  moveTo(Nvs(lead, p18 + 5));
  // This second trial starts from D1 as the first left it, so the order matters: two accepted
  // moves follow the tail about 10 samples past the T end.
  moveTo(Nvs(lead, F().D1 + 5));
}

// Step 6.5: the left end of the window, from the previous T end or the previous cycle's agreed points.
void PlaceLeftLimit(int row, int lead, int cycle) {
  const AnalysisArrays& a = A();
  const RecognitionContext& ctx = RecogCtx();
  F().D1 = Nvs(lead, a.Xt[row][cycle - 1]);
  if (cycle == 1) return;
  const int prev = cycle - 1;
  const int u = a.RowPt20[row][prev], t = a.RowPt18[row][prev];
  if (F().D1 < u) {
    // A PSearchLimit of 0 means that no limit is set, and the previous U end is then taken as it
    // is.
    if (ctx.PSearchLimit == 0 || u <= ctx.PSearchLimit) {
      F().D1 = Nvs(lead, u);
    } else {
      // A U end beyond the P-search limit is not used. When the previous RR interval is long
      // enough the window starts 5 samples before the limit, and the next line keeps it from
      // starting before the row's T end.
      if (a.RR[row][prev] > a.R_R - a.Op1) F().D1 = Nvs(lead, ctx.PSearchLimit - 5);
      if (F().D1 < t) F().D1 = Nvs(lead, t);
    }
  } else if (F().D1 < t) {
    F().D1 = Nvs(lead, t);
  } else if (a.RecogFail[lead][prev] == 0) {
    // Reached only when D1 is already at or past both row values. The lead's own U end, or else
    // its T end, then replaces it even if that lies further left, provided the lead was not
    // rejected in the previous cycle.
    if (StoredPt(lead, prev, 20) > 0) F().D1 = Nvs(lead, StoredPt(lead, prev, 20));
    else if (StoredPt(lead, prev, 18) > 0) F().D1 = Nvs(lead, StoredPt(lead, prev, 18));
  }
  PassTTail(lead, prev);
}

// Step 6.6: a window end in a trough or on a peak of the previous T (a P wave on it at a fast rate)
// moves left to where the wave leaves the base line.
void LeavePWaveOnT(int row, int lead, int cycle) {
  const AnalysisArrays& a = A();
  const int prev = cycle - 1;
  if (cycle == 1 || a.RR[row][prev] >= 120 || a.X6[row][prev] <= 0) return;
  const auto x = [lead](int i) { return EcgAt(lead, i); };
  const int d1 = F().D1, baseX = F().BaseX;
  // Samples 5 either side are compared with D1: both higher means a trough, both lower a peak. The
  // walks then widen the span to at most 10 samples a side, looking two samples ahead so that a
  // single flat or reversed step does not stop them.
  int i = d1 - 5, j = d1 + 5;
  int da = x(i) - x(d1), db = x(j) - x(d1);
  if (da > 1 && db > 1) {
    while (i > d1 - 10 && (x(i - 1) > x(i) || x(i - 2) > x(i))) --i;
    while (j < d1 + 10 && (x(j + 1) > x(j) || x(j + 2) > x(j)) && j < baseX) ++j;
  } else if (da < -1 && db < -1) {
    while (i > d1 - 10 && (x(i - 1) < x(i) || x(i - 2) < x(i))) --i;
    while (j < d1 + 10 && (x(j + 1) < x(j) || x(j + 2) < x(j)) && j < baseX) ++j;
  }
  da = x(i) - x(d1);
  db = x(j) - x(d1);
  // The wave must stand out by more than 5 units on both sides after widening. Differences of 3
  // and 4 start the walks, but D1 stays put unless both grow to at least 6.
  if (!((da > 5 && db > 5) || (da < -5 && db < -5))) return;
  // s is 1 for a peak and -1 for a trough, so the product tested in the last loop is positive
  // while the signal is still on the wave's side of the base line.
  const int s = da > 0 ? -1 : 1;
  const int prevOnset = a.X6[row][prev];
  // BaseY, ValD1 and BaseSlope serve here as a temporary line on AnalysisECG from the previous
  // onset to the anchor. SetLeftFlankBase computes them anew for the recognition itself.
  F().BaseY = static_cast<std::int16_t>(x(baseX));
  F().ValD1 = static_cast<std::int16_t>(x(prevOnset));
  F().BaseSlope = SlopeOf(prevOnset, F().ValD1, baseX, F().BaseY);
  // The search starts 5 samples left of the old D1 and ends at most 10 left of it, so D1 is moved
  // even when the first sample is already off the wave.
  int k = d1 - 5;
  while (k > d1 - 10 && s * (x(k - 1) - (F().BaseY + (k - baseX) * F().BaseSlope)) > 0) --k;
  F().D1 = Nvs(lead, k);
}

// Steps 6.9 to 6.11: the two flanks and their recognisers.
void RecognizeFlanks(int row, int lead, int cycle) {
  AnalysisArrays& a = A();
  const int factor = S3().AngleFactor[lead];
  // One cursor is handed through the recognisers, each continuing from the vertex where the one
  // before stopped, except that RecognizeSJ restarts it at 2 for the new polyline.
  std::int16_t cursor = 0;
  // A steep base line rejects the lead only when the window spans at least 15 samples; over a
  // shorter span the angle is not held against it. With a factor of 1 the limit is 15 degrees.
  if (std::abs(F().B0) <= 15.0 * factor || F().BaseX - F().D1 < 15) {
    ApproxFlank(lead, cycle, -1);
    if (a.RecogFail[lead][cycle] != 0) TraceApproxFailure("Невозможна aппроксимация слева  в отв.");
    if (a.RecogFail[lead][cycle] == 0) RecognizeQOnset(cursor, lead, cycle);
    if (a.RecogFail[lead][cycle] == 0) RecognizePWave(cursor, row, lead, cycle);
  } else {
    a.RecogFail[lead][cycle] = 1;
  }
  if (a.RecogFail[lead][cycle] != 0) return;
  // This must wait until the P wave is done, since it overwrites the base line used by the left
  // side. The angle test that follows has no exemption for short windows.
  SetRightFlankBase(lead, cycle);
  if (std::abs(F().B0) > 14.0 * factor) {
    a.RecogFail[lead][cycle] = 1;
    return;
  }
  ApproxFlank(lead, cycle, +1);
  if (a.RecogFail[lead][cycle] != 0) TraceApproxFailure("Невозможна aппроксимация справа  в отв.");
  if (a.RecogFail[lead][cycle] == 0) RecognizeSJ(cursor, lead, cycle);
  if (a.RecogFail[lead][cycle] != 0) return;
  RecognizeSTT(cursor, row, lead, cycle);
  CheckRecognizedComplex(lead, cycle);
}

void DescribeLead(int row, int lead, int cycle, int tryNo) {
  AnalysisArrays& a = A();
  Glob().LeadNameTmp = LeadNames()[lead];
  TraceLead(lead, tryNo, row, cycle);
  // The flag left by an earlier try has to be cleared, because each later step runs only while it
  // is 0.
  a.RecogFail[lead][cycle] = 0;
  ClearComplexDescription();
  if (a.R[lead][cycle] == 0 || a.isk[lead][cycle] > 3) {
    // Code 2 marks a lead that was not attempted, having no R or an isk above 3; code 1 marks one
    // that was attempted and failed.
    a.RecogFail[lead][cycle] = 2;
  } else {
    PlaceAnchor(lead, cycle, tryNo);
    PlaceLeftLimit(row, lead, cycle);
    LeavePWaveOnT(row, lead, cycle);
    // When the window is empty, D1 falls back to 5 samples before the anchor. The nearest
    // unblanked sample can still lie at or after the anchor, so the order is tested again before
    // the base line is built.
    if (F().D1 >= F().BaseX) F().D1 = Nvs(lead, F().BaseX - 5);
    if (F().D1 >= F().BaseX) {
      a.RecogFail[lead][cycle] = 1;
    } else {
      SetLeftFlankBase(row, lead, cycle);
      RecognizeFlanks(row, lead, cycle);
    }
  }
  // Storing also happens after a rejection, so the entry holds the cleared or partial description
  // of this try and not that of an earlier one.
  StoreComplexDescription(lead, cycle);
}

// Step 7.1, second part: among the first leads of the processing order, the second-earliest QRS onset
// close before the agreed one replaces it.
void SecondEarliestOnset(int row, int cycle) {
  const AnalysisArrays& a = A();
  RecognitionContext& ctx = RecogCtx();
  const int perRow = Glob().LeadsPerRow;
  // Just over half of the leads take part: 6 leads per row give 4, and 3 give 3 because 1.5 rounds
  // to 2.
  const int first = RoundHalfEven(perRow / 2.0) + 1;
  const int none = Glob().SamplesPerRow;
  int m1 = none, m2 = none;
  for (int p = 1; p <= first && p <= perRow; ++p) {
    const int lead = OrderLead(row, p);
    if (lead == 0 || a.isk[lead][cycle] >= 4) continue;
    const int v = a.RefPts[lead][cycle][6];
    // Onsets 12 or more samples before the agreed one are ignored as outliers.
    if (v <= ctx.RowQrsOnset - 12) continue;
    // An onset equal to m1 fails this test but can still become m2, so two leads sharing the
    // earliest onset confirm it.
    if (v < m1) {
      m2 = m1;
      m1 = v;
    } else if (v < m2) {
      m2 = v;
    }
  }
  // With an agreed onset of 300 and lead onsets 294, 296 and 299, m2 is 296 and replaces 300. The
  // replacement must also lie more than 4 samples after the previous T end.
  if (m2 < none && m2 > a.Xt[row][cycle - 1] + 4 && ctx.RowQrsOnset - m2 <= 5)
    ctx.RowQrsOnset = static_cast<std::int16_t>(m2);
}

}  // namespace

void DescribeCycleLeads(int row, int cycle, int tryNo) {
  for (int p = 1; p <= Glob().LeadsPerRow; ++p)
    if (const int lead = OrderLead(row, p)) DescribeLead(row, lead, cycle, tryNo);
}

void AgreeCycle(int row, int cycle) {
  AnalysisArrays& a = A();
  RecognitionContext& ctx = RecogCtx();
  const int onsetLead = AgreePointAcrossLeads(row, cycle, 6).Chosen;
  if (onsetLead > 0 && a.RefPts[onsetLead][cycle][6] > a.Xt[row][cycle - 1] + 4) {
    ctx.RowQrsOnset = a.RefPts[onsetLead][cycle][6];
    // RowPt6b keeps the onset as agreed across the leads; the adjustment that follows changes only
    // the context.
    a.RowPt6b[row][cycle] = ctx.RowQrsOnset;
  }
  SecondEarliestOnset(row, cycle);
  for (int c = 1; c <= Glob().LeadsPerRow; ++c) {
    const int lead = RowLead(row, c);
    if (a.RecogFail[lead][cycle] != 0) continue;
    const int q = a.RefPts[lead][cycle][7], r = a.RefPts[lead][cycle][9];
    // A Q or R more than 10 samples before the row's onset cannot belong to this QRS. The test
    // needs the final onset, and it runs before the other points are agreed so that these
    // rejections are already recorded.
    if ((q > 0 && q < ctx.RowQrsOnset - 10) || (r > 0 && r < ctx.RowQrsOnset - 10)) a.RecogFail[lead][cycle] = 1;
  }
  const auto agreed = [&](int k) {
    const int lead = AgreePointAcrossLeads(row, cycle, k).Chosen;
    return static_cast<std::int16_t>(lead > 0 ? a.RefPts[lead][cycle][k] : 0);
  };
  // The agreed points replace the expectations in the context, with 0 where no lead was chosen.
  // They last until SetCycleContext resets them.
  ctx.PSearchLimit = agreed(1);
  S3().PEnd = agreed(5);
  ctx.ExpJ = agreed(13);
  ctx.ExpTOnset = agreed(15);
  ctx.ExpTEnd = agreed(18);
  ctx.ExpUEnd = agreed(20);
}

}  // namespace veltrum
