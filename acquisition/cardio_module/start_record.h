#pragma once
// One recording through the cardio module's library (StartRecord) and the callback it hands over. The
// recorder owns the buffers the recording window and the other callers read once StartRecord returns.
//
// StartRecord: RegMode and LS set (store_delivery.h), the library of ecg.ini loaded from CommDll beside
// the program, its monitor created and run modally, `mr` set, the monitor destroyed, the library closed
// on every path. Messages (plain boxes): "DLL not found..." (no file, or it does not load), "Function
// not exists..." (an entry point missing or another ABI version), "Нет связи с кардиомодулем!" (the
// library gives no monitor). `mr` is 1 only when the monitor ended with OK and its last delivery was
// stored; an OK without a usable delivery gives `mr` 2 and NoData().
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "acquisition/cardio_module/store_delivery.h"
#include "platform/message_box.h"

namespace veltrum::cm {

class TCardioRecorder {
 public:
  explicit TCardioRecorder(std::filesystem::path programDir) : programDir_(std::move(programDir)) {}

  void StartRecord(std::uint8_t Mode, std::uint16_t LeadMask, std::uint8_t Flag, MessageSink& messages);

  TRecordBuffers Buffers;
  std::uint8_t RegMode = 0;
  std::uint16_t LS = 0;
  std::uint8_t TestECGNum = 1;  ///< set by the caller before a test recording
  int mr = 2;
  /// In place of `cardiomodule` of ecg.ini (the tool's --module).
  std::optional<int> Module;

  /// The last monitor ended with OK but delivered nothing usable.
  bool NoData() const { return noData_; }
  /// With NoData: the samples of the shortest lead when the delivery was too short to store (TooShortLead).
  std::optional<std::int32_t> TooShort() const { return tooShort_; }
  /// The library of the last recording is a simulated module.
  bool Simulated() const { return simulated_; }
  /// The per-lead counts of the last delivery (all 0 when none came).
  const std::array<std::int32_t, 12>& Delivered() const { return delivered_; }

 private:
  static void RecordDataCallback(void* user, const cm_lead* leads);

  std::filesystem::path programDir_;
  bool delivery_ = false;  ///< a delivery came during the running monitor
  bool stored_ = false;    ///< the last delivery was stored
  bool noData_ = false;
  bool simulated_ = false;
  std::optional<std::int32_t> tooShort_;
  std::array<std::int32_t, 12> delivered_{};
};

}  // namespace veltrum::cm
