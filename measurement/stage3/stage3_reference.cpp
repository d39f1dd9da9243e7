// Stage 3, the steps after the cycle loop of a pass: the reference lead of each row with the row
// tables it gives, the notch marks, the representative cycle of each lead and the reference intervals.
#include <cmath>
#include <cstdlib>

#include "measurement/stage3/agreement.h"
#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/signal_reads.h"
#include "measurement/stage3/stage3_points.h"
#include "measurement/stage3/stage3_rows.h"

namespace veltrum {
namespace {

AnalysisArrays& A() { return Arrays(); }

// ---- Reference lead ----

bool GoodCycle(int row, int lead, int k) {
  const AnalysisArrays& a = A();
  const double half = 0.5 * a.RRNormal;
  return a.Eks[row][k] == 0 && a.RowPt6[row][k] > 0 && a.RR[row][k] > half && a.RR[row][k - 1] > half &&
         a.RecogFail[lead][k] == 0;
}

// The Q nadir (type 7) or R apex (type 9) of the lead in cycle k, after the row's onset and tall
// enough; an R apex of a notched complex only in the second sweep.
bool HasWave(int row, int lead, int k, int type, bool secondSweep) {
  const AnalysisArrays& a = A();
  const auto& c3 = a.C3[lead][k];
  if (a.RefPts[lead][k][type] <= a.RowPt6[row][k]) return false;
  if (type == 7) return c3[4] >= 0.4;
  const bool plainR = a.RefPts[lead][k][11] == 0 && a.P3[lead][k][6] != 6;
  return c3[5] >= 0.6 && (plainR || secondSweep);
}

// Cycle k's wave matches that of the typical cycle T.
bool MatchesTypical(int row, int lead, int k, int t, int type, bool secondSweep) {
  const auto& c3 = A().C3[lead];
  if (!HasWave(row, lead, k, type, secondSweep)) return false;
  return type == 7 ? std::abs(c3[k][4] - c3[t][4]) < 1.0 : std::abs(c3[k][5] - c3[t][5]) < 2.0;
}

struct LeadScore {
  int Count = 0;
  double Mean2 = 0, Mean3 = 0;
};

bool Better(const LeadScore& l, const LeadScore& b) {
  const int m = l.Count;
  const double a2 = l.Mean2, a3 = l.Mean3;
  return b.Count == 0 || (m > b.Count && a2 < b.Mean2 + 2) || (m > b.Count + 4 && a2 < b.Mean2 + 5) ||
         (m == b.Count && ((a2 < b.Mean2 && a3 > b.Mean3 - 2) || (a2 < b.Mean2 + 2 && a2 + a3 > b.Mean2 + b.Mean3))) ||
         (m > b.Count - 3 && a2 < b.Mean2 - 2 && a2 + a3 > b.Mean2 + b.Mean3 + 2);
}

// Steps 3.2 to 3.4 for one lead: its type, typical cycle and the matching cycles' mean amplitudes. The
// sums stay in WorkReal2 and WorkReal3 (undivided when fewer than 2 cycles match), where the outlier
// rejection reads WorkReal2.
bool ScoreLead(int row, int lead, bool second, LeadScore& score, int& type, int& typical) {
  AnalysisArrays& a = A();
  int n = 0, q7 = 0, q9 = 0;
  for (int k = 1; k <= Stage3CycleCount(row); ++k) {
    if (!GoodCycle(row, lead, k)) continue;
    ++n;
    q7 += HasWave(row, lead, k, 7, second) ? 1 : 0;
    q9 += HasWave(row, lead, k, 9, second) ? 1 : 0;
  }
  a.RecogFail[lead][0] = n == 0 ? 1 : 0;
  if (n == 0) return false;
  if (q7 >= q9 && (n <= 2 * q7 || q7 > 3)) type = 7;
  else if (q7 < q9 && (n <= 2 * q9 || q9 > 3)) type = 9;
  else return false;
  typical = AgreeCyclesInLead(row, lead, type, n, second).Chosen;
  if (typical == 0) return false;
  AnalysisGlobals& g = Glob();
  g.WorkReal2 = g.WorkReal3 = 0;
  int m = 0;
  for (int k = 1; k <= Stage3CycleCount(row); ++k) {
    if (!GoodCycle(row, lead, k) || !MatchesTypical(row, lead, k, typical, type, second)) continue;
    ++m;
    const auto& c3 = a.C3[lead][k];
    g.WorkReal2 += static_cast<float>(type == 7 ? c3[4] : c3[5]);
    g.WorkReal3 += static_cast<float>(type == 7 ? c3[5] : (c3[8] > 0 ? c3[8] : c3[9]));
  }
  if (m < 2) return false;
  g.WorkReal2 /= static_cast<float>(m);
  g.WorkReal3 /= static_cast<float>(m);
  score = {m, g.WorkReal2, g.WorkReal3};
  return true;
}

// Steps 3.1 to 3.5; the best count of the last sweep.
int ChooseLead(int row) {
  AnalysisArrays& a = A();
  LeadScore best;
  for (int sweep = 1; sweep <= 2; ++sweep) {
    a.RefLead[row] = 0;
    best = {};
    for (int c = 1; c <= Glob().LeadsPerRow; ++c) {
      const int lead = RowLead(row, c);
      LeadScore score;
      int type = 0, typical = 0;
      if (!ScoreLead(row, lead, sweep == 2, score, type, typical) || !Better(score, best)) continue;
      best = score;
      a.RefLead[row] = static_cast<std::int16_t>(lead);
      a.RefLeadPoint[row] = static_cast<std::int16_t>(type);
      a.RefCycle[row] = static_cast<std::int16_t>(typical);
    }
    if (best.Count >= 3) break;
  }
  return best.Count;
}

// Steps 3.7 to 3.9.
void ReferenceRowTables(int row) {
  AnalysisArrays& a = A();
  for (int k = 1; k <= kStage3Cycles; ++k) {
    const int on = a.RowPt6[row][k], j = a.RowPt13[row][k];
    a.RowQrsDur[row][k] = static_cast<std::int16_t>(on < 1 || j < 1 ? 0 : j - on);
    a.RefMatch[row][k] = 0;
  }
  const int lead = a.RefLead[row], type = a.RefLeadPoint[row], t = a.RefCycle[row];
  for (int k = 1; k <= Stage3CycleCount(row); ++k) {
    if (a.Eks[row][k] != 0 || a.RowPt6[row][k] <= 0 || a.RowQrsDur[row][k] <= 0 || a.RecogFail[lead][k] != 0) continue;
    const auto& c3 = a.C3[lead];
    const bool match = type == 7 ? a.RefPts[lead][k][7] > a.RowPt6[row][k] && c3[k][4] >= 0.4 &&
                                       std::abs(c3[k][4] - c3[t][4]) < 1.0
                                 : a.RefPts[lead][k][9] > a.RowPt6[row][k] && c3[k][5] >= 0.6 &&
                                       std::abs(c3[k][5] - c3[t][5]) < 2.0;
    if (match) a.RefMatch[row][k] = 1;
  }
  a.RefWaveOffset = static_cast<std::int16_t>(a.RefPts[lead][t][type] - a.RowPt6[row][t]);
  S3().RowWaveOffset[row] = a.RefWaveOffset;
}

// Step 3.10: a notch on the QRS upstroke (the slope slows for one sample and picks up again) is blanked
// in Sig, so that the polyline of the next pass does not bend there; R and S0 stay.
void MarkNotches(int row) {
  AnalysisArrays& a = A();
  for (int k = 1; k <= Stage3CycleCount(row); ++k) {
    if (a.Eks[row][k] != 0) continue;
    for (int p = 1; p <= Glob().LeadsPerRow; ++p) {
      const int lead = OrderLead(row, p);
      const int on = a.RowPt6[row][k], r = lead ? a.R[lead][k] : 0;
      if (lead == 0 || on <= 0 || r <= 0 || a.Trem[lead] >= 2) continue;
      const auto x = [lead](int i) { return EcgAt(lead, i); };
      auto& sig = a.Sig[lead];
      for (int i = on; i <= r; ++i) sig[i] = static_cast<std::int16_t>(x(i));
      const auto keep = [&](int i) { return i == r || i == a.S0[lead][k]; };
      for (int i = on + 1; i <= r; ++i) {
        const int d0 = x(i) - x(i - 1);
        const int s = d0 > 1 ? 1 : (d0 < -1 ? -1 : 0);
        if (s == 0) continue;
        const int d1 = x(i + 1) - x(i), d2 = x(i + 2) - x(i + 1);
        if (!(s * d2 > 1 && std::abs(d1) < std::abs(d0) && std::abs(d1) < std::abs(d2))) continue;
        if (!keep(i)) sig[i] = kBlankSample;
        if (!keep(i + 1) && sig.InRange(i + 1)) sig[i + 1] = kBlankSample;
      }
    }
  }
}

// ---- Representative cycle ----

// Cycles after which the next beat comes early enough to cut the T short.
struct FollowerRule {
  bool Applies = false;
  bool CutShort(int row, int k) const {
    const AnalysisArrays& a = A();
    if (!Applies || k >= Stage3CycleCount(row) || a.RR[row][k] >= 200) return false;
    const int next = a.Arit[row][k + 1];
    return a.Eks[row][k + 1] == 4 || next == 7 || ((next == 1 || next == 5) && a.RR[row][k] < 150);
  }
};

FollowerRule MakeFollowerRule(int row) {
  const AnalysisArrays& a = A();
  int good = 0;
  for (int k = 1; k <= Stage3CycleCount(row) - 1; ++k) {
    if (a.Eks[row][k] != 0 || a.RowPt6[row][k] <= 0 || a.CycWideClass[row][k] != 0 || a.RowQrsDur[row][k] <= 0)
      continue;
    const int next = a.Arit[row][k + 1];
    const bool followed = a.Eks[row][k + 1] == 0 && next != 7 && ((next != 1 && next != 5) || a.RR[row][k] >= 150);
    if (a.RR[row][k] > 200 || followed) ++good;
  }
  return {good >= 2};
}

bool Recognised(int row, int lead, int k) {
  const AnalysisArrays& a = A();
  return a.Eks[row][k] == 0 && a.RowPt6[row][k] > 0 && a.RecogFail[lead][k] == 0;
}

bool Usable(int row, int lead, int k) {
  return Recognised(row, lead, k) && A().CycWideClass[row][k] == 0 && A().RowQrsDur[row][k] > 0;
}

// The medoid of parameter i over the usable cycles (parameter 13 together with 14); equal least sums
// after the first give the mean of the first and the last of them. Sets C3[lead][0][i] (with 14 and 11
// for i = 13).
void MedoidParameter(int row, int lead, int i, const FollowerRule& rule) {
  AnalysisArrays& a = A();
  const bool tWave = i == 13 || i == 14;
  const int n = Stage3CycleCount(row);
  CheckedArray<bool, 1, kStage3Cycles> inSet{}, candidate{};
  for (int k = 1; k <= n; ++k) {
    inSet[k] = Recognised(row, lead, k) && !(tWave && rule.CutShort(row, k));
    candidate[k] = inSet[k] && Usable(row, lead, k);
  }
  const auto& c3 = a.C3[lead];
  int first = 0, last = 0;
  double least = 0;
  for (int c = 1; c <= n; ++c) {
    if (!candidate[c]) continue;
    double sum = 0;
    for (int o = 1; o <= n; ++o) {
      if (o == c || !inSet[o]) continue;
      sum += std::abs(c3[c][i] - c3[o][i]);
      if (i == 13) sum += std::abs(c3[c][14] - c3[o][14]);
    }
    if (first == 0 || sum < least) {
      first = last = c;
      least = sum;
    } else if (sum == least) {
      last = c;
    }
  }
  if (first == 0) return;
  const auto take = [&](int p) { a.C3[lead][0][p] = (c3[first][p] + c3[last][p]) / 2; };
  take(i);
  if (i == 13) {
    take(14);
    take(11);
  }
}

// Verification runs: the plain mean of the usable cycles.
void MeanParameter(int row, int lead, int i) {
  AnalysisArrays& a = A();
  double sum = 0;
  int n = 0;
  for (int k = 1; k <= Stage3CycleCount(row); ++k) {
    if (!Usable(row, lead, k)) continue;
    sum += a.C3[lead][k][i];
    ++n;
  }
  a.C3[lead][0][i] = n > 0 ? sum / n : 0;
}

}  // namespace

bool ChooseReferenceLead(int row) {
  if (ChooseLead(row) < 2) {
    Glob().AnalysisFailed = true;
    Glob().ZaklFile.WriteLine(Ansi(" Мало нормальных комплексов, трудно разобратьтся "));
    return false;
  }
  ReferenceRowTables(row);
  MarkNotches(row);
  return true;
}

void RepresentativeCycles() {
  const bool verification = Glob().VerificationMode;
  for (int r = 1; r <= Stage3RowCount(); ++r) {
    const FollowerRule rule = MakeFollowerRule(r);
    for (int c = 1; c <= Glob().LeadsPerRow; ++c) {
      const int lead = RowLead(r, c);
      for (int i = 1; i <= kParamCount; ++i) {
        if (verification) {
          if (i == 6) MedoidParameter(r, lead, i, rule);
          else MeanParameter(r, lead, i);
        } else if (i != 11 && i != 14) {
          MedoidParameter(r, lead, i, rule);
        }
      }
    }
  }
}

void ReferenceIntervals() {
  AnalysisArrays& a = A();
  struct Interval {
    int K;
    std::int16_t* Op;
    const RowArr30* Point;
  };
  const Interval intervals[] = {{1, &a.Op1, &a.RowPt1},
                                {13, &a.Op13, &a.RowPt13},
                                {15, &a.Op15, &a.RowPt15},
                                {18, &a.Op18, &a.RowPt18},
                                {20, &a.Op20, &a.RowPt20}};
  for (int r = 1; r <= Stage3RowCount(); ++r) {
    for (const Interval& iv : intervals) {
      const int c = AgreePointAcrossCycles(r, iv.K).Chosen;
      if (c > 0) *iv.Op = static_cast<std::int16_t>(a.RowPt6[r][c] - (*iv.Point)[r][c]);
    }
    const int first = a.X6[r][1];
    if (a.Op1 > 0 && first > 0 && first - a.Op1 > 0) {
      a.Xt[r][0] = static_cast<std::int16_t>(first - a.Op1);
      if (a.RowPt6[r][1] == 0) a.RowPt6[r][1] = static_cast<std::int16_t>(first);
    }
  }
}

}  // namespace veltrum
