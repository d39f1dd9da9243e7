#include "simulation/verification_signal.h"

namespace veltrum::synth {

RecordedAmps VerificationSignalAmps() {
  // Columns: P, Q, R, S, ST, T, U. I and II equal, so that aVR = -(I + II) / 2 carries the group-1 S, aVL and
  // aVF half of it; the chest leads the group-3 values.
  const WaveAmps limb{10, 0, 160, 0, 0, -40, 0};
  const WaveAmps chest{5, 0, 53, 0, 0, -13.5, 0};
  RecordedAmps a;
  for (int k = 1; k <= kRecordedCount; ++k) a[k] = k <= 2 ? limb : chest;
  return a;
}

SynthOptions VerificationSignalOptions() {
  SynthOptions o;
  o.HeartRate = kVerificationHeartRate;
  o.Sinus = VerificationSignalAmps();
  o.UScale = 0;
  return o;
}

}  // namespace veltrum::synth
