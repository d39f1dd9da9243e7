#include "measurement/prepare/ecg_prepare.h"

#include <algorithm>
#include <cstdlib>

#include "archive/analysis_globals.h"
#include "archive/pacient_info.h"
#include "archive/veltrum_ecg_db.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/rpeaks/r_peak_search.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

using Lead = CheckedArray<std::int16_t, 1, ECGBufLen>;

std::int16_t Sample(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

template <typename F>
void ForRowLeads(int row, F f) {
  const int lpr = Glob().LeadsPerRow;
  for (int c = 1; c <= lpr; ++c) f(LeadOfColumn(row, c, lpr));
}

// Step 1.2: 5-point mean; the ends take the nearest mean.
void FivePointMean(Lead& x, int n) {
  Lead& s = Glob().LeadBuf;
  s = x;
  for (int i = 3; i <= n - 2; ++i)
    s[i] = Sample(RoundHalfEven((x[i - 2] + x[i - 1] + x[i] + x[i + 1] + x[i + 2]) * 0.2));
  s[1] = s[2] = s[3];
  s[n - 1] = s[n] = s[n - 2];
  for (int i = 1; i <= n; ++i) x[i] = s[i];
}

// Step 1.3: how strongly the smoothed lead still zig-zags with a period of 4 samples.
int ZigZagSum(const Lead& x, int n) {
  int sum = 0;
  for (int i = 7; i <= n - 7; ++i) {
    const int d[6] = {x[i] - x[i - 2], x[i] - x[i + 2], x[i - 4] - x[i - 6],
                      x[i - 4] - x[i - 2], x[i + 4] - x[i + 2], x[i + 4] - x[i + 6]};
    if (std::all_of(d, d + 6, [](int v) { return v > 0; })) {
      sum += *std::min_element(d, d + 6);
    } else if (std::all_of(d, d + 6, [](int v) { return v < 0; })) {
      sum += -*std::max_element(d, d + 6);
    }
  }
  return sum;
}

// Step 1.4: a 4-point mean on top.
void FourPointMean(Lead& x, int n) {
  Lead& s = Glob().LeadBuf;
  s = x;
  for (int i = 3; i <= n - 2; ++i) s[i] = Sample(RoundHalfEven((x[i - 2] + x[i - 1] + x[i] + x[i + 1]) * 0.25));
  s[1] = s[2] = s[3];
  s[n - 1] = s[n] = s[n - 2];
  for (int i = 1; i <= n; ++i) x[i] = s[i];
}

// Step 1: keep the unfiltered lead and smooth it.
void SmoothLead(int l, int n) {
  AnalysisGlobals& g = Glob();
  Arrays().Asin[l] = 0;
  for (int i = 1; i <= n; ++i) g.AnalysisECG2[l][i] = g.AnalysisECG[l][i];
  FivePointMean(g.AnalysisECG[l], n);
  if (ZigZagSum(g.AnalysisECG[l], n) > 1000) FourPointMean(g.AnalysisECG[l], n);
}

// Step 3.1: noise between the end of one QRS and the onset of the next.
void EstimateLeadNoise(int l, int row) {
  AnalysisArrays& t = Arrays();
  int sum = 0, count = 0, longGaps = 0;
  for (int k = 2; k <= t.Cikl[row]; ++k) {
    if (t.R[l][k] <= 0 || t.Q0[l][k] <= 0 || t.R[l][k - 1] <= 0 || t.ST[l][k - 1] <= 0) continue;
    const int from = t.ST[l][k - 1] + 50, to = t.Q0[l][k] - 20;
    if (to - from >= 30) ++longGaps;
    EstimateNoise(from, to, l);
    if (t.Trem[l] > 0) {
      sum += t.Trem[l];
      ++count;
    }
  }
  t.Trem[l] = static_cast<std::int16_t>(
      (count > 3 || count > 0.3 * longGaps) ? RoundHalfEven(static_cast<double>(sum) / count) : 0);
}

/// Phase pattern of the interference removed by the smoothing, before (a) and after (b) the QRS.
struct Interference {
  CheckedArray<int, 1, 5> a{}, b{};
  int dev = 0;
  int qs = 0, qe = 0;
};

/// Mean removed part at the five phases of four 5-sample blocks starting at first + 1; adds the
/// scatter of the blocks around it to dev.
void PhaseMeans(const Lead& raw, const Lead& x, int first, CheckedArray<int, 1, 5>& m, int& dev) {
  auto d = [&](int i) { return raw[i] - x[i]; };
  for (int ph = 1; ph <= 5; ++ph)
    m[ph] = RoundHalfEven((d(first + ph) + d(first + 5 + ph) + d(first + 10 + ph) + d(first + 15 + ph)) / 4.0);
  for (int ph = 1; ph <= 5; ++ph)
    for (int blk = 0; blk < 4; ++blk) dev += std::abs(m[ph] - d(first + 5 * blk + ph));
}

// Steps 3.2.1 to 3.2.4. False: no room on either side of the QRS, so no estimate (the cycle is left
// as smoothed, as a class-2 cycle would be).
bool MeasureInterference(const Lead& raw, const Lead& x, int q, int s, int n, Interference& f) {
  f.qs = q - 10;
  f.qe = s + 5;
  while ((f.qe - f.qs) % 5 != 0) ++f.qe;
  const bool before = q > 25, after = f.qe < n - 25;
  if (!before && !after) return false;
  if (before) PhaseMeans(raw, x, q - 25, f.a, f.dev);
  if (after) {
    PhaseMeans(raw, x, f.qe + 5, f.b, f.dev);
  } else {
    f.b = f.a;
    f.dev *= 2;
  }
  if (!before) {
    f.a = f.b;
    f.dev *= 2;
  }
  return true;
}

// Steps 3.2.5 and 3.2.6: the largest phase value goes into Asin; the class of the cycle.
int InterferenceClass(const Interference& f, int l) {
  AnalysisArrays& t = Arrays();
  int hi = 0, lo = 0;
  for (int ph = 1; ph <= 5; ++ph) {
    t.Asin[l] = static_cast<std::int16_t>(std::max<int>({t.Asin[l], f.a[ph], f.b[ph]}));
    hi = std::max({hi, f.a[ph], f.b[ph]});
    lo = std::min({lo, f.a[ph], f.b[ph]});
  }
  const int spread = hi - lo;
  if (f.dev > 120 || spread > 100 || (f.dev > 90 && spread > 60)) return 2;
  return spread > 30 ? 1 : 0;
}

// Step 3.2: the QRS of every cycle back from the unfiltered signal minus the interpolated interference.
void RestoreQrs(int l, int row, int n) {
  AnalysisGlobals& g = Glob();
  AnalysisArrays& t = Arrays();
  Lead& x = g.AnalysisECG[l];
  const Lead& raw = g.AnalysisECG2[l];
  for (int k = 1; k <= t.Cikl[row]; ++k) {
    if (t.R[l][k] <= 0 || t.Q0[l][k] <= 0 || t.ST[l][k] <= 0) continue;
    Interference f;
    if (!MeasureInterference(raw, x, t.Q0[l][k], t.ST[l][k], n, f)) continue;
    const int cls = InterferenceClass(f, l);
    if (cls == 2) continue;
    if (cls == 1) {
      t.Q0[l][k] = static_cast<std::int16_t>(t.Q0[l][k] + 5);
      t.ST[l][k] = static_cast<std::int16_t>(t.ST[l][k] - 5);
    }
    const int first = std::max(1, t.Q0[l][k] - (g.VerificationMode ? 3 : 1));
    for (int tt = first; tt <= t.ST[l][k] + 1; ++tt) {
      int ph = ((tt - f.qs) % 5 + 5) % 5;
      if (ph == 0) ph = 5;
      const double est = ((f.qe - tt) * f.a[ph] + (tt - f.qs) * f.b[ph]) / static_cast<double>(f.qe - f.qs);
      x[tt] = Sample(raw[tt] - RoundHalfEven(est));
    }
  }
}

// Step 3.3: a light 3-point smoothing, the stronger the noisier the lead.
void FinalSmoothing(int l, int n) {
  AnalysisArrays& t = Arrays();
  const int trem = t.Trem[l];
  const float w = trem < 4 ? 5.5f : trem < 6 ? 1.8f : trem < 12 ? 1.6f : 1.4f;
  Lead& x = Glob().AnalysisECG[l];
  const Lead copy = x;
  for (int i = 2; i <= n - 1; ++i)
    x[i] = Sample(RoundHalfEven((copy[i] * static_cast<double>(w) + copy[i - 1] + copy[i + 1]) / (2 + static_cast<double>(w))));
}

// PrepareEcg step 2 and 4: the analysis copies of the examination's records.
void CopyRecords(TPacientInfo& src) {
  AnalysisGlobals& g = Glob();
  g.AnKat = src.kt();
  g.AnIsh = src.ish();
  g.AnIsh2 = src.ish2();
  Arrays().LeadHdr = src.OO();
  g.AnalysisECG = src.T_WithOut_Filter();
  g.AnBirthYear = src.BirthYear();
  g.PrepExamNum = g.AnExamNum;
  if (g.AnIsh.dni > 90) g.AnIsh.dni = 0;
  if (g.AnIsh.kons < 0 || g.AnIsh.kons > 2) g.AnIsh.kons = 0;
}

// PrepareEcg steps 5 and 6: the shape of the recording. False: a channel count the tables cannot hold.
bool DeriveShape() {
  AnalysisGlobals& g = Glob();
  const Otved& hdr = Arrays().LeadHdr;
  int lpr = hdr.Strok1 & 0xFF;
  if (lpr == 0) lpr = 6;
  g.LeadsPerRow = static_cast<std::uint8_t>(lpr);
  g.SamplesPerRow = static_cast<std::int16_t>(SamplesOfEcgType(hdr.ecg_type));
  if (!SupportedLeadsPerRow(lpr)) {
    g.RowCount = 0;
    g.AnalysisFailed = true;
    return false;
  }
  g.RowCount = static_cast<std::int16_t>(RoundHalfEven(12.0 / lpr));
  return true;
}

}  // namespace

