// MeasurePQPerCycle: the weighted PQ of every cycle and the reference PQ of the ECG.
#include "interpretation/analysis/pq_reference.h"

#include <cmath>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/p_wave_common.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/p_wave_trace.h"
#include "measurement/common/analysis_arrays.h"

namespace veltrum {
namespace {

using namespace pwave;

AnalysisArrays& A() { return Arrays(); }
PWaveState& P() { return PWaves(); }

int MarkedTotal() {
  int total = 0;
  for (int r = 1; r <= Glob().RowCount; ++r) total += P().PCycleCount[r];
  return total;
}

// ---- Step 1: the PQ of each cycle ----

// Step b scales by the share of similar cycles: only for a row with marked cycles.
bool ScalesBySimilar(int r, int lead) { return P().PCycleCount[r] > 0 && SimilarInEnough(r, lead); }

// Steps a to c: the weight of lead n's PQ in cycle k of row r. For the lead being weighed (not
// supporting) a lead with a reference P is scaled when its P is close to it and set to 0 when far;
// a supporting lead only when its reference P is seen in enough cycles. `scaled` tells whether the
// scaling applied.
double LeadWeight(int r, int k, int n, bool supporting, bool& scaled) {
  const PWaveState& p = P();
  scaled = false;
  double w = C3(n, k, pmPPlus) + C3(n, k, pmPMinus) / 2 - A().Trem[n] / 10.0;
  const int atrial = A().P3[n][k][kCodeAtrialWaves];
  if (atrial == 2) w -= 0.3;
  if (atrial == 3) w -= 0.7;
  if (w < 0) w = 0;
  const bool stepB = supporting ? ScalesBySimilar(r, n) : p.LeadPSimilar[n] > 0;
  if (stepB) {
    const double dA = std::fabs(C3(n, k, pmPPlus) - p.LeadPPlusMean[n]);
    const double dB = std::fabs(C3(n, k, pmPMinus) - p.LeadPMinusMean[n]);
    if (ScalesBySimilar(r, n) && Under(dA, 0.5) && Under(dB, 0.5)) {
      w = (static_cast<double>(p.LeadPSimilar[n]) / p.PCycleCount[r] + 1) * w * (1.4 - dA) * (1.4 - dB);
      scaled = true;
    }
    if (Exceeds(dA, 2) || Exceeds(dB, 2)) w = 0;
  }
  const double d = std::fabs(C3(n, k, pmPQ) - p.RefPQ);
  if (p.RefPQWeight > 0 && Under(d, 0.05)) w = (1.1 - 10 * d) * (p.RefPQWeight + 1) * w;
  return w;
}

// Step d: the P leads of the row whose PQ agrees with lead c's add their own weight.
double WithSupport(int r, int k, int c, double w, bool scaledC) {
  for (int col = 1; col <= LeadsPerRow(); ++col) {
    const int p = RowLead(r, col);
    if (p == c && !scaledC) continue;
    if (!IsPLead(p) || A().RecogFail[p][k] != 0 || !ClearP(p, k, 0.2, false)) continue;
    bool unused = false;
    const double w2 = LeadWeight(r, k, p, true, unused);
    const double m = std::fabs(C3(c, k, pmPQ) - C3(p, k, pmPQ));
    if (Under(m, 0.05)) w += (1.1 - 10 * m) * w2;
  }
  return w;
}

void WeighCyclePQ(int r, int k) {
  PWaveState& p = P();
  int from = 0;
  for (int col = 1; col <= LeadsPerRow(); ++col) {
    const int c = RowLead(r, col);
    if (!TakesPart(c, r, k, C3(c, k, pmPQ)) || A().RecogFail[c][k] != 0 || !ClearP(c, k, 0.2, false))
      continue;
    bool scaled = false;
    const double own = LeadWeight(r, k, c, false, scaled);
    const double w = WithSupport(r, k, c, own, scaled);
    if (w > p.CyclePQWeight[r][k]) {
      p.CyclePQ[r][k] = C3(c, k, pmPQ);
      p.CyclePQWeight[r][k] = w;
      from = c;
    }
  }
  if (TraceOn()) Trace(CyclePQWeightLine(k, from, p.CyclePQ[r][k], p.CyclePQWeight[r][k]));
}

// ---- Steps 2 and 4: the reference PQ ----

struct Source {
  int row = 0, cycle = 0;
};

// A marked cycle whose PQ can stand for the reference.
bool RefCandidate(int r, int k) { return Marked(r, k) && P().CyclePQ[r][k] > 0.05; }

// Step 2: the PQ with the largest weighted support of the cycles within 0.03 s (itself included).
void WeightedRefPQ(Source& src) {
  PWaveState& p = P();
  const int rows = Glob().RowCount;
  p.RefPQWeight = 0;
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= CycleCount(r); ++c) {
      if (!RefCandidate(r, c)) continue;
      double score = 0;
      for (int r2 = 1; r2 <= rows; ++r2)
        for (int j = 1; j <= CycleCount(r2); ++j) {
          const double d = std::fabs(p.CyclePQ[r][c] - p.CyclePQ[r2][j]);
          if (RefCandidate(r2, j) && Under(d, 0.03)) score += (1 - 20 * d) * p.CyclePQWeight[r2][j];
        }
      if (score > p.RefPQWeight) {
        p.RefPQ = p.CyclePQ[r][c];
        p.RefPQWeight = score;
        src = {r, c};
      }
    }
  if (MarkedTotal() > 0) p.RefPQWeight /= MarkedTotal();
}

// Step 4: with weak support, the PQ agreed by most other cycles within 0.05 s. The support is divided
// by the number of marked cycles less one: the cycle itself does not count among its supporters.
void FallbackRefPQ(Source& src) {
  PWaveState& p = P();
  const int rows = Glob().RowCount;
  p.RefPQWeight = 0;
  int bestCount = 0;
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= CycleCount(r); ++c) {
      if (!RefCandidate(r, c)) continue;
      double score = 0;
      int n = 0;
      for (int r2 = 1; r2 <= rows; ++r2)
        for (int j = 1; j <= CycleCount(r2); ++j) {
          const double d = std::fabs(p.CyclePQ[r][c] - p.CyclePQ[r2][j]);
          if ((r2 == r && j == c) || !RefCandidate(r2, j) || !Under(d, 0.05)) continue;
          score += (1 - 10 * d) * p.CyclePQWeight[r2][j];
          ++n;
        }
      if ((score > p.RefPQWeight && n > 2) || n > bestCount) {
        p.RefPQ = p.CyclePQ[r][c];
        p.RefPQWeight = score;
        bestCount = n;
        src = {r, c};
      }
    }
  const int divisor = MarkedTotal() - 1;
  if (divisor > 0) p.RefPQWeight /= divisor;
  if ((p.RefPQWeight < 3 && (bestCount < 2 || p.RefPQ < 0.08)) || p.RefPQWeight < 0.4) p.RefPQ = 0;
}

