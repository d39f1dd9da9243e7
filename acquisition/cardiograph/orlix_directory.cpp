/*
 * Translates between packed directory bytes and entries, and turns a raw serial time into the date
 * and minutes an examination takes. Parsing and encoding work by shifts, so the host's byte order
 * plays no part. The time crosses as a bit pattern, unchecked even when NaN; RecordingTime judges
 * it later.
 */
#include "acquisition/cardiograph/orlix_directory.h"

#include <cmath>
#include <cstring>

namespace veltrum::cardiograph {

std::vector<TOrlix06DirEntry> ParseOrlix06Directory(const std::vector<std::uint8_t>& bytes) {
  std::vector<TOrlix06DirEntry> out(bytes.size() / 12);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint8_t* p = bytes.data() + 12 * i;
    std::uint32_t id = 0;
    std::uint64_t time = 0;
    // Built from the top byte down in an unsigned type: bytes 05 01 00 00 give 0x105 = 261.
    for (int b = 3; b >= 0; --b) id = (id << 8) | p[b];
    for (int b = 7; b >= 0; --b) time = (time << 8) | p[4 + b];
    out[i].Id = static_cast<std::int32_t>(id);
    std::memcpy(&out[i].Time, &time, sizeof time);
  }
  return out;
}

std::vector<std::uint8_t> EncodeOrlix06Directory(const std::vector<TOrlix06DirEntry>& entries) {
  std::vector<std::uint8_t> out(12 * entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::uint8_t* p = out.data() + 12 * i;
    const auto id = static_cast<std::uint32_t>(entries[i].Id);
    std::uint64_t time = 0;
    std::memcpy(&time, &entries[i].Time, sizeof time);
    for (int b = 0; b < 4; ++b) p[b] = static_cast<std::uint8_t>(id >> (8 * b));
    for (int b = 0; b < 8; ++b) p[4 + b] = static_cast<std::uint8_t>(time >> (8 * b));
  }
  return out;
}

TRecordingTime RecordingTime(double t) {
  static const TDateTime kFirst = EncodeDate(1, 1, 1);
  static const TDateTime kEnd = EncodeDate(9999, 12, 31) + 1;
  TRecordingTime r;
  // The finiteness test is needed because NaN passes both range comparisons.
  if (!std::isfinite(t) || t < kFirst || t >= kEnd) {
    r.Date = Today();
    return r;
  }
  // Before 1899-12-30 the serial counts the days backwards and the time of day forwards.
  const double day = std::trunc(t);
  const double fraction = std::fabs(t - day);
  // Milliseconds of the day, rounded half to even.
  long ms = static_cast<long>(std::nearbyint(fraction * 86400000.0));
  // A time within the last half millisecond rounds up to a full day, which would give minute 1440
  // instead of 1439.
  if (ms >= 86400000) ms = 86400000 - 1;
  r.Date = day;
  r.Minutes = static_cast<std::int16_t>(ms / 3600000 * 60 + ms / 60000 % 60);
  r.Valid = true;
  return r;
}

}  // namespace veltrum::cardiograph
