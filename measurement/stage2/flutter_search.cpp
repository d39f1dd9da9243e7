// The plain flutter-wave search: maximum-minimum pairs between the blanked QRS spans of LeadBuf,
// their typical values by consensus, marks for each wave, and the acceptance tests.
#include <algorithm>
#include <cstdlib>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage2/atrial_waves.h"
#include "measurement/stage1/qrs_delineation.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

constexpr std::int16_t kNone = -100;  // slope or sharpness not measured
constexpr int kSlowRR = 270;          // mean RR of a slow rhythm (under 56 per minute)

AtrialWaveState& W() { return AtrialState(); }
std::int16_t To16(int v) { return static_cast<std::int16_t>(v); }

void ClearWave(int f) {
  AtrialWaveState& w = W();
  for (WaveTable* t : {&w.WavePeak, &w.WaveTrough, &w.WavePeakVal, &w.WaveTroughVal, &w.WaveDist, &w.WaveWidth,
                       &w.WaveRise, &w.WaveSpacing, &w.WaveAmpUp, &w.WaveAmpDown, &w.WaveGapBefore, &w.WaveGapAfter})
    (*t)[f] = 0;
  w.WaveSlopeUp[f] = w.WaveSlopeDown[f] = w.WaveSharp[f] = kNone;
}

// Slope x 70 per sample between the peak and u, u moved off the blanked samples towards the peak.
void Slope(int peak, int u, int dir, std::int16_t& out) {
  while (u != peak && LeadBufBlank(u)) u -= dir;
  if (u != peak) out = To16(RoundHalfEven(70.0 * (LeadBufAt(peak) - LeadBufAt(u)) / std::abs(u - peak)));
}

// The rising slope start (dir -1) or falling slope end (dir +1) of a wave; 0 when there is none.
// gap is the blank on that side, trough the neighbouring trough.
int SlopeEnd(int peak, int gap, int trough, int dir) {
  if (gap > 0) {
    const int dist = std::abs(peak - gap);
    return dist >= 20 ? peak + 20 * dir : (dist >= 15 ? gap : 0);
  }
  const int dist = std::abs(trough - peak);
  return dist >= 20 ? peak + 20 * dir : (dist >= 8 ? trough : 0);
}

// A small wave just behind a blank whose blanked raw samples lie above it (or far below the trough
// before it) is the tail of the blanked QRS, not an atrial wave.
bool TailOfBlankedQrs(int lead, int peak) {
  const AtrialWaveState& w = W();
  const LeadBuffer& raw = Glob().AnalysisECG[lead];
  const int peakVal = LeadBufAt(peak);
  int above = 0, below = 0, mn = w.PrevTroughVal;
  for (int i = w.PrevTrough; i <= peak; ++i) {
    if (!LeadBufBlank(i)) continue;
    const int v = PaddedSample(raw, i);
    (v >= peakVal ? above : below) += 1;
    mn = std::min(mn, v);
  }
  return above > 1.5 * below || w.PrevTroughVal - mn > 60;
}

// The window of 25 samples round the peak, grown towards the higher neighbour: its drop from the peak.
void Sharpness(int f, int peak, int trough) {
  const AtrialWaveState& w = W();
  int lo = peak, hi = peak;
  while (hi - lo < 25 && !LeadBufBlank(lo - 1) && !LeadBufBlank(hi + 1)) {
    if (lo > w.PrevTrough && LeadBufAt(lo - 1) >= LeadBufAt(hi + 1)) --lo;
    else if (trough > hi && LeadBufAt(hi + 1) >= LeadBufAt(lo - 1)) ++hi;
    else break;
  }
  if (hi - lo >= 25) W().WaveSharp[f] = To16(LeadBufAt(peak) - std::max(LeadBufAt(lo), LeadBufAt(hi)));
}

