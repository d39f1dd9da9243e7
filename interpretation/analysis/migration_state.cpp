/*
 * Holds the migration analysis's single state object, created on first use, and resets the values
 * that one run accumulates.
 */
#include "interpretation/analysis/migration_state.h"

namespace veltrum {

MigrationState& Migration() {
  static MigrationState s;
  return s;
}

void ClearMigration() {
  MigrationState& m = Migration();
  FillAll(m.PClass, std::int32_t{0});
  FillAll(m.MigMark, std::int16_t{0});
  FillAll(m.CycleDevSum, 0.0);
  FillAll(m.CycleAgreeSum, 0.0);
  m.Amig = m.Amig2 = m.MaxMigMark = m.IzmPq = 0;
}

}  // namespace veltrum
