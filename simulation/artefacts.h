#pragma once
// Artefacts added to the recorded signals (I, II, V1..V6) of a synthetic record, before the limb leads are
// derived, as in a recorder: noise, mains hum, base-line wander and drift, one-sample spikes.
#include <vector>

#include "platform/checked_array.h"
#include "simulation/synth_options.h"
#include "simulation/synth_truth.h"

namespace veltrum::synth {

/// The recorded signals over the timeline: x[k][i], k = 1..8, i = 1..Length (slot 0 unused).
struct RecordedSignals {
  int Length = 0;
  int SamplesPerRow = 0;
  CheckedArray<std::vector<double>, 1, kRecordedCount> X;
  explicit RecordedSignals(int length, int samplesPerRow);
};

void AddWander(const SynthOptions& o, RecordedSignals& s);
/// Linear drift from 0 at each row's first sample, on the leads of DriftLeads (all when empty).
void AddDrift(const SynthOptions& o, RecordedSignals& s);
/// 50 Hz at 250 samples per second: the same 5 values repeat exactly, each lead with its own phase.
void AddHum(const SynthOptions& o, RecordedSignals& s);
void AddNoise(const SynthOptions& o, RecordedSignals& s);
/// Spikes at seeded samples of seeded leads; returns them with timeline positions (Row 0).
std::vector<TruthSpike> AddSpikes(const SynthOptions& o, RecordedSignals& s);

}  // namespace veltrum::synth
