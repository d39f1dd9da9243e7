#include "measurement/stage1/stage1_cycles.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/debug_log.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage1/cycle_classification.h"
#include "measurement/stage1/cycle_stage_state.h"
#include "measurement/stage1/qrs_delineation.h"
#include "measurement/rpeaks/r_peak_search.h"
#include "measurement/stage1/rr_irregularity.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

AnalysisArrays& A() { return Arrays(); }
AnalysisGlobals& G() { return Glob(); }

int LeadsPerRow() { return G().LeadsPerRow; }
int Lead(int row, int column) { return LeadOfColumn(row, column, LeadsPerRow()); }
int X(int lead, int i) { return G().AnalysisECG[lead][i]; }

// A trace line given in UTF-8; converted to the working code page only while the trace is on.
void Trace(std::string_view utf8) {
  if (G().TraceStage1 > 0) FDebug().AddLine(Ansi(utf8));
}

// The refusal of stage 1: the common failure flag and its line in the conclusion file.
void RefuseFewCycles() {
  G().AnalysisFailed = true;
  G().ZaklFile.WriteLine(Ansi("Мало нормальных кардиоциклов "));
}

// R position of cycle k of the row: the first lead in lead order with an R there.
int RowR(int row, int k) {
  for (int p = 1; p <= LeadsPerRow(); ++p) {
    const int n = A().RLeadOrder[row][p];
    if (n >= 1 && n <= 12 && A().R[n][k] > 0) return A().R[n][k];
  }
  return 0;
}

void CopyLeadToBuffer(int lead) {
  G().LeadBuf2 = G().AnalysisECG[lead];  // one copy of the whole lead (2700 samples)
}

// ---- First survey (step 2) ----

// Step 2.3: intervals of the R-peak search's cycles and their first mean.
void FirstIntervals(int row) {
  AnalysisArrays& a = A();
  const int cikl = a.Cikl[row];
  a.RR[row][0] = static_cast<std::int16_t>(RowR(row, 1) - 20);
  int sum = 0, count = 0;
  for (int k = 1; k <= cikl - 1; ++k) {
    const int r1 = RowR(row, k), r2 = RowR(row, k + 1);
    if (r1 <= 0 || r2 <= 0) break;  // a cycle without R ends the intervals of the row
    a.RR[row][k] = static_cast<std::int16_t>(r2 - r1);
    sum += r2 - r1;
    ++count;
  }
  if (count > 0) a.RR_[row] = static_cast<std::int16_t>(RoundHalfEven(static_cast<double>(sum) / count));
  const int last = RowR(row, cikl);
  if (last > 0) a.RR[row][cikl] = static_cast<std::int16_t>(G().SamplesPerRow - 20 - last);
}

// Step 2.4: partial intervals at the record's edges; a last cycle too close to the end is excluded.
void RecordEdges(int row) {
  AnalysisArrays& a = A();
  const int cikl = a.Cikl[row];
  if (a.RR[row][0] < 0.93 * a.RR_[row]) a.RR[row][0] = 0;
  if (a.RR[row][cikl] < 86) a.Eks[row][cikl] = 3;
  if (a.RR[row][cikl] < 0.93 * a.RR_[row]) a.RR[row][cikl] = 0;
}

// Step 2.6: a first complex cut by the record start, or premature and wide, is dropped.
void CheckFirstCycle(int row) {
  AnalysisArrays& a = A();
  const double a1 = static_cast<double>(a.RR[row][1]) / a.RR_[row];
  const double b1 = a.RR[row][2] <= 0 ? 1.0 : static_cast<double>(a.RR[row][1]) / a.RR[row][2];
  const int strongest = a.RLeadOrder[row][1];
  const int r1 = strongest >= 1 && strongest <= 12 ? a.R[strongest][1] : 0;
  int cutLeads = 0;
  for (int c = 1; c <= LeadsPerRow(); ++c) {
    const int n = Lead(row, c);
    const int r = a.R[n][1], qs1 = a.QS1[n][1];
    const double wide = 1.25 * a.QS[n];
    if (r < 42 || (r < 106 && qs1 > wide && qs1 > 19) || (r < 112 && qs1 > wide && qs1 > 38)) ++cutLeads;
  }
  const bool prematureAndCut = (a1 < 0.85 || b1 < 0.85) && cutLeads > 1;
  if (prematureAndCut || r1 <= 20 || (a1 < 1.06 && b1 < 1.06 && r1 <= 30)) a.Eks[row][1] = 3;
}

