#pragma once
// The synthetic 12-lead ECG generator: a stored-format record (250 Hz, 100 units per mV) with its lead
// table and the ground truth of every beat and wave.
#include <string>

#include "archive/glob.h"
#include "archive/records.h"
#include "simulation/synth_options.h"
#include "simulation/synth_truth.h"

namespace veltrum::synth {

struct SynthResult {
  std::string Error;  ///< empty on success, else why the options were refused (Russian, UTF-8)
  tarr Ecg{};         ///< leads 1..12, samples 1..N of the ECG type; the rest 0
  Otved Leads{};      ///< Strok1 = channels, Ot1 all 0 as a cardio module writes, ecg_type
  SynthTruth Truth;
};

/// Lead recorded on channel c (1-based) of row r with `channels` channels per row.
int LeadOfChannel(int row, int channel, int channels);

/// Builds the record the options describe; the same options and seed always give the same record.
SynthResult Synthesize(const SynthOptions& o);

}  // namespace veltrum::synth
