#pragma once
// State of the ectopy unit: the supraventricular and aberrant extrasystole flags (the ventricular one is
// the measurement's Ekstr), the grades of the last QRS comparison, the ST-T deviations and the
// reference cycles of a run. One instance, reached through Ectopy(); cleared when stage 4 opens.
#include <cstdint>

#include "platform/checked_array.h"

namespace veltrum {

using LeadGrade12 = CheckedArray<std::int16_t, 1, 12>;

struct EctopyState {
  /// Supraventricular extrasystoles: 0 none, else present (the descriptions leave the group code of
  /// the last row described).
  std::uint8_t SVEctopy = 0;
  /// Aberrant extrasystoles: 0 none, else present (2 = an aberrant cycle was found; the descriptions
  /// leave the group code of the last row described).
  std::uint8_t AbEctopy = 0;
  bool AbReverted = false;  ///< the aberrancy detection turned an aberrant cycle back into a ventricular one
  LeadGrade12 GradeR{}, GradeS{}, GradeST{};  ///< per-lead grades of the last QRS comparison
  std::int16_t SegDev = 0;                    ///< ST-T deviation of the last segment measured
  LeadGrade12 RefSegDev{};                    ///< ST-T deviation of the current reference cycle
  std::int16_t RefCyc1 = 0, RefCyc2 = 0;      ///< the first two reference cycles of a run
  friend bool operator==(const EctopyState&, const EctopyState&) = default;
};

/// The one instance of the ectopy unit's state.
EctopyState& Ectopy();

}  // namespace veltrum