// Step 2.7: mean RR of the row without short intervals and their partners.
void RowMeanRR(int row) {
  AnalysisArrays& a = A();
  const int cikl = a.Cikl[row];
  const double mean = a.RR_[row];
  int sum = 0, count = 0;
  for (int k = 1; k <= cikl - 2; ++k) {
    if (a.Eks[row][k] != 0) continue;
    const int rr = a.RR[row][k], next = a.RR[row][k + 1];
    if (rr < 0.6 * mean && k < cikl - 2 && (rr + next < 1.25 * mean || next > mean)) {
      ++k;  // this interval and the next one
      continue;
    }
    if (rr <= 1.5 * mean || rr <= 375) {
      sum += rr;
      ++count;
    }
  }
  if (count > 0) a.RR_[row] = static_cast<std::int16_t>(RoundHalfEven(static_cast<double>(sum) / count));
}

// True when the two intervals around cycle k are short together (or one of them is missing).
bool ShortAround(int row, int k, double mean) {
  const int before = A().RR[row][k - 1], after = A().RR[row][k];
  return before == 0 || after == 0 || (before + after) / mean < 1.2;
}

// Step 2.8: a cycle whose QRS swing is far above the typical one in several leads is an artefact.
void AmplitudeArtefacts(int row) {
  AnalysisArrays& a = A();
  for (int k = 1; k <= a.Cikl[row]; ++k) {
    if (a.Eks[row][k] != 0) continue;
    int e = 0, d = 0;
    for (int c = 1; c <= LeadsPerRow(); ++c) {
      const int n = Lead(row, c);
      if (a.DW[n] > 40) {
        if (a.QrsAmp[n][k] > 10 * a.DW[n]) a.isk[n][k] = 4;
        if (a.QrsAmp[n][k] > 8 * a.DW[n] && ShortAround(row, k, a.RR_[row])) a.isk[n][k] = 4;
      }
      if (a.isk[n][k] >= 1 && a.isk[n][k] <= 4) ++e;
      if (a.isk[n][k] >= 5) ++d;
    }
    if (e > 2 || d >= LeadsPerRow() / 2.0) a.Eks[row][k] = 3;
  }
}

// Step 2 for one row; false when the ECG is refused.
bool FirstSurvey(int row, int& rrSum) {
  AnalysisArrays& a = A();
  FindRPeaks(1, row);
  if (G().AnalysisFailed) return false;
  if (a.Cikl[row] < 3) {
    RefuseFewCycles();
    return false;
  }
  FirstIntervals(row);
  if (a.RR_[row] <= 0) {  // no interval at all: no ratio can be formed
    RefuseFewCycles();
    return false;
  }
  RecordEdges(row);
  SelectQrsDuration(row);
  CheckFirstCycle(row);
  RowMeanRR(row);
  AmplitudeArtefacts(row);
  rrSum += a.RR_[row];
  return true;
}

int MeanOfRowMeans() {
  int sum = 0;
  for (int r = 1; r <= G().RowCount; ++r) sum += A().RR_[r];
  return RoundHalfEven(static_cast<double>(sum) / G().RowCount);
}

// Steps 4 and 7: classification of every normal cycle, once more with the weaker rules of the repeat
// pass when an ectopic-like cycle was found.
bool ClassificationPass(const char* traceLine) {
  AnalysisArrays& a = A();
  CycleStageState& s = CycleState();
  for (;;) {
    for (int r = 1; r <= G().RowCount; ++r) {
      for (int k = 1; k <= a.Cikl[r]; ++k)
        if (a.Eks[r][k] == 0) ClassifyCycles(r, k);
      Trace(traceLine);
      MeanRowRR(r);
      if (G().AnalysisFailed) return false;
    }
    a.R_R = static_cast<std::int16_t>(MeanOfRowMeans());
    if (s.PassRepeat || a.Ekstr == 0) return true;
    s.PassRepeat = true;
  }
}

