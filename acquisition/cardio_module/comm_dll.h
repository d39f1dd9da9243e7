#pragma once
// The cardio module's library: which file, and loading it. The file is chosen by `cardiomodule` of
// section Options of ecg.ini (default 1) and is looked for only in CommDll beside the program, by its
// absolute path, never in the current folder:
//
//   cardiomodule            file
//   0                       CommDll/TL6_XP.so
//   2                       CommDll/TL6_USB.so
//   3                       CommDll/BOLMAR_XP.so
//   1 and every other value CommDll/TL6_500_XP.so
#include <filesystem>
#include <string>

#include "acquisition/cardio_module/cardio_module_abi.h"

namespace veltrum::cm {

/// The file name of a `cardiomodule` value (table above).
std::string CommDllName(int cardiomodule);
/// The library for a value, as an absolute path below programDir.
std::filesystem::path CommDllPath(const std::filesystem::path& programDir, int cardiomodule);
/// The library ecg.ini chooses.
std::filesystem::path CommDllPath(const std::filesystem::path& programDir);

/// One loaded module library with its four entry points; closed when it goes.
class TCommDll {
 public:
  enum class TLoad { Ok, NotLoaded, NoFunction };

  TCommDll() = default;
  ~TCommDll();
  TCommDll(const TCommDll&) = delete;
  TCommDll& operator=(const TCommDll&) = delete;

  /// Opens the file by its path: NotLoaded when it does not load, NoFunction when an entry point is
  /// missing or the library answers another ABI version (the library is closed again then).
  TLoad Load(const std::filesystem::path& file);
  void Close();

  cm_monitor_create_fn Create = nullptr;
  cm_monitor_exec_fn Exec = nullptr;
  cm_monitor_destroy_fn Destroy = nullptr;
  /// The library answers cm_simulated with 1 (a simulated module).
  bool Simulated = false;

 private:
  void* handle_ = nullptr;
};

}  // namespace veltrum::cm
