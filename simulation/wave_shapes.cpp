#include "simulation/wave_shapes.h"

#include <cmath>
#include <numbers>

namespace veltrum::synth {
namespace {

// Quarter sine from 0 (at x = 0) to 1 (at x = len): it leaves the base line with a finite slope, so the
// first sample of a wave already shows after rounding to whole units, and it is flat at the apex.
double Rise(double x, double len) { return std::sin(0.5 * std::numbers::pi * x / len); }

}  // namespace

double Bump(int t, const WaveSpan& w, double amp) {
  if (t < w.On || t > w.Off) return 0.0;
  if (t <= w.Peak) return amp * Rise(t - (w.On - 1), w.Peak - (w.On - 1));
  return amp * Rise((w.Off + 1) - t, (w.Off + 1) - w.Peak);
}

double RoundedBump(int t, const WaveSpan& w, double amp, double k) {
  return amp * std::pow(Bump(t, w, 1.0), k);
}

double Plateau(int t, int on, int riseEnd, int fallStart, int off, double amp) {
  if (t < on || t > off) return 0.0;
  if (t <= riseEnd) return amp * Rise(t - (on - 1), riseEnd - (on - 1));
  if (t < fallStart) return amp;
  return amp * Rise((off + 1) - t, (off + 1) - fallStart);
}

WaveSpan Shift(WaveSpan w, int by) {
  if (w.Present) {
    w.On -= by;
    w.Peak -= by;
    w.Off -= by;
  }
  return w;
}

}  // namespace veltrum::synth
