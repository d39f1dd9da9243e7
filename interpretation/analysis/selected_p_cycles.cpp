// AverageSelectedP: the cycles of each row at the reference PQ and the averaged complexes rebuilt
// from them.
#include <cmath>
#include <vector>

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
// A row of a fast rhythm has tens of thousands of candidate sets, all scored from the same few values
// of each lead and cycle: those are read once per row into a table (ScoreTable), the pair terms of
// step 2b are formed once per cycle, and the sets of one triple i, j, k share its part of the sum.
// Every sum is still added term by term in the order of the steps, so each score is the same number.

// What the score reads of one lead in one cycle.
struct LeadCycle {
  bool part = false;        // the lead takes part in the cycle
  bool recognised = false;  // RecogFail 0
  bool pqCounts = false;    // PQ above 0.05 s and P duration above 0.04 s
  double plus = 0, minus = 0, pq = 0;
};

struct ScoreTable {
  int leads = 0;
  CheckedArray2<LeadCycle, 1, 12, 1, kMaxCycles> at{};  // [channel][cycle]
  CheckedArray<std::vector<double>, 1, kMaxCycles> pairs{};  // step 2b's terms of each cycle, in order
};

bool AgreementLead(int lead, int r, int c) {
  return TakesPart(lead, r, c) && A().RecogFail[lead][c] == 0 && ClearP(lead, c, 0.3, true);
}

double PAboveTremor(int lead, int c) { return C3(lead, c, pmP) - A().Trem[lead] / 10.0; }

// Step 2b for one cycle: pairs of leads (a lead with itself included) whose clear P waves agree on the
// PQ within 0.04 s, weighed by their heights above the tremor.
void AgreementTerms(int r, int c, std::vector<double>& terms) {
  terms.clear();
  for (int ca = 1; ca <= LeadsPerRow(); ++ca) {
    const int a = RowLead(r, ca);
    if (!AgreementLead(a, r, c)) continue;
    for (int cb = 1; cb <= LeadsPerRow(); ++cb) {
      const int b = RowLead(r, cb);
      if (!AgreementLead(b, r, c)) continue;
      const double e = std::fabs(C3(a, c, pmPQ) - C3(b, c, pmPQ));
      if (!Exceeds(e, 0.04)) terms.push_back(PAboveTremor(a, c) * PAboveTremor(b, c) * (1 - 10 * e));
    }
  }
}

void FillScoreTable(int r, ScoreTable& t) {
  t.leads = LeadsPerRow();
  for (int c = 1; c <= CycleCount(r); ++c) {
    for (int col = 1; col <= t.leads; ++col) {
      const int lead = RowLead(r, col);
      LeadCycle& v = t.at[col][c];
      v.part = TakesPart(lead, r, c);
      v.recognised = A().RecogFail[lead][c] == 0;
      v.plus = C3(lead, c, pmPPlus);
      v.minus = C3(lead, c, pmPMinus);
      v.pq = C3(lead, c, pmPQ);
      v.pqCounts = v.pq > 0.05 && C3(lead, c, pmPDur) > 0.04;
    }
    AgreementTerms(r, c, t.pairs[c]);
  }
}

// Step 2b of the set's cycle c (0: none), added to the sum of the cycles before it.
void AddAgreement(const ScoreTable& t, int c, double& sum) {
  if (c == 0) return;
  for (double term : t.pairs[c]) sum += term;
}

struct LeadMeans {
  double plus = 0, minus = 0, pq = 0;
};

// The means of P+, P- and PQ of a lead over the set's cycles in which it takes part and is recognised
// (the PQ only over those with PQ above 0.05 s and P duration above 0.04 s); 0 where none.
LeadMeans MeansOf(const ScoreTable& t, int col, const CycleSet& set) {
  LeadMeans m;
  int n = 0, nPQ = 0;
  for (int c : set) {
    if (c == 0) continue;
    const LeadCycle& v = t.at[col][c];
    if (!v.part || !v.recognised) continue;
    m.plus += v.plus;
    m.minus += v.minus;
    ++n;
    if (v.pqCounts) m.pq += v.pq, ++nPQ;
  }
  m.plus = n > 0 ? m.plus / n : 0;
  m.minus = n > 0 ? m.minus / n : 0;
  m.pq = nPQ > 0 ? m.pq / nPQ : 0;
  return m;
}

// Step 2a: how far the cycles' P waves lie from their mean, lead by lead; an unrecognised cycle counts
// with its whole P and the whole mean.
double Deviation(const ScoreTable& t, const CycleSet& set) {
  double d = 0;
  for (int col = 1; col <= t.leads; ++col) {
    const LeadMeans m = MeansOf(t, col, set);
    for (int c : set) {
      if (c == 0) continue;
      const LeadCycle& v = t.at[col][c];
      if (!v.part) continue;
      if (!v.recognised) {
        d += std::fabs(v.plus) + std::fabs(v.minus) + std::fabs(m.plus) + std::fabs(m.minus) + 5 * m.pq;
      } else {
        d += std::fabs(m.plus - v.plus) + std::fabs(m.minus - v.minus);
        d += v.pq <= 0.05 ? 5 * m.pq : 5 * std::fabs(m.pq - v.pq);
      }
    }
  }
  return d;
}

// The sets of one triple follow each other; those whose fourth slot is empty are one and the same set,
// scored where it first comes (a repeat scores the same and cannot win over it).
CycleSet ChooseSet(int r) {
  ScoreTable t;
  FillScoreTable(r, t);
  CycleSet choice{};
  double best = -1000;
  CycleSet triple{};
  double tripleSum = 0;
  bool emptyFourthScored = false;
  for (const CycleSet& set : CandidatePSets(r)) {
    if (set[0] != triple[0] || set[1] != triple[1] || set[2] != triple[2]) {
      triple = {set[0], set[1], set[2], 0};
      tripleSum = 0;
      for (int i = 0; i < 3; ++i) AddAgreement(t, set[static_cast<std::size_t>(i)], tripleSum);
      emptyFourthScored = false;
    }
    if (set[3] == 0) {
      if (emptyFourthScored) continue;
      emptyFourthScored = true;
    }
    double agreement = tripleSum;
    AddAgreement(t, set[3], agreement);
    const double value = agreement / 10 - Deviation(t, set);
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
