#pragma once
// The settings profile (ecg.ini): sections of "key=value" lines, read and written key by key. Only a
// regular file of at most kMaxProfileBytes is read (a FIFO, a device or a larger file is treated as a
// missing profile, see ProfileFault), and it is read once per change of the file, not per key. Section and
// key names are compared without regard to case; a missing key gives the caller's default; values are
// kept as bytes (working code page 1251). A write rewrites the whole file through a temporary file and a
// rename, so a failed write never loses the previous settings, and returns its status.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veltrum {

/// Far above any real profile (a few kilobytes).
inline constexpr std::size_t kMaxProfileBytes = 256 * 1024;

/// $XDG_CONFIG_HOME/veltrum/ecg.ini, or ~/.config/veltrum/ecg.ini when the variable is unset or empty.
/// An existing file of that name in another letter case (ECG.ini) is the same file.
std::filesystem::path EcgIniPath();

/// Why an existing profile is not read (Russian, UTF-8): not a regular file, larger than kMaxProfileBytes,
/// or unreadable; none when it reads or does not exist. The program tells it at its start.
std::optional<std::string> ProfileFault(const std::filesystem::path& file);

/// The value of key in section, surrounding blanks removed and one pair of enclosing quotes dropped;
/// def when the file, the section or the key is missing.
std::string ReadProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                              std::string_view def);

/// The value as a decimal integer (optional sign); def when missing or not a number.
int ReadProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int def);

/// Booleans are stored as 1 or 0; any other number reads as true when non-zero.
bool ReadProfileBool(const std::filesystem::path& file, std::string_view section, std::string_view key, bool def);

/// Sets key in section (both added when missing; the file and its folder are created when missing).
/// Returns 0 or the status of the failed step; on failure the previous file is unchanged. A profile that
/// is not read is not replaced either (kAccessDenied, or its I/O status).
int WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                       std::string_view value);
int WriteProfileInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int value);
int WriteProfileBool(const std::filesystem::path& file, std::string_view section, std::string_view key, bool value);

/// One key of a profile write.
struct ProfileValue {
  std::string section, key, value;
};
/// Sets every key of `values`, in their order, in one rewrite of the file (as WriteProfileString does one).
int WriteProfileValues(const std::filesystem::path& file, std::span<const ProfileValue> values);

}  // namespace veltrum
