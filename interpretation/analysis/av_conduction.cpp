#include "interpretation/analysis/av_conduction.h"

#include <array>
#include <cstdlib>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/av_conduction_state.h"
#include "interpretation/analysis/migration_state.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/row_leads.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

using Lead = CheckedArray<std::int16_t, 1, 2700>;

// Heart-rate limits of the ages 1..15 (index age - 1).
constexpr std::array<int, 15> kBradyBelow{100, 100, 95, 85, 85, 80, 75, 70, 70, 68, 68, 65, 62, 62, 60};
constexpr std::array<int, 15> kTachyFrom{145, 135, 125, 120, 110, 105, 100, 95, 95, 95, 94, 92, 90, 90, 90};

// ---- FindBlockedP.

// Step 2: a peak of polarity d at k against the samples `dist` away on both sides.
bool PeakAt(const Lead& x, int k, int dist, int side, int sum, int d) {
  return d * (x[k] - x[k - dist]) > side && d * (x[k] - x[k + dist]) > side &&
         d * (2 * x[k] - x[k - dist] - x[k + dist]) > sum;
}

// Past the first 50 samples after the T end a wider bump counts as well.
int Polarity(const Lead& x, int k, bool far) {
  if (PeakAt(x, k, 5, 3, 10, 1) || (far && PeakAt(x, k, 10, 4, 10, 1))) return 1;
  if (PeakAt(x, k, 5, 3, 10, -1) || (far && PeakAt(x, k, 10, 4, 10, -1))) return -1;
  return 0;
}

// Step 3: the extremum of k-4..k+4; a later sample wins only when it is at least 1 higher.
int Apex(const Lead& x, int k, int d) {
  int best = k - 4;
  for (int j = k - 3; j <= k + 4; ++j)
    if (d * x[j] > d * x[best]) best = j;
  return best;
}

// Walks from the apex over its top (less than 4 below it) to where the signal turns back or flattens,
// within 25 samples; step is -1 (left foot, never before sample 1) or +1 (right foot, never past
// `last`). 0 when no foot is found.
int Foot(const Lead& x, int k, int d, int step, int last) {
  auto inside = [&](int j) { return std::abs(j - k) < 25 && j + 2 * step >= 1 && j + 2 * step <= last + 2; };
  int j = k;
  while (inside(j) && d * (x[k] - x[j + step]) < 4) j += step;
  for (; inside(j); j += step) {
    const int s1 = d * (x[j] - x[j + step]);
    if (s1 < -1 || (s1 <= 0 && d * (x[j] - x[j + 2 * step]) <= 1)) return j;
  }
  return 0;
}

// ---- CheckAVConduction.

double PQ(int row, int c) { return PWaves().CyclePQ[row][c]; }
double PWeight(int row, int c) { return PWaves().CyclePQWeight[row][c]; }
int PPos(int row, int c) { return PWaves().CyclePPos[row][c]; }
int PInT(int row, int c) { return Arrays().RowPApexInT[row][c]; }
int RR(int row, int c) { return Arrays().RR[row][c]; }

// Step 2: atrial-wave evidence against P evidence in the row's leads; a P amplitude adds 1, 2 or 3
// as it passes the two limits.
int PEvidence(int amp, int limit2, int limit3) {
  return amp > limit3 ? 3 : amp > limit2 ? 2 : 1;
}

bool AtrialWavesOutweighP(int row, int n) {
  const AnalysisArrays& a = Arrays();
  int waves = 0, p = 0;
  for (int lead : LeadsOfRow(row)) {
    const int code = a.P3[lead][n][tpAtrialWaves];
    const int trem = a.Trem[lead];
    if (code == 2) waves += 1;
    else if (code == 3) waves += 2;
    else if (code == 5) waves += 3;
    else if (code == 1) p += 2;
    else if (code == 0) {
      const int inT = n > 1 ? a.PAmpInT[lead][n - 1] : 0;
      if (n > 1 && inT > trem + 4) p += PEvidence(inT, trem + 7, trem + 10);
      else if (a.PAmpBlocked[lead][n] > 4) p += PEvidence(a.PAmpBlocked[lead][n], 7, 10);
    }
  }
  return waves > p;
}

