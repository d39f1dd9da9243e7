#pragma once
// temp12.bin, the exchange file the telephone-ECG receiver leaves in the current folder: headerless
// signed 16-bit little-endian values, lead after lead (I, II, III, aVR, aVL, aVF, V1..V6), n values each,
// n = values / 12. Of every lead the first 24 and the last 25 values are dropped (the receiver's lead-in
// and lead-out); the values between fill samples 1, 2, ... of the lead and the last one taken repeats up
// to sample 2500.
//
// Decided here: a lead of more than 2549 values gives the first 2500 of its run; a lead of fewer than 50
// values (none would be taken, an empty file included) is refused like a malformed file. A file larger
// than kTemp12MaxBytes is refused unread. No amplitude limit: the values are taken as written.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>

#include "archive/glob.h"

namespace veltrum::acquisition {

/// The file's bare name, as the receiver leaves it in the current folder.
inline constexpr const char* kTemp12FileName = "temp12.bin";
/// Far above any recording the receiver takes down (12 leads of 64 Ki values is 1.5 MiB).
inline constexpr std::uintmax_t kTemp12MaxBytes = 16u << 20;

/// What one read of the file gave: `ok` false when it is refused; `taken` the values taken per lead.
struct TTemp12Read {
  bool ok = false;
  std::array<int, 12> taken{};
};

/// Reads the file's bytes into FT (leads 1..12, samples 1..2500; the whole array is zeroed first, so a
/// refused file leaves no earlier ECG behind). A trailing odd byte is not a value and is ignored.
TTemp12Read ReadTemp12(std::span<const std::uint8_t> bytes, tarr& FT);
/// The same from a file: a missing, unreadable or oversized file is refused.
TTemp12Read ReadTemp12File(const std::filesystem::path& file, tarr& FT);

}  // namespace veltrum::acquisition
