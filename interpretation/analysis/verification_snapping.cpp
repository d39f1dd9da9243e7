#include "interpretation/analysis/verification_snapping.h"

#include "archive/glob.h"

namespace veltrum {
namespace {

int BandGroup(int lead) {
  if (lead <= kLeadAVR) return 1;
  if (lead <= kLeadAVF) return 2;
  return 3;
}

// How far outside its band a value may lie and still be moved onto the edge: below the lower edge L it
// must exceed lowFactor L, or both 0.6 L and L - lowReach; above the upper edge H it must stay below
// highFactor H, or both farFactor H and H + highReach.
struct Nearness {
  double lowFactor, lowReach, highFactor, farFactor, highReach;
};

constexpr Nearness kAmplitude{0.8, 0.5, 1.1, 1.5, 0.6};
constexpr Nearness kSmallAmplitude{0.75, 0.5, 1.1, 1.5, 0.6};  // Q, and R^ of aVR
constexpr Nearness kQDuration{0.8, 0.01, 1.1, 1.4, 0.006};
constexpr Nearness kDepression{0.8, 0.5, 1.2, 1.5, 0.5};      // ST below the line, on its negative
constexpr Nearness kInterval{0.85, 0.03, 1.15, 1.5, 0.03};

bool NearBelow(double x, double lo, const Nearness& n) {
  return x < lo && (x > n.lowFactor * lo || (x > 0.6 * lo && x > lo - n.lowReach));
}

bool NearAbove(double x, double hi, const Nearness& n) {
  return x > hi && (x < n.highFactor * hi || (x < n.farFactor * hi && x < hi + n.highReach));
}

// x moved onto the nearer edge when it lies near the band; the lower edge first, then, read again, the
// upper one.
void Snap(double& x, double lo, double hi, const Nearness& n) {
  if (NearBelow(x, lo, n)) x = lo;
  if (NearAbove(x, hi, n)) x = hi;
}

// The ST of the leads but aVR holds a depression: its negative is compared with the band.
void SnapDepression(double& st, double lo, double hi) {
  if (NearBelow(-st, lo, kDepression)) st = -lo;
  if (NearAbove(-st, hi, kDepression)) st = -hi;
}

const Nearness& NearnessOf(int lead, int column) {
  if (column == pmQDur) return kQDuration;
  if (column == pmQ || (lead == kLeadAVR && column == pmR1)) return kSmallAmplitude;
  return kAmplitude;
}

void SnapLead(int n) {
  auto& tc = Glob().CurMeas.TC[n];
  if (tc[pmTPlus] > tc[pmTMinus]) tc[pmST] = 0.28 * tc[pmTPlus];
  else if (tc[pmTPlus] < tc[pmTMinus]) tc[pmST] = -0.28 * tc[pmTMinus];
  if (tc[pmQ] == 0) tc[pmQDur] = 0;
  const int g = BandGroup(n);
  const auto& columns = n == kLeadAVR ? kSnapColumnsAVR : kSnapColumns;
  for (int i = 1; i <= 7; ++i) {
    const int col = columns[static_cast<std::size_t>(i - 1)];
    const double lo = NominalLow[g][i], hi = NominalHigh[g][i];
    if (col == pmST && n != kLeadAVR) SnapDepression(tc[col], lo, hi);
    else Snap(tc[col], lo, hi, NearnessOf(n, col));
  }
}

}  // namespace

void SnapToNominalBands() {
  for (int n = 1; n <= 12; ++n) SnapLead(n);
  auto& whole = Glob().CurMeas.TC[0];
  for (int i = 1; i <= 4; ++i)
    Snap(whole[kSnapIntervals[static_cast<std::size_t>(i - 1)]], NominalIntLow[i], NominalIntHigh[i], kInterval);
}

}  // namespace veltrum
