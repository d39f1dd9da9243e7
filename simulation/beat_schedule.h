#pragma once
// The rhythm of a synthetic record: where each beat's R lies on the record's timeline and what kind of
// beat it is. The timeline runs over every row of the recording one after the other (samples 1..rows*N).
#include <vector>

#include "simulation/synth_options.h"

namespace veltrum::synth {

/// kEscape: a narrow QRS without P of its own (the ventricles beat apart from the atria).
enum class BeatKind { kNormal, kVentricular, kSupraventricular, kInterpolated, kBlockedP, kEscape };

struct ScheduledBeat {
  int R = 0;           ///< timeline position of the R apex (of a blocked P: where its R would have been)
  BeatKind Kind = BeatKind::kNormal;
  bool Wide = false;   ///< a sinus beat conducted with a wide QRS
  int RRBefore = 0;    ///< samples from the previous QRS; 0 for the first beat and for blocked P waves
  int Number = 0;      ///< beat number of the per-beat lists (1 = first); 0 for a blocked P
  double PRMs = 0;     ///< PR of this beat's P (ms); 0: the options' PRMs
  bool Alternate = false;  ///< a QRS made smaller by electrical alternans
  bool SecondForm = false;  ///< a ventricular beat of the second morphology
  bool BlockForm = false;   ///< a wide supraventricular beat drawn with the ventricular beat's QRS and T
  bool EctopicP = false;    ///< a beat in the sinus place with the ectopic atrial P
};

/// The sinus interval of the options in samples: round(15000 / rate); with flutter, FlutterRatio
/// periods, or without a ratio the multiple of the flutter period nearest to it (at least two).
int NominalRR(const SynthOptions& o);

/// Samples from the onset of a sinus beat's first wave (the P, or the QRS without P) to its R apex,
/// with the longest PR of any beat.
int LeadInBeforeR(const SynthOptions& o);

/// Beats of a timeline of `length` samples, in time order (blocked P waves included).
std::vector<ScheduledBeat> ScheduleBeats(const SynthOptions& o, int length);

}  // namespace veltrum::synth
