#pragma once
// The main window's work without its strip: start-up (the command line, the folders, the database object,
// the rule base, the start-up files), the first show (the single-ECG take-in and the first work mode), the
// work-mode switch with its per-mode operations, the two runs that end the program, and the close
// guard. It reaches the other windows through their interfaces (ui/windows/work_windows.h) and shows its
// messages through the core's message sink. TFBase (ui/windows/program/base.h) puts the strip around it. No Qt here.
//
// Work-mode switch: every open work window is closed, the mode is stored, then the new mode opens
// through its gate (a closed gate leaves the strip alone):
//
//   mode                     gate               opens
//   vwmMainMenu              -                  main menu under the strip
//   vwmRegCM, ...RepeatReg   -                  recording window under the strip (ProcessMode 1)
//   vwmRegOrlix, ...06       EnableOrlixWork    the import under the strip after its device check
//   vwmRegTele               EnableTeleWork     telephone window under the strip
//   vwmCatalog               -                  archive window over the work area, its list read from the
//                                               folder first (empty or not read: main menu)
//   vwmECGWork               -                  ECG work window over the work area
//   vwmRegTeleQOR            TeleJobMode        RunTeleQORJob
//   vwmSingleECGWork         SingleMode         RunSingleECGWork
//
// A failing operation switches to the main menu from inside itself, so the inner call's mode and
// window are what remain.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/veltrum_ecg_db.h"
#include "ui/windows/program/tele_job.h"
#include "ui/windows/work_mode.h"
#include "ui/windows/work_windows.h"

namespace veltrum::ui {

class TBaseWork {
 public:
  TBaseWork();
  ~TBaseWork();
  TBaseWork(const TBaseWork&) = delete;
  TBaseWork& operator=(const TBaseWork&) = delete;

  /// FormCreate without the strip: flags and folders from the command line, the analysis state, the
  /// database object, the archive check (false: the error box was shown and the program must end), the
  /// rule base, RusConclusion, the start-up files (shown through `progress`), the current examination.
  bool FormCreate(const std::string& programDir, const std::vector<std::string>& args,
                  const FileCreationProgress& progress = {});

  /// FormShow: in single-ECG work the ECG of SinglePath is taken into the archive under the next number
  /// (a failure is told and ends the program), then the first work mode.
  void FormShow();

  TVeltrumWorkMode VeltrumWorkMode() const { return FVeltrumWorkMode; }
  void SetVeltrumWorkMode(TVeltrumWorkMode m);

  /// The close guard of the cardiograph imports; OnCanCloseChanged enables or disables the strip's buttons.
  void CanNotClose();
  void CanClose();
  bool CloseQuery() const { return FCanClose; }
  std::function<void(bool)> OnCanCloseChanged;

  TVeltrumECG_DB& Velt_DB() { return *FVelt_DB; }
  const std::string& SinglePath() const { return FSinglePath; }
  bool EnableTeleWork() const { return FEnableTeleWork; }
  bool NewDgncodesFile() const { return false; }
  bool UseOrlix03() const { return FUseOrlix03; }
  bool UseOrlix06() const { return FUseOrlix06; }
  void SetUseOrlix03(bool v) { FUseOrlix03 = v; }
  void SetUseOrlix06(bool v) { FUseOrlix06 = v; }
  bool EnableOrlixWork() const { return FUseOrlix03 || FUseOrlix06; }

  /// Bound once the other windows exist (they are created after the main window).
  void SetWindows(const TWorkWindows& w) { FWindows = w; }
  const TWorkWindows& Windows() const { return FWindows; }
  void SetScreen(const TScreenArea& s) { FScreen = s; }
  const TScreenArea& Screen() const { return FScreen; }
  /// The readers of the tele-ECG job folder (none while the configuration switch is off).
  void SetTeleJobReaders(TTeleJobReaders* r) { FTeleReaders = r; }
  /// Closes the main window, which ends the program.
  std::function<void()> CloseMain;

 private:
  bool TakeInSingleECG();
  std::string StoreSingleECG();
  void ShowMainMenu();
  void ShowRegCM();
  void ShowRegOrlix(TOrlixWindow* w);
  void ShowRegTele();
  void ShowCatalog();
  void ShowECGWork();
  void RunSingleECGWork();
  void RunTeleQORJobMode();
  void EndProgram();

  std::unique_ptr<TVeltrumECG_DB> FVelt_DB;
  std::string FSinglePath;
  bool FCanClose = true;
  TVeltrumWorkMode FVeltrumWorkMode = vwmMainMenu;
  bool FEnableTeleWork = false;
  bool FUseOrlix03 = false;
  bool FUseOrlix06 = false;
  TWorkWindows FWindows;
  TScreenArea FScreen;
  TTeleJobReaders* FTeleReaders = nullptr;
};

struct TOrlixHost;
/// What an import window of the cardiographs asks of the main window's work (orlix06: the Orlix-06's).
TOrlixHost OrlixHostOf(TBaseWork& work, bool orlix06);

}  // namespace veltrum::ui
