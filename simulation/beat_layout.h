#pragma once
// Where the waves of one beat lie around its R apex, and their amplitudes in the recorded signals.
#include "simulation/beat_schedule.h"
#include "simulation/wave_shapes.h"

namespace veltrum::synth {

struct BeatWaves {
  PShape PForm = PShape::kTable;  ///< form of the P wave (Amps hold its shaped amplitudes)
  WaveSpan P, Q, R, S, ST, T, U;
  WaveSpan Qrs;        ///< the whole complex, Peak = R apex; with a delta wave it starts at the delta
  WaveSpan Delta;      ///< delta wave of a pre-excited beat, from its onset to the R apex and the QRS end
  WaveSpan TLobe1, TLobe2;  ///< the two lobes of a biphasic T (T is then the whole wave)
  RecordedAmps Amps;   ///< amplitudes of this beat's waves in I, II, V1..V6
  FormWaves Forms;     ///< QRS, ST and hidden-P forms of a conducted beat (qrs_st_forms.h)
};

/// QRS width in samples of a beat kind.
int QrsSamples(const SynthOptions& o, const ScheduledBeat& b);

/// Samples from the QRS onset to the R apex for a QRS of `width` samples.
int ROffsetInQrs(int width);

/// Waves of one beat. Absent waves (no P in ventricular beats or with atrial flutter or fibrillation; a
/// blocked P has only its P) have Present false.
BeatWaves LayoutBeat(const SynthOptions& o, const ScheduledBeat& b);

}  // namespace veltrum::synth
