/*
 * Picks the module library by number and binds its C functions to a TCommDll. Load goes from file
 * to handle to function pointers, and leaves the object closed on both kinds of failure. The
 * pointers lead into the open library, so a monitor has to be destroyed before Close, another Load
 * or the destructor.
 */
#include "acquisition/cardio_module/comm_dll.h"

#include <dlfcn.h>

#include "platform/ini_profile.h"

namespace veltrum::cm {

std::string CommDllName(int cardiomodule) {
  switch (cardiomodule) {
    case 0: return "TL6_XP.so";
    case 2: return "TL6_USB.so";
    case 3: return "BOLMAR_XP.so";
    default: return "TL6_500_XP.so";
  }
}

std::filesystem::path CommDllPath(const std::filesystem::path& programDir, int cardiomodule) {
  return std::filesystem::absolute(programDir) / "CommDll" / CommDllName(cardiomodule);
}

std::filesystem::path CommDllPath(const std::filesystem::path& programDir) {
  return CommDllPath(programDir, ReadProfileInt(EcgIniPath(), "Options", "cardiomodule", 1));
}

TCommDll::~TCommDll() { Close(); }

void TCommDll::Close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  Create = nullptr;
  Exec = nullptr;
  Destroy = nullptr;
  Simulated = false;
}

TCommDll::TLoad TCommDll::Load(const std::filesystem::path& file) {
  Close();
  // A path with a slash is opened as it is; the loader's search (and the current folder) is not used.
  const std::string path = std::filesystem::absolute(file).string();
  // RTLD_NOW makes an unresolved function fail here, as NotLoaded, instead of at a later call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) return TLoad::NotLoaded;
  const auto version = reinterpret_cast<cm_abi_version_fn>(dlsym(handle_, "cm_abi_version"));
  Create = reinterpret_cast<cm_monitor_create_fn>(dlsym(handle_, "TfmCGTL6Monitor_Create"));
  Exec = reinterpret_cast<cm_monitor_exec_fn>(dlsym(handle_, "cm_monitor_exec"));
  Destroy = reinterpret_cast<cm_monitor_destroy_fn>(dlsym(handle_, "cm_monitor_destroy"));
  // The null tests come first, so version is called only when the library has it.
  if (version == nullptr || Create == nullptr || Exec == nullptr || Destroy == nullptr ||
      version() != CM_ABI_VERSION) {
    Close();
    return TLoad::NoFunction;
  }
  // Optional, so a missing symbol is no error: Simulated then stays false.
  const auto simulated = reinterpret_cast<cm_simulated_fn>(dlsym(handle_, "cm_simulated"));
  Simulated = simulated != nullptr && simulated() == 1;
  return TLoad::Ok;
}

}  // namespace veltrum::cm
