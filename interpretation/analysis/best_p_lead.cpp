// FindBestPLead: the P duration of the ECG from its clearest P lead, the P position of every cycle and
// the P-P intervals.
#include <cstdlib>
#include <vector>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/p_wave_common.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/p_wave_trace.h"
#include "interpretation/analysis/pq_reference.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

using namespace pwave;

AnalysisArrays& A() { return Arrays(); }
PWaveState& P() { return PWaves(); }
const CheckedArray<double, 1, 44>& TC(int lead) { return Glob().CurMeas.TC[lead]; }

template <typename F>
void ForEachPLead(F f) {
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int c = 1; c <= LeadsPerRow(); ++c)
      if (IsPLead(RowLead(r, c))) f(r, RowLead(r, c));
}

// Step 1: a P lead with a steady reference P of 0.8 mm or more; among them the one of least tremor
// that is clearly larger, or as large and longer. 0 when there is none.
int BestPLead() {
  const PWaveState& p = P();
  int best = 0;
  double amplitude = 0;
  ForEachPLead([&](int r, int d) {
    const bool large = p.LeadPPlusMean[d] >= 0.8 || p.LeadPMinusMean[d] >= 0.8 || TC(d)[pmPPlus] >= 0.8 ||
                       TC(d)[pmPMinus] >= 0.8;
    if (!SimilarInEnough(r, d) || !large) return;
    const bool better = (TC(d)[pmPDur] > p.PWaveDur && TC(d)[pmP] > amplitude / 1.3) || TC(d)[pmP] > 1.3 * amplitude;
    if (best == 0 || (A().Trem[d] <= A().Trem[best] && better)) {
      best = d;
      P().PWaveDur = TC(d)[pmPDur];
      amplitude = TC(d)[pmP];
    }
  });
  return best;
}

// Step 2: without such a lead, the P durations of the steady P leads weighed by similar cycles times P.
void WeighedPDuration() {
  PWaveState& p = P();
  double sum = 0, weights = 0;
  ForEachPLead([&](int r, int e) {
    const double dur = TC(e)[pmPDur];
    if (!SimilarInEnough(r, e) || p.LeadPSimilar[e] <= 1 || !(p.LeadPPlusMean[e] >= 0.4 || p.LeadPMinusMean[e] >= 0.4) ||
        !(dur > 0.05 && dur < 0.17))
      return;
    const double v = p.LeadPSimilar[e] * TC(e)[pmP];
    if (TraceOn())
      Trace(PDurCandidateLine(e, p.LeadPSimilar[e], p.LeadPPlusMean[e], p.LeadPMinusMean[e], TC(e)[pmP], v, dur));
    sum += v * dur;
    weights += v;
  });
  if (weights > 0) p.PWaveDur = sum / weights;
}

// Step 3: the P of a cycle from its weighted PQ when well supported, else from the row's P onset.
void PPositions() {
  PWaveState& p = P();
  const AnalysisArrays& a = A();
  for (int r = 1; r <= Glob().RowCount; ++r) {
    for (int k = 1; k <= CycleCount(r); ++k) {
      if (p.CyclePQWeight[r][k] > 6 && a.RowPt6[r][k] > 0)
        p.CyclePPos[r][k] = static_cast<std::int16_t>(a.RowPt6[r][k] - RoundHalfEven(250 * p.CyclePQ[r][k]) + 10);
      else if (a.RowPt1[r][k] > 0)
        p.CyclePPos[r][k] = static_cast<std::int16_t>(a.RowPt1[r][k] + 10);
    }
    for (int k = 1; k <= CycleCount(r) - 1; ++k)
      if (p.CyclePPos[r][k] > 0 && p.CyclePPos[r][k + 1] > 0)
        p.CyclePPInterval[r][k] = static_cast<std::int16_t>(p.CyclePPos[r][k + 1] - p.CyclePPos[r][k]);
  }
}

struct Interval {
  int row, cycle, value;
};

std::vector<Interval> PositiveIntervals() {
  std::vector<Interval> v;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int k = 1; k <= CycleCount(r) - 1; ++k)
      if (P().CyclePPInterval[r][k] > 0) v.push_back({r, k, P().CyclePPInterval[r][k]});
  return v;
}

// Step 4: the interval with the smallest sum of distances to all intervals (the first on equal sums).
int Medoid(const std::vector<Interval>& v) {
  int best = 0;
  long bestSum = -1;
  for (const Interval& i : v) {
    long sum = 0;
    for (const Interval& j : v) sum += std::abs(i.value - j.value);
    if (bestSum < 0 || sum < bestSum) bestSum = sum, best = i.value;
  }
  return best;
}

// Step 5: a normal cycle's interval shorter than the current minimum counts when another normal
// cycle's interval confirms it within 50 samples; the nearest confirmation gives the mean of the two.
int ConfirmedMinimum(const std::vector<Interval>& v, int ppMin) {
  const auto normal = [](const Interval& i) { return A().Eks[i.row][i.cycle] == 0; };
  for (const Interval& i : v) {
    if (!normal(i) || i.value >= ppMin) continue;
    int dist = 1000;
    for (const Interval& j : v) {
      const int diff = std::abs(i.value - j.value);
      if ((j.row == i.row && j.cycle == i.cycle) || !normal(j) || diff >= 50 || diff >= dist) continue;
      ppMin = RoundHalfEven((i.value + j.value) / 2.0);
      dist = diff;
    }
  }
  return ppMin;
}

}  // namespace

void FindBestPLead() {
  PWaveState& p = P();
  p.PWaveDur = 0;
  const int best = BestPLead();
  if (best == 0) WeighedPDuration();
  if (TraceOn()) Trace(BestPLeadLine(best, p.PWaveDur));
  PPositions();
  const std::vector<Interval> intervals = PositiveIntervals();
  p.PPMean = static_cast<std::int16_t>(Medoid(intervals));
  p.PPMin = static_cast<std::int16_t>(ConfirmedMinimum(intervals, p.PPMean));
  if (TraceOn()) Trace(PPIntervalsLine(p.PPMean, p.PPMin));
}

}  // namespace veltrum
