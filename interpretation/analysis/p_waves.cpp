/*
 * Decides which cycles have a usable P wave and derives from them the PQ and P values of the ECG.
 * Each row's cycles are marked first, and a row with too few ends the run. The marks then select
 * the cycles for the PQ and duration extremes, which in turn decide whether narrow P waves are set
 * apart. The template, the reference PQ and the per-lead reference P all read these results
 * through the shared PWaves() state, so the steps must run in the order AnalysePWaves() gives
 * them. Final per-lead values go to the current measurement record.
 */
#include "interpretation/analysis/p_waves.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "interpretation/analysis/p_wave_common.h"
#include "interpretation/analysis/p_wave_state.h"
#include "interpretation/analysis/p_wave_trace.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

using namespace pwave;

AnalysisArrays& A() { return Arrays(); }
PWaveState& P() { return PWaves(); }
TMeasRec& Meas() { return Glob().CurMeas; }

// ---- Step 2: usable cycles ----

// Work state of one row: leads that contributed to each cycle, their P sum, and the usable cycles.
struct RowWork {
  CheckedArray<int, 1, kMaxCycles> n{};
  CheckedArray<double, 1, kMaxCycles> s{};
  CheckedArray<bool, 1, kMaxCycles> usable{};
  int count = 0;  ///< usable cycles
};

// With testArit false only the Arit test is dropped; a nonzero Eks, a missing RowPt6 or a cleared
// RowCycleOk still excludes the cycle.
bool Candidate(int r, int k, bool testArit) {
  const AnalysisArrays& a = A();
  const int arit = a.Arit[r][k];
  return a.Eks[r][k] == 0 && a.RowPt6[r][k] > 0 && (!testArit || (arit != 5 && arit != 7)) &&
         a.RowCycleOk[r][k] != 0;
}

// Step 2b: every P lead of the row recognised in a candidate adds 1 and its P+ + P- to the cycle.
void CountUsable(int r, bool testArit, RowWork& w) {
  // The same work object is used for both attempts, so counts and sums of the strict pass must be
  // wiped before the relaxed one adds to them.
  w = RowWork{};
  for (int k = 1; k <= CycleCount(r); ++k) {
    if (!Candidate(r, k, testArit)) continue;
    for (int c = 1; c <= LeadsPerRow(); ++c) {
      const int lead = RowLead(r, c);
      if (!IsPLead(lead) || A().RecogFail[lead][k] != 0) continue;
      w.n[k] += 1;
      w.s[k] += C3(lead, k, pmPPlus) + C3(lead, k, pmPMinus);
    }
    // Half the row's channels must contribute: with 6 channels 3 leads, with 3 channels 2. Row 2
    // may pass with 2 leads, because a row of V1 to V6, for instance, has only V1 and V6 as P
    // leads and could not reach 3.
    w.usable[k] = w.n[k] >= LeadsPerRow() / 2.0 || (r == 2 && w.n[k] >= 2);
    if (w.usable[k]) ++w.count;
  }
}

// Step 2e: with more than 8 cycles, the usable cycle of the largest positive P sum, unless another
// usable cycle comes within a factor 1.25 of it.
int Outlier(int r, const RowWork& w) {
  // Returns 0 when no cycle stands apart. With a largest sum of 10 mm, another usable cycle at 8.5
  // mm exceeds 0.8 * 10 and cancels the outlier; at 7 mm the largest one is returned.
  if (A().Cikl[r] <= 8) return 0;
  int g = 0;
  for (int k = 1; k <= CycleCount(r); ++k)
    if (w.usable[k] && w.s[k] > 0 && (g == 0 || w.s[k] > w.s[g])) g = k;
  if (g == 0) return 0;
  for (int k = 1; k <= CycleCount(r); ++k)
    if (k != g && w.usable[k] && w.s[k] > 0.8 * w.s[g]) return 0;
  return g;
}