// Step 3: the waves of the lead; returns their number.
int CollectWaves(int lead) {
  AtrialWaveState& w = W();
  const int spr = Glob().SamplesPerRow;
  int i = 30;
  while (i < spr - 100 && LeadBufBlank(i)) ++i;
  w.PrevTrough = NextLocalMin(i);
  w.PrevTroughVal = LeadBufAt(w.PrevTrough);
  int troughBlank = w.BlankInTrough;
  int keptTroughVal = w.PrevTroughVal;
  for (int f = 1;;) {
    ClearWave(f);
    // Peak.
    int start = w.PrevTrough, gapBefore = 0;
    if (troughBlank > 0 && troughBlank >= w.PrevTrough) start = troughBlank + 1, gapBefore = troughBlank;
    const int peak = NextLocalMax(start);
    if (w.BlankBeforePeak > 0) gapBefore = w.BlankBeforePeak;
    w.WavePeak[f] = To16(peak);
    w.WavePeakVal[f] = To16(LeadBufAt(peak));
    if (f >= 2) w.WaveSpacing[f] = To16(peak - w.WavePeak[f - 1]);
    w.WaveGapBefore[f] = To16(gapBefore);
    w.WaveRise[f] = To16(LeadBufAt(peak) - w.PrevTroughVal);
    if (const int u = SlopeEnd(peak, gapBefore, w.PrevTrough, -1); u > 0) Slope(peak, u, -1, w.WaveSlopeUp[f]);
    // Trough.
    const int trough = NextLocalMin(peak);
    const int gapAfter = w.BlankInTrough;
    w.WaveTrough[f] = To16(trough);
    w.WaveTroughVal[f] = To16(LeadBufAt(trough));
    w.WaveGapAfter[f] = To16(gapAfter);
    w.WaveWidth[f] = To16(trough - peak);
    w.WaveAmpUp[f] = To16(LeadBufAt(peak) - keptTroughVal);
    w.WaveAmpDown[f] = To16(LeadBufAt(peak) - LeadBufAt(trough));
    if (gapBefore > 0 && peak - gapBefore < 5 && w.WaveAmpUp[f] < 5 && TailOfBlankedQrs(lead, peak)) {
      w.PrevTrough = trough, w.PrevTroughVal = LeadBufAt(trough), troughBlank = gapAfter;
      continue;  // dropped: wave f is searched again from its trough
    }
    Sharpness(f, peak, trough);
    if (const int u = SlopeEnd(peak, gapAfter, trough, 1); u > 0) Slope(peak, u, 1, w.WaveSlopeDown[f]);
    w.WaveDist[f] = To16(trough - w.PrevTrough);
    if (f == kMaxAtrialWaves || trough > spr - 60) return f;
    w.PrevTrough = trough, w.PrevTroughVal = LeadBufAt(trough), troughBlank = gapAfter;
    keptTroughVal = LeadBufAt(trough);
    ++f;
  }
}

// Step 5: the typical values; false when one is missing or the amplitudes do not make a wave.
bool TypicalValues(int lead, int n) {
  AtrialWaveState& w = W();
  const AnalysisArrays& a = Arrays();
  auto typical = [&](const WaveTable& v, int sel, int t0, int t1, int minD, int maxD, std::int16_t& out) {
    const int j = ConsensusValue(v, sel, t0, t1, maxD, minD, n);
    out = j > 0 ? v[j] : 0;
    return j > 0;
  };
  if (!typical(w.WaveSpacing, 4, 5, 12, 25, 80, w.TypSpacing) || w.TypSpacing == 0) return false;
  if (!typical(w.WaveDist, 1, 10, 15, 30, 90, w.TypDist)) w.TypDist = w.TypSpacing;
  if (!typical(w.WaveWidth, 2, 10, 15, 30, 90, w.TypWidth)) return false;
  if (!typical(w.WaveRise, 3, 10, 15, 30, 90, w.TypRise)) return false;
  const int noise = a.Trem[lead];
  if (!typical(w.WaveAmpUp, 5, 5, 15, 30, 90, w.TypAmpUp) || w.TypAmpUp < 4 || w.TypAmpUp - noise < 3) return false;
  if (!typical(w.WaveAmpDown, 6, 5, 15, 30, 80, w.TypAmpDown) || w.TypAmpDown < 4 || w.TypAmpDown - noise < 3)
    return false;
  const int tau = w.TypAmpUp, tad = w.TypAmpDown;
  if (std::abs(tau - tad) > tau || std::abs(tau - tad) > 0.75 * tad) return false;
  if (tau < 7 && tad < 7 && a.Ar_w == 0 && (a.R_R < kSlowRR || (tau < 5 && tad < 5))) return false;
  if (tau < 10 && tad < 10 && std::abs(w.TypDist - w.TypSpacing) >= 10) return false;
  return typical(w.WaveSlopeUp, 7, 5, 15, 30, 90, w.TypSlopeUp) &&
         typical(w.WaveSlopeDown, 8, 5, 15, 30, 90, w.TypSlopeDown) &&
         typical(w.WaveSharp, 9, 1, 5, 30, 90, w.TypSharp);
}

