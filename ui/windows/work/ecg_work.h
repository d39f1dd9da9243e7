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
#include <QButtonGroup>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/veltrum_ecg_db.h"
#include "ui/document/style_sheet.h"
#include "ui/trace/ecg_view.h"
#include "ui/windows/acquisition/kept_recording.h"
#include "ui/windows/archive/pacient_info_edit.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/work/ecg_layouts.h"
#include "ui/windows/work/ecg_work_recordings.h"
#include "ui/windows/work_windows.h"

class QMenu;

namespace veltrum::ui {

class TFPrintPreview;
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
  /// The analysis of the current examination under the data folder's lock. A conclusion file that
  /// failed raises TAnalysisOutputError, with the conclusion lists left empty, and so does a lock not
  /// held (status kFolderBusy or kAccessDenied, nothing analysed); it shows nothing: the batches and
  /// imports decide what it means for them, the window's own runs tell it.
  void Processing() override;
  void AddStatInfo() override;
  std::vector<std::string> ProtocolItemTexts(const std::vector<std::uint8_t>& stream) override;

  // ---- What the window is given.
  TWorkAnalysis Analysis;
  /// The switch's windows: the archive window (comparison choice, previous/next) and the statistics.
  const TWorkWindows* Windows = nullptr;
  TPacientInfoDialog* PacientDialog = nullptr;
  TModuleCheckWindow* FRealPov = nullptr;
  /// The conclusion editor, modally, in this window's RVStyle; its result (kReadAgainResult: the
  /// examination was read again).
  std::function<int()> ShowEditDecision;
  /// The work-mode switch, the end of the program (EnableTeleWork) and where the archive window goes.
  std::function<void(TVeltrumWorkMode)> OnWorkMode;
  std::function<void()> OnEndProgram;
  std::function<bool()> EnableTeleWork;
  std::function<TPlacement()> WorkAreaPlacement;
  /// The print preview every report of the window goes through.
  TFPrintPreview* PrintPreview = nullptr;
  /// The developer windows of the debug menu and the debug log window.
  TDeveloperDumps* DeveloperDumps = nullptr;
  std::function<void()> ShowDebugLog;
  /// The program's folder: the consultation program "Travon.exe" is looked for there.
  std::string ProgramDir;

  // ---- State.
  int ECGWork() const { return FECGWork; }
  /// The layout (TECGWorkMode, ecg_layouts.h): the frames shown, their data, graph modes, speeds, gains
  /// and lead sets. Layout 7 without a long lead does nothing; layouts 3 and 4 ask for their leads first,
  /// and a cancelled choice leaves the old layout with its button down.
  void SetECGWork(int mode);
  /// The long lead's number when layout 7 loaded it.
  std::int16_t LongLeadRegCopy = 0;
  const StyleSheet& RVStyle() const { return RVStyle_; }

  // ---- Operations and handlers.
  void FormShow();
  void FormClose();
  void ShowTeleSender();
  /// Loads examination Num (-1: the one the object holds) and shows it analysed. False when it could not
  /// be read because another program stores into the archive: told, and the window went back to the archive.
  bool LoadPacient(std::int32_t Num, bool SelectDin);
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

  // ---- Layouts and view tools (ecg_work_layouts.cpp).
  /// Every layout button: ECGWork := its tag (a button already down runs its layout again).
  void BtnMaketClick(int tag);
  /// Places the frames for the layout and the panel's size.
  void ArrangeECGFrames();
  /// Places the frames again; each is then active exactly when it is visible.
  void pnlECGResize();
  void OnMainECGChangeScale();
  void OnMainECGChangeScanning();
  void OnDinECGChangeScale();
  void OnDinECGChangeScanning();
  void OnMainECGScroll(int position);
  void OnDinECGScroll(int position);
  void BtnIncreaseSizeECGClick();
  void BtnDecreaseSizeECGClick();
  void BtnMeterLengthClick();
  void BtnMeterAmplitudeClick();
  void BtnLinkLinesClick();
  void BtnFilterClick();
  void BtnShowCSS_RRClick();