// Step 6: delineation with isolines, and exclusion of complexes far beyond the typical one.
void DelineateWithIsolines(int row) {
  AnalysisArrays& a = A();
  for (int k = 1; k <= a.Cikl[row]; ++k) {
    AgreeQrsBounds(row, k);
    FindIsoline(false, row, k);
    DelineateCycleLeads(row, k);
  }
  SelectQrsDuration(row);
  for (int k = 1; k <= a.Cikl[row]; ++k) {
    if (a.Eks[row][k] != 0) continue;
    for (int c = 1; c <= LeadsPerRow(); ++c) {
      const int n = Lead(row, c);
      const bool far = (a.QS[n] > 0 && a.QS1[n][k] > 8 * a.QS[n]) || (a.DW[n] > 0 && a.QrsAmp[n][k] > 8 * a.DW[n]);
      if (far && ShortAround(row, k, a.R_R)) a.Eks[row][k] = 3;
    }
  }
}

// ---- Final survey (step 8) ----

void MeanHeights(int row) {
  AnalysisArrays& a = A();
  for (int c = 1; c <= LeadsPerRow(); ++c) {
    const int n = Lead(row, c);
    int sr = 0, ss = 0, count = 0;
    for (int k = 1; k <= a.Cikl[row]; ++k) {
      if (a.Eks[row][k] != 0 || a.R[n][k] <= 0) continue;
      sr += a.RAmp[n][k];
      ss += a.SAmp[n][k];
      ++count;
    }
    a.HR0[n] = static_cast<std::int16_t>(count > 0 ? RoundHalfEven(static_cast<double>(sr) / count) : 0);
    a.HS0[n] = static_cast<std::int16_t>(count > 0 ? RoundHalfEven(static_cast<double>(ss) / count) : 0);
  }
}

// Step 8.4: leads by descending max(HR0, HS0); the later column takes a tie.
void ProcessingOrder(int row) {
  AnalysisArrays& a = A();
  bool placed[13] = {};
  std::string line;
  for (int i = 1; i <= LeadsPerRow(); ++i) {
    int best = INT_MIN, chosen = 0;
    for (int c = 1; c <= LeadsPerRow(); ++c) {
      const int n = Lead(row, c);
      if (placed[n]) continue;
      if (a.HR0[n] >= best) best = a.HR0[n], chosen = n;
      if (a.HS0[n] >= best) best = a.HS0[n], chosen = n;
    }
    placed[chosen] = true;
    a.Porad[row][i] = static_cast<std::uint8_t>(chosen);
    line += std::to_string(chosen) + "  ";
  }
  Trace("Порядок обработки строк ");
  Trace(line);
}

// Step 8.6: an R of a weaker lead outside both strongest complexes is delineated again inside them.
void RedelineateStrayR(int row) {
  AnalysisArrays& a = A();
  const int p1 = a.Porad[row][1], p2 = a.Porad[row][2];
  for (int c = 1; c <= LeadsPerRow(); ++c) {
    const int n = Lead(row, c);
    if (n == p1 || n == p2) continue;
    for (int k = 1; k <= a.Cikl[row]; ++k) {
      if (a.Eks[row][k] != 0 || a.R[n][k] <= 0 || a.Qn[p1][k] <= 0 || a.ST[p1][k] <= 0) continue;
      const int r = a.R[n][k];
      const bool before = r < a.Qn[p1][k] - 5 && r < a.Qn[p2][k] - 5;
      const bool after = r > a.ST[p1][k] && r > a.ST[p2][k];
      if (!before && !after) continue;
      CopyLeadToBuffer(n);
      FindQrsPoints(a.Qn[p1][k], std::min<int>(a.ST[p1][k], G().SamplesPerRow - 5), n, k);
      const QrsPoints& q = CurQrsPoints();
      a.Qn[n][k] = q.Qn, a.Q0[n][k] = q.Q0, a.R3[n][k] = q.R3, a.S1[n][k] = q.S1, a.R[n][k] = q.R;
      a.S0[n][k] = q.S0, a.R2[n][k] = q.R2, a.S2[n][k] = q.S2, a.ST[n][k] = q.ST;
    }
  }
}

