#include "measurement/stage2/atrial_waves.h"

#include <cstdlib>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage1/qrs_delineation.h"
#include "measurement/stage2/repol_stage.h"

namespace veltrum {

AtrialWaveState& AtrialState() {
  static AtrialWaveState s;
  return s;
}

namespace {

bool Examined(int lead) { return (lead >= 1 && lead <= 8) || lead == kLeadV6; }

int X(int lead, int i) { return PaddedSample(Glob().AnalysisECG[lead], i); }

// Rise (x[to] - x[from]) / (to - from) and fall (x[from] - x[to]) / (to - from) per sample, as 32-bit
// reals, at least limit; not met when to <= from.
bool RiseAtLeast(int lead, int from, int to, float limit) {
  if (to <= from) return false;
  return static_cast<float>(X(lead, to) - X(lead, from)) / static_cast<float>(to - from) >= limit;
}
bool FallAtLeast(int lead, int from, int to, float limit) {
  if (to <= from) return false;
  return static_cast<float>(X(lead, from) - X(lead, to)) / static_cast<float>(to - from) >= limit;
}

// Start of the blanked span: the onset, or the start of the upstroke when the onset lies on a slow
// slope before it. Fills a missing onset from Q0 in the shared points.
int SpanStart(int lead, int k) {
  AnalysisArrays& a = Arrays();
  std::int16_t& qn = a.Qn[lead][k];
  const int q0 = a.Q0[lead][k];
  if (qn == 0 && q0 > 0) qn = static_cast<std::int16_t>(q0);
  if (qn > 0 && q0 > qn) return FallAtLeast(lead, qn, q0, 5) ? qn : q0;
  return qn;
}

// End of the blanked span: the QRS end, or the last trough when the end lies on a slow return from
// it. m is the lowest sample after the QRS before the next complex. Fills a missing S1 from S0.
int SpanEnd(int lead, int k, int m) {
  AnalysisArrays& a = Arrays();
  const int st = a.ST[lead][k], s2 = a.S2[lead][k], r2 = a.R2[lead][k], s0 = a.S0[lead][k];
  auto fromTrough = [&](int trough, int end) {
    if (end > trough && X(lead, trough) > m - 15) return RiseAtLeast(lead, trough, end, 5) ? end : trough;
    return end;
  };
  if (s2 > 0) return fromTrough(s2, st);
  if (r2 > a.Qn[lead][k]) {
    if (FallAtLeast(lead, r2, st, 2)) return st;  // the r' falls steeply into the end
    std::int16_t& s1 = a.S1[lead][k];
    if (s1 == 0) s1 = static_cast<std::int16_t>(s0);
    return fromTrough(s1, r2);
  }
  return fromTrough(s0, st);
}

// Step 2: the QRS span [b, d] of cycle k in the lead; b = 0 when there is none.
void QrsSpan(int row, int lead, int k, int& b, int& d) {
  const AnalysisArrays& a = Arrays();
  const int spr = Glob().SamplesPerRow;
  b = d = 0;
  if (a.R[lead][k] <= 0) {
    for (int p = 1; p <= 12; ++p) {
      const int l2 = a.RLeadOrder[row][p];
      if (!LeadInRow(row, l2) || a.R[l2][k] <= 0) continue;
      b = a.Qn[l2][k];
      d = a.ST[l2][k];
      return;
    }
    return;
  }
  int e = k == a.Cikl[row] ? spr : a.X6[row][k + 1] - 10;
  if (e > a.S0[lead][k] + 80) e = a.S0[lead][k] + 80;
  const int st = a.ST[lead][k];
  int m = X(lead, st);
  for (int i = st; i <= e - 1; ++i)
    if (X(lead, i) < m) m = X(lead, i);
  b = SpanStart(lead, k);
  d = SpanEnd(lead, k, m);
}

// Step 1 and 2: the lead copied into LeadBuf with its QRS spans blanked; samples behind the recording
// carry no value and are blanked too.
void BlankedCopy(int row, int lead) {
  AnalysisGlobals& g = Glob();
  for (int i = 1; i <= 2700; ++i) g.LeadBuf[i] = i <= g.SamplesPerRow ? g.AnalysisECG[lead][i] : kBlankSample;
  for (int k = 1; k <= Arrays().Cikl[row]; ++k) {
    int b = 0, d = 0;
    QrsSpan(row, lead, k, b, d);
    if (b > 0 && d >= b)
      for (int i = b; i <= d && i <= 2700; ++i) g.LeadBuf[i] = kBlankSample;
  }
}


// Whether the walk of NextLocalMin / NextLocalMax ends before stepping on from j (sign -1 for the
// minimum): the end of the recording, a sample 10 past the extreme, or 20 samples without a new one.
bool WalkEnds(int j, int m, int sign) {
  if (j >= Glob().SamplesPerRow - 5) return true;
  if (!LeadBufBlank(j) && sign * (LeadBufAt(m) - LeadBufAt(j)) >= 10) return true;
  return j - m > 20 && !LeadBufBlank(j) && !LeadBufBlank(j + 1);
}

}  // namespace

int NextLocalMin(int p) {
  AtrialWaveState& s = AtrialState();
  int m = p, lastBlank = 0;
  for (int j = p; !WalkEnds(j, m, -1);) {
    ++j;
    if (LeadBufBlank(j)) {
      lastBlank = j;
      continue;
    }
    // Behind a blank the new minimum must lie lower by more than 0.5 per sample.
    if (lastBlank >= m ? static_cast<double>(LeadBufAt(m) - LeadBufAt(j)) / (j - m) > 0.5 : LeadBufAt(j) <= LeadBufAt(m)) m = j;
  }
  s.BlankInTrough = lastBlank;
  return m;
}

int NextLocalMax(int p) {
  AtrialWaveState& s = AtrialState();
  int m = p, lastBlank = 0;
  s.BlankBeforePeak = 0;
  for (int j = p; !WalkEnds(j, m, 1);) {
    ++j;
    if (LeadBufBlank(j)) {
      lastBlank = j;
      continue;
    }
    if (LeadBufAt(j) > LeadBufAt(m)) {
      m = j;
      if (lastBlank > 0) s.BlankBeforePeak = lastBlank;
    }
  }
  return m;
}

int ConsensusValue(const WaveTable& values, int selector, int firstTol, int lastTol, int maxDist, int minDist, int n) {
  const AtrialWaveState& s = AtrialState();
  auto takesPart = [&](int j) {
    const bool before = s.WaveGapBefore[j] > 0, after = s.WaveGapAfter[j] > 0;
    const int dist = s.WaveDist[j], v = values[j];
    if (!(dist > minDist || ((before || after) && dist > minDist - 5)) || dist >= maxDist || v <= 0) return false;
    switch (selector) {
      case 1: return !before && !after;
      case 2: case 6: return !after;
      case 3: case 5: return !before;
      case 4: return minDist <= v && v <= maxDist;
      case 7: case 8: return v != -100;
      default: return true;
    }
  };
  bool part[kMaxAtrialWaves + 1] = {};
  for (int j = 1; j <= n; ++j) part[j] = takesPart(j);
  for (int t = firstTol; t <= lastTol; ++t) {
    int best = 0, bestCount = 0;
    for (int j = 1; j <= n; ++j) {
      if (!part[j]) continue;
      int count = 0;
      for (int l = 1; l <= n; ++l)
        if (l != j && part[l] && std::abs(values[j] - values[l]) < t) ++count;
      if (count > bestCount) best = j, bestCount = count;
    }
    if (best > 0) return best;
  }
  return 0;
}

int AtrialRPosition(int row, int lead, int k) {
  const AnalysisArrays& a = Arrays();
  if (a.R[lead][k] > 0) return a.R[lead][k];
  for (int p = 1; p <= 12; ++p) {
    const int l2 = a.RLeadOrder[row][p];
    if (LeadInRow(row, l2) && a.R[l2][k] > 0) return a.R[l2][k];
  }
  return 0;
}

void DetectAtrialWaves(int row) {
  AnalysisGlobals& g = Glob();
  for (int c = 1; c <= g.LeadsPerRow; ++c) {
    const int lead = LeadOfColumn(row, c, g.LeadsPerRow);
    if (!Examined(lead)) continue;
    BlankedCopy(row, lead);
    if (lead != kLeadAVR) CollectFlutterWaves(row, lead);
    g.WorkSign = 1;
    CollectFlutterWavesPolar(row, lead);
    g.WorkSign = -1;
    CollectFlutterWavesPolar(row, lead);
  }
}

}  // namespace veltrum
