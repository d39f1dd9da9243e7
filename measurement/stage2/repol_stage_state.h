#pragma once
// Module state of stage 2 (T end and QT): the QT of every cycle, the typical QT of the ECG, the window
// ends of the current T search and the per-lead values of the last FindTEndQT call. Positions are
// 1-based samples (4 ms); heights in sample units above the lead's isoline line. One instance,
// reached through RepolState(); the stage rebuilds everything at its start.
#include <cstdint>

#include "platform/checked_array.h"

namespace veltrum {

using TLeadValue = CheckedArray<std::int16_t, 1, 12>;

struct RepolStageState {
  CheckedArray2<std::int16_t, 1, 2, 1, 30> CycleQT{};  ///< Xt - X6 of each row and cycle; 0 = none
  std::int16_t TypicalQT = 0;  ///< typical QT of the ECG in samples; 0 = none
  std::int16_t x11 = 0;        ///< end of the T apex search of the current cycle
  std::int16_t x22 = 0;        ///< end of the T end search of the current cycle

  // Per-lead values of the last FindTEndQT call, cleared at every call.
  TLeadValue jpol{}, hpol{};  ///< highest turning point (a maximum) after the QRS and its height
  TLeadValue jotr{}, hotr{};  ///< lowest turning point (a minimum) and its height
  TLeadValue jw{}, hw{};      ///< the chosen T apex and its height
  TLeadValue jt{}, jt2{};     ///< first and second T end candidate: the lead's T end window
  TLeadValue hs{};            ///< T amplitude Sig[jw] - Sig[jt]
  TLeadValue hd{};            ///< drop of the signal in the 15 samples after jt, at least 0
};

/// The one instance of the stage's module state.
RepolStageState& RepolState();

}  // namespace veltrum