bool FinalSurvey(int row) {
  AnalysisArrays& a = A();
  int normal = 0;
  for (int k = 1; k <= a.Cikl[row]; ++k) {
    if (a.Eks[row][k] != 0) {
      for (int c = 1; c <= LeadsPerRow(); ++c) a.isk[Lead(row, c)][k] = 0;
    } else {
      ++normal;
    }
  }
  if (normal < 2) {
    RefuseFewCycles();
    return false;
  }
  MeanHeights(row);
  ProcessingOrder(row);
  RedelineateStrayR(row);
  CheckRRIrregularity(row);
  InsertMissedBeats(row);
  if (a.Cikl[row] > 30) a.Cikl[row] = 30;
  return true;
}

// Step 9: mean RR of the record, heart rate and its range, mean RR between normal cycles.
void Rates() {
  AnalysisArrays& a = A();
  a.R_R = static_cast<std::int16_t>(MeanOfRowMeans());
  a.Css = static_cast<std::int16_t>(a.R_R > 0 ? RoundHalfEven(15000.0 / a.R_R) : 0);
  // micss holds the longest and macss the shortest interval until here.
  if (a.micss > 0) a.micss = static_cast<std::int16_t>(RoundHalfEven(15000.0 / a.micss));
  if (a.macss > 0) a.macss = static_cast<std::int16_t>(RoundHalfEven(15000.0 / a.macss));
  int sum = 0, count = 0;
  for (int r = 1; r <= G().RowCount; ++r)
    for (int k = 1; k <= a.Cikl[r] - 1; ++k)
      if (a.Eks[r][k] == 0 && a.Eks[r][k + 1] == 0) {
        sum += a.RR[r][k];
        ++count;
      }
  if (count > 0) a.RRNormal = static_cast<std::int16_t>(RoundHalfEven(static_cast<double>(sum) / count));
}

// Step 10: 0.16 units per sample is 0.4 mV/s at 250 samples per second.
void DriftExclusion() {
  AnalysisArrays& a = A();
  for (int r = 1; r <= G().RowCount; ++r)
    for (int c = 1; c <= LeadsPerRow(); ++c) {
      const int n = Lead(r, c);
      const int cikl = a.Cikl[r];
      for (int k = 1; k <= cikl - 1; ++k) {
        if (a.uiz[n][k] > kMissingReal && std::fabs(a.uiz[n][k]) >= 0.16) {
          a.isk[n][k] = 5;
          if (k == cikl - 1) a.isk[n][cikl] = 5;
        }
      }
    }
}

}  // namespace

void Stage1Cycles() {
  AnalysisArrays& a = A();
  CycleStageState& s = CycleState();
  ClearStage1Tables();
  FillAll(s.OffBaseStart, std::uint8_t{0});
  if (!SupportedLeadsPerRow(G().LeadsPerRow) || G().RowCount < 1 || G().RowCount > 2) {
    G().AnalysisFailed = true;  // the tables hold two rows of 6 or one of 12 channels only
    return;
  }
  int rrSum = 0;
  for (int r = 1; r <= G().RowCount; ++r)
    if (!FirstSurvey(r, rrSum)) return;
  a.R_R = static_cast<std::int16_t>(RoundHalfEven(static_cast<double>(rrSum) / G().RowCount));
  s.PassRepeat = false;
  s.Stage1Pass = 1;
  if (!ClassificationPass("   1 проход без учета изол.")) return;
  CycleSlopeValues();
  s.Stage1Pass = 2;
  for (int r = 1; r <= G().RowCount; ++r) DelineateWithIsolines(r);
  if (!ClassificationPass("   2 проход c учетом изол.")) return;
  for (int r = 1; r <= G().RowCount; ++r)
    if (!FinalSurvey(r)) return;
  Rates();
  DriftExclusion();
}

// ---- Per-cycle delineation ----