// Step 2g: marks the cycles seen in two leads whose P sum exceeds factor * M; returns their count.
int MarkCycles(int r, const RowWork& w, double factor, double mean) {
  // Sets marks but clears none, and tests the lead count rather than the usable flag. A cycle with
  // two leads can therefore be marked without being usable, and the outlier, left out of the mean
  // only, can be marked too.
  int count = 0;
  for (int k = 1; k <= CycleCount(r); ++k)
    if (w.n[k] >= 2 && w.s[k] > factor * mean) {
      P().PCycleUsed[r][k] = 1;
      ++count;
    }
  return count;
}

void TraceUsableCycles(int r, const RowWork& w) {
  if (!TraceOn()) return;
  std::vector<std::pair<int, double>> marked;
  for (int k = 1; k <= CycleCount(r); ++k)
    if (Marked(r, k)) marked.emplace_back(k, w.s[k]);
  Trace(UsableCyclesLine(P().PCycleCount[r], marked));
}

void Refuse() {
  Glob().ZaklFile.WriteLine(Ansi("Мало нормальных комплексов, трудно разобраться "));
  Glob().AnalysisFailed = true;
}

// Step 2 for row r; false when the row refuses the ECG.
bool MarkUsableCycles(int r) {
  PWaveState& p = P();
  // ClearPWaveAnalysis() does not touch the marks, so all 30 are reset here and not just the row's
  // current cycles; a shorter row would otherwise keep marks of an earlier run.
  for (int k = 1; k <= kMaxCycles; ++k) p.PCycleUsed[r][k] = 0;
  // Zeroing the point drops the first cycle from Candidate() and later from MeasureCycles(), since
  // both require RowPt6 above 0. The limit of 60 samples is 0.24 s from the start, and the change
  // stays in the shared arrays.
  if (A().RowPt6[r][1] < 60) A().RowPt6[r][1] = 0;
  p.PCycleCount[r] = 0;
  RowWork w;
  CountUsable(r, true, w);
  // Fewer than 5 usable cycles repeats the count without the Arit test, replacing the first
  // result. The next test guarantees at least 2, which keeps the divisor of the mean at 1 or more.
  if (w.count < 5) CountUsable(r, false, w);
  if (w.count < 2) return false;
  const int g = Outlier(r, w);
  double sum = 0;
  for (int k = 1; k <= CycleCount(r); ++k)
    if (w.usable[k] && k != g) sum += w.s[k];
  // The divisor is the usable count less one, also when no outlier was set aside.
  const double mean = sum / (w.count - 1);
  // With a mean of 4 mm the first pass asks for more than 2.8 mm; if fewer than 5 cycles reach it,
  // the second asks for more than 1 mm. The second pass counts afresh, so cycles already marked
  // are not counted twice.
  int marked = MarkCycles(r, w, 0.7, mean);
  if (marked < 5) marked = MarkCycles(r, w, 0.25, mean);
  p.PCycleCount[r] = static_cast<std::int16_t>(marked);
  TraceUsableCycles(r, w);
  return marked >= 2;
}

// ---- Step 3: PQ and P duration of every cycle ----

void MeasureCycles() {
  // PQ and duration are stored for each cycle whose points are present, but the extremes take only
  // marked cycles with Eks 0 and a PQ above 0.06 s. Both rows feed one set of extremes, so all
  // rows must be marked beforehand. Later steps use the second values, so that a single stray
  // cycle does not set the range: PQs of 0.16, 0.12, 0.20 and 0.14 s give 0.14 to 0.16 s.
  PWaveState& p = P();
  const AnalysisArrays& a = A();
  p.PQMax1 = p.PQMax2 = p.PQMin1 = p.PQMin2 = 0;
  p.PDurMax1 = p.PDurMax2 = p.PDurMin1 = p.PDurMin2 = 0;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int k = 1; k <= CycleCount(r); ++k) {
      if (a.RowPt6[r][k] <= 0 || a.RowPt1[r][k] <= 0) continue;
      const double pq = (a.RowPt6[r][k] - a.RowPt1[r][k]) / 250.0;
      p.CyclePQ[r][k] = pq;
      // The same flag governs the duration, so a P duration enters the extremes only when its
      // cycle's PQ qualified.
      const bool extreme = a.Eks[r][k] == 0 && Marked(r, k) && pq > 0.06;
      if (extreme) EnterExtremes(pq, p.PQMax1, p.PQMax2, p.PQMin1, p.PQMin2);
      if (a.RowPt5[r][k] > 0) {
        const double dur = (a.RowPt5[r][k] - a.RowPt1[r][k]) / 250.0;
        p.CyclePDur[r][k] = dur;
        if (extreme) EnterExtremes(dur, p.PDurMax1, p.PDurMax2, p.PDurMin1, p.PDurMin2);
      }
      if (TraceOn()) Trace(CyclePQLine(k, pq, p.CyclePDur[r][k]));
    }
  if (TraceOn()) Trace(PreliminaryRangesLine(p.PQMin2, p.PQMax2, p.PDurMin2, p.PDurMax2));
}

