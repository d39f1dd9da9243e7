#pragma once
// The recording window "Работа с кардиомодулем ТЛ-6" (TFRegCM, made once as FRegCM): the patient-data
// frame, the mode choice (" 1. 12 отведений", " 2. По группам", the edit that takes "1" or "2" and Enter,
// Tab and Shift+Tab leaving it) and "Отмена" (Esc; in the frame's name edit Esc does nothing). The recording itself is acquisition/cardio_module/start_reg.h; the window adds the
// checks of the patient data (ui/windows/archive/pacient_info_checks.h) and what it shows:
//   vwmRegCM           the frame for a new examination under the next number, the modes below it
//   vwmRegCMRepeatReg  the current examination again: the modes and "Отмена" only
// After a recording without OK (or without data) the window stays with its entries for another try. A
// recording whose store failed (the archive busy and the wait cancelled, a write refused, recorded again
// over an examination another program changed meanwhile) stays in the window
// (ui/windows/acquisition/kept_recording.h): " 1. Сохранить снова" stores it again, " 2. Удалить ЭКГ" (and
// Esc) drop it after a question.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <string>

#include "acquisition/cardio_module/start_record.h"
#include "acquisition/cardio_module/start_reg.h"
#include "archive/veltrum_ecg_db.h"
#include "ui/windows/acquisition/kept_recording.h"
#include "ui/windows/archive/pacient_info_frame.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/work_windows.h"

namespace veltrum::ui {

class TFRegCM : public Form, public TRegCMWindow {
  Q_OBJECT

 public:
  /// programDir: the folder whose CommDll holds the module library.
  TFRegCM(TVeltrumECG_DB& db, MessageBoxes& boxes, const std::string& programDir, QWidget* parent = nullptr);

  /// The current work mode (vwmRegCM or vwmRegCMRepeatReg while the window is shown) and the switch.
  std::function<TVeltrumWorkMode()> WorkMode;
  std::function<void(TVeltrumWorkMode)> OnWorkMode;
  void SetCatalog(TCatalogWindow* catalog) { catalog_ = catalog; }
  void SetPickers(TPacientPickers* pickers) { PIEdit->SetPickers(pickers); }

  // TWorkWindow
  bool IsShown() const override { return isVisible(); }
  void CloseWindow() override { CloseWith(QDialog::Rejected); }
  void ShowAt(const TPlacement& p) override;
  int ShowModalAt(const TPlacement& p) override;
  // TRegCMWindow
  void StartRecord(std::uint8_t Mode, std::uint16_t LeadMask, std::uint8_t Flag) override;
  int mr() const override { return Recorder.mr; }
  void SetTestECGNum(std::uint8_t n) override { Recorder.TestECGNum = n; }
  const tarr& FT() const override { return Recorder.Buffers.FT; }
  bool Simulated() const override { return Recorder.Simulated(); }
  const TTestECG& TestECG(int n) const override { return Recorder.Buffers.TestECG[n]; }
  const TLongECG& LongECG() const override { return Recorder.Buffers.LongECG; }

  void FormShow();
  /// Checks the patient data, records, stores and switches to ECG work; the result of the recording
  /// (NotRecorded also when a check failed).
  cm::TRegResult StartReg();
  void PIEditOk();
  void CancelPressed();
  /// Buttons " 1. 12 отведений" (1) and " 2. По группам" (2).
  void ModePressed(std::uint8_t mode);
  /// A recording that was taken but not stored is held (PnlKept: " 1. Сохранить снова" stores it again,
  /// " 2. Удалить ЭКГ" drops it and offers the modes again).
  bool HoldsRecording() const { return PnlKept->Holds(); }

  std::uint8_t SelectedRegMode = 0;
  cm::TCardioRecorder Recorder;

  QLabel* LblCaption;
  TFrPacientInfoEdit* PIEdit;
  QWidget* PnlRegCM;
  QLabel* LblMode;
  QLineEdit* eSelectedRegMode;
  QPushButton* Btn12Leads;
  QPushButton* BtnGroups;
  QPushButton* BtnCancel;
  TKeptRecordingPanel* PnlKept;
  QPushButton* BtnStoreAgain;  ///< PnlKept's
  QPushButton* BtnDropECG;     ///< PnlKept's

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool RepeatReg() const;
  void ModeEditKey(int key, const QString& text);
  cm::TRegCMSteps Steps();
  /// What follows a recording or a store: the modes again, the kept recording, or nothing (stored).
  void AfterStore(cm::TRegResult r);
  void ShowModes();
  /// The store of the kept recording again.
  void StoreKept();

  TVeltrumECG_DB& db_;
  MessageBoxes& boxes_;
  TCatalogWindow* catalog_ = nullptr;
};

}  // namespace veltrum::ui
