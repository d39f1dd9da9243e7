#pragma once
// A new empty folder under the system's temporary folder for one test. The name is made by mkdtemp, so no
// live process and no leftover of an earlier run that was killed (or whose pid comes round again) shares it.
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace veltrum::test_support {

inline std::filesystem::path FreshTempDir(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  }
  return pattern;
}

}  // namespace veltrum::test_support
