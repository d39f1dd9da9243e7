#pragma once
// A check of the last examination number against the archive itself. A damaged pos.dta (cut short,
// emptied, filled with other bytes) or a save that ended without pos.dta makes the last-number object
// fall back to a backup or keep a number that is not the last one, and the next new examination would
// overwrite a newer one. When the number read is in doubt, the newest examination of the catalogue is
// taken instead, if it is later. A readable pos.dta with a valid date is trusted as it is (a number above
// the archive's size still wraps to 1, as the ring intends).
#include <cstdint>
#include <string>

#include "archive/pos_obj.h"

namespace veltrum {

/// What the check found.
struct LastNumCheck {
  bool inDoubt = false;      ///< a backup was read, or the record's date is invalid or in the future
  std::int32_t loaded = 0;   ///< the number as loaded
  std::int32_t newest = 0;   ///< the catalogue's newest examination; 0 = the archive holds none
  bool replaced = false;     ///< newest was taken in place of loaded (not saved yet)
};

/// Checks pos (loaded from folder) and takes the newest examination when the number is in doubt and that
/// examination is later than the loaded one. The newest is chosen as the catalogue chooses it with no last
/// number known (FindLastNum over the unfiltered list: the last of the leading run of dates that do not go
/// back). Later means a later examination date, or the same date and a higher number; a loaded number
/// outside the archive or on an empty record counts as earlier than any. The caller tells the user (LastNumCheckText) and saves with its next examination.
LastNumCheck CheckLastNum(TPosObj& pos, const std::string& folder);

/// The user's line for a replaced number (working code page 1251); empty when nothing was replaced.
std::string LastNumCheckText(const LastNumCheck& check);

}  // namespace veltrum