// ---- Step 4: narrow P waves next to T ----

struct TPSums {
  int narrow = 0, wide = 0;
  double narrowTP = 0, wideTP = 0, narrowDur = 0;
};

// Takes the gap from RowPt18 of cycle k to the P start of cycle k + 1, and sorts it by the P
// duration and PQ of the later cycle. A pair cannot be both narrow and wide, because each band
// covers only 35 % of the duration range; pairs between the bands are ignored.
void AddTPPair(int r, int k, double tP, double tPQ, TPSums& t) {
  const AnalysisArrays& a = A();
  const PWaveState& p = P();
  const int n = k + 1;
  if (a.RowPt6[r][n] <= 0 || a.RowPt1[r][n] <= 0 || a.RowPt5[r][n] <= 0 || p.CyclePDur[r][n] <= 0 ||
      a.RowPt18[r][k] <= 0)
    return;
  const int tp = a.RowPt1[r][n] - a.RowPt18[r][k];
  const double dur = p.CyclePDur[r][n], pq = p.CyclePQ[r][n];
  if (dur < p.PDurMin2 + tP && pq < p.PQMin2 + tPQ) {
    ++t.narrow;
    t.narrowTP += tp;
    t.narrowDur += dur;
  }
  if (dur > p.PDurMax2 - tP && pq > p.PQMax2 - tPQ) {
    ++t.wide;
    t.wideTP += tp;
  }
}

void SeparateNarrowP() {
  PWaveState& p = P();
  // Durations are whole samples, so a spread of 7 samples (0.028 s) ends the step and 8 (0.032 s)
  // passes. With second extremes of 0.08 and 0.12 s the margin is 0.014 s: narrow lies below 0.094
  // s, wide above 0.106 s.
  if (!Exceeds(p.PDurMax2 - p.PDurMin2, 0.03)) return;
  const double tP = 0.35 * (p.PDurMax2 - p.PDurMin2);
  const double tPQ = 0.35 * (p.PQMax2 - p.PQMin2);
  TPSums t;
  for (int r = 1; r <= Glob().RowCount; ++r)
    for (int k = 1; k <= CycleCount(r) - 1; ++k) AddTPPair(r, k, tP, tPQ, t);
  if (t.narrow <= 1 || t.wide <= 1) return;
  const double a = t.narrowTP / t.narrow, b = t.wideTP / t.wide;
  if (TraceOn()) Trace(TPIntervalsLine(a, b));
  // The gaps are in samples. Means of 36 and 18 pass, as the difference of 18 exceeds 15; 30 and
  // 18 fail, since a difference of 12 suffices only with a wide mean below 15. A nonzero
  // NarrowPDur switches on the duration limit in NarrowP(), so this must be settled before the
  // reference PQ and reference P are sought.
  if (a < 50 && ((b < 15 && a - b > 7) || (b <= 20 && a - b > 15))) p.NarrowPDur = t.narrowDur / t.narrow;
}

// ---- Step 5: the P template of each row ----