namespace {

int WindowStart(int row, int k, int lead) {
  const int x6 = A().X6[row][k];
  const int start = x6 > 0 ? x6 - 10 : A().R[lead][k] - 38;
  return start < 7 ? 7 : start;
}

// 0 when the lead has no window (no agreed end and no S).
int WindowEnd(int row, int k, int lead) {
  const AnalysisArrays& a = A();
  const bool longRR = a.RR[row][k] > 120;
  int end;
  if (a.QrsEnd[row][k] > 0) {
    end = a.QrsEnd[row][k] + (longRR ? 13 : 2);
  } else {
    if (a.S0[lead][k] == 0) return 0;
    end = a.S0[lead][k] + (longRR ? 33 : 23);
  }
  return end > G().SamplesPerRow - 6 ? G().SamplesPerRow - 6 : end;
}

void StoreAmplitudes(int n, int k) {
  AnalysisArrays& a = A();
  const QrsPoints& q = CurQrsPoints();
  int ramp = X(n, q.R) - X(n, q.Qn);
  int samp = X(n, q.Qn) - X(n, q.S0);
  if (q.R2 > 0) {
    const int trough = q.S2 > 0 ? q.S2 : q.ST;
    const int w = X(n, q.R2) - X(n, trough);
    if (ramp + samp < w) {  // the later wave is the larger one
      ramp = X(n, q.R2) - X(n, q.Qn);
      samp = X(n, q.Qn) - X(n, trough);
    }
  }
  a.QS1[n][k] = static_cast<std::int16_t>(q.ST - q.Qn);
  a.RAmp[n][k] = static_cast<std::int16_t>(ramp < 0 ? 0 : ramp);
  a.SAmp[n][k] = static_cast<std::int16_t>(samp < 0 ? 0 : samp);
  a.QrsAmp[n][k] = static_cast<std::int16_t>(a.RAmp[n][k] + a.SAmp[n][k]);
}

// Step 8 of the per-lead delineation: a base-line shift across the complex excludes the lead.
void MarkLevelShift(int n, int k) {
  AnalysisArrays& a = A();
  const QrsPoints& q = CurQrsPoints();
  const int h = X(n, q.Qn) - X(n, q.ST);
  CycleState().LevelShift = static_cast<std::int16_t>(h);
  const int amp = a.QrsAmp[n][k];
  const bool shifted = (h > 80 && (2 * h > amp || a.RAmp[n][k] < h)) || amp < 1.25 * h || h < -100 ||
                       (h < -75 && h < -0.7 * amp) || (h < -40 && h < -0.8 * amp);
  if (shifted && a.isk[n][k] == 0) a.isk[n][k] = 5;
  if (!shifted && a.isk[n][k] == 5) a.isk[n][k] = 0;
}

}  // namespace

void DelineateCycleLeads(int row, int k) {
  AnalysisArrays& a = A();
  for (int c = 1; c <= LeadsPerRow(); ++c) {
    const int n = Lead(row, c);
    if (a.R[n][k] == 0) continue;
    const int start = WindowStart(row, k, n);
    const int end = WindowEnd(row, k, n);
    if (end == 0) continue;
    CopyLeadToBuffer(n);
    FindQrsPoints(start, end, n, k);
    const QrsPoints& q = CurQrsPoints();
    if (q.Qn == 0 || q.ST == 0) continue;
    if (a.diz[n][k] > 0 && a.uiz[n][k] > kMissingReal) {
      const double bl = (start - a.izl[n][k]) * a.uiz[n][k] + G().WorkReal3;
      if (std::fabs(X(n, start) - bl) > 25) CycleState().OffBaseStart[n][k] = 1;
    }
    a.Qn[n][k] = q.Qn, a.Q0[n][k] = q.Q0, a.R3[n][k] = q.R3, a.S1[n][k] = q.S1, a.R[n][k] = q.R;
    a.S0[n][k] = q.S0, a.R2[n][k] = q.R2, a.S2[n][k] = q.S2, a.ST[n][k] = q.ST;
    StoreAmplitudes(n, k);
    MarkLevelShift(n, k);
  }
}

// ---- Base-line drift ----

