#include "acquisition/cardiograph/orlix_devices.h"

#include <cstdlib>

#include "acquisition/cardiograph/orlix_simulator.h"
#include "platform/ini_profile.h"

namespace veltrum::cardiograph {
namespace {

// A script named, or the setting: only then is there a (simulated) device.
bool SimulatorAsked() {
  const char* script = std::getenv(kOrlixSimEnv);
  if (script != nullptr && *script != 0) return true;
  return ReadProfileInt(EcgIniPath(), kOrlixSimSection, kOrlixSimKey, 0) == 1;
}

}  // namespace

std::unique_ptr<IOrlixComm> CreateOrlixComm() {
  if (!SimulatorAsked()) return nullptr;
  return MakeOrlix03Simulator();
}

std::unique_ptr<IOrlix06Control> CreateOrlix06Control() {
  if (!SimulatorAsked()) return nullptr;
  return MakeOrlix06Simulator();
}

}  // namespace veltrum::cardiograph
