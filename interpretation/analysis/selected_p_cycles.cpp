// AverageSelectedP: the cycles of each row at the reference PQ and the averaged complexes rebuilt
// from them.
#include <cmath>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/p_wave_common.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/p_wave_trace.h"
#include "interpretation/analysis/pq_reference.h"
#include "interpretation/analysis/stage4_driver_state.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

using namespace pwave;

using CycleSet = std::array<int, 4>;

constexpr int kWindow = 200;  // samples of an averaged complex

AnalysisArrays& A() { return Arrays(); }
PWaveState& P() { return PWaves(); }

bool Fits(int r, int k) {
  return P().PCycleUsed[r][k] == 1 && !Exceeds(std::fabs(P().CyclePQ[r][k] - P().RefPQ), 0.02);
}

bool TakesPart(int lead, int r, int c) { return pwave::TakesPart(lead, r, c, P().CyclePQ[r][c]); }

// ---- Step 2: the score of a set ----

struct LeadMeans {
  double plus = 0, minus = 0, pq = 0;
};

// The means of P+, P- and PQ of a lead over the set's cycles in which it takes part and is recognised
// (the PQ only over those with PQ above 0.05 s and P duration above 0.04 s); 0 where none.
LeadMeans MeansOf(int r, int lead, const CycleSet& set) {
  LeadMeans m;
  int n = 0, nPQ = 0;
  for (int c : set) {
    if (c == 0 || !TakesPart(lead, r, c) || A().RecogFail[lead][c] != 0) continue;
    m.plus += C3(lead, c, pmPPlus);
    m.minus += C3(lead, c, pmPMinus);
    ++n;
    if (C3(lead, c, pmPQ) > 0.05 && C3(lead, c, pmPDur) > 0.04) m.pq += C3(lead, c, pmPQ), ++nPQ;
  }
  m.plus = n > 0 ? m.plus / n : 0;
  m.minus = n > 0 ? m.minus / n : 0;
  m.pq = nPQ > 0 ? m.pq / nPQ : 0;
  return m;
}

// Step 2a: how far the cycles' P waves lie from their mean, lead by lead; an unrecognised cycle counts
// with its whole P and the whole mean.
double Deviation(int r, const CycleSet& set) {
  double d = 0;
  for (int col = 1; col <= LeadsPerRow(); ++col) {
    const int lead = RowLead(r, col);
    const LeadMeans m = MeansOf(r, lead, set);
    for (int c : set) {
      if (c == 0 || !TakesPart(lead, r, c)) continue;
      const double plus = C3(lead, c, pmPPlus), minus = C3(lead, c, pmPMinus), pq = C3(lead, c, pmPQ);
      if (A().RecogFail[lead][c] != 0) {
        d += std::fabs(plus) + std::fabs(minus) + std::fabs(m.plus) + std::fabs(m.minus) + 5 * m.pq;
      } else {
        d += std::fabs(m.plus - plus) + std::fabs(m.minus - minus);
        d += pq <= 0.05 ? 5 * m.pq : 5 * std::fabs(m.pq - pq);
      }
    }
  }
  return d;
}

bool AgreementLead(int lead, int r, int c) {
  return TakesPart(lead, r, c) && A().RecogFail[lead][c] == 0 && ClearP(lead, c, 0.3, true);
}

double PAboveTremor(int lead, int c) { return C3(lead, c, pmP) - A().Trem[lead] / 10.0; }

// Step 2b: pairs of leads (a lead with itself included) whose clear P waves agree on the PQ within
// 0.04 s, weighed by their heights above the tremor.
double Agreement(int r, const CycleSet& set) {
  double sum = 0;
  for (int c : set) {
    if (c == 0) continue;
    for (int ca = 1; ca <= LeadsPerRow(); ++ca) {
      const int a = RowLead(r, ca);
      if (!AgreementLead(a, r, c)) continue;
      for (int cb = 1; cb <= LeadsPerRow(); ++cb) {
        const int b = RowLead(r, cb);
        if (!AgreementLead(b, r, c)) continue;
        const double e = std::fabs(C3(a, c, pmPQ) - C3(b, c, pmPQ));
        if (!Exceeds(e, 0.04)) sum += PAboveTremor(a, c) * PAboveTremor(b, c) * (1 - 10 * e);
      }
    }
  }
  return sum;
}

