/*
 * Expands a seed and stream number into one 64-bit state from which integers, uniforms and normals
 * are all drawn, so an added or reordered draw changes the later values of that stream.
 */
#include "simulation/synth_random.h"

#include <cmath>
#include <numbers>

namespace veltrum::synth {
namespace {

// splitmix64 spreads a seed and a stream number over the whole state.
std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

SynthRandom::SynthRandom(std::uint64_t seed, std::uint64_t stream)
    : state_(SplitMix(SplitMix(seed) ^ (stream * 0xD1B54A32D192ED03ull))) {
  if (state_ == 0) state_ = 0x2545F4914F6CDD1Dull;  // xorshift never leaves 0
}

std::uint64_t SynthRandom::NextU64() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return state_ * 0x2545F4914F6CDD1Dull;
}

// The top 53 bits fill a double's precision; the largest result is 1 - 2^-53, so 1 is not reached.
double SynthRandom::Uniform() { return static_cast<double>(NextU64() >> 11) * 0x1.0p-53; }

int SynthRandom::UniformInt(int lo, int hi) {
  const double span = static_cast<double>(hi) - lo + 1;
  // For 1..6, a uniform of 0.5 gives floor(3.0) = 3, hence 4.
  const int v = lo + static_cast<int>(std::floor(Uniform() * span));
  return v > hi ? hi : v;
}

double SynthRandom::Gauss() {
  // Every second call returns the kept sine half and leaves state_ untouched.
  if (hasSpare_) {
    hasSpare_ = false;
    return spare_;
  }
  // Uniform can return 0, whose logarithm is infinite, so zeros are redrawn.
  double u1 = Uniform();
  while (u1 <= 0) u1 = Uniform();
  const double u2 = Uniform();
  const double radius = std::sqrt(-2.0 * std::log(u1));
  const double angle = 2.0 * std::numbers::pi * u2;
  spare_ = radius * std::sin(angle);
  hasSpare_ = true;
  return radius * std::cos(angle);
}

}  // namespace veltrum::synth