int SamplesOfEcgType(int ecgType) {
  switch (ecgType) {
    case 0: return 800;
    case 2: return 1300;
    case 3: return 1250;
    default: return ECGLen;
  }
}

void PrepareRow(int row) {
  if (FiltersDisabled()) return;
  AnalysisGlobals& g = Glob();
  g.AnalysisFailed = false;
  const int n = g.SamplesPerRow;
  ForRowLeads(row, [&](int l) { SmoothLead(l, n); });
  FindRPeaks(0, row);
  if (!g.AnalysisFailed) {
    ForRowLeads(row, [&](int l) {
      EstimateLeadNoise(l, row);
      RestoreQrs(l, row, n);
      if (!g.VerificationMode) FinalSmoothing(l, n);
    });
  }
  if (!g.VerificationMode) RemoveSpikes(12);
}

void PrepareEcgFrom(TPacientInfo& src, bool Filter) {
  CopyRecords(src);
  const bool shapeOk = DeriveShape();
  if (Filter && shapeOk) {
    const bool shortEcg = Arrays().LeadHdr.ecg_type == 0;
    for (int row = 1; row <= Glob().RowCount; ++row) {
      if (shortEcg) {
        PrepareRowShort(row);
      } else {
        PrepareRow(row);
      }
    }
  }
  src.SetT_With_Filter(Glob().AnalysisECG);
}

void PrepareEcg(bool Filter, bool Compare) {
  TVeltrumECG_DB* db = MainDB();
  if (db == nullptr) {
    Glob().AnalysisFailed = true;
    return;
  }
  PrepareEcgFrom(Compare ? db->Pacient4Di() : db->Pacient(), Filter);
}

}  // namespace veltrum