CycleSet ChooseSet(int r) {
  CycleSet choice{};
  double best = -1000;
  for (const CycleSet& set : CandidatePSets(r)) {
    const double value = Agreement(r, set) / 10 - Deviation(r, set);
    if (value > best) best = value, choice = set;
  }
  return choice;
}

// ---- Step 4: the rebuilt complexes ----

// Start of the averaging window of cycle c of row r, as stage 3 placed it; 0 when the row has no
// reference lead or point.
int WindowStart(int r, int c) {
  const AnalysisArrays& a = A();
  const int lead = a.RefLead[r], point = a.RefLeadPoint[r];
  if (lead < 1 || lead > 12 || point < 1 || point > 20) return 0;
  return a.RefPts[lead][c][point] - a.RefWaveOffset - a.AvgOnsetPos;
}

// The lead's complex from the chosen cycles whose window lies inside the record as it was recorded
// (the record's own sample count: samples past it are no part of it).
void RebuildComplex(int r, int lead, const CycleSet& slots) {
  PWaveState& p = P();
  AnalysisArrays& a = A();
  CheckedArray<int, 1, kWindow> sum{};
  double plus = 0, minus = 0;
  int n = 0;
  for (int c : slots) {
    if (c == 0) continue;
    const int s = WindowStart(r, c);
    if (s <= 0 || s + kWindow > Stage4().RecordSamplesPerRow) continue;
    ++n;
    for (int w = 1; w <= kWindow; ++w) sum[w] += Glob().AnalysisECG[lead][s + w];
    plus += C3(lead, c, pmPPlus);
    minus += C3(lead, c, pmPMinus);
  }
  p.LeadPCycles[lead] = static_cast<std::int16_t>(n);
  if (n < 2) {
    a.AvgCplx[lead].Fill(0);
    a.RecogFail[lead][0] = 1;
    return;
  }
  for (int w = 1; w <= kWindow; ++w) a.AvgCplx[lead][w] = static_cast<std::int16_t>(RoundHalfEven(static_cast<double>(sum[w]) / n));
  p.LeadPPlusMean[lead] = ZeroBelow(plus / n, 0.2);
  p.LeadPMinusMean[lead] = ZeroBelow(minus / n, 0.2);
}

}  // namespace

std::vector<CycleSet> CandidatePSets(int r) {
  std::vector<CycleSet> sets;
  const int cikl = CycleCount(r);
  if (P().PCycleCount[r] < 4 || cikl < 4) return sets;
  for (int i = 1; i <= cikl - 3; ++i)
    for (int j = i + 1; j <= cikl - 2; ++j)
      for (int k = j + 1; k <= cikl - 1; ++k) {
        if (!Fits(r, i) || !Fits(r, j) || !Fits(r, k)) continue;
        for (int l = 4; l <= cikl; ++l) sets.push_back({i, j, k, l > k && Fits(r, l) ? l : 0});
      }
  return sets;
}

void AverageSelectedP() {
  PWaveState& p = P();
  for (int r = 1; r <= Glob().RowCount; ++r) {
    const CycleSet slots = ChooseSet(r);
    for (int s = 1; s <= 4; ++s) p.ChosenPCycles[r][s] = static_cast<std::uint8_t>(slots[static_cast<std::size_t>(s - 1)]);
    if (TraceOn()) Trace(ChosenCyclesLine(slots));
    for (int col = 1; col <= LeadsPerRow(); ++col) RebuildComplex(r, RowLead(r, col), slots);
  }
}

}  // namespace veltrum
