/*
 * Measures lead noise by walking AnalysisECG from one turning point to the next. Both extremum
 * searches advance the position in one NoiseWalk, so they must alternate on the same object. The
 * collected waves then lose their largest member and their slow or flat legs, and what remains is
 * averaged into Trem.
 */
#include "measurement/prepare/noise_estimate.h"

#include <algorithm>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "platform/rounding.h"

namespace veltrum {
namespace {

constexpr int kMaxWaves = 60;
using WaveTable = CheckedArray<int, 0, kMaxWaves>;

int X(const NoiseWalk& w, int k) { return Glob().AnalysisECG[w.lead][std::clamp(k, 1, int{ECGBufLen})]; }

/// Steps on from the shared position; sign +1 looks for a maximum, -1 for a minimum.
int NextExtremum(NoiseWalk& w, int start, int sign, bool equalNearStart) {
  int best = start;
  int value = sign * X(w, start);
  int counted = 0;
  int cur = value;
  // Stepping resumes at the shared position, which may already lie past start. Once an extremum is
  // found, the walk ends on the fourth counted sample without a better one, or on falling back 3
  // units: after a maximum of 20, a 17 ends it and an 18 does not.
  do {
    ++w.pos;
    const int raw = X(w, w.pos);
    // The loop condition still runs after this continue, so a blank stretch cannot carry the walk
    // past the window.
    if (raw <= kBlankSample) continue;
    cur = sign * raw;
    ++counted;
    if (cur > value || (equalNearStart && w.pos - start <= 5 && cur == value)) {
      best = w.pos;
      value = cur;
      counted = 0;
    }
  } while (w.pos < w.to - 2 && (best == start || (counted <= 3 && cur > value - 3)));
  return best;
}

struct Waves {
  WaveTable mx{}, mn{}, a{}, b{};
  int n = 0;
};

// Step 3: alternating extrema, at most 60 waves.
void CollectWaves(NoiseWalk& w, int start, Waves& v) {
  v.mn[0] = NextMinimum(w, start);
  for (;;) {
    // Counted before its extrema are known: an unfinished last wave keeps zero legs, which
    // ValidWaves discards.
    ++v.n;
    const int n = v.n;
    v.mx[n] = NextMaximum(w, v.mn[n - 1]);
    if (v.mx[n] == v.mn[n - 1]) return;
    v.mn[n] = NextMinimum(w, v.mx[n]);
    if (v.mn[n] == v.mx[n]) return;
    v.a[n] = X(w, v.mx[n]) - X(w, v.mn[n - 1]);
    v.b[n] = X(w, v.mx[n]) - X(w, v.mn[n]);
    if (n == kMaxWaves || v.mn[n] > w.to - 6) return;
  }
}

// Step 5: the largest wave (first on equal values) is dropped; its size goes into RWork.
void DropLargest(Waves& v) {
  int best = 0, largest = 0;
  for (int j = 1; j <= v.n; ++j) {
    if (v.a[j] > largest || best == 0) { largest = v.a[j]; best = j; }
    if (v.b[j] > largest) { largest = v.b[j]; best = j; }
  }
  Arrays().RWork = static_cast<std::int16_t>(largest);
  // mn stays, because the next wave's rise is timed from it.
  v.mx[best] = v.a[best] = v.b[best] = 0;
}

// Step 6: slow legs do not count; tiny waves are dropped. Returns the number of valid waves.
int ValidWaves(Waves& v) {
  int valid = 0;
  for (int j = 1; j <= v.n; ++j) {
    if (v.mn[j] - v.mx[j] >= 20) v.b[j] = 0;
    if (v.mx[j] - v.mn[j - 1] >= 20) v.a[j] = 0;
    // Legs 0 and 1 drop the wave; 1 and 1, or 0 and 2, keep it.
    if ((v.a[j] < 1 && v.b[j] <= 1) || (v.a[j] <= 1 && v.b[j] < 1)) {
      v.mx[j] = 0;
    } else {
      ++valid;
    }
  }
  return valid;
}

}  // namespace

int NextMinimum(NoiseWalk& w, int start) { return NextExtremum(w, start, -1, true); }
int NextMaximum(NoiseWalk& w, int start) { return NextExtremum(w, start, +1, false); }

void EstimateNoise(int from, int to, int lead) {
  AnalysisArrays& t = Arrays();
  // Cleared first, so every early return reports 0.
  t.Trem[lead] = 0;
  if (to - from < 30) return;
  NoiseWalk w{lead, from, to};
  while (w.pos < to && X(w, w.pos) == kBlankSample) ++w.pos;
  Waves v;
  CollectWaves(w, w.pos, v);
  if (v.n < 3) return;
  DropLargest(v);
  const int valid = ValidWaves(v);
  // Waves must also be dense enough: 3 in 100 samples is refused, 4 passes.
  if (valid < 3 || static_cast<double>(valid) / (to - from) < 0.04) return;
  int sum = 0;
  for (int j = 2; j <= v.n; ++j)
    if (v.mx[j] > 0) sum += v.a[j] + v.b[j];
  t.Trem[lead] = static_cast<std::int16_t>(RoundHalfEven(static_cast<double>(sum) / (2 * valid)));
}

}  // namespace veltrum
