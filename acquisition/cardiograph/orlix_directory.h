#pragma once
// The Orlix-06 directory of stored ECGs: 12-byte entries {identifier: int32; recording time: float64,
// days since 1899-12-30 with the time of day as fraction}, little-endian, packed. A remainder shorter
// than an entry is ignored.
#include <cstdint>
#include <vector>

#include "platform/date_time.h"

namespace veltrum::cardiograph {

struct TOrlix06DirEntry {
  std::int32_t Id = 0;
  double Time = 0;  ///< the recording time as the device gives it (may be no date at all)
};

/// The entries of a directory of `bytes.size() div 12` entries.
std::vector<TOrlix06DirEntry> ParseOrlix06Directory(const std::vector<std::uint8_t>& bytes);
/// The directory bytes of the entries.
std::vector<std::uint8_t> EncodeOrlix06Directory(const std::vector<TOrlix06DirEntry>& entries);

/// A recording time as the examination takes it: its date, and hour × 60 + minute. A time that is no
/// valid date (NaN, infinite, before 0001 or after 9999) gives today and no ECG time (0).
struct TRecordingTime {
  TDateTime Date = 0;
  std::int16_t Minutes = 0;
  bool Valid = false;
};
TRecordingTime RecordingTime(double t);

}  // namespace veltrum::cardiograph