// A positive score weighed by how well the lead PQs agree with each other and with the cycles' PQ.
double WeighByPQ(double score, double x, bool bothPQ) {
  // Negative scores pass unreduced, so a mismatch counts in full. With both PQs present the factor
  // runs from 1 down to 0.6: x = 0.05 s gives 0.9, and from 0.2 s on it stays at 0.6. A missing
  // lead PQ leaves a tenth.
  if (score <= 0) return score;
  return bothPQ ? score * (1 - 2 * std::min(x, 0.2)) : score * 0.1;
}

bool RecognisedInBoth(int lead, int i, int j) { return A().RecogFail[lead][i] == 0 && A().RecogFail[lead][j] == 0; }

// Each lead scores the P height common to both cycles less their differences: P+ of 1.0 and 0.8 mm
// with no P- gives 0.8 - 0.2 = 0.6. Tall, equal P waves score high, while unlike ones go negative
// and pull the total down. Leads not recognised in both cycles add nothing.
double PairTotal(int r, int i, int j) {
  const PWaveState& p = P();
  double total = 0;
  for (int c = 1; c <= LeadsPerRow(); ++c) {
    const int l = RowLead(r, c);
    if (!RecognisedInBoth(l, i, j)) continue;
    const double d1 = C3(l, i, pmPPlus) - C3(l, j, pmPPlus), d2 = C3(l, i, pmPMinus) - C3(l, j, pmPMinus);
    const double score = std::min(C3(l, i, pmPPlus), C3(l, j, pmPPlus)) +
                         std::min(C3(l, i, pmPMinus), C3(l, j, pmPMinus)) - std::fabs(d1) - std::fabs(d2);
    const double qi = C3(l, i, pmPQ), qj = C3(l, j, pmPQ);
    const double x = std::fabs(qi - qj) + std::fabs(qi - p.CyclePQ[r][i]) + std::fabs(qj - p.CyclePQ[r][j]);
    total += WeighByPQ(score, x, qi > 0 && qj > 0);
  }
  return total;
}

// The lead PQ of cycle c agrees with the cycle's PQ within 0.08 s, or one of the two is missing.
bool PQAgrees(int r, int lead, int c) {
  const double q = C3(lead, c, pmPQ), cyc = P().CyclePQ[r][c];
  return Under(std::fabs(q - cyc), 0.08) || q == 0 || cyc == 0;
}

void TraceTemplate(int r, int i0, int j0) {
  if (!TraceOn()) return;
  std::vector<int> leads;
  std::vector<double> plus, minus;
  for (int c = 1; c <= LeadsPerRow(); ++c) {
    const int l = RowLead(r, c);
    leads.push_back(l);
    plus.push_back(P().PairPPlus[l]);
    minus.push_back(P().PairPMinus[l]);
  }
  for (const std::string& line : TemplateLines(i0, j0, leads, plus, minus)) Trace(line);
}

void FormTemplate(int r) {
  PWaveState& p = P();
  double best = 0;
  int i0 = 0, j0 = 0;
  for (int i = 1; i <= CycleCount(r); ++i)
    for (int j = 1; j <= CycleCount(r); ++j) {
      if (i == j || !Marked(r, i) || !Marked(r, j)) continue;
      const double total = PairTotal(r, i, j);
      if (total > best) best = total, i0 = i, j0 = j;
    }
  // If no pair totals above 0, the row gets no template. A lead that fails here keeps PairFlag 0
  // from the initial clearing, which separates a missing template from one whose amplitude is
  // really 0.
  if (i0 > 0)
    for (int c = 1; c <= LeadsPerRow(); ++c) {
      const int l = RowLead(r, c);
      if (!RecognisedInBoth(l, i0, j0) || !PQAgrees(r, l, i0) || !PQAgrees(r, l, j0)) continue;
      p.PairPPlus[l] = (C3(l, i0, pmPPlus) + C3(l, j0, pmPPlus)) / 2;
      p.PairPMinus[l] = (C3(l, i0, pmPMinus) + C3(l, j0, pmPMinus)) / 2;
      p.PairFlag[l] = 1.0;
    }
  TraceTemplate(r, i0, j0);
}

// ---- Step 6: first reference PQ ----