// The rise and fall tests of the regular regime.
bool RiseFits(int j) {
  const AtrialWaveState& w = W();
  const int v = w.WaveAmpUp[j], t = w.TypAmpUp;
  return t / 2.0 < v && v < 2 * t && std::abs(v - t) < 15 && std::abs(w.WaveRise[j] - w.TypRise) < 15;
}
bool FallFits(int j) {
  const AtrialWaveState& w = W();
  const int v = w.WaveAmpDown[j], t = w.TypAmpDown;
  return t / 2.0 < v && v < 2 * t && std::abs(v - t) < 15 && std::abs(w.WaveWidth[j] - w.TypWidth) < 15;
}

// A blank recorded less than 3 samples before or after the peak of wave j.
bool BlankAtPeak(int j) {
  const AtrialWaveState& w = W();
  const int p = w.WavePeak[j];
  return (w.WaveGapBefore[j] > 0 && p - w.WaveGapBefore[j] < 3) || (w.WaveGapAfter[j] > 0 && w.WaveGapAfter[j] - p < 3);
}

struct Marks {
  int rise = 0, fall = 0, sharp = 0, spacing = 0;
};

// Step 6: the four marks of wave j.
Marks MarkWave(int j, int n) {
  const AtrialWaveState& w = W();
  const AnalysisArrays& a = Arrays();
  const int tau = w.TypAmpUp, tad = w.TypAmpDown, td = w.TypDist, ts = w.TypSpacing;
  Marks mk;
  const bool slow = a.R_R >= kSlowRR && tau < 10 && tad < 10 && td > 50 && td < 100 && ts > 50 && ts < 100;
  if (slow) {
    mk.rise = 0.4 * tau < w.WaveAmpUp[j] && w.WaveAmpUp[j] < 2.2 * tau;
    mk.fall = 0.4 * tad < w.WaveAmpDown[j] && w.WaveAmpDown[j] < 2.2 * tad;
  } else {
    mk.rise = RiseFits(j);
    mk.fall = FallFits(j);
  }
  if (mk.rise != 1 && w.WaveGapBefore[j] > 0) mk.rise = 2;
  if (mk.fall != 1 && w.WaveGapAfter[j] > 0 && j < n && w.WavePeakVal[j] + 5 > w.WavePeakVal[j + 1]) mk.fall = 2;
  const int sh = w.WaveSharp[j], tsh = w.TypSharp;
  mk.sharp = sh == kNone ? 2 : (std::abs(sh - tsh) < 6 || std::abs(sh - tsh) < tsh / 2.0);
  const int ds = std::abs(w.WaveSpacing[j] - ts), dd = std::abs(w.WaveDist[j] - td);
  if (j == 1 || (ds < 20 && ds < 0.3 * ts) || (dd < 15 && dd < td / 3.0)) mk.spacing = 1;
  else if (BlankAtPeak(j) || BlankAtPeak(j - 1)) mk.spacing = 2;
  return mk;
}

// Count of the waves with a conform value: v > 0 and |v - t| < 20 and < t / 3.
int NearTypical(const WaveTable& v, int t, int n) {
  int count = 0;
  for (int j = 1; j <= n; ++j)
    if (v[j] > 0 && std::abs(v[j] - t) < 20 && std::abs(v[j] - t) < t / 3.0) ++count;
  return count;
}

// Irregular rhythm: some RR interval of the row holds more than two conform waves.
bool IntervalWithConformWaves(int row, int lead, int n) {
  const AtrialWaveState& w = W();
  const int cikl = Arrays().Cikl[row];
  for (int k = 1; k <= cikl - 1; ++k) {
    const int r1 = AtrialRPosition(row, lead, k), r2 = AtrialRPosition(row, lead, k + 1);
    if (r1 <= 0 || r2 <= 0) continue;
    int conform = 0;
    for (int j = 1; j <= n; ++j) {
      const int p = w.WavePeak[j];
      if (p <= r1 || p >= r2) continue;
      if ((RiseFits(j) || w.WaveGapBefore[j] > 0) && (FallFits(j) || w.WaveGapAfter[j] > 0)) ++conform;
    }
    if (conform > 2) return true;
  }
  return false;
}

