#pragma once
// The ECG work window: an examination looked at and finished. It analyses the ECG (Processing, the
// program's one analysis driver, installed as services::Workstation().Processing), shows the traces in
// three trace views, the computer conclusion, the doctor's conclusion, the dynamics and the measurement
// table on four tabs, lets the doctor assign, edit or drop a conclusion, moves between the archive's
// examinations and stores the examination on the way out.
//
// The analysis order itself lives in the interpretation (ProcessExamination); the program gives it to
// the window as TWorkAnalysis. The windows it opens are reached through their interfaces, null where
// one is not there. Unlike the original, every save is checked: a failed save is told in Russian, the
// last-number file does not advance, no statistics record is added and the window stays open.
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/veltrum_ecg_db.h"
#include "ui/document/style_sheet.h"
#include "ui/trace/ecg_view.h"
#include "ui/windows/archive/pacient_info_edit.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/program/work_windows.h"
#include "ui/windows/work/ecg_work_recordings.h"

class QMenu;

namespace veltrum::ui {

class TLeadChoiceDialog;

/// The analysis the program installs (ProcessExamination and ProcessForModuleCheck of the interpretation
/// over the data folder). Each returns 0, or the status of the conclusion file that failed: the conclusion
/// lists are then empty.
struct TWorkAnalysis {
  std::function<int()> Process;
  std::function<int()> ProcessForModuleCheck;
};

/// Tabs of TabDecision.
enum TDecisionTab { tabComputer = 0, tabDoctor = 1, tabDynamics = 2, tabTable = 3 };

/// The statistics entry of an examination: input date, birth year, male flag, area, doctor, result codes.
TStatExam StatExamOf(TPacientInfo& p);

class TFECGWork : public Form, public TECGWorkWindow {
  Q_OBJECT

 public:
  TFECGWork(TVeltrumECG_DB& db, MessageBoxes& boxes, QWidget* parent = nullptr);

  // TWorkWindow
  bool IsShown() const override { return isVisible(); }
  void CloseWindow() override { CloseWith(QDialog::Rejected); }
  void ShowAt(const TPlacement& p) override;
  int ShowModalAt(const TPlacement& p) override;
  // TECGWorkWindow
  /// The analysis of the current examination under the data folder's lock; a conclusion file that
  /// failed is told and the conclusion lists are left empty.
  void Processing() override;
  void AddStatInfo() override;
  std::vector<std::string> ProtocolItemTexts(const std::vector<std::uint8_t>& stream) override;

  // ---- What the window is given.
  TWorkAnalysis Analysis;
  /// The switch's windows: the archive window (comparison choice, previous/next) and the statistics.
  const TWorkWindows* Windows = nullptr;
  TPacientInfoDialog* PacientDialog = nullptr;
  TModuleCheckWindow* FRealPov = nullptr;
  /// The conclusion editor, modally, in this window's RVStyle.
  std::function<void()> ShowEditDecision;
  /// The work-mode switch, the end of the program (EnableTeleWork) and where the archive window goes.
  std::function<void(TVeltrumWorkMode)> OnWorkMode;
  std::function<void()> OnEndProgram;
  std::function<bool()> EnableTeleWork;
  std::function<TPlacement()> WorkAreaPlacement;

  // ---- State.
  int ECGWork() const { return FECGWork; }
  /// The layout: until the layouts are built every mode shows FrMainECG alone with all twelve leads.
  void SetECGWork(int mode);
  const StyleSheet& RVStyle() const { return RVStyle_; }

  // ---- Operations and handlers.
  void FormShow();
  void FormClose();
  void ShowTeleSender();
  void LoadPacient(std::int32_t Num, bool SelectDin);
  void EnableAddLeadsButtons();
  void FillPacientInfo();
  void TabDecisionChange();
  void SelectDinPacient();
  void BtnAssignDoctorDecisionClick();
  void BtnEditDoctorDecisionClick();
  void BtnDropDoctorDecisionClick();
  void rvProtocolDblClick();
  void rvProtocolClick();
  void LblDateDblClick();
  void BtnSelectDinClick();
  void BtnPrevECGClick();
  void BtnNextECGClick();
  void BtnExitClick();
  void BtnNextRecordClick();
  void BtnNotSaveClick();
  void BtnReregisterEcgClick();