bool QualifiesForRefPQ(int r, int k) {
  // A cycle without a measured P duration still has 0 there and passes the narrow test.
  return Marked(r, k) && P().CyclePQ[r][k] > 0.05 && NarrowP(P().CyclePDur[r][k]);
}

void FirstRefPQ() {
  PWaveState& p = P();
  const int rows = Glob().RowCount;
  // Starting at 2 means a reference needs at least 3 agreeing cycles, the candidate itself
  // included; on a tie the first one found stays. PQs of 0.16 and 0.20 s support each other, 0.16
  // and 0.212 s do not.
  int bestM = 2, bestRow = 0, bestCycle = 0;
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= CycleCount(r); ++c) {
      if (!QualifiesForRefPQ(r, c)) continue;
      int m = 0;
      for (int r2 = 1; r2 <= rows; ++r2)
        for (int k = 1; k <= CycleCount(r2); ++k)
          if (QualifiesForRefPQ(r2, k) && Under(std::fabs(p.CyclePQ[r2][k] - p.CyclePQ[r][c]), 0.05)) ++m;
      if (m > bestM) bestM = m, bestRow = r, bestCycle = c;
    }
  if (bestRow > 0) {
    // The reference is the PQ of an actual cycle, not a mean. Its support becomes a share of all
    // marked cycles, for example 8 of 10 gives 0.8; the divisor cannot be 0, because at least 3
    // marked cycles agreed.
    p.RefPQ = p.CyclePQ[bestRow][bestCycle];
    p.RefPQWeight = bestM;
    int total = 0;
    for (int r = 1; r <= rows; ++r) total += p.PCycleCount[r];
    p.RefPQWeight /= total;
  }
  if (TraceOn()) Trace(RefPQLine(p.RefPQ, bestRow, bestCycle, p.RefPQWeight));
}

// ---- Step 7: the reference P cycle of each lead ----

bool Eligible(int r, int lead, int c) {
  return Marked(r, c) && A().RecogFail[lead][c] == 0 && C3(lead, c, pmPDur) > 0 && NarrowP(C3(lead, c, pmPDur));
}

// P+ and P- within 0.5 mm and the P duration within 0.03 s of the cycle c.
bool LikeCycle(int lead, int c, int e) {
  return Under(std::fabs(C3(lead, c, pmPPlus) - C3(lead, e, pmPPlus)), 0.5) &&
         Under(std::fabs(C3(lead, c, pmPMinus) - C3(lead, e, pmPMinus)), 0.5) &&
         Under(std::fabs(C3(lead, c, pmPDur) - C3(lead, e, pmPDur)), 0.03);
}

// Compares each eligible cycle with the others like it, and leaves the winner's own values in the
// lead's fields for the averaging step. LeadPSimilar must be 0 on entry, as it is both the running
// count and the result; it does not count the reference cycle itself. LikeCycle() keeps the
// duration difference below 0.03 s, so the factor 1 - 10 * dd stays above 0.7.
void FindReferenceP(int r, int lead, int& c0, double& best) {
  PWaveState& p = P();
  best = 0;
  c0 = 0;
  for (int c = 1; c <= CycleCount(r); ++c) {
    if (!Eligible(r, lead, c)) continue;
    double total = 0;
    int m = 0;
    for (int e = 1; e <= CycleCount(r); ++e) {
      if (e == c || !Eligible(r, lead, e) || !LikeCycle(lead, c, e)) continue;
      const double dd = std::fabs(C3(lead, c, pmPDur) - C3(lead, e, pmPDur));
      const double score = (std::min(C3(lead, c, pmPPlus), C3(lead, e, pmPPlus)) +
                            std::min(C3(lead, c, pmPMinus), C3(lead, e, pmPMinus))) *
                           (1 - 10 * dd);
      const double qc = C3(lead, c, pmPQ), qe = C3(lead, e, pmPQ);
      const double x = std::fabs(qc - p.CyclePQ[r][c]) + std::fabs(qe - p.CyclePQ[r][e]);
      total += WeighByPQ(score, x, qc > 0 && qe > 0);
      ++m;
    }
    // A higher total wins only with at least half the current count of similar cycles, and more
    // than twice the count wins even with a lower total. Against a current count of 4, a better
    // total needs 2 similar cycles, while 9 win outright. Starting from 0, any cycle with one
    // similar partner is accepted.
    if ((total > best && m >= p.LeadPSimilar[lead] / 2.0) || m > 2 * p.LeadPSimilar[lead]) {
      c0 = c;
      best = total;
      p.LeadPSimilar[lead] = static_cast<std::int16_t>(m);
      p.LeadPPlusMean[lead] = C3(lead, c, pmPPlus);
      p.LeadPMinusMean[lead] = C3(lead, c, pmPMinus);
      p.LeadPDurMean[lead] = C3(lead, c, pmPDur);
    }
  }
  if (TraceOn())
    Trace(LeadReferenceLine(lead, c0, best, p.LeadPSimilar[lead], p.LeadPPlusMean[lead],
                                   p.LeadPMinusMean[lead], p.LeadPDurMean[lead]));
}

