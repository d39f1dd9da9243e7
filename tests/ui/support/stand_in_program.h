#pragma once
// An outside program a window starts and waits for (the consultation program), stood in for by a shell
// script, and the files by which a test and such a script say where they are.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace veltrum::ui::testing {

/// Writes `body` as an executable shell script `file`.
inline void WriteScript(const std::filesystem::path& file, const std::string& body) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(file, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}

/// Waits (at most 20 s) until `file` exists.
inline bool AppearsWithin20s(const std::filesystem::path& file) {
  for (int i = 0; i < 2000 && !std::filesystem::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::filesystem::exists(file);
}

}  // namespace veltrum::ui::testing
