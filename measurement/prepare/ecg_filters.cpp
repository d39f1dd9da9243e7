#include "measurement/prepare/ecg_filters.h"

#include <algorithm>
#include <cstdlib>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

using Lead = CheckedArray<std::int16_t, 1, ECGBufLen>;

std::int16_t Sample(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

/// Samples per lead of the recording, kept inside the lead buffer.
int RowSamples() { return std::clamp<int>(Glob().SamplesPerRow, 0, ECGBufLen); }

/// S[1] = S[2] = S[3] and S[N-1] = S[N] = S[N-2]: the mean has no neighbours at the ends.
void CopyEnds(Lead& s, int n) {
  s[1] = s[2] = s[3];
  s[n - 1] = s[n] = s[n - 2];
}

/// 4-point mean x[i-2] .. x[i+1] of one lead, i = 3..N-2, through LeadBuf.
void FourPointMean(Lead& x, int n) {
  Lead& s = Glob().LeadBuf;
  s = x;
  for (int i = 3; i <= n - 2; ++i) s[i] = Sample(RoundHalfEven((x[i - 2] + x[i - 1] + x[i] + x[i + 1]) * 0.25));
  CopyEnds(s, n);
  for (int i = 1; i <= n; ++i) x[i] = s[i];
}

bool SameStrictSign(int a, int b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }

/// A step that continues a slope (same direction, not six times steeper) is no spike edge.
bool PartOfSlope(int step, int neighbour) {
  return SameStrictSign(step, neighbour) && std::abs(neighbour) > 2 && static_cast<double>(step) / neighbour < 6;
}

/// Clip and spike repair of one lead, samples 5..last. Each step x[k+1] - x[k] is formed once, when
/// sample k - 1 is visited (so from the values before clipping); the two steps next to a repaired
/// sample are formed anew from the repaired value.
void RepairLead(Lead& x, int last) {
  if (last < 5) return;
  CheckedArray<int, 1, ECGBufLen + 2> step{};
  for (int k = 3; k <= 5; ++k) step[k] = x[k + 1] - x[k];
  for (int j = 5; j <= last; ++j) {
    if (j + 2 <= ECGBufLen) step[j + 1] = x[j + 2] - x[j + 1];
    x[j] = static_cast<std::int16_t>(std::clamp<int>(x[j], -900, 900));
    const int din = step[j - 1], dout = step[j], dbefore = step[j - 2], dafter = step[j + 1];
    const bool spike = ((din > 0 && dout < 0) || (din < 0 && dout > 0)) && std::abs(din) >= 20 &&
                       std::abs(dout) >= 20 && !PartOfSlope(din, dbefore) && !PartOfSlope(dout, dafter);
    if (!spike) continue;
    x[j] = Sample(RoundHalfEven((x[j - 1] + x[j + 1]) / 2.0));
    step[j - 1] = x[j] - x[j - 1];
    step[j] = x[j + 1] - x[j];
  }
}

// PrepareRowShort step 1: weighted 5-point mean into LeadBuf.
void WeightedMean(const Lead& x, Lead& s, int n) {
  s = x;
  for (int i = 3; i <= n - 2; ++i)
    s[i] = Sample(RoundHalfEven((0.5 * x[i - 2] + x[i - 1] + x[i] + x[i + 1] + 0.5 * x[i + 2]) * 0.25));
  CopyEnds(s, n);
}

/// Samples with a strong second difference over 4 samples are not periodic interference.
bool Curved4(const Lead& x, int j) { return std::abs(x[j - 4] + x[j + 4] - 2 * x[j]) >= 16; }

using Residuals = CheckedArray2<int, 1, 4, 1, 5>;

// PrepareRowShort step 2: period-4 residual windows of the four phases.
void StartResiduals(const Lead& x, const Lead& s, Residuals& m) {
  for (int ph = 1; ph <= 4; ++ph) {
    int sum = 0;
    for (int e = 1; e <= 5; ++e) {
      const int j = ph + 4 * (e - 1);
      m[ph][e] = x[j] - s[j];
      sum += m[ph][e];
    }
    for (int e = 2; e <= 5; ++e)
      if (Curved4(x, ph + 4 * (e - 1))) m[ph][e] = RoundHalfEven(sum / 5.0);
  }
}

bool Sharp(const Lead& s, int i) {
  const int c4 = std::abs(s[i - 4] + s[i + 4] - 2 * s[i]);
  const int c2 = std::abs(s[i - 2] + s[i + 2] - 2 * s[i]);
  return c4 > 15 || (c2 > 11 && c4 > 9);
}

// PrepareRowShort steps 3 to 5 on one lead.
void FilterShortLead(Lead& x, const Lead& s, int n) {
  Residuals m;
  StartResiduals(x, s, m);
  for (int i = 1; i <= 8; ++i) x[i] = s[i];
  const int q = RoundHalfEven(n / 4.0);
  int zone = 0;
  for (int p = 3; p <= q - 4; ++p) {
    for (int ph = 1; ph <= 4; ++ph) {
      const int i = 4 * (p - 1) + ph;
      const int est = RoundHalfEven((0.5 * m[ph][1] + m[ph][2] + m[ph][3] + m[ph][4] + 0.5 * m[ph][5]) * 0.25);
      const bool sharp = Sharp(s, i);
      if (i < zone) {
        x[i] = Sample(x[i] - est);
        if (i > zone - 3 && sharp) zone = i + 2;
      } else {
        x[i] = s[i];
        if (sharp) zone = i + 8;
      }
      for (int e = 1; e <= 4; ++e) m[ph][e] = m[ph][e + 1];
      m[ph][5] = Curved4(x, i + 12) ? est : x[i + 12] - s[i + 12];
    }
  }
  for (int i = n - 15; i <= n; ++i) x[i] = s[i];
}

/// Leads (row - 1) * LeadsPerRow + 1 .. row * LeadsPerRow, kept inside 1..12.
template <typename F>
void ForShortRowLeads(int row, F f) {
  const int lpr = Glob().LeadsPerRow;
  for (int l = (row - 1) * lpr + 1; l <= row * lpr; ++l)
    if (l >= 1 && l <= 12) f(l);
}

}  // namespace

bool FiltersDisabled() {
  const Ishod& ish = Glob().AnIsh;
  return ish.kd1 == 21 || ish.kd2 == 21;
}

void PrepareRowShort(int row) {
  if (FiltersDisabled()) return;
  AnalysisGlobals& g = Glob();
  const int n = 800;  // type 0 recordings are 800 samples long
  ForShortRowLeads(row, [&](int l) {
    WeightedMean(g.AnalysisECG[l], g.LeadBuf, n);
    FilterShortLead(g.AnalysisECG[l], g.LeadBuf, n);
  });
  RemoveSpikesShort(row);
}

void RemoveSpikes(std::uint8_t count) {
  const int last = RowSamples() - 6;
  for (int l = 1; l <= std::min<int>(count, 12); ++l) RepairLead(Glob().AnalysisECG[l], last);
}

void RemoveSpikesShort(int row) {
  const int last = RowSamples() - 5;
  ForShortRowLeads(row, [&](int l) { RepairLead(Glob().AnalysisECG[l], last); });
}

void SmoothForView(std::uint8_t count) {
  if (FiltersDisabled()) return;
  const int n = RowSamples();
  if (n < 5) return;
  for (int l = 1; l <= std::min<int>(count, 12); ++l) FourPointMean(Glob().AnalysisECG[l], n);
  RemoveSpikes(count);
}

}  // namespace veltrum