// ---- Step 8: the P values of the lead ----

// Step 8a: no reference cycle; the lead's P values can only grow.
void PValuesWithoutReference(int r, int lead) {
  // Averages the marked, recognised cycles with P+ and P- both below 4 mm, and sets means under
  // 0.151 mm to 0. The record is changed only where the mean is larger, and its P duration is left
  // as it was.
  PWaveState& p = P();
  TMeasRec& m = Meas();
  m.TP[lead][kCodeDoubleHump] = 0;
  double plus = 0, minus = 0;
  int n = 0;
  for (int e = 1; e <= CycleCount(r); ++e)
    if (Marked(r, e) && A().RecogFail[lead][e] == 0 && C3(lead, e, pmPPlus) < 4 && C3(lead, e, pmPMinus) < 4) {
      plus += C3(lead, e, pmPPlus);
      minus += C3(lead, e, pmPMinus);
      ++n;
    }
  p.LeadPPlusMean[lead] = n > 0 ? ZeroBelow(plus / n, 0.151) : 0;
  p.LeadPMinusMean[lead] = n > 0 ? ZeroBelow(minus / n, 0.151) : 0;
  if (p.LeadPPlusMean[lead] > m.TC[lead][pmPPlus]) m.TC[lead][pmPPlus] = p.LeadPPlusMean[lead];
  if (p.LeadPMinusMean[lead] > m.TC[lead][pmPMinus]) m.TC[lead][pmPMinus] = p.LeadPMinusMean[lead];
  if (TraceOn()) Trace(NoReferenceLine());
}

// Step 8b: the means over the cycles like the reference cycle c0 (c0 included).
void PValuesFromReference(int r, int lead, int c0) {
  // Unlike the case without a reference, the means overwrite the recorded amplitudes, also
  // downwards. The reference cycle is like itself, so q is at least 1 and the divisions are
  // defined.
  PWaveState& p = P();
  TMeasRec& m = Meas();
  double plus = 0, minus = 0, dur = 0, sharp = 0;
  int q = 0, sharpCount = 0, humps = 0;
  for (int e = 1; e <= CycleCount(r); ++e) {
    if (!Marked(r, e) || A().RecogFail[lead][e] != 0 || C3(lead, e, pmPDur) <= 0 || !LikeCycle(lead, c0, e)) continue;
    ++q;
    plus += C3(lead, e, pmPPlus);
    minus += C3(lead, e, pmPMinus);
    dur += C3(lead, e, pmPDur);
    if (C3(lead, e, pmPSharp) > 0) sharp += C3(lead, e, pmPSharp), ++sharpCount;
    if (A().P3[lead][e][kCodeDoubleHump] == 5) ++humps;
  }
  p.LeadPPlusMean[lead] = ZeroBelow(plus / q, 0.2);
  p.LeadPMinusMean[lead] = ZeroBelow(minus / q, 0.2);
  m.TC[lead][pmPPlus] = p.LeadPPlusMean[lead];
  m.TC[lead][pmPMinus] = p.LeadPMinusMean[lead];
  // The duration only moves down, and half way: a reference of 0.10 s with a mean of 0.09 s
  // becomes 0.095 s, while a mean of 0.11 s leaves 0.10 s.
  if (dur / q < p.LeadPDurMean[lead]) p.LeadPDurMean[lead] = (dur / q + p.LeadPDurMean[lead]) / 2;
  m.TC[lead][pmPDur] = p.LeadPDurMean[lead];
  if (sharpCount > 0) m.TC[lead][pmPSharp] = RoundHalfEven(sharp / sharpCount);
  // More than 40 % of the averaged cycles must show two humps, so 3 of 5 but not 2. A tremor above
  // 2 (0.2 mm) or a nonzero AtrAmp withholds the code.
  const bool doubleHump = humps > 0.4 * q && A().Trem[lead] <= 2 && A().AtrAmp[lead] == 0;
  m.TP[lead][kCodeDoubleHump] = doubleHump ? 5 : 0;
  if (TraceOn()) Trace(AveragedLine(p.LeadPPlusMean[lead], p.LeadPMinusMean[lead], p.LeadPDurMean[lead]));
}