  // ---- Extra recordings (ecg_work_recordings.cpp).
  /// The recording window they record through and the questions they ask; the lead dialog of layouts 3
  /// and 4 (ui/windows/work/lead_dialogs.h).
  TRegCMWindow* FRegCM = nullptr;
  TExtraRecordingDialogs ExtraDialogs;
  TLeadChoiceDialog* OtvForm = nullptr;
  /// Every extra-recording button and menu item; the sender's tag selects the kind.
  void DtnLong30sClick(int Tag);
  /// The drop-down of BtnAdditTests; each item's data is its tag.
  QMenu* AdditTestsMenu = nullptr;

  // ---- Parts.
  TFrECGView* FrMainECG = nullptr;
  TFrECGView* FrDinECG = nullptr;
  TFrECGView* FrLongECG = nullptr;
  QWidget* pnlECG;
  // Top tool bar.
  QToolButton *BtnMaket, *BtnAllLead, *Btn6Leads, *Btn1Lead, *BtnCustomLeads, *BtnTests, *BtnDin, *BtnLongLead;
  QPushButton *BtnSelectDin, *BtnReregisterEcg, *BtnLong30sLead2, *BtnAdditTests, *BtnPrevECG, *BtnNextECG;
  QLabel *LblFIO, *LblBORN, *LblSEX;
  QPushButton *BtnNotSave, *BtnNextRecord, *BtnProtokol, *BtnExit;
  // Right-hand tool column.
  QToolButton *BtnIncreaseSizeECG, *BtnDecreaseSizeECG, *BtnMeterAmplitude, *BtnMeterLength, *BtnLinkLines,
      *BtnFilter, *BtnShowCSS_RR, *BtnPrintECG, *BtnConsult, *BtnDebug;
  // Bottom.
  QTextEdit *rvAddPacientInfo, *rvECGInfo, *rvProtocol, *DiagnView;
  QTabBar* TabDecision;
  QToolButton *BtnPrintDecision, *BtnAssignDoctorDecision, *BtnEditDoctorDecision, *BtnDropDoctorDecision;
  QAction *aPrint25, *aReregisterECG, *aPrint50, *aNotSave, *aNextRecord, *aExit;

 protected:
  void showEvent(QShowEvent* e) override;
  /// Every way the window ends (the switch's close, a modal run's end) hides it: FormClose runs here.
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  /// Esc reaches a dialog as reject: here it is the window's "Закрыть" (aExit), never a plain close.
  void reject() override { BtnExitClick(); }

 private:
  void FormCreate();
  void ConnectExtraRecordings();
  void BuildTopBar(QWidget* bar);
  void BuildToolColumn(QWidget* column);
  QWidget* BuildBottom();
  void ApplyStyleColors();
  void ApplyVisibility();
  void AnalyseCurrent();
  void WriteECGInfo();
  void SetTabEnabledSafe(int tab, bool on);
  void ShowView(QTextEdit* view, const class RichDocument& doc);
  void MoveToRow(bool next);
  /// The three saving steps of a way out: last number (when `lastNum`), the examination, its catalogue
  /// row. False when a save failed: the failure is told and nothing after it is done.
  bool StoreExamination(bool lastNum);
  bool ReportSave(int status);
  TCatalogWindow* Katalog() const { return Windows ? Windows->Katalog : nullptr; }
  TPlacement ArchivePlacement() const;
  void ProcessMessages();

  TVeltrumECG_DB& db_;
  MessageBoxes& boxes_;
  StyleSheet RVStyle_;
  int FECGWork = 0;
  bool FNewClick = false;
  bool tabHandlerAttached_ = true;
};

}  // namespace veltrum::ui
