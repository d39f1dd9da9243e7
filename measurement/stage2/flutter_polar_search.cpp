// The polar flutter-wave search: sharp peaks of one polarity (WorkSign) in LeadBuf with a foot and an
// end within 25 samples, their typical distance, width and amplitudes, and the rhythm test per RR
// interval. Its waves carry no blank markers: the markers of the plain search describe other waves.
#include <cstdlib>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage2/atrial_waves.h"
#include "measurement/stage1/qrs_delineation.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

constexpr int kFootReach = 25;  // samples from the peak to its foot or end at most

AtrialWaveState& W() { return AtrialState(); }
std::int16_t To16(int v) { return static_cast<std::int16_t>(v); }

void ClearTables() {
  AtrialWaveState& w = W();
  for (WaveTable* t : {&w.WavePeak, &w.WavePeakVal, &w.WaveDist, &w.WaveWidth, &w.WaveAmpUp, &w.WaveAmpDown,
                       &w.WaveGapBefore, &w.WaveGapAfter})
    t->Fill(0);
}

bool Candidate(int i, int s, int noise) {
  if (LeadBufBlank(i - 5) || LeadBufBlank(i) || LeadBufBlank(i + 5)) return false;
  const int l = LeadBufAt(i - 5), c = LeadBufAt(i), r = LeadBufAt(i + 5);
  return s * (c - l) >= 2 * noise + 3 && s * (c - r) >= 2 * noise + 3 && s * (2 * c - l - r) >= 4 * noise + 8;
}

// The most extreme unblanked sample in the polarity within i-4..i+4 (the first of equals).
int PeakNear(int i, int s) {
  int p = 0;
  for (int j = i - 4; j <= i + 4; ++j)
    if (!LeadBufBlank(j) && (p == 0 || s * LeadBufAt(j) > s * LeadBufAt(p))) p = j;
  return p;
}

// The foot (dir -1) or end (dir +1) of the wave at p: past the top within 3 of the peak value, then
// the first sample where the signal turns back or flattens. 0 when not within 25 samples, or when the
// test would read before the lead's first sample or after its last.
int FootOf(int p, int s, int dir) {
  const int top = LeadBufAt(p), last = Glob().SamplesPerRow;
  int x = p;
  while (std::abs(x - p) < kFootReach && s * (top - LeadBufAt(x + dir)) <= 3) x += dir;
  for (; std::abs(x - p) <= kFootReach; x += dir) {
    if (x + 2 * dir < 1 || x + 2 * dir > last) return 0;
    const int d1 = s * (LeadBufAt(x) - LeadBufAt(x + dir)), d2 = s * (LeadBufAt(x) - LeadBufAt(x + 2 * dir));
    if (d1 < -1 || (d1 <= 0 && d2 <= 1)) return x;
  }
  return 0;
}

// Step 2: the waves of the polarity; returns their number.
int CollectPeaks(int lead, int s) {
  AtrialWaveState& w = W();
  const int spr = Glob().SamplesPerRow;
  const int noise = Arrays().Trem[lead];
  int n = 0;
  for (int i = 30; i < spr - 30 && n < kMaxAtrialWaves;) {
    if (!Candidate(i, s, noise)) {
      ++i;
      continue;
    }
    const int p = PeakNear(i, s);
    const int foot = FootOf(p, s, -1), end = FootOf(p, s, 1);
    if (foot > 0 && end > 0 && s * (LeadBufAt(p) - LeadBufAt(foot)) < 40 && s * (LeadBufAt(p) - LeadBufAt(end)) < 40) {
      ++n;
      w.WavePeak[n] = To16(p);
      w.WavePeakVal[n] = To16(LeadBufAt(p));
      if (n >= 2) w.WaveDist[n] = To16(p - w.WavePeak[n - 1]);
      w.WaveAmpUp[n] = To16(s * (LeadBufAt(p) - LeadBufAt(foot)));
      w.WaveAmpDown[n] = To16(s * (LeadBufAt(p) - LeadBufAt(end)));
      w.WaveWidth[n] = To16(end - foot);
    }
    i = end > 0 ? end + 5 : p + 6;
  }
  return n;
}

bool Conform(int j) {
  const AtrialWaveState& w = W();
  const int up = w.WaveAmpUp[j], down = w.WaveAmpDown[j], tau = w.TypAmpUp, tad = w.TypAmpDown;
  return std::abs(up - tau) < 10 && tau / 2.0 < up && up < 2 * tau && std::abs(down - tad) < 10 && tad / 2.0 < down &&
         down < 2 * tad && w.WaveWidth[j] > 0 && std::abs(w.WaveWidth[j] - w.TypWidth) < 8;
}

// Step 6: RR intervals holding more than two conform waves in the rhythm of the typical distance (the
// first of the interval may lie two or three distances after the one before the QRS).
int RhythmicIntervals(int row, int lead, int n) {
  const AtrialWaveState& w = W();
  const int td = w.TypDist;
  int counted = 0;
  for (int k = 1; k <= Arrays().Cikl[row] - 1; ++k) {
    const int r1 = AtrialRPosition(row, lead, k), r2 = AtrialRPosition(row, lead, k + 1);
    if (r1 <= 0 || r2 <= 0) continue;
    int fitting = 0;
    bool first = true;
    for (int j = 1; j <= n; ++j) {
      if (w.WavePeak[j] <= r1 || w.WavePeak[j] >= r2 || !Conform(j)) continue;
      const int d = w.WaveDist[j];
      const bool fits = std::abs(d - td) < 16 || (first && (std::abs(d - 2 * td) < 30 || std::abs(d - 3 * td) < 30));
      first = false;
      fitting += fits;
    }
    counted += fitting > 2;
  }
  return counted;
}

}  // namespace

void CollectFlutterWavesPolar(int row, int lead) {
  AtrialWaveState& w = W();
  AnalysisArrays& a = Arrays();
  const int s = Glob().WorkSign;
  const int cikl = a.Cikl[row];
  ClearTables();
  const int n = CollectPeaks(lead, s);
  w.WaveCount = n;
  if (!(n >= 1.5 * cikl || n > 15)) return;
  // Step 4: typical values, all with the distance range (50, 120).
  auto typical = [&](const WaveTable& v, int sel, int t0, int t1, std::int16_t& out) {
    const int j = ConsensusValue(v, sel, t0, t1, 120, 50, n);
    out = j > 0 ? v[j] : 0;
    return j > 0;
  };
  if (!typical(w.WaveDist, 1, 5, 10, w.TypDist) || !typical(w.WaveWidth, 2, 5, 10, w.TypWidth) ||
      !typical(w.WaveAmpUp, 5, 2, 15, w.TypAmpUp) || !typical(w.WaveAmpDown, 6, 2, 15, w.TypAmpDown))
    return;
  // Step 5.
  int conform = 0;
  for (int j = 1; j <= n; ++j) conform += Conform(j);
  if (conform <= 1.25 * cikl || conform < 15) return;
  // Step 6.
  if (RhythmicIntervals(row, lead, n) < 2) return;
  // Step 7.
  a.trepet = To16(a.trepet + w.TypAmpUp);
  a.trep_p = w.TypAmpUp;
  if (s == -1) a.AtrAmp[lead] = w.TypAmpUp;
  if (w.TypAmpUp > a.trep_s) {
    a.trep_s = w.TypAmpUp;
    a.AtrialRate = To16(RoundHalfEven(15000.0 / w.TypDist));
  }
}

}  // namespace veltrum
