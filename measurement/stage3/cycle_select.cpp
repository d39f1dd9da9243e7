// Intermittent wide-QRS cycles: a minority of normal cycles whose QRS is clearly longer than the others'
// and whose shape changes in several leads (a bundle-branch pattern or pre-excitation coming and going).
#include "measurement/stage3/cycle_select.h"

#include <cmath>
#include <cstdlib>

#include "measurement/stage3/complex_description.h"
#include "measurement/stage3/stage3_rows.h"

namespace veltrum {
namespace {

AnalysisArrays& A() { return Arrays(); }
int PerRow() { return Glob().LeadsPerRow; }

int FailedLeads(int row, int k) {
  int n = 0;
  for (int c = 1; c <= PerRow(); ++c) n += A().RecogFail[RowLead(row, c)][k] != 0 ? 1 : 0;
  return n;
}

// Step 2: the longest QRS of the normal cycles after the first that most leads recognised.
int LongestQrs() {
  int longest = 0;
  for (int r = 1; r <= Stage3RowCount(); ++r)
    for (int k = 2; k <= Stage3CycleCount(r); ++k) {
      const int dur = A().RowQrsDur[r][k];
      if (A().Eks[r][k] == 0 && dur > 0 && FailedLeads(r, k) < 3 && A().RowPt6b[r][k] > 0 && dur > longest)
        longest = dur;
    }
  return longest;
}

// Steps 4 and 5: whether the durations show a clear narrow group beside the longest, with shape changes.
bool ClearWideGroup(int longest) {
  int changed = 0, shortest = 1000;
  for (int r = 1; r <= Stage3RowCount(); ++r)
    for (int k = 2; k <= Stage3CycleCount(r); ++k) {
      const int eks = A().Eks[r][k], dur = A().RowQrsDur[r][k];
      if ((eks != 0 && eks != 4) || dur <= 0 || FailedLeads(r, k) >= 6) continue;
      if ((eks == 0 || dur < 0.75 * longest) && CompareWithReference(r, k)) ++changed;
      if (A().RowPt6b[r][k] > 0 && dur < 0.75 * longest && dur < shortest) shortest = dur;
    }
  if (shortest > 0.75 * longest) return false;
  return changed > 0 ||
         (shortest <= 0.7 * longest && (shortest <= 0.6 * longest || (shortest < 36 && longest - shortest > 14)));
}

// A notched or RSR' QRS (or an R' nearly as tall as R) with a small last S and a mainly negative T.
bool BundlePattern(int lead, int k) {
  const AnalysisArrays& a = A();
  if (a.RecogFail[lead][k] != 0) return false;
  const auto& c3 = a.C3[lead][k];
  const int rs = a.P3[lead][k][6];
  const bool notched = rs == 6 || (rs == 5 && c3[5] - 8 < c3[6]);
  return notched && c3[9] < c3[7] / 2 && c3[13] < c3[14];
}

struct WideCounts {
  int Right = 0, Left = 0, PreExc = 0, Wide = 0;
};

// Step 6 for one wide cycle.
void CountWidePattern(int r, int k, WideCounts& n) {
  const AnalysisArrays& a = A();
  ++n.Wide;
  int vR = 0, vL = 0, vD = 0;
  for (int c = 1; c <= PerRow(); ++c) {
    const int lead = RowLead(r, c);
    const bool pattern = BundlePattern(lead, k);
    if (pattern && (lead == 7 || lead == 8)) ++vR;
    if (pattern && (lead == 1 || lead == 5 || lead == 11 || lead == 12)) ++vL;
    if (a.RecogFail[lead][k] == 0 && a.AtrAmp[lead] < 6 && a.P3[lead][k][2] == 2) ++vD;
  }
  if (vD > PerRow() / 4.0) ++n.PreExc;
  else if (vR > 1 || vR > vL) ++n.Right;
  else if (vL > 1) ++n.Left;
}

// Step 6 for one narrow cycle: it matches the reference when most leads' onsets lie at the row's.
void MatchNarrowCycle(int r, int k) {
  AnalysisArrays& a = A();
  if (a.RefMatch[r][k] == 1) return;
  int agreeing = 0;
  for (int c = 1; c <= PerRow(); ++c) {
    const int lead = RowLead(r, c);
    if (a.RecogFail[lead][k] == 0 && std::abs(a.RowPt6[r][k] - a.RefPts[lead][k][6]) < 7) ++agreeing;
  }
  if (agreeing >= PerRow() - 2) a.RefMatch[r][k] = 1;
}

std::uint8_t WideClass(const WideCounts& n) {
  if (n.Right + n.Left + n.PreExc == 0) return wqNone;
  if (n.PreExc >= n.Right && n.PreExc >= n.Left && n.PreExc > 1 && n.PreExc > n.Wide / 2.0) return wqPreExcitation;
  if (n.Right > n.Left && n.Right > 1) return wqRightBundle;
  if (n.Left > n.Right && n.Left > 1) return wqLeftBundle;
  return wqNone;
}

// Step 8, second part: a lead of the row left without a usable cycle gets back the normal cycles that
// were excluded for it, and pass 2 is run once more.
void FreeCyclesOfEmptyLeads(int r) {
  AnalysisArrays& a = A();
  const auto usableNormal = [&](int k) { return a.Eks[r][k] == 0 && a.CycWideClass[r][k] == 0; };
  for (int c = 1; c <= PerRow(); ++c) {
    const int lead = RowLead(r, c);
    bool hasUsable = false;
    for (int k = 1; k <= Stage3CycleCount(r); ++k) hasUsable = hasUsable || (usableNormal(k) && a.RecogFail[lead][k] == 0);
    if (hasUsable) continue;
    for (int k = 1; k <= Stage3CycleCount(r); ++k) {
      if (!usableNormal(k) || a.RecogFail[lead][k] == 0 || a.R[lead][k] <= 0 || a.isk[lead][k] <= 3) continue;
      a.RecogFail[lead][k] = 0;
      a.isk[lead][k] = 0;
      if (RecogCtx().Stage3Pass == 2) RecogCtx().Stage3Pass = 1;
    }
  }
}

void MarkWideCycles(int longest) {
  AnalysisArrays& a = A();
  for (int r = 1; r <= Stage3RowCount(); ++r) {
    for (int k = 1; k <= Stage3CycleCount(r); ++k) {
      const int dur = a.RowQrsDur[r][k];
      if (a.Eks[r][k] == 0) {
        if (dur > 0.83 * longest) a.CycWideClass[r][k] = a.WideQrsClass;
        if (dur == 0) a.Eks[r][k] = 3;
      } else if (a.Eks[r][k] == 4 && dur < 0.75 * longest && RecogCtx().Stage3Pass == 2) {
        a.Eks[r][k] = 0;  // a narrow beat taken for ventricular is normal
      }
    }
    FreeCyclesOfEmptyLeads(r);
  }
}

// y deviates from its typical value z by more than `factor` times, upwards by more than `more` units or
// downwards by more than `less` (the first level of a swing or height).
bool Beyond(double y, double z, double factor, double more, double less) {
  return (y > factor * z && y > z + more) || (y < z / factor && y < z - less);
}
// y deviates by more than `factor` times either way and by more than `diff` units (the higher levels).
bool Beyond(double y, double z, double factor, double diff) {
  return (y > factor * z || y < z / factor) && std::abs(y - z) > diff;
}

}  // namespace

bool CompareWithReference(int row, int k) {
  const AnalysisArrays& a = A();
  int sumA = 0, sumB = 0, big = 0, chest = 0, any = 0;
  for (int c = 1; c <= PerRow(); ++c) {
    const int l = RowLead(row, c);
    if (a.R[l][k] == 0 || a.isk[l][k] >= 4) continue;
    const double q = a.QrsAmp[l][k], d = a.DW[l];
    int swing = 0;
    if (d > 0) {  // no typical swing, no swing level
      if (Beyond(q, d, 1.3, 35, 30)) {
        swing = 1;
        ++sumA;
      }
      if (Beyond(q, d, 1.6, 50)) swing = 2;
      if (Beyond(q, d, 2, 70)) {
        swing = 3;
        ++sumA;
      }
    }
    int height = 0;
    const double hr = a.HR0[l], hs = a.HS0[l];
    if (hr > kBlankSample) {
      const double y = a.RAmp[l][k];
      if (Beyond(y, hr, 1.4, 35, 30)) height = 1;
      if (Beyond(y, hr, 1.6, 50)) height = 2;
      if (Beyond(y, hr, 2, 70)) height = 3;
    }
    if (hs > kBlankSample && Beyond(a.SAmp[l][k], hs, 1.4, 35, 30)) {
      const double y = a.SAmp[l][k];
      if (height < 1) height = 1;
      if (height < 2 && Beyond(y, hs, 1.6, 50)) height = 2;
      if (height < 3 && Beyond(y, hs, 2, 70)) height = 3;
    }
    if (height > 0) ++sumB;
    if (height > 2) ++sumB;
    if (swing + height > 2) {
      ++big;
      if (l > 6) ++chest;
    }
    if (swing > 0 || height > 0) ++any;
  }
  return chest > 0 && big > 1 && any > 2 && (sumA > 3 || sumB > 3 || sumA + sumB > 4);
}

void ClassifyWideQrsCycles() {
  AnalysisArrays& a = A();
  FillAll(a.CycWideClass, std::uint8_t{0});
  a.WideQrsClass = wqNone;
  const int longest = LongestQrs();
  if (longest < 30 || !ClearWideGroup(longest)) return;
  WideCounts n;
  for (int r = 1; r <= Stage3RowCount(); ++r)
    for (int k = 1; k <= Stage3CycleCount(r); ++k) {
      if (a.Eks[r][k] != 0) continue;
      if (a.RowQrsDur[r][k] <= 0.83 * longest) MatchNarrowCycle(r, k);
      else CountWidePattern(r, k, n);
    }
  a.WideQrsClass = WideClass(n);
  if (a.WideQrsClass != wqNone) MarkWideCycles(longest);
}

}  // namespace veltrum
