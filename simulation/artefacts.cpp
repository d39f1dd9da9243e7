/*
 * Adds disturbances in place to the eight recorded leads, as terms summed onto the samples already
 * there. Noise and spikes draw from separate generators made from the same seed, so switching one
 * on does not shift the random values of the other. AddSpikes also returns what it added, as the
 * truth to compare with.
 */
#include "simulation/artefacts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "simulation/synth_random.h"

namespace veltrum::synth {
namespace {

constexpr double kSamplesPerSecond = 250;

// Each recorded lead sees the interference with its own phase, so that III = II - I does not cancel it.
double LeadPhase(int k) { return 0.7 * k; }

bool Drifts(const SynthOptions& o, int k) {
  if (o.DriftLeads.empty()) return true;
  return std::find(o.DriftLeads.begin(), o.DriftLeads.end(), RecordedLead(k)) != o.DriftLeads.end();
}

}  // namespace

// One element more than the length, because samples count from 1.
RecordedSignals::RecordedSignals(int length, int samplesPerRow) : Length(length), SamplesPerRow(samplesPerRow) {
  for (auto& v : X) v.assign(static_cast<std::size_t>(length + 1), 0.0);
}

void AddWander(const SynthOptions& o, RecordedSignals& s) {
  if (o.Wander == 0) return;
  const double w = 2 * std::numbers::pi * o.WanderHz / kSamplesPerSecond;
  for (int k = 1; k <= kRecordedCount; ++k)
    for (int i = 1; i <= s.Length; ++i) s.X[k][static_cast<std::size_t>(i)] += o.Wander * std::sin(w * (i - 1) + LeadPhase(k));
}

void AddDrift(const SynthOptions& o, RecordedSignals& s) {
  if (o.Drift == 0) return;
  for (int k = 1; k <= kRecordedCount; ++k) {
    if (!Drifts(o, k)) continue;
    for (int i = 1; i <= s.Length; ++i) {
      const int inRow = (i - 1) % s.SamplesPerRow;
      // Drift is a slope per second: 0.5 reaches 0.5 * 250 / 250 = 0.5 at the 251st sample of a
      // row, and the next row starts from 0 again.
      s.X[k][static_cast<std::size_t>(i)] += o.Drift * inRow / kSamplesPerSecond;
    }
  }
}

void AddHum(const SynthOptions& o, RecordedSignals& s) {
  if (o.Hum == 0) return;
  for (int k = 1; k <= kRecordedCount; ++k) {
    double period[5];
    for (int ph = 0; ph < 5; ++ph) period[ph] = o.Hum * std::sin(2 * std::numbers::pi * ph / 5 + LeadPhase(k));
    for (int i = 1; i <= s.Length; ++i) s.X[k][static_cast<std::size_t>(i)] += period[(i - 1) % 5];
  }
}

void AddNoise(const SynthOptions& o, RecordedSignals& s) {
  if (o.Noise == 0) return;
  // Values are drawn lead after lead, so another Length changes the noise of the leads after the
  // first.
  SynthRandom rng(o.Seed, kStreamNoise);
  for (int k = 1; k <= kRecordedCount; ++k)
    for (int i = 1; i <= s.Length; ++i) s.X[k][static_cast<std::size_t>(i)] += o.Noise * rng.Gauss();
}

std::vector<TruthSpike> AddSpikes(const SynthOptions& o, RecordedSignals& s) {
  std::vector<TruthSpike> spikes;
  SynthRandom rng(o.Seed, kStreamSpikes);
  for (int n = 0; n < o.Spikes; ++n) {
    // Lead, position and sign are drawn in this order; changing it changes the spikes of a given
    // seed.
    const int k = rng.UniformInt(1, kRecordedCount);
    // Keeps 10 samples from both ends; below 20 samples the upper bound would fall under the
    // lower, so it is held at 10.
    const int pos = rng.UniformInt(10, std::max(10, s.Length - 10));
    const double amp = rng.Uniform() < 0.5 ? -o.SpikeAmp : o.SpikeAmp;
    if (pos > s.Length) break;
    s.X[k][static_cast<std::size_t>(pos)] += amp;
    spikes.push_back({0, RecordedLead(k), pos, amp});
  }
  return spikes;
}

}  // namespace veltrum::synth
