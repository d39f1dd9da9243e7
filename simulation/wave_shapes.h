#pragma once
// Wave shapes with finite support: each is exactly 0 at and outside the samples just before its onset and
// just after its end, so the onset and end of every synthetic wave are known to the sample.
// Positions are sample numbers (any integer; the timeline of a record starts at 1).

namespace veltrum::synth {

/// A wave on the samples On..Off with its extremum Amp at Peak (On <= Peak <= Off).
struct WaveSpan {
  int On = 0;
  int Peak = 0;
  int Off = 0;
  bool Present = false;
};

/// The span moved `by` samples earlier; an absent span stays as it is.
WaveSpan Shift(WaveSpan w, int by);

/// Asymmetric quarter-sine bump: rises from 0 at On - 1 to Amp at Peak, falls to 0 at Off + 1.
double Bump(int t, const WaveSpan& w, double amp);

/// The bump with its quarter sines raised to the power `k` (1: Bump itself; 2: raised-cosine flanks): the
/// wave leaves and reaches the base line more gently, as P and q waves do, on the same samples.
double RoundedBump(int t, const WaveSpan& w, double amp, double k);

/// Plateau: rises from 0 at On - 1 to Amp at RiseEnd, stays there to FallStart, falls to 0 at Off + 1.
double Plateau(int t, int on, int riseEnd, int fallStart, int off, double amp);

}  // namespace veltrum::synth
