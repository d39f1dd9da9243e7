/*
 * Runs the second measuring stage for a whole record, from QRS onsets through T ends and lead
 * noise to atrial waves and isolines. Stage2Repolarization is the driver, and its steps pass
 * results through the shared analysis arrays and RepolState rather than as arguments, so their
 * order matters. Onsets in X6 and the cycle QTs lead to T ends in Xt, which are first levelled
 * across all rows. The levelled ends then bound the quiet stretches where each lead's noise Trem
 * is measured, and Trem in turn steers the smoothing and the QRS copy.
 */
#include "measurement/stage2/repol_stage.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "archive/analysis_globals.h"
#include "archive/debug_log.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage2/atrial_waves.h"
#include "measurement/stage2/cut_out_signal.h"
#include "measurement/prepare/noise_estimate.h"
#include "measurement/stage2/normal_qt.h"
#include "measurement/stage1/qrs_delineation.h"
#include "measurement/stage2/repol_stage_state.h"
#include "measurement/stage2/t_end_search.h"
#include "platform/rounding.h"

namespace veltrum {

RepolStageState& RepolState() {
  static RepolStageState s;
  return s;
}

namespace {

AnalysisArrays& A() { return Arrays(); }
AnalysisGlobals& G() { return Glob(); }

// Largest sum of QT differences that still makes a cycle typical.
constexpr int kTypicalBound = 30000;

// The state is a static that outlives a run, so QTs of the previous record would otherwise vote in
// CorrectOutlyingTEnds.
void ClearStage2State() {
  ClearStage2Tables();
  RepolStageState& s = RepolState();
  FillAll(s.CycleQT, std::int16_t{0});
  s.TypicalQT = 0;
}

// Step 5: the T end of every cycle with a QRS onset.
void TEndsOfRow(int row) {
  AnalysisArrays& a = A();
  for (int k = 1; k <= a.Cikl[row]; ++k) {
    if (G().TraceStage2 > 0) FDebug().AddLine(Ansi(" Кардиоцикл ") + std::to_string(k));
    if (a.X6[row][k] == 0) {
      // Mark 3 keeps a cycle without an onset out of the typical QT and its correction.
      a.Eks[row][k] = 3;
    } else {
      FindTEndQT(row, k);
    }
  }
  EstimateFirstTEnd(row);
}

bool Usable(int row, int k) { return A().Eks[row][k] < 3 && RepolState().CycleQT[row][k] > 0; }

}  // namespace

int RowOfLead(int lead) {
  for (int r = 1; r <= G().RowCount && r <= 2; ++r)
    if (LeadInRow(r, lead)) return r;
  return 1;
}

bool LeadInRow(int row, int lead) {
  for (int c = 1; c <= G().LeadsPerRow; ++c)
    if (LeadOfColumn(row, c, G().LeadsPerRow) == lead) return true;
  return false;
}

// Slot 0 holds the T end of the beat before the first one, placed at the mean T-end-to-R distance
// ahead of the first R. With R at 300 and a mean of 120 it becomes 180; a result of zero or less
// leaves the slot as it was.
void EstimateFirstTEnd(int row) {
  AnalysisArrays& a = A();
  const int lead = a.Porad[row][1];
  if (lead < 1 || lead > 12) return;
  int sum = 0, count = 0;
  for (int k = 2; k <= a.Cikl[row]; ++k) {
    if (a.Eks[row][k] != 0 || a.Eks[row][k - 1] != 0 || a.Xt[row][k - 1] <= 0 || a.R[lead][k] <= 0) continue;
    sum += a.R[lead][k] - a.Xt[row][k - 1];
    ++count;
  }
  if (count == 0) return;
  const int m = RoundHalfEven(static_cast<double>(sum) / count);
  if (a.R[lead][1] - m > 0) a.Xt[row][0] = static_cast<std::int16_t>(a.R[lead][1] - m);
}

void CorrectOutlyingTEnds() {
  AnalysisArrays& a = A();
  // QTs of 90, 92 and 130 give sums 42, 40 and 78, so 92 is typical; on equal sums the first cycle
  // wins.
  RepolStageState& s = RepolState();
  // Step 6: the QT nearest all others.
  int bestSum = kTypicalBound, n = 0;
  s.TypicalQT = 0;
  for (int r = 1; r <= G().RowCount; ++r)
    for (int k = 1; k <= a.Cikl[r]; ++k) {
      if (!Usable(r, k)) continue;
      ++n;
      int sum = 0;
      for (int r2 = 1; r2 <= G().RowCount; ++r2)
        for (int k2 = 1; k2 <= a.Cikl[r2]; ++k2)
          if (Usable(r2, k2)) sum += std::abs(s.CycleQT[r][k] - s.CycleQT[r2][k2]);
      if (sum < bestSum) bestSum = sum, s.TypicalQT = s.CycleQT[r][k];
    }
  // Step 7: with at most a third of the cycles off, the outliers take the typical QT.
  int m = 0;
  for (int r = 1; r <= G().RowCount; ++r)
    for (int k = 1; k <= a.Cikl[r]; ++k)
      if (Usable(r, k) && std::abs(s.CycleQT[r][k] - s.TypicalQT) > 10) ++m;
  if (m > n / 3.0) return;
  const int tq = s.TypicalQT;
  for (int r = 1; r <= G().RowCount; ++r)
    for (int k = 1; k <= a.Cikl[r]; ++k) {
      // A cycle with QT 0 has no vote above but can still receive the typical end here.
      if (a.Eks[r][k] >= 3) continue;
      const int qt = s.CycleQT[r][k], x6 = a.X6[r][k];
      // With a typical QT of 92, values from 77 to 102 stay. Lengthening also needs the new end to
      // fall more than 10 samples before the next onset.
      if (qt > tq + 10) {
        a.Xt[r][k] = static_cast<std::int16_t>(x6 + tq);
      } else if (qt < tq - 15 && (k == a.Cikl[r] || x6 + tq < a.X6[r][k + 1] - 10)) {
        a.Xt[r][k] = static_cast<std::int16_t>(std::min(x6 + tq, G().SamplesPerRow - 3));
      }
    }
}

void MeasureLeadNoise(int lead) {
  AnalysisArrays& a = A();
  const int r = RowOfLead(lead);
  int sum = 0, count = 0, longIntervals = 0;
  for (int k = 2; k <= a.Cikl[r]; ++k) {
    if (a.R[lead][k] <= 0 || a.Qn[lead][k] <= 0 || a.Xt[r][k - 1] <= 0) continue;
    const int prevEnd = a.ST[lead][k - 1];
    const int from = a.RR_[r] < 150 && prevEnd > 0 ? prevEnd + 50 : a.Xt[r][k - 1];
    const int to = a.Qn[lead][k] - 10;
    if (to - from >= 30) ++longIntervals;
    EstimateNoise(from, to, lead);
    if (a.Trem[lead] > 0) sum += a.Trem[lead], ++count;
  }
  // Three readings suffice only with at most nine long intervals; otherwise the noise becomes 0,
  // which turns smoothing off.
  const bool enough = count > 3 || (count == 3 && 0.3 * longIntervals < 3);
  a.Trem[lead] = static_cast<std::int16_t>(enough ? RoundHalfEven(static_cast<double>(sum) / count) : 0);
}

void Stage2Repolarization() {
  AnalysisArrays& a = A();
  const int rows = G().RowCount;
  ClearStage2State();                                   // step 1
  NormalQT();                                           // step 2
  RebuildCutOutSignal();                                // step 3
  for (int r = 1; r <= rows; ++r)                       // step 4
    for (int k = 1; k <= a.Cikl[r]; ++k) RefineQrsOnset(r, k);
  for (int r = 1; r <= rows; ++r) TEndsOfRow(r);        // step 5
  CorrectOutlyingTEnds();                               // steps 6 and 7
  // Noise comes first because both later calls depend on Trem, and CopyQrsSpans merges the very
  // points the noise stretches are measured from.
  for (int lead = 1; lead <= 12; ++lead) {              // step 8
    MeasureLeadNoise(lead);
    SmoothBetweenComplexes(lead);
    CopyQrsSpans(lead);
  }
  for (int r = 1; r <= rows; ++r) {                     // step 9
    DetectAtrialWaves(r);
    for (int k = 1; k <= a.Cikl[r]; ++k) FindIsoline(true, r, k);
  }
}

}  // namespace veltrum