namespace {

constexpr double kNone = kMissingReal;

struct SlopeLists {
  CheckedArray<double, 1, 40> s{};
  CheckedArray<int, 1, 40> count{};
  CheckedArray<int, 1, 40> cross{};
};

// Step 1: an entry agreeing with the previous taken entry (at most 2 intervals away) counts for both.
void AlongRecordAgreement(SlopeLists& l, int intervals) {
  int p = 0;
  for (int m = 1; m <= intervals; ++m) {
    if (l.s[m] <= kNone) continue;
    if (p > 0 && m - p <= 2 && std::fabs(l.s[m] - l.s[p]) < 0.1) {
      l.count[p] += 1;
      l.count[m] = 1;
    }
    p = m;
  }
}

void CrossAgreement(SlopeLists& x, SlopeLists& y, int k) {
  if (x.s[k] > kNone && std::fabs(x.s[k] - y.s[k]) < 0.1) {
    x.cross[k] += 1;
    y.cross[k] += 1;
  }
}

void LeadSlopes(int row, int n) {
  AnalysisArrays& a = A();
  const int intervals = a.Cikl[row] - 1;
  SlopeLists sR, sS, sQ;
  for (int k = 1; k <= intervals; ++k) {
    sR.s[k] = sS.s[k] = sQ.s[k] = kNone;
    const int rr = a.RR[row][k];
    if (rr <= 0) continue;
    const bool normalPair = a.Eks[row][k] == 0 && a.Eks[row][k + 1] == 0;
    if (normalPair && a.R[n][k] > 0 && a.R[n][k + 1] > 0)
      sR.s[k] = static_cast<double>(X(n, a.R[n][k + 1]) - X(n, a.R[n][k])) / rr;
    if (normalPair && a.S0[n][k] > 0 && a.S0[n][k + 1] > 0)
      sS.s[k] = static_cast<double>(X(n, a.S0[n][k + 1]) - X(n, a.S0[n][k])) / rr;
    if (a.Q0[n][k] > 0 && a.Q0[n][k + 1] > 0)
      sQ.s[k] = static_cast<double>(X(n, a.Q0[n][k + 1]) - X(n, a.Q0[n][k])) / rr;
  }
  AlongRecordAgreement(sR, intervals);
  AlongRecordAgreement(sS, intervals);
  AlongRecordAgreement(sQ, intervals);
  for (int k = 1; k <= intervals; ++k) {
    CrossAgreement(sR, sS, k);
    CrossAgreement(sR, sQ, k);
    CrossAgreement(sS, sQ, k);
    const int scoreR = sR.count[k] + sR.cross[k];
    const int scoreS = sS.count[k] + sS.cross[k];
    const int scoreQ = sQ.count[k] + sQ.cross[k];
    if (scoreQ >= scoreR && scoreQ >= scoreS) a.uiz[n][k] = sQ.s[k];
    else if (scoreR >= scoreQ && scoreR >= scoreS) a.uiz[n][k] = sR.s[k];
    else a.uiz[n][k] = sS.s[k];
  }
}

}  // namespace

void CycleSlopeValues() {
  for (int r = 1; r <= G().RowCount; ++r)
    for (int c = 1; c <= LeadsPerRow(); ++c) LeadSlopes(r, Lead(r, c));
}

// ---- Typical complex and QRS duration ----

