#pragma once
// The verification of a cardio module from the main menu: a recording of the module's test signal, analysed
// in verification mode and shown in the ECG work window. With the module-check switch ("-QOR") it becomes a
// numbered examination named after the module; without it the archive is not touched.
#include <functional>

#include "archive/glob.h"
#include "archive/veltrum_ecg_db.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/work_windows.h"

namespace veltrum::ui {

/// What the run needs of the recording window: a recording in a mode with a lead mask and a flag, its
/// result (true when it ended OK), the unfiltered ECG it took and whether a simulated module took it.
class TVerificationRecorder {
 public:
  virtual ~TVerificationRecorder() = default;
  virtual bool StartRecord(int mode, int leadMask, int flag) = 0;
  virtual const tarr& FT() const = 0;
  virtual bool Simulated() const = 0;
};

/// The recording window as the verification's recorder.
class TRegCMRecorder : public TVerificationRecorder {
 public:
  explicit TRegCMRecorder(TRegCMWindow& w) : w_(w) {}
  bool StartRecord(int mode, int leadMask, int flag) override {
    w_.StartRecord(static_cast<std::uint8_t>(mode), static_cast<std::uint16_t>(leadMask), static_cast<std::uint8_t>(flag));
    return w_.mr() == 1;
  }
  const tarr& FT() const override { return w_.FT(); }
  bool Simulated() const override { return w_.Simulated(); }

 private:
  TRegCMWindow& w_;
};

struct TVerificationRun {
  TVeltrumECG_DB& db;
  MessageBoxes& boxes;
  TVerificationRecorder* recorder = nullptr;
  TECGWorkWindow* work = nullptr;
  TCatalogWindow* catalog = nullptr;
  TPlacement workArea;
  /// Hides (false) and shows (true) the main menu.
  std::function<void(bool)> showMenu;

  /// Steps 1 to 8 of the run; the menu is shown again on every path.
  void Execute();

 private:
  bool AskModuleNumber(std::string& number);
  void FillExamination(const std::string& moduleNumber);
  void Restore(std::int32_t previous, bool reloadLastNum);
};

}  // namespace veltrum::ui