  // ---- Printing, export and the developer menu (ecg_work_print.cpp).
  /// The current layout's ECG in the preview, modally; the continue dialog between test recordings calls it.
  void BtnPrintECGClick();
  /// The protocol by the sender's tag: 1 (F1) at 25 mm/s and 2 (F3) at 50 mm/s printed at once, 3 shown in
  /// the preview, 4 saved to disk, 0 shown. The same print tag is refused while ProtocolTimer runs.
  void BtnProtokolClick(int tag);
  void ProtocolTimerTimer();
  void BtnPrintDecisionClick();
  /// The consultation export through the folder "tele" of the data folder and "Travon.exe".
  void BtnConsultClick();
  /// The developer menu: the parameter table (N1Click), the analysis tables by tag 1..6 (N2Click), the
  /// lead listing (N6Click, BtnDOTECGClick) and the debug log window (N8Click).
  void N1Click();
  void N2Click(int tag);
  void N6Click();
  void N8Click();
  void BtnDOTECGClick();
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
  /// An extra recording or the consultant's answer whose store failed or was refused, held for another
  /// try or a drop the user asks for (under the top bar). Every way out of the window, a move to another
  /// examination, a recording and the export ask before it is lost.
  TKeptRecordingPanel* PnlKept = nullptr;

  // ---- Parts.
  TFrECGView* FrMainECG = nullptr;
  TFrECGView* FrDinECG = nullptr;
  TFrECGView* FrLongECG = nullptr;
  /// The frames' panel; the frames are placed by ArrangeECGFrames.
  QWidget* pnlECG;
  /// The patient data, the measurements and the conclusions below the frames.
  QWidget* pnlBottom = nullptr;
  // Top tool bar.
  QToolButton *BtnMaket, *BtnAllLead, *Btn6Leads, *Btn1Lead, *BtnCustomLeads, *BtnTests, *BtnDin, *BtnLongLead;
  /// The eight layout buttons, one down; the id of each is its tag.
  QButtonGroup* LayoutButtons;
  QPushButton *BtnSelectDin, *BtnReregisterEcg, *BtnLong30sLead2, *BtnAdditTests, *BtnPrevECG, *BtnNextECG;
  QLabel *LblFIO, *LblBORN, *LblSEX;
  /// The simulator's mark (archive/simulator_mark.h), shown only for an examination that carries it.
  QLabel* LblSimulator;
  QPushButton *BtnNotSave, *BtnNextRecord, *BtnExit;
  /// "Протокол": its face is tag 0, its drop-down the four protocol items.
  QToolButton* BtnProtokol;
  // Right-hand tool column.
  QToolButton *BtnIncreaseSizeECG, *BtnDecreaseSizeECG, *BtnMeterAmplitude, *BtnMeterLength, *BtnLinkLines,
      *BtnFilter, *BtnShowCSS_RR, *BtnPrintECG, *BtnConsult, *BtnDebug, *BtnDOTECG;
  /// The developer menu of BtnDebug and the protocol's drop-down of BtnProtokol.
  QMenu *DebugMenu, *ProtokolMenu;
  /// Guards the print keys for 5 seconds after a print; its tag is the tag of the last print.
  QTimer* ProtocolTimer;
  int ProtocolTimerTag = 0;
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
  void AnalyseInWindow(bool moduleCheck);
  /// One run of the analysis given (0 or the status of the conclusion file that failed).
  void Analyse(const std::function<int()>& analysis);
  void WriteECGInfo();
  void SetTabEnabledSafe(int tab, bool on);
  void ShowView(QTextEdit* view, const class RichDocument& doc);
  void MoveToRow(bool next);
  /// The three saving steps of a way out: last number (when `lastNum`), the examination, its catalogue
  /// row. False when a save failed: the failure is told and nothing after it is done.
  bool StoreExamination(bool lastNum);
  bool ReportSave(int status);
  /// A store refused because another program changed the examination since the window read it: told,
  /// read again and shown anew (its catalogue row too). False for any other status.
  bool ReadAgainIfSlotChanged(int status);
  /// The same, `unsaved` named as the changes not kept.
  bool ReadAgainIfSlotChanged(int status, const std::vector<TSlotPart>& unsaved);
  /// After a refused store (ReadAgainIfSlotChanged, a dialog's kReadAgainResult): the examination as the
  /// archive holds it now, shown anew; when another examination took the slot of the one this window
  /// recorded, it is another program's (SetForeign).
  void ShowExaminationAgain();
  /// The examination shown is not the one this window recorded (ProcessMode 1 and 2): nothing is stored
  /// into it on the ways out, no statistics record is added for it, and it is neither recorded again nor
  /// given extra recordings.
  void SetForeign(bool on);
  /// True when the examination object holds the examination another program stored in the slot of the
  /// one this window recorded (ProcessMode 1 and 2), read in after a refused store of this window's or of
  /// its re-recording.
  bool HoldsAnotherProgramsExamination() const;
  /// F9 refused, the recording stays in the archive: its analysis (comment and result codes) is stored
  /// with it, over another program's change of it read again. Told.
  void KeepRecordingWithAnalysis(std::int32_t n);
  /// A thing of `kind` (the examination's part `part`) not stored: held in PnlKept, `again` storing it
  /// again, and told (`failedFile`, the file the failure concerns); refused because another program
  /// changed the examination, that is read again and shown. Another examination in the slot now: told and
  /// not held, since it never goes there.
  void KeepNotSaved(TKeptKind kind, TSlotPart part, int status, const std::string& failedFile,
                    std::function<void()> again);
  /// The stores of the extra recordings and of the consultant's answer, each with its failure kept
  /// (KeepNotSaved); true when stored.
  bool StoreLongLead(const TKeptLongLead& k);
  bool StoreTest(const TKeptTest& k);
  bool StoreConsultAnswer(const std::vector<std::uint8_t>& answer);
  TCatalogWindow* Katalog() const { return Windows ? Windows->Katalog : nullptr; }
  int ComparisonListed(TCatalogWindow& k);
  TPlacement ArchivePlacement() const;
  QRect placement_;  // where the program placed the window (ShowAt, ShowModalAt); empty: nowhere
  void ProcessMessages();
  void BuildDebugMenu();
  void BuildProtokolMenu();
  // Layout steps.
  bool AskLeads(int mode, std::uint16_t shown, std::uint16_t& mask);
  /// Steps 2 and 4 to 6 of a layout with the leads of layouts 2 to 4 already chosen.
  void BuildECGWork(int mode, std::uint16_t chosen);
  /// The examination just loaded in the layout on screen with the leads on screen: the lead dialog of
  /// layouts 3 and 4 is not asked again and layout 2 keeps its group.
  void ShowECGWorkAgain();
  void BuildMaket(std::uint16_t longShown);
  void BuildFull(int mode, int oldMode, std::uint16_t chosen);
  void BuildHalves(int mode);
  void LoadTestIntoDin();
  void LoadLongIntoDin();
  std::array<QToolButton*, 8> LayoutButtonList() const;
  void ApplyMeterToFrames(TShowMeter m);
  /// The frames that are active: the followers of the main frame.
  void FollowMain(bool scale, bool scanning);
  bool ExportConsultation();

  TVeltrumECG_DB& db_;
  MessageBoxes& boxes_;
  StyleSheet RVStyle_;
  int FECGWork = 0;
  bool tabHandlerAttached_ = true;
  bool foreign_ = false;  ///< SetForeign
};

}  // namespace veltrum::ui
