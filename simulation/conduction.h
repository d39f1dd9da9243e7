#pragma once
// Atrioventricular conduction of a synthetic record: a regular atrial rhythm whose P waves conduct
// with a PR pattern (Wenckebach periods, Mobitz II, dropped beats), complete AV block with the atria
// beating apart from the ventricles, and the beats that electrical alternans makes smaller.
#include <string>
#include <vector>

#include "simulation/beat_schedule.h"
#include "simulation/synth_options.h"

namespace veltrum::synth {

/// A P wave every nominal interval; P wave k conducts with ConductionPR[k mod size] ms, or is blocked
/// (a P without QRS) where that is 0. The first P lies as the first P of a sinus record with its PR.
std::vector<ScheduledBeat> ScheduleConductedP(const SynthOptions& o, int length);

/// After the rhythm: with AtrialRate the QRS beats lose their P (kEscape) and P waves of their own,
/// at the atrial rate and in a phase of their own, are added (a record in time order); with Alternans
/// every second QRS is marked.
void ApplyConduction(const SynthOptions& o, int length, std::vector<ScheduledBeat>& beats);

/// Empty when the conduction options fit together, else the reason in Russian (UTF-8).
std::string ValidateConduction(const SynthOptions& o);

}  // namespace veltrum::synth
