#pragma once
// Morphology of the synthetic beats beyond the default amplitudes: a frontal QRS axis given in
// degrees, a delta wave of pre-excitation, QRS alternans and voltage scales of the limb and chest
// leads. Amplitudes in signal units (100 = 1 mV).
#include <string>

#include "simulation/beat_layout.h"
#include "simulation/synth_options.h"

namespace veltrum::synth {

/// With AxisDeg, the QRS of leads I and II of supraventricular beats is the projection of one frontal
/// vector: R = 110 cos(a), S = -20 cos(a) at a = AxisDeg in I and AxisDeg - 60 in II (no Q), so that
/// the net QRS (R + S) of every limb lead lies on that axis. Pre-excited beats lose their Q (the delta
/// wave takes its place), alternate beats their QRS share, and every wave takes the lead's scale.
void ShapeBeatAmps(const SynthOptions& o, const ScheduledBeat& b, RecordedAmps& a);

/// Pre-excitation of a beat conducted from the atria: the complex starts DeltaMs earlier with a slow
/// wave rising to the R apex and ending with the QRS; the PR to its onset is PRMs - DeltaMs.
void AddDeltaWave(const SynthOptions& o, const ScheduledBeat& b, BeatWaves& w);

/// Height of the delta wave in a lead: a quarter of its R.
double DeltaAmplitude(const WaveAmps& a);

/// Empty when the morphology options can be drawn, else the reason in Russian (UTF-8).
std::string ValidateMorphology(const SynthOptions& o);

}  // namespace veltrum::synth
