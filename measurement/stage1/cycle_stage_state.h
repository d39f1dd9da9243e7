#pragma once
// Module state of the cardiocycle stage: pass control, per-lead duration order, the grades of the
// cycle classification and the candidate tables of the missed-beat search. Scratch for the later
// stages except OffBaseStart and LevelShift. One instance, reached through CycleState().
#include <cstdint>

#include "platform/checked_array.h"

namespace veltrum {

/// Largest distance in samples between the R positions of two leads that count as one missed beat.
constexpr std::int16_t BeatAgreeTol = 50;

using LeadMb = CheckedArray<std::int16_t, 1, 12>;
using LeadGrade = CheckedArray<std::uint8_t, 1, 12>;

struct CycleStageState {
  // Pass control of the classification.
  std::uint8_t Stage1Pass = 0;  ///< 1 during the first classification pass, 2 from the second on
  bool PassRepeat = false;      ///< a pass was run a second time; stays set for the rest of the stage
  CheckedArray2<std::uint8_t, 1, 12, 1, 40> QrsOrder{};      ///< usable cycles by QRS duration, longest first
  CheckedArray2<std::uint8_t, 1, 12, 0, 40> OffBaseStart{};  ///< window starts > 25 units off the base line
  std::int16_t LevelShift = 0;  ///< onset level minus end level of the complex last examined

  // Grades of the cycle being classified (rewritten on every call).
  bool PrematureFlag = false;
  LeadGrade AmpGrade{}, WaveGrade{}, WidthGrade{};
  std::uint8_t AmpGradeCnt = 0, WaveGradeCnt = 0, WidthGradeCnt = 0;

  // Best missed-beat candidate per lead; MbAmp = 0 means none.
  LeadMb MbAmp{}, MbR{}, MbS{}, MbEnd{}, MbOnset{}, MbWidth{}, MbRHeight{}, MbTail{};
  std::int16_t MbTypAmp = 0;  ///< typical QRS swing DW of the lead being searched
};

/// The one instance of the stage's module state.
CycleStageState& CycleState();

}  // namespace veltrum
