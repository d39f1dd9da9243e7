// RejectOutlierCycles: each lead's cycles that stand for it, and their average, the averaged complex.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "archive/debug_log.h"
#include "measurement/stage3/cycle_select.h"
#include "measurement/stage3/stage3_points.h"
#include "measurement/stage3/stage3_rows.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

AnalysisArrays& A() { return Arrays(); }
using CycleFlags = CheckedArray<std::uint8_t, 1, kStage3Cycles>;
constexpr int kAvgLength = 200;

int CountKept(int row, const CycleFlags& excluded) {
  int n = 0;
  for (int k = 1; k <= Stage3CycleCount(row); ++k) n += excluded[k] == 0 ? 1 : 0;
  return n;
}

// Step 1: the cycles matching the reference lead, recognised in the lead and not intermittently wide.
int MarkCandidates(int row, int lead) {
  AnalysisArrays& a = A();
  int n = 0;
  for (int k = 1; k <= Stage3CycleCount(row); ++k) {
    const bool candidate = a.RefMatch[row][k] == 1 && a.RecogFail[lead][k] == 0 && a.CycWideClass[row][k] == 0;
    a.CycRejected[lead][k] = candidate ? 0 : 1;
    n += candidate ? 1 : 0;
  }
  return n;
}

// One iteration of step 2: the cycle deviating most in each parameter, excluded by its rule. The R
// amplitudes (5, 6 and the S 10) also weigh the deviation against the reference lead's mean amplitude.
void ExcludeByAmplitude(int row, int lead, double tol, CycleFlags& excluded) {
  const double ref = Glob().WorkReal2;
  const auto byR = [&](double d) { return (d > tol && 1.5 * d > ref) || d > 5 * tol; };
  for (const int p : {4, 5, 6, 10, 11, 12, 13, 14}) {
    const ParamDeviation dev = MaxParamDeviation(row, lead, p, excluded);
    if (dev.Cycle == 0) continue;
    const double d = dev.Deviation;
    const bool out = p == 5 || p == 6 || p == 10 ? byR(d) : p == 12 ? 2 * d > tol : d > tol;
    if (out) excluded[dev.Cycle] = 1;
  }
}

void RejectByAmplitude(int row, int lead, int n) {
  AnalysisArrays& a = A();
  CycleFlags excluded{};
  double tol = 0.5;
  for (;;) {
    tol += 0.5;
    for (int k = 1; k <= kStage3Cycles; ++k) excluded[k] = a.CycRejected[lead][k];
    ExcludeByAmplitude(row, lead, tol, excluded);
    const int kept = CountKept(row, excluded);
    if (kept >= 3 && kept >= 0.75 * n) break;
  }
  for (int k = 1; k <= Stage3CycleCount(row); ++k) a.CycRejected[lead][k] = excluded[k];
}

// The QRS onset of cycle k predicted from the row's reference lead and that lead's offset of its wave
// (the record's RefWaveOffset belongs to the last row's reference lead); 0 without a reference lead.
int PredictedOnset(int row, int k) {
  const AnalysisArrays& a = A();
  const int ref = a.RefLead[row], point = a.RefLeadPoint[row];
  if (ref < 1 || ref > 12 || point < 1 || point > 20) return 0;
  return a.RefPts[ref][k][point] - S3().RowWaveOffset[row];
}

// Step 3: cycles whose J or onset does not line up with the row.
void RejectByTiming(int row, int lead, int n) {
  AnalysisArrays& a = A();
  int m = 0;
  for (int k = 1; k <= Stage3CycleCount(row); ++k) m += a.CycRejected[lead][k] == 0 ? 1 : 0;
  if (!(m > 3 && n / 1.8 < m - 1)) return;
  const auto jOff = [&](int k) { return std::abs(a.RowPt13[row][k] - a.RefPts[lead][k][13]); };
  const auto onOff = [&](int k) { return std::abs(PredictedOnset(row, k) - a.RefPts[lead][k][6]); };
  int tol2 = 5;
  for (;;) {
    ++tol2;
    int c2 = 0;
    for (int k = 1; k <= Stage3CycleCount(row); ++k)
      c2 += a.CycRejected[lead][k] == 0 && jOff(k) < tol2 && onOff(k) < tol2 ? 1 : 0;
    if (c2 >= 3 && c2 >= 0.75 * m) break;
  }
  for (int k = 1; k <= Stage3CycleCount(row); ++k)
    if (a.CycRejected[lead][k] == 0 && (jOff(k) >= 1.5 * tol2 || onOff(k) >= tol2)) a.CycRejected[lead][k] = 1;
}

// Step 4: the kept cycles whose window lies inside the record, averaged sample by sample.
int AverageCycles(int row, int lead) {
  AnalysisArrays& a = A();
  CheckedArray<std::int32_t, 1, kAvgLength> sum{};
  int count = 0;
  const auto& ecg = Glob().AnalysisECG[lead];
  for (int k = 1; k <= Stage3CycleCount(row); ++k) {
    if (a.CycRejected[lead][k] != 0) continue;
    const int start = PredictedOnset(row, k) - a.AvgOnsetPos;
    if (start < 1 || start + kAvgLength > Glob().SamplesPerRow) continue;
    ++count;
    for (int i = 1; i <= kAvgLength; ++i) sum[i] += ecg[start + i];
  }
  for (int i = 1; i <= kAvgLength; ++i)
    a.AvgCplx[lead][i] = static_cast<std::int16_t>(count > 0 ? RoundHalfEven(static_cast<double>(sum[i]) / count) : 0);
  if (count == 0) a.RecogFail[lead][0] = 1;
  return count;
}

void TraceLead(int lead, int n, int count) {
  if (Glob().TraceStage3b <= 0) return;
  FDebug().AddLine("  N=" + std::to_string(lead) + "  " + std::string(LeadNames()[lead].Str()) + "   " +
                   std::to_string(n) + "   " + std::to_string(count) + Ansi(" циклов"));
}

}  // namespace

ParamDeviation MaxParamDeviation(int row, int lead, int param, const CycleFlags& excluded) {
  const auto& c3 = A().C3[lead];
  ParamDeviation best;
  for (int k = 1; k <= Stage3CycleCount(row); ++k) {
    if (excluded[k] != 0) continue;
    const auto d = static_cast<float>(std::abs(c3[k][param] - c3[0][param]));
    if (best.Cycle == 0 || d > best.Deviation) best = {k, d};
  }
  return best;
}

void RejectOutlierCycles() {
  for (int r = 1; r <= Stage3RowCount(); ++r)
    for (int c = 1; c <= Glob().LeadsPerRow; ++c) {
      const int lead = RowLead(r, c);
      const int n = MarkCandidates(r, lead);
      if (n > 3) {
        RejectByAmplitude(r, lead, n);
        RejectByTiming(r, lead, n);
      }
      TraceLead(lead, n, AverageCycles(r, lead));
    }
}

}  // namespace veltrum
