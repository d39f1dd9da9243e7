#pragma once
// The simulated cardiographs: what the factories of orlix_devices.h make when asked. Their stored ECGs are drawn
// by the synthetic generator and kept in each model's raw form (orlix_convert.h, the inverse of the
// conversion); the Orlix-06 keeps a directory with recording times. Every call is logged in order.
//
// By default each holds three ECGs. A script (JSON, bounded to 1 MB; VELTRUM_ORLIX_SIM names it) sets the
// stored set and the faults:
//   {"ecgs": [{"id": 3, "time": 46371.4 | "nan", "heart_rate": 75, "seed": 1, "samples": 2500,
//              "bytes": 90000, "bad_checksum": false}, ...],   (at most 1000; bytes: the size reported)
//    "unplugged": false, "open_result": 0,          (unplugged: Open answers 1)
//    "timeout_at_call": 0, "timeout_wait_ms": 0,     (the n-th call raises after waiting, at most 2 s)
//    "erase_fails": false, "directory_fails": false,
//    "directory_extra_bytes": 0,                     (zero bytes after the last entry, at most 11)
//    "changed_ecgs": [...],                          (the stored set after the first directory query)
//    "min_index": 1, "max_index": ...}               (Orlix-03: indexes; max_index overrides)
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "acquisition/cardiograph/orlix_devices.h"

namespace veltrum::cardiograph {

/// A device that stopped answering: raised by a call after its wait (text UTF-8, Russian).
class TOrlixTimeout : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TOrlixSimECG {
  std::int32_t Id = 0;
  double Time = 0;  ///< recording time (Orlix-06)
  double HeartRate = 75;
  std::uint64_t Seed = 1;
  int Samples = 2500;            ///< averaged samples N
  std::optional<int> Bytes;      ///< the size reported and delivered; none: the model's 36N / 32N
  bool BadChecksum = false;      ///< ReadECG fails (Orlix-03) or answers Ok false (Orlix-06)
};

struct TOrlixSimScript {
  std::vector<TOrlixSimECG> ECGs;
  std::optional<std::vector<TOrlixSimECG>> ChangedECGs;
  int OpenResult = 0;
  int TimeoutAtCall = 0;
  int TimeoutWaitMs = 0;
  bool EraseFails = false;
  bool DirectoryFails = false;
  int DirectoryExtraBytes = 0;
  int MinIndex = 1;
  std::optional<int> MaxIndex;
};

/// Three ECGs (heart rates 60, 75 and 90; Orlix-06 identifiers 3, 5 and 9, recorded on 15.12.2026).
TOrlixSimScript DefaultOrlixSimScript();
/// The script of a JSON text; false with a Russian message (UTF-8) on a bad one.
bool ParseOrlixSimScript(const std::string& json, TOrlixSimScript& out, std::string& error);
/// The script of a file (at most 1 MB).
bool LoadOrlixSimScript(const std::string& path, TOrlixSimScript& out, std::string& error);

/// The call log and the scripted timeout both models share.
class TOrlixSimLog {
 public:
  explicit TOrlixSimLog(const TOrlixSimScript& s) : timeoutAt_(s.TimeoutAtCall), waitMs_(s.TimeoutWaitMs) {}
  /// The calls so far, e.g. "Open(1)", "ReadECG(5)", "Close".
  const std::vector<std::string>& Calls() const { return calls_; }
  int Count(const std::string& call) const;

 protected:
  /// Logs a call; the scripted one raises TOrlixTimeout after its wait.
  void Call(const std::string& name);

 private:
  std::vector<std::string> calls_;
  int timeoutAt_;
  int waitMs_;
};

class TOrlix03Simulator : public IOrlixComm, public TOrlixSimLog {
 public:
  explicit TOrlix03Simulator(TOrlixSimScript s = DefaultOrlixSimScript());
  int Open(std::uint8_t Port) override;
  int MaxIndex() override;
  int MinIndex() override;
  int ECGSize(int Index) override;
  int ReadECG(int Index, std::uint8_t* Buffer, int Size) override;
  bool Simulated() const override { return true; }

 private:
  const TOrlixSimECG* At(int index) const;
  TOrlixSimScript s_;
};

class TOrlix06Simulator : public IOrlix06Control, public TOrlixSimLog {
 public:
  explicit TOrlix06Simulator(TOrlixSimScript s = DefaultOrlixSimScript());
  int Open(std::uint8_t Port) override;
  void Close() override;
  int ClearMemory() override;
  int GetDirectory(std::vector<std::uint8_t>& Data) override;
  int ReadECG(int Id, std::vector<std::uint8_t>& Data, std::int16_t& Ok) override;
  bool Simulated() const override { return true; }
  /// The ECGs stored now.
  const std::vector<TOrlixSimECG>& Stored() const { return s_.ECGs; }

 private:
  TOrlixSimScript s_;
  bool directoryRead_ = false;
};

/// A simulated cardiograph of the script file `script` (empty: the one VELTRUM_ORLIX_SIM names, else the
/// default three ECGs); null when the script cannot be read.
std::unique_ptr<TOrlix03Simulator> MakeOrlix03Simulator(const std::string& script = {});
std::unique_ptr<TOrlix06Simulator> MakeOrlix06Simulator(const std::string& script = {});

/// The raw buffer of a simulated ECG in a model's form (36N or 32N bytes, then cut or padded with zero
/// bytes to `Bytes` when that is set and within 1 000 000).
std::vector<std::uint8_t> SimulatedOrlixBuffer(const TOrlixSimECG& e, bool orlix06);

}  // namespace veltrum::cardiograph
