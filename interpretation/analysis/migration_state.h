#pragma once
// State of the pacemaker-migration unit: the class of every cycle's P wave against the lead's usual P,
// the deviation mark of every cycle, the PQ-change class and the counters behind them. One instance,
// reached through Migration().
#include <cstdint>

#include "platform/checked_array.h"

namespace veltrum {

/// PClass values: -1 not usable (P merged with the previous T or a hidden P), 0 not classified, 1 P much
/// changed in amplitude, 2 P absent where the lead normally has one, 3 positive P much larger and
/// negative P much smaller, 4 negative P much larger, 5 P of another form.
using LeadCycleInt30 = CheckedArray2<std::int32_t, 1, 12, 1, 30>;

struct MigrationState {
  LeadCycleInt30 PClass{};  ///< [lead][cycle] class of the cycle's P wave
  /// [row][cycle] 3, 2, 1 strong, clear, slight deviation of the cycle's P from the usual P; 0 none;
  /// -1 weak deviation or an escape impulse. Cycles coded above 3 hold only 0 or 1.
  CheckedArray2<std::int16_t, 1, 2, 1, 30> MigMark{};
  /// PQ change over the cycles: 0 none, 1 unstable, 2 progressive lengthening, 3 many outliers.
  std::uint8_t IzmPq = 0;
  std::uint8_t Amig = 0;        ///< leads with a steady P (trace "Amig=")
  std::uint8_t Amig2 = 0;       ///< of those, leads with a large steady P (trace "Amig2=")
  std::uint8_t MaxMigMark = 0;  ///< largest MigMark over the normal pairs of cycles
  /// [row][cycle] deviation and agreement sums of the cycle's P amplitudes over the leads (traces
  /// "wes_m" and "wes_a").
  CheckedArray2<double, 1, 2, 1, 30> CycleDevSum{}, CycleAgreeSum{};
  /// [lead] for the irregular-migration test: deviating cycles (trace "n_m"), summed deviation ("w_m")
  /// and summed agreement ("w_a") of the P amplitudes.
  CheckedArray<std::int32_t, 1, 12> LeadDevCount{};
  CheckedArray<double, 1, 12> LeadDevSum{}, LeadAgreeSum{};
  friend bool operator==(const MigrationState&, const MigrationState&) = default;
};

/// The one instance of the migration unit's state.
MigrationState& Migration();

/// What the P-migration analysis clears at its start: PClass, MigMark, the per-cycle deviation and
/// agreement sums, Amig, Amig2, MaxMigMark and IzmPq. The per-lead values of the irregular-migration
/// test are left to that test.
void ClearMigration();

}  // namespace veltrum
