#pragma once
// The truth of a synthetic record as a JSON document (positions 1-based samples of their row, 250 Hz;
// amplitudes in signal units, 100 = 1 mV; an absent wave is null).
#include <string>

#include "simulation/synth_truth.h"

namespace veltrum::synth {

std::string TruthToJson(const SynthTruth& t, int indent = 1);

}  // namespace veltrum::synth
