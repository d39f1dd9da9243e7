/*
 * Finds an entry of a folder by name, ignoring ASCII case. The exact spelling is tried first, and
 * the folder is scanned only when that fails. The existence test uses the same lookup, then
 * accepts regular files only.
 */
#include "platform/file_names.h"

#include <system_error>

namespace veltrum {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only A to Z are folded; other bytes must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path ResolveInFolder(const std::filesystem::path& folder, std::string_view name) {
  std::filesystem::path exact = folder / std::filesystem::path(std::string(name));
  std::error_code ec;
  if (std::filesystem::exists(exact, ec)) return exact;
  // A folder that cannot be read sets ec, which ends the scan and leaves the exact path as the
  // result.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (EqualNoCase(it->path().filename().string(), name)) return it->path();
  }
  return exact;
}

bool FileExistsInFolder(const std::filesystem::path& folder, std::string_view name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(ResolveInFolder(folder, name), ec);
}

}  // namespace veltrum
