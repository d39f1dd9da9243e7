#pragma once
// The project's shared annotated records, the folder ../shared/data beside the clone that the build names
// to the tests in VELTRUM_SHARED_DATA. A clone elsewhere has none of them: a test that needs them is
// skipped with the path it misses, never failed by a tool's refusal to read it.
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace veltrum::test_support {

/// The shared data folder; empty when the environment does not name it.
inline std::filesystem::path SharedData() {
  const char* d = std::getenv("VELTRUM_SHARED_DATA");
  return d ? std::filesystem::path(d) : std::filesystem::path();
}

/// A file or folder under the shared data folder, "ludb/1.hea" for instance.
inline std::filesystem::path SharedFile(std::string_view relative) { return SharedData() / relative; }

/// Empty when every one of `relative` is there; else the reason to skip, naming the first one missing.
inline std::string MissingShared(std::initializer_list<std::string_view> relative) {
  if (SharedData().empty()) return "the shared records are missing: VELTRUM_SHARED_DATA is not set";
  for (const std::string_view r : relative)
    if (!std::filesystem::exists(SharedFile(r))) return "the shared records are missing: " + SharedFile(r).string();
  return {};
}

}  // namespace veltrum::test_support
