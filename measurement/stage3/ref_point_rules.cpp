/*
 * Turns vertices and signal samples into reference points, heights and angles for the recognisers
 * of both flanks. The functions share the state in Flank() and the description behind Pt and Ht,
 * so BaseX, BaseY and BaseSlope must be set before a height or crossing is asked for, and a later
 * change of the base line changes the answers. A position of 0 stands for an absent point and is
 * handled before the signal is read.
 */
#include "measurement/stage3/ref_point_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "archive/analysis_globals.h"
#include "measurement/stage2/cut_out_signal.h"
#include "measurement/stage3/signal_reads.h"
#include "platform/rounding.h"

namespace veltrum {

void SetRefPoint(int k, int v) {
  const FlankApproxState& f = Flank();
  Pt(k) = f.Bwer[v] != 0 ? f.Bwer[v] : f.B[v];
}

void SetRefPointAlt(int k, int v) {
  const FlankApproxState& f = Flank();
  Pt(k) = f.Biz[v] != 0 ? f.Biz[v] : f.B[v];
}

int NearestValidSample(int lead, int pos) { return NearestUnblanked(lead, pos); }

int LocalMaxNear(int lead, int pos) {
  int best = -1000, at = pos;
  for (int x = pos - 3; x <= pos + 3; ++x)
    if (EcgAt(lead, x) > best) {
      best = EcgAt(lead, x);
      at = x;
    }
  return at;
}

int LocalMinNear(int lead, int pos) {
  int best = 1000, at = pos;
  for (int x = pos - 3; x <= pos + 3; ++x)
    if (EcgAt(lead, x) < best) {
      best = EcgAt(lead, x);
      at = x;
    }
  return at;
}

double ApexAngle(int lead, int pos) {
  const int rowEnd = Glob().SamplesPerRow;
  if (pos == 0 || pos - 5 < 1 || pos + 5 > rowEnd) return 0;
  const auto F = [lead](int x) { return EcgAt(lead, x); };
  // Polarity: the apex stands above (or below) the mean of the samples 5 either side.
  const int s = F(pos) - RoundHalfEven((F(pos - 5) + F(pos + 5)) / 2.0) >= 0 ? 1 : -1;
  int best = -900, m = 0, count = 0;
  for (int x = pos - 3; x <= pos + 3; ++x) {
    const int v = s * F(x);
    if (v > best) {
      best = v;
      m = x;
      count = 1;
    } else if (v == best && m != 0) {
      ++count;
    }
  }
  if (m == 0) return 0;
  // m is the leftmost maximum and count the number of samples equal to it, so p is the middle of a
  // flat top. With m = 100 and count = 4, 1.5 rounds to 2 and p is 102; with count = 2, 0.5 rounds
  // to 0 and p stays at m.
  const int p = m + RoundHalfEven((count - 1) / 2.0);
  int d = s * (F(p - 1) - F(p + 1));
  // Equal neighbours give no lean, so the samples two away decide; a tie there counts as leaning
  // right.
  if (d == 0) d = s * (F(p - 2) - F(p + 2)) > 0 ? 1 : -1;
  // The shoulders are three samples apart and shifted towards the higher neighbour, which keeps
  // the rounded top out of both slopes.
  const int left = d > 0 ? p - 2 : p - 1;
  const int right = d > 0 ? p + 1 : p + 2;
  if (left <= 5 || right > rowEnd - 5) return 0;
  const double into = std::atan((F(left) - F(left - 5)) / 6.0);
  const double outOf = std::atan((F(right + 5) - F(right)) / 6.0);
  // A rise of 6 units into the apex and a fall of 6 out of it give 45 and -45 degrees, hence a
  // sharpness of 90.
  return std::abs(into - outOf) * 180.0 / std::numbers::pi;
}

int BaseHeight(int lead, int x) {
  if (x == 0) return 0;
  const FlankApproxState& f = Flank();
  return RoundHalfEven(SigAt(lead, x) - ((x - f.BaseX) * f.BaseSlope + f.BaseY));
}

int EcgBaseHeight(int lead, int x) {
  if (x == 0) return 0;
  const FlankApproxState& f = Flank();
  return RoundHalfEven(EcgAt(lead, x) - ((x - f.BaseX) * f.BaseSlope + f.BaseY));
}

double BaseLineAt(int x) {
  const FlankApproxState& f = Flank();
  return f.BaseY + (x - f.BaseX) * f.BaseSlope;
}

int BaselineCrossing(int lead, int a, int b) {
  const int pa = Pt(a), pb = Pt(b), ha = Ht(a), hb = Ht(b);
  if (ha == hb) return pa;
  if (pa == 0) return pb;
  if (pb == 0) return pa;
  // Linear interpolation between the two heights: pa = 100 with ha = -10 and pb = 110 with hb = 30
  // give an offset of 2.5, rounded to 2, so the estimate is 102. The equal-height return above
  // keeps the divisor from being 0.
  const int estimate = RoundHalfEven(static_cast<double>(ha) / (ha - hb) * (pb - pa)) + pa;
  // Point b may lie on either side of a, so the walk takes its direction from their order.
  const int d = pa < pb ? 1 : -1;
  int below = 0;  // last sample at or below the base line
  for (int x = pa + d; d > 0 ? x < pb : x > pb; x += d) {
    if (SigBlanked(lead, x)) {
      below = 0;
      continue;
    }
    if (RoundHalfEven(SigAt(lead, x) - BaseLineAt(x)) > 0) break;
    below = x;
  }
  return below != 0 ? below : estimate;
}

int ValidSampleLeft(int lead, int y, int lo) {
  while (y > lo && SigBlanked(lead, y)) --y;
  return y;
}

int ValidSampleRight(int lead, int y, int hi) {
  while (y < hi && SigBlanked(lead, y)) ++y;
  return y;
}

double ArcTanDegrees(double x) { return std::atan(x) * 180.0 / std::numbers::pi; }

double ChordAngle(int x0, int y0, int x1, int y1) {
  return x1 == x0 ? 0.0 : ArcTanDegrees((y1 - y0) / (2.0 * (x1 - x0)));
}

}  // namespace veltrum