// Step 3: three cycles with clear P waves and a strictly lengthening PQ that grows by more than 0.04 s.
bool WenckebachRun(int row, int i) {
  for (int c = i; c <= i + 2; ++c)
    if (!(PWeight(row, c) > 2.5)) return false;
  const double p0 = PQ(row, i), p1 = PQ(row, i + 1), p2 = PQ(row, i + 2);
  return p1 > 0.2 && p2 > p1 && p1 > p0 && p2 > p0 + 0.04;
}

bool FindWenckebachRun(int row, int n) {
  bool found = false;
  for (int i : {n - 3, n}) {
    const bool tested = i == n - 3 ? n > 3 : n + 1 < Arrays().Cikl[row];
    if (!tested || !WenckebachRun(row, i)) continue;
    CheckedArray<double, 1, 44>& tc = Glob().CurMeas.TC[0];
    tc[pmPQ] = PQ(row, i);
    tc[pmPQMin] = PWaves().PQMin1;
    tc[pmPQMax] = PWaves().PQMax1;
    found = true;
  }
  return found;
}

// Step 4: a P wave inside the previous cycle's T that belongs to the atrial rhythm.
int PInPreviousT(int row, int n, std::uint8_t flag) {
  const int pt = PInT(row, n - 1);
  if (flag == 0)
    for (int lead : LeadsOfRow(row))
      if (IsPLead(lead) && Arrays().PAmpInT[lead][n - 1] != 0) return pt;
  int o = 0, t = 0;
  if (PPos(row, n - 1) > 0) o = pt - PPos(row, n - 1);
  else if (n > 2 && RR(row, n - 1) < RR(row, n) - 50 && PInT(row, n - 2) > 0) o = pt - PInT(row, n - 2);
  if (PPos(row, n) > 0) t = PPos(row, n) - pt;
  else if (RR(row, n - 1) > RR(row, n) + 50 && PInT(row, n) > 0) t = PInT(row, n) - pt;
  if (std::abs(o - t) < 20) return pt;
  if (o < t && n > 2 && RR(row, n - 2) < RR(row, n - 1) - 50 && PInT(row, n - 2) > 0 &&
      std::abs(pt - PInT(row, n - 2) - t) < 20)
    return pt;
  if (o > t && RR(row, n - 1) < RR(row, n) - 50 && PInT(row, n) > 0 && std::abs(PInT(row, n) - pt - o) < 20)
    return pt;
  return 0;
}

// Steps 4 and 5: position of a non-conducted P before cycle n, 0 = none.
int NonConductedP(int row, int n, std::uint8_t flag) {
  int p0 = 0;
  if (n > 1 && PInT(row, n - 1) > 0) p0 = PInPreviousT(row, n, flag);
  if (p0 > 0) return p0;
  const AnalysisArrays& a = Arrays();
  const int blocked = Stage4().RowBlockedP[row][n];
  if (blocked > 0) return blocked;
  if (PWeight(row, n) > 3 && PQ(row, n) > 0.6 && a.RowPt6[row][n] > 0)
    return a.RowPt6[row][n] - RoundHalfEven(PQ(row, n) * 250);
  return 0;
}

// Step 6: the pause before n fits its normal neighbour interval.
bool FitsNeighbour(double pause, double neighbour, double normal) {
  return neighbour > 0 && ((neighbour < 1.4 * normal && pause < 1.4 * neighbour) ||
                           (neighbour < 1.5 * normal && pause < 1.5 * neighbour && pause < 375));
}

bool PauseExplained(int row, int n) {
  const AnalysisArrays& a = Arrays();
  const double pause = RR(row, n - 1), normal = a.RR_[row];
  if (a.Eks[row][n - 1] == 0 && FitsNeighbour(pause, RR(row, n - 2), normal)) return true;
  return n < a.Cikl[row] && a.Eks[row][n + 1] == 0 && FitsNeighbour(pause, RR(row, n), normal);
}

bool SinoatrialPause(int row, int n) {
  const AnalysisArrays& a = Arrays();
  const double pause = RR(row, n - 1);
  return Glob().AnAge > 25 || pause > 1.8 * a.RR_[row] || (n > 2 && pause > 1.8 * RR(row, n - 2)) ||
         (n < a.Cikl[row] && pause > 1.8 * RR(row, n));
}

