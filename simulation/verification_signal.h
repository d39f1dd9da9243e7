#pragma once
// The test signal of a cardio module under verification: a regular rhythm of 45 per minute whose R and T
// lie at the middle of the nominal bands of the module check (in tenths of a millivolt: R 16 / T 4 in I, II
// and aVR, R 8 / T 2 in aVL and aVF, R 5.3 / T 1.35 in V1..V6; III, the difference of II and I, stays flat).
// The T waves are inverted, as the check reads them (T := -T- of a lead; in aVR, the mirror of I and II,
// the upright S and T).
// The simulated cardio module and `veltrum-tool synth --verification` draw it.
#include "simulation/synth_options.h"

namespace veltrum::synth {

constexpr double kVerificationHeartRate = 45;

/// Amplitudes of the recorded leads (I, II, V1..V6) of the test signal, signal units.
RecordedAmps VerificationSignalAmps();

/// The generator's options for the test signal: rate, amplitudes, no noise.
SynthOptions VerificationSignalOptions();

}  // namespace veltrum::synth
