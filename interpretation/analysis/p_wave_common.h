#pragma once
// What the four P-wave procedures share: the P leads, the leads and cycles of a row, the comparison of
// two values that lie on the measurement's grid, the narrow-P condition and the two lead tests of the
// reference PQ. Units: amplitudes in mm (10 mm = 1 mV), durations in s, positions in samples.
#include <algorithm>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/p_wave_state.h"
#include "measurement/common/analysis_arrays.h"

namespace veltrum::pwave {

/// Shape codes (TP and P3) the P-wave procedures read or write: P form, double-humped P, P sharpness,
/// atrial waves of the cycle (2 fine, 3 marked).
constexpr int kCodePForm = 1, kCodeDoubleHump = 7, kCodePSharp = 10, kCodeAtrialWaves = 9;

/// Cycles of the per-cycle tables (30); a row's cycles past them have no P values.
constexpr int kMaxCycles = 30;

/// The P leads: I, II, III, aVR, aVL, aVF, V1 and V6.
constexpr bool IsPLead(int lead) { return (lead >= 1 && lead <= 7) || lead == 12; }

/// Cycles 1..n of row r that the per-cycle tables hold.
inline int CycleCount(int r) { return std::min<int>(Arrays().Cikl[r], kMaxCycles); }

/// Parameter p of lead `lead` in cycle k (stage 3's per-cycle table; cycle 0 the representative one).
inline double C3(int lead, int k, int p) { return Arrays().C3[lead][k][p]; }

/// The cycle is marked for P waves and PQ.
inline bool Marked(int r, int k) { return PWaves().PCycleUsed[r][k] == 1; }

/// The lead's reference P is seen in more than 3 of 10 marked cycles of row r.
inline bool SimilarInEnough(int r, int lead) { return PWaves().LeadPSimilar[lead] > 0.3 * PWaves().PCycleCount[r]; }

/// Number of channels of a row and the lead of channel c.
inline int LeadsPerRow() { return Glob().LeadsPerRow; }
inline int RowLead(int r, int c) { return LeadOfColumn(r, c, LeadsPerRow()); }

// Durations are whole samples over 250 and amplitudes whole signal units over 10, so the difference of
// two of them can fall on a threshold exactly (0.16 - 0.12 = 0.04 s, 10 samples); the binary rounding
// of the division then decides either way. The margin, far below one step of the grid, makes such a
// difference count as equal to the threshold.
constexpr double kGridMargin = 1e-9;
/// d > t, with d on the grid counted as t.
constexpr bool Exceeds(double d, double t) { return d > t + kGridMargin; }
/// d < t, with d on the grid counted as t.
constexpr bool Under(double d, double t) { return d < t - kGridMargin; }

/// The narrow-P condition of the reference PQ and the reference P: no narrow P waves were set apart,
/// or the duration lies in the lower half of the preliminary P-duration range.
inline bool NarrowP(double pDur) {
  const PWaveState& p = PWaves();
  return p.NarrowPDur == 0 || pDur < p.PDurMin2 + (p.PDurMax2 - p.PDurMin2) / 2;
}

/// A lead takes part in cycle k of row r when it is a P lead, or when the PQ `pq` (s) fits into the
/// diastole before the cycle: k > 1 and 250 pq < RR[r][k - 1] - QTNormSamples - 60.
inline bool TakesPart(int lead, int r, int k, double pq) {
  if (IsPLead(lead)) return true;
  return k > 1 && 250 * pq < Arrays().RR[r][k - 1] - Glob().QTNormSamples - 60;
}

/// The P wave of lead n in cycle k is clear: its amplitude P above the tremor (Trem / 10 mm) by more
/// than t, its PQ above 0.05 s and, with needDuration, its duration above 0.04 s.
inline bool ClearP(int n, int k, double t, bool needDuration) {
  const auto& c = Arrays().C3[n][k];
  if (!(c[pmP] > Arrays().Trem[n] / 10.0 + t && c[pmPQ] > 0.05)) return false;
  return !needDuration || c[pmPDur] > 0.04;
}

/// v, or 0 when it is below the limit (a mean P too small to count).
constexpr double ZeroBelow(double v, double limit) { return v < limit ? 0 : v; }

/// Enters v into a pair of largest and a pair of smallest values (0 = not set yet): a new largest
/// moves the old one to second place, else a value above the second replaces it; the same downwards.
inline void EnterExtremes(double v, double& max1, double& max2, double& min1, double& min2) {
  if (v > max1) {
    max2 = max1;
    max1 = v;
  } else if (v > max2) {
    max2 = v;
  }
  if (min1 == 0 || v < min1) {
    min2 = min1;
    min1 = v;
  } else if (min2 == 0 || v < min2) {
    min2 = v;
  }
}

}  // namespace veltrum::pwave
