#pragma once
// The telephone-ECG window "Работа в режиме "ЭКГ по телефону"": the ECG the telephone receiver left in
// temp12.bin (the current folder, bare name) becomes a new examination once the staff have entered the
// patient in the embedded frame. "Запомнить" stores it and switches to ECG work; "Отмена" or Esc (not in
// the frame's name edit, where Esc does nothing), and a missing or malformed file, end the program: the
// run is devoted to this one ECG.
//
// The store is the one of a recording: the new number's old doctor's conclusion goes, the passport and
// the ECG are written and pos.dta follows only when both are; a failure is told and the window stays.
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <filesystem>
#include <functional>

#include "acquisition/tele/temp12.h"
#include "archive/glob.h"
#include "archive/veltrum_ecg_db.h"
#include "ui/windows/archive/pacient_info_frame.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/work_windows.h"

namespace veltrum::ui {

class TFRegTele : public Form, public TWorkWindow {
  Q_OBJECT

 public:
  TFRegTele(TVeltrumECG_DB& db, MessageBoxes& boxes, QWidget* parent = nullptr);

  bool IsShown() const override { return isVisible(); }
  void CloseWindow() override { CloseWith(QDialog::Rejected); }
  void ShowAt(const TPlacement& p) override;
  int ShowModalAt(const TPlacement& p) override;

  /// The archive window whose row is refreshed after the store (made after this window).
  void SetCatalog(TCatalogWindow* catalog) { catalog_ = catalog; }
  void SetPickers(TPacientPickers* pickers) { PIEdit->SetPickers(pickers); }
  /// The work mode to switch to (ECG work once stored).
  std::function<void(TVeltrumWorkMode)> OnWorkMode;
  /// Ends the program (FBase.Close).
  std::function<void()> OnEndProgram;

  /// Reads the receiver's file into FT; false when it is missing or malformed.
  bool ReadTemp12();
  /// The show steps: the file read (false: the error box and the program ends), the frame prepared for
  /// a new examination.
  bool PrepareShow();
  /// "Запомнить": false when a check or the store failed (the window stays).
  bool SavePressed();
  void CancelPressed();

  /// The received ECG: leads 1..12, samples 1..2500.
  tarr FT{};
  /// The receiver's file: its bare name, found in the current folder.
  std::filesystem::path Temp12File = acquisition::kTemp12FileName;

  QLabel* LblCaption;
  QFrame* Panel;
  TFrPacientInfoEdit* PIEdit;
  QWidget* PnlButtons;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Place(const TPlacement& p);
  void Realign();

  TVeltrumECG_DB& db_;
  MessageBoxes& boxes_;
  TCatalogWindow* catalog_ = nullptr;
};

}  // namespace veltrum::ui