// Step 6 (examination): the finding of a non-conducted P, or the sinoatrial-block test of the pause.
int RaiseBlockCandidates(int row, int n, int p0) {
  auto& cand = Stage4().RhythmCand;
  if (p0 > 0) {
    const int prevP = n > 1 ? PPos(row, n - 1) : 0;
    if (prevP > 0 && p0 - prevP < 0.85 * PWaves().PPMean) cand[15] = 1;
    else cand[8] = 1;
    return 1;
  }
  const int prevCode = n > 1 ? Arrays().Eks[row][n - 1] : -1;
  if ((prevCode == 0 || prevCode == 3) && !PauseExplained(row, n) && SinoatrialPause(row, n)) cand[7] = 1;
  return 0;
}

// Step 7 (counting): a non-conducted P that is not the cycle's own P.
void CountNonConducted(int row, int n, int p0, std::int16_t& count) {
  if (p0 <= 0) return;
  const int own = PPos(row, n);
  if (!(own <= 0 || PWeight(row, n) <= 3 || std::abs(own - p0) <= 20 || own - p0 >= 100)) return;
  ++count;
  int sum = 0;
  if (n > 1)
    for (int lead : LeadsOfRow(row)) sum += Arrays().PAmpInT[lead][n - 1];
  if (sum > 15) ++AvConduction().RowBlockedBeats;
}

}  // namespace

void FindBlockedP(int row, int n, int lead) {
  const AnalysisArrays& a = Arrays();
  const int tEnd = a.Xt[row][n - 1];
  if (tEnd <= 0) return;  // no previous T end: the window would start before the lead
  const int onset = a.RowPt1[row][n] > 0 ? a.RowPt1[row][n] : a.RowPt6[row][n];
  if (onset <= 0) return;
  const int end = onset - 140;
  const int last = Stage4().RecordSamplesPerRow - 2;
  const Lead& x = Glob().AnalysisECG[lead];
  for (int k = tEnd + 5; k < end;) {
    const int d = Polarity(x, k, k > tEnd + 50);
    if (d == 0) {
      ++k;
      continue;
    }
    k = Apex(x, k, d);
    const int left = Foot(x, k, d, -1, last);
    const int right = Foot(x, k, d, +1, last);
    if (left >= 1 && right > 0 && d * (x[k] - x[left]) < 35 && d * (x[k] - x[right]) < 35 && right - left < 40) {
      const int h = d * (x[k] - RoundHalfEven((x[left] + x[right]) / 2.0)) - a.Trem[lead];
      if (h > 8) {
        Arrays().PPosBlocked[lead][n] = static_cast<std::int16_t>(k);
        Arrays().PAmpBlocked[lead][n] = static_cast<std::int16_t>(h);
        return;
      }
    }
    k += 5;
  }
}

void CheckAVConduction(int row, int n, std::uint8_t flag, std::int16_t& count) {
  const AnalysisArrays& a = Arrays();
  if (n > 1 && a.Eks[row][n - 1] == 3) return;
  if (Stage4().RhythmCand[9] && AtrialWavesOutweighP(row, n)) return;
  MigrationState& mig = Migration();
  int f = 0;
  if (flag == 0 || (RR(row, n - 1) > 1.4 * a.RR_[row] && mig.IzmPq == 2)) {
    if (FindWenckebachRun(row, n) || mig.IzmPq == 2) {
      f = 2;
      mig.IzmPq = 2;
      Stage4().RhythmCand[10] = 1;
    }
  }
  if (f == 0) {
    const int p0 = NonConductedP(row, n, flag);
    if (flag == 0) f = RaiseBlockCandidates(row, n, p0);
    else CountNonConducted(row, n, p0, count);
  }
  if (f == 0) return;
  AvConduction().BlockedBeats = static_cast<std::uint8_t>(AvConduction().BlockedBeats + f);
  for (int lead : LeadsOfRow(row)) Arrays().P3[lead][n][tpWPW] = 0;
}

void ClassifyHeartRate() {
  AnalysisGlobals& g = Glob();
  std::int16_t& cls = g.CurMeas.Tp0[ftBradyTachy];
  const double hr = g.CurMeas.TC[0][pmHR];
  cls = 1;
  if (g.AnAge > 15) {
    if (hr < 60) cls = 2;
    else if (hr >= 90) cls = 3;
    return;
  }
  if (g.AnAge < 1) g.AnAge = 1;
  const auto age = static_cast<std::size_t>(g.AnAge - 1);
  if (hr < kBradyBelow[age]) cls = 2;
  else if (hr >= kTachyFrom[age]) cls = 3;
}

}  // namespace veltrum
