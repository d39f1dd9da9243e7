#pragma once
// The main menu "ВЕЛТРУМ-12": the work mode vwmMainMenu, a borderless window under the caption strip with a
// column of large buttons, one per activity, each also reachable by its key while the menu has the focus.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>

#include "archive/veltrum_ecg_db.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/program/main_menu_layout.h"
#include "ui/windows/program/select_cardiograph.h"
#include "ui/windows/program/verification_run.h"
#include "ui/windows/work_windows.h"

namespace veltrum::ui {

/// Whether the cardio module's communication library is in CommDll beside the program, under the name the
/// recording loads (ecg.ini, section Options, key cardiomodule).
bool CardioModuleLibraryPresent(const std::filesystem::path& programDir);

class TFMainMenu : public Form, public TMainMenuWindow {
  Q_OBJECT

 public:
  TFMainMenu(TVeltrumECG_DB& db, MessageBoxes& boxes, QWidget* parent = nullptr);

  // The work-mode switch.
  bool IsShown() const override { return isVisible(); }
  void CloseWindow() override { CloseWith(QDialog::Rejected); }
  void ShowAt(const TPlacement& p) override;
  int ShowModalAt(const TPlacement& p) override;
  void FocusCatalogButton() override;
  void ShowArchiveNotRead(bool notRead) override;

  /// FormShow: lays the column out from what the program has now and focuses the archive button.
  void FormShow();
  const TMenuLayout& Layout() const { return layout_; }

  std::array<QPushButton*, kMenuEntryCount> Buttons{};
  std::array<QAction*, kMenuEntryCount> Actions{};
  QWidget* Menu = nullptr;
  QLabel* LblCaption = nullptr;
  /// Under the column while the archive has not been read: that it was not, and how to read it again.
  QLabel* LblArchiveNotRead = nullptr;

  // What the menu reaches, set by the program after creation.
  std::function<void(TVeltrumWorkMode)> OnModeChosen;
  std::function<void()> OnExit;
  std::function<void()> ShowLog, ShowStatistic, ShowAppointmentCards, ShowSetup, ShowCompareDiagnostic;
  /// The cardio module's communication library is where the recording loads it from.
  std::function<bool()> LibraryPresent;
  std::function<bool()> UseOrlix03, UseOrlix06;
  TFSelectCardiograph* SelectCardiograph = nullptr;
  TVerificationRecorder* Recorder = nullptr;
  TECGWorkWindow* ECGWork = nullptr;
  TCatalogWindow* Catalog = nullptr;
  /// Where the work window of the verification shows (over the work area).
  std::function<TPlacement()> WorkArea;

  void aOrlixWorkExecute();
  void aCatalogExecute();
  void aCompareDiagnosticExecute();
  void aVerificationExecute();

 protected:
  /// Esc does nothing (the menu is the program's home); Enter presses the focused button; the arrow keys
  /// move the focus up and down the column.
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void MakeEntries();
  /// The focus to the next (step 1) or previous (step -1) button of the column that can take it.
  void MoveFocus(int step);
  void Trigger(TMenuEntry e);
  void ApplyLayout();

  TVeltrumECG_DB& db_;
  MessageBoxes& boxes_;
  TMenuLayout layout_;
};

}  // namespace veltrum::ui