// P form: 2 positive, 3 negative, 4 biphasic (both above 0.45 mm, or both above 0.1 mm with neither
// four or more times the other), 0 none.
std::int16_t PForm(double plus, double minus) {
  // The biphasic test comes last because it overrides the other two. P+ 0.5 with P- 0.2 gives 4;
  // P+ 0.5 with P- 0.12 stays 2, as 0.5 is not below 4 * 0.12 = 0.48. Two small parts such as 0.3
  // and 0.15 also give 4.
  std::int16_t form = 0;
  if (plus > 0.45) form = 2;
  if (minus > 0.45) form = 3;
  if ((plus > 0.45 && minus > 0.45) || (plus > 0.1 && minus > 0.1 && plus < 4 * minus && minus < 4 * plus)) form = 4;
  return form;
}

// Step 8c: P amplitude, form and sharpness.
void PCodes(int lead) {
  // Runs after either averaging branch, because it reads the amplitudes they leave in the record.
  // The sharpness of the representative complex can raise the recorded one but not lower it; below
  // 75 the code is 2, also when no sharpness was measured.
  TMeasRec& m = Meas();
  auto& tc = m.TC[lead];
  tc[pmP] = std::max(tc[pmPPlus], tc[pmPMinus]);
  m.TP[lead][kCodePForm] = PForm(tc[pmPPlus], tc[pmPMinus]);
  if (C3(lead, 0, pmPSharp) > tc[pmPSharp]) tc[pmPSharp] = C3(lead, 0, pmPSharp);
  m.TP[lead][kCodePSharp] = tc[pmPSharp] >= 75 ? 1 : 2;
}

void LeadPValues(int r) {
  for (int c = 1; c <= LeadsPerRow(); ++c) {
    const int lead = RowLead(r, c);
    int c0 = 0;
    double best = 0;
    FindReferenceP(r, lead, c0, best);
    // A count of at least 1 means that c0 was set in the search just made, which the averaging
    // needs as its comparison cycle.
    if (P().LeadPSimilar[lead] < 1) PValuesWithoutReference(r, lead);
    else PValuesFromReference(r, lead, c0);
    PCodes(lead);
  }
}

}  // namespace

// Returns nothing, so a caller learns of a refusal from AnalysisFailed. In that case the cleared
// values stay 0, while the PQ and duration extremes still hold those of an earlier run.
void AnalysePWaves() {
  ClearPWaveAnalysis();  // step 1, the reference P duration included
  const int rows = Glob().RowCount;
  for (int r = 1; r <= rows; ++r) {
    if (!MarkUsableCycles(r)) {
      Refuse();
      return;
    }
  }
  MeasureCycles();
  SeparateNarrowP();
  for (int r = 1; r <= rows; ++r) FormTemplate(r);
  FirstRefPQ();
  for (int r = 1; r <= rows; ++r) LeadPValues(r);
}

}  // namespace veltrum
