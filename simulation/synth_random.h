#pragma once
// Seeded pseudo-random numbers of the synthetic ECGs: xorshift64* for uniform values and Box-Muller for
// normal ones. Written here so that a seed gives the same record on every platform and library version.
#include <cstdint>

namespace veltrum::synth {

class SynthRandom {
 public:
  /// One stream of a seed; streams of the same seed are independent (noise, spikes, rhythm...).
  SynthRandom(std::uint64_t seed, std::uint64_t stream);

  std::uint64_t NextU64();
  /// Uniform in [0, 1).
  double Uniform();
  /// Uniform integer in lo..hi (inclusive).
  int UniformInt(int lo, int hi);
  /// Standard normal (mean 0, deviation 1).
  double Gauss();

 private:
  std::uint64_t state_;
  bool hasSpare_ = false;
  double spare_ = 0;
};

/// Streams of one seed.
enum RandomStream : std::uint64_t { kStreamRhythm = 1, kStreamNoise, kStreamSpikes, kStreamAtrial };

}  // namespace veltrum::synth