namespace {

// Step 2.1: the usable cycles of the lead by QRS duration, longest first.
int OrderByDuration(int row, int n) {
  AnalysisArrays& a = A();
  CycleStageState& s = CycleState();
  const int cikl = a.Cikl[row];
  bool listed[41] = {};
  int length = 0;
  for (int pick = 1; pick <= cikl; ++pick) {
    int best = 0, bestQs = 0;
    for (int k = 1; k <= cikl; ++k) {
      if (listed[k] || a.R[n][k] <= 0 || a.Eks[row][k] != 0) continue;
      if (best == 0 || a.QS1[n][k] > bestQs) best = k, bestQs = a.QS1[n][k];
    }
    if (best == 0 || bestQs <= 0) break;
    listed[best] = true;
    s.QrsOrder[n][++length] = static_cast<std::uint8_t>(best);
  }
  a.PeakCnt[n] = static_cast<std::int16_t>(length);
  return length;
}

// Step 2.3: interpolated, premature or off-base complexes do not qualify as typical.
bool QualifiesAsTypical(int row, int n, int c) {
  const AnalysisArrays& a = A();
  const int before = a.RR[row][c - 1], after = a.RR[row][c];
  const double mean = a.RR_[row];
  if (before > 0 && after > 0 && mean > 0) {
    const double sum = (before + after) / mean;
    if (sum > 0.85 && sum < 1.13) return false;
    if (before / mean < 0.8) return false;
    if (before / mean < 0.94 && after / mean > 1.06) return false;
  }
  return CycleState().OffBaseStart[n][c] != 1;
}

void TypicalComplex(int row, int n, int length) {
  AnalysisArrays& a = A();
  const CycleStageState& s = CycleState();
  const int m0 = RoundHalfEven(0.6 * length);
  a.DW[n] = a.QS[n] = a.HR0[n] = a.HS0[n] = 0;
  // The candidates are the shorter complexes, from list position m0 to the end.
  std::vector<int> qualifying;
  for (int i = m0; i <= length; ++i)
    if (QualifiesAsTypical(row, n, s.QrsOrder[n][i])) qualifying.push_back(s.QrsOrder[n][i]);
  int typical = 0;
  long bestScore = 0;
  for (const int c : qualifying) {
    long score = 0;
    for (const int o : qualifying)
      score += 10L * std::abs(a.QS1[n][c] - a.QS1[n][o]) + std::abs(a.RAmp[n][c] - a.RAmp[n][o]) +
               std::abs(a.SAmp[n][c] - a.SAmp[n][o]);
    if (typical == 0 || score < bestScore) typical = c, bestScore = score;
  }
  if (typical == 0) {
    a.HR0[n] = a.HS0[n] = kBlankSample;
    return;
  }
  a.QS[n] = a.QS1[n][typical];
  a.DW[n] = a.QrsAmp[n][typical];
  a.HR0[n] = a.RAmp[n][typical];
  a.HS0[n] = a.SAmp[n][typical];
}

// Step 3: the QRS duration of the row's lead nearest all others, the two shortest left out.
void RecordQrsDuration(int row) {
  AnalysisArrays& a = A();
  bool out[13] = {};
  for (int drop = 0; drop < 2; ++drop) {
    int shortest = 0;
    for (int c = 1; c <= LeadsPerRow(); ++c) {
      const int n = Lead(row, c);
      if (out[n] || a.QS[n] <= 0 || a.QS[n] >= 100) continue;
      if (shortest == 0 || a.QS[n] < a.QS[shortest]) shortest = n;
    }
    if (shortest > 0) out[shortest] = true;
  }
  int chosen = 0;
  long bestSum = 0;
  for (int c = 1; c <= LeadsPerRow(); ++c) {
    const int n = Lead(row, c);
    if (out[n] || a.QS[n] <= 0) continue;
    long sum = 0;
    for (int d = 1; d <= LeadsPerRow(); ++d) {
      const int m = Lead(row, d);
      if (m != n && !out[m] && a.QS[m] > 0) sum += std::abs(a.QS[n] - a.QS[m]);
    }
    if (chosen == 0 || sum < bestSum) chosen = n, bestSum = sum;
  }
  a.Qs00 = chosen > 0 ? a.QS[chosen] : 0;
}

}  // namespace

void SelectQrsDuration(int row) {
  AnalysisArrays& a = A();
  CycleStageState& s = CycleState();
  Trace("Длительность QRS (ci:QS1)");
  for (int c = 1; c <= LeadsPerRow(); ++c)
    for (int k = 1; k <= a.Cikl[row]; ++k) s.QrsOrder[Lead(row, c)][k] = 0;
  for (int c = 1; c <= LeadsPerRow(); ++c) {
    const int n = Lead(row, c);
    const int length = OrderByDuration(row, n);
    if (G().TraceStage1 > 0) {
      std::string line = "n=" + std::to_string(n);
      for (int i = 1; i <= length; ++i)
        line.append(1, '\t').append(std::to_string(i)).append("=").append(std::to_string(s.QrsOrder[n][i]))
            .append(":").append(std::to_string(a.QS1[n][s.QrsOrder[n][i]]));
      Trace(line);
    }
    if (length > 2) {
      TypicalComplex(row, n, length);
    } else {
      a.HR0[n] = a.HS0[n] = kBlankSample;
    }
  }
  RecordQrsDuration(row);
  if (G().TraceStage1 > 0) {
    Trace("Qs00=" + std::to_string(a.Qs00) + "    ср.DW-QS-HR-HS по стр");
    std::string line;
    for (int c = 1; c <= LeadsPerRow(); ++c) {
      const int n = Lead(row, c);
      line += std::to_string(n) + "=" + std::to_string(a.DW[n]) + "-" + std::to_string(a.QS[n]) + "-" +
              std::to_string(a.HR0[n]) + "-" + std::to_string(a.HS0[n]) + "    ";
    }
    Trace(line);
  }
}

}  // namespace veltrum
