#pragma once
// Temporary folders of the cardio-module tests: a program folder with a module library as
// CommDll/<name>, an ecg.ini of its own (XDG_CONFIG_HOME), and the libraries the build made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "tests/support/fresh_temp_dir.h"

namespace veltrum::cm::test {

namespace fs = std::filesystem;

/// The libraries the build made (set by the build).
inline fs::path FakeLibrary(const char* kind) { return fs::path(CM_FAKE_DIR) / (std::string("cm_fake_") + kind + ".so"); }
inline fs::path SimLibrary() { return CM_SIM_LIBRARY; }

/// True while the process has the file mapped (an open library).
inline bool IsMapped(const fs::path& file) {
  std::ifstream maps("/proc/self/maps");
  const std::string name = fs::weakly_canonical(file).string();
  for (std::string line; std::getline(maps, line);)
    if (line.find(name) != std::string::npos) return true;
  return false;
}

class CmFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::veltrum::test_support::FreshTempDir("veltrum_cm_");
    program_ = root_ / "prog";
    fs::create_directories(program_ / "CommDll");
    fs::create_directories(root_ / "config");
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    unsetenv("VELTRUM_CM_SIM");
  }
  void TearDown() override {
    unsetenv("VELTRUM_CM_SIM");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  /// Places a library as CommDll/<name> of the program folder (or of `folder`).
  fs::path Install(const fs::path& library, const std::string& name = "TL6_500_XP.so", fs::path folder = {}) {
    if (folder.empty()) folder = program_;
    fs::create_directories(folder / "CommDll");
    const fs::path to = folder / "CommDll" / name;
    fs::copy_file(library, to, fs::copy_options::overwrite_existing);
    return to;
  }
  /// Writes a script of the simulated module and points VELTRUM_CM_SIM at it.
  void Script(const std::string& json) {
    const fs::path f = root_ / "script.json";
    std::ofstream(f) << json;
    setenv("VELTRUM_CM_SIM", f.c_str(), 1);
  }

  fs::path root_;
  fs::path program_;
};

}  // namespace veltrum::cm::test
