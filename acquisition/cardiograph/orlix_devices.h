#pragma once
// The two portable cardiographs the workstation imports from, each behind an interface of ours shaped as
// its server's interface is: the Orlix-03 (IOrlixComm) and the Orlix-06 (IOrlix06Control). No server of
// the real devices is built in: the factories make the simulated cardiographs (orlix_simulator.h) only when
// they are asked for, and otherwise none, so a port set in the settings never puts synthetic ECGs in the
// place of a patient's. Calls may raise (a device that stops answering).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veltrum::cardiograph {

// The identifiers of the cardiographs' servers, kept for reference: they name the class and interface a
// server of the device registers.
inline constexpr const char* kOrlixCommClassId = "{67C75C61-C280-4498-8AA7-E3C2C86B94CF}";
inline constexpr const char* kOrlixCommInterfaceId = "{1D8C3BCE-CC4E-4603-A4B6-C414C188FE6E}";
inline constexpr const char* kOrlix06ControlClassId = "{67C75C61-C280-4498-8AA7-E3C2C86B94FF}";
inline constexpr const char* kOrlix06ControlInterfaceId = "{9B375C7B-79D6-4959-9086-0C09D60F7B80}";

/// The Orlix-03 server: the methods in their order.
class IOrlixComm {
 public:
  virtual ~IOrlixComm() = default;
  /// Connects on serial port `Port`: ≤ 0 connected, above 0 no connection.
  virtual int Open(std::uint8_t Port) = 0;
  /// The highest stored ECG index; 0 = none stored.
  virtual int MaxIndex() = 0;
  /// The lowest stored ECG index.
  virtual int MinIndex() = 0;
  /// The byte size of ECG `Index`.
  virtual int ECGSize(int Index) = 0;
  /// Fills `Buffer` with `Size` bytes of ECG `Index`; above 0 an error.
  virtual int ReadECG(int Index, std::uint8_t* Buffer, int Size) = 0;
  /// Ours, not the server's: a simulated cardiograph, whose examinations carry the simulator's mark.
  virtual bool Simulated() const { return false; }
};

/// The Orlix-06 server: the five methods the workstation uses, by their positions (3 to 9 are not used).
/// The server's safe arrays are byte vectors here.
class IOrlix06Control {
 public:
  virtual ~IOrlix06Control() = default;
  /// 1. Connects on serial port `Port` (0 = connected).
  virtual int Open(std::uint8_t Port) = 0;
  /// 2. Ends the connection; called after every Open, also after failures.
  virtual void Close() = 0;
  /// 10. Erases every stored ECG; 0 = erased.
  virtual int ClearMemory() = 0;
  /// 11. The directory: 12-byte entries {identifier int32, recording time float64}; 0 = success.
  virtual int GetDirectory(std::vector<std::uint8_t>& Data) = 0;
  /// 12. ECG `Id`: per sampling tick eight int16 values I, II, C1..C6; 0 and Ok ≠ 0 = success.
  virtual int ReadECG(int Id, std::vector<std::uint8_t>& Data, std::int16_t& Ok) = 0;
  /// Ours, not the server's: a simulated cardiograph.
  virtual bool Simulated() const { return false; }
};

/// The serial ports of the two models: setting keys 12 and 13 (0 = the model is not used).
constexpr int kOrlix03PortKey = 12;
constexpr int kOrlix06PortKey = 13;

/// Bounds of what a device reports, checked before anything is allocated: a larger size is a read error
/// of that ECG, a larger count a list that cannot be read.
constexpr int kMaxOrlixECGCount = 1000;
constexpr int kMaxOrlix03ECGBytes = 36 * 10000;
constexpr int kMaxOrlix06ECGBytes = 32 * 10000;
constexpr int kOrlix06DirEntryBytes = 12;
constexpr int kMaxOrlix06DirBytes = kOrlix06DirEntryBytes * kMaxOrlixECGCount;

/// The environment variable naming a simulator script (JSON, orlix_simulator.h).
inline constexpr const char* kOrlixSimEnv = "VELTRUM_ORLIX_SIM";
/// The setting that asks for the simulated cardiographs without a script (their three default ECGs):
/// key OrlixSimulator of section Options of ecg.ini, 1 = yes (default 0).
inline constexpr const char* kOrlixSimSection = "Options";
inline constexpr const char* kOrlixSimKey = "OrlixSimulator";

/// The Orlix-03 server: the simulated cardiograph when VELTRUM_ORLIX_SIM names a script or the setting
/// asks for it; else null, which the windows report as "Нет связи с кардиографом!" (null also when the
/// script cannot be read).
std::unique_ptr<IOrlixComm> CreateOrlixComm();
/// The Orlix-06 server, likewise.
std::unique_ptr<IOrlix06Control> CreateOrlix06Control();

}  // namespace veltrum::cardiograph