// Regular rhythm: a flat stretch (five 5-sample steps below the noise + 2) between waves j and j+1.
bool FlatBetween(int lead, int j) {
  const AtrialWaveState& w = W();
  const int p1 = w.WavePeak[j], p2 = w.WavePeak[j + 1];
  const double low1 = w.WavePeakVal[j] - 0.8 * w.WaveAmpDown[j];
  const double low2 = w.WavePeakVal[j + 1] - 0.8 * w.WaveAmpUp[j + 1];
  int from = 0, to = 0;
  for (int x = p1 + 10; x < p2 - 20 && from == 0; ++x)
    if (!LeadBufBlank(x) && LeadBufAt(x) <= low1) from = x;
  if (from == 0) return false;
  for (int x = p2 - 10; x > from + 20 && to == 0; --x)
    if (!LeadBufBlank(x) && LeadBufAt(x) <= low2) to = x;
  if (to == 0) return false;
  const int limit = Arrays().Trem[lead] + 2;
  for (int x = from; x <= to - 25; ++x) {
    bool flat = true;
    for (int s = 0; s < 5 && flat; ++s) {
      const int u = x + 5 * s, v = u + 5;
      // A blanked sample carries no value: it never makes a flat step.
      flat = !LeadBufBlank(u) && !LeadBufBlank(v) && std::abs(LeadBufAt(v) - LeadBufAt(u)) < limit;
    }
    if (flat) return true;
  }
  return false;
}

// Step 7: the acceptance tests.
bool Accepted(int row, int lead, int n) {
  const AtrialWaveState& w = W();
  const AnalysisArrays& a = Arrays();
  const int cikl = a.Cikl[row];
  int good = 0, partial = 0;
  for (int j = 1; j <= n; ++j) {
    if ((w.WaveGapBefore[j] > 0 && w.WaveGapAfter[j] > 0) || w.WaveAmpUp[j] <= 0 || w.WaveAmpDown[j] <= 0) continue;
    const Marks mk = MarkWave(j, n);
    const bool allSet = mk.rise > 0 && mk.fall > 0 && mk.sharp > 0 && mk.spacing > 0;
    if (mk.rise == 1 && mk.fall == 1 && mk.spacing == 1 && mk.sharp > 0) ++good;
    else if (allSet) ++partial;
  }
  const int gp = good + partial;
  if (gp < 0.4 * n || good < 0.4 * cikl || gp < 1.3 * cikl || gp <= 15) return false;
  if (a.Ar_w != 0) return gp - 4 >= 2 * cikl || IntervalWithConformWaves(row, lead, n);
  if (w.TypAmpUp < 20 || w.TypAmpDown < 20) {
    if (NearTypical(w.WaveDist, w.TypDist, n) < 1.35 * cikl) return false;
    if (NearTypical(w.WaveWidth, w.TypWidth, n) < 1.35 * cikl) return false;
  }
  int flatPairs = 0;
  for (int j = 1; j <= n - 1; ++j) flatPairs += FlatBetween(lead, j);
  return !(1.9 * flatPairs > cikl);
}

}  // namespace

void CollectFlutterWaves(int row, int lead) {
  AtrialWaveState& w = W();
  AnalysisArrays& a = Arrays();
  for (int f = 1; f <= kMaxAtrialWaves; ++f) ClearWave(f);
  const int n = CollectWaves(lead);
  w.WaveCount = n;
  if (!(n >= 1.5 * a.Cikl[row] || n >= 25)) return;
  if (!TypicalValues(lead, n) || !Accepted(row, lead, n)) return;
  // Step 8.
  a.trepet = To16(a.trepet + w.TypAmpUp);
  a.AtrAmp[lead] = w.TypAmpUp;
  if (w.TypAmpUp > a.trep_s) {
    a.trep_s = w.TypAmpUp;
    a.AtrialRate = To16(RoundHalfEven(15000.0 / w.TypSpacing));
  }
}

}  // namespace veltrum
