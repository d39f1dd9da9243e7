#pragma once
// State of the rhythm classifier (arrhythmia, fibrillation, flutter): the finer RR-irregularity flag and
// the atrial P-P interval. Ar_w, RR_, R_R and Css, which the classifier recomputes, stay the
// measurement's. One instance, reached through Fibrillation(); cleared when stage 4 opens.
#include <cstdint>

namespace veltrum {

struct FibrillationState {
  /// Neighbouring RR intervals differ by more than 35 samples or 10 %, or the RR range exceeds 15 %.
  bool RRIrreg = false;
  /// Atrial P-P interval in samples, for the atrial rate of AV blocks.
  std::int16_t PPAtrial = 0;
  friend bool operator==(const FibrillationState&, const FibrillationState&) = default;
};

/// The one instance of the rhythm classifier's state.
FibrillationState& Fibrillation();

}  // namespace veltrum