// ---- Step 3: the PQ range of the ECG ----

void PQRange() {
  PWaveState& p = P();
  if (!Exceeds(p.PQMax2 - p.PQMin2, 0.04) || !(p.RefPQWeight > 10)) return;
  p.PQMax1 = p.PQMax2 = p.PQMin1 = p.PQMin2 = 0;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int k = 1; k <= CycleCount(r); ++k)
      if (A().Eks[r][k] == 0 && Marked(r, k) && p.CyclePQ[r][k] > 0.08 && NarrowP(p.CyclePDur[r][k]))
        EnterExtremes(p.CyclePQ[r][k], p.PQMax1, p.PQMax2, p.PQMin1, p.PQMin2);
  if (TraceOn()) Trace(PQRangeLine(p.PQMin2, p.PQMax2));
  if (Exceeds(p.PQMax2 - p.PQMin2, 0.04)) {
    Glob().CurMeas.TC[0][pmPQMin] = p.PQMin2;
    Glob().CurMeas.TC[0][pmPQMax] = p.PQMax2;
  }
}

// Step 5: a PQ longer than half the mean RR that leaves less than 0.25 s of it cannot be the cycle's.
void CheckPlausible() {
  PWaveState& p = P();
  const double rr = A().R_R;
  if (Exceeds(250 * p.RefPQ, rr / 2) && p.RefPQ > 0.24 && Under(rr / 250 - p.RefPQ, 0.25)) p.RefPQ = 0;
}

}  // namespace

void MeasurePQPerCycle() {
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int k = 1; k <= CycleCount(r); ++k)
      if (A().RowPt6[r][k] > 0) WeighCyclePQ(r, k);
  Source src;
  WeightedRefPQ(src);
  PQRange();
  if (P().RefPQWeight < 3) FallbackRefPQ(src);
  CheckPlausible();
  if (TraceOn()) Trace(RefPQLine(P().RefPQ, src.row, src.cycle, P().RefPQWeight));
}

}  // namespace veltrum
