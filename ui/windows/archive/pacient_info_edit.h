#pragma once
// The dialog "Паспортные данные пациента": the patient-data frame for the current examination of the
// database, with "Запомнить" (checks, save, the catalogue row refreshed, OK) and "Отмена" (nothing
// changed). Made once; later windows open it through TPacientInfoDialog.
#include <QPushButton>
#include <QWidget>

#include "archive/veltrum_ecg_db.h"
#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"
#include "ui/windows/archive/pacient_info_frame.h"
#include "ui/windows/work_windows.h"

namespace veltrum::ui {

/// What other windows ask of the dialog: edit the current examination's passport modally; 1 = saved,
/// kReadAgainResult = not saved, another program having stored into the examination's slot, which was
/// read again.
class TPacientInfoDialog {
 public:
  virtual ~TPacientInfoDialog() = default;
  virtual int ShowModalForPacient() = 0;
};

class TFPacientInfoEdit : public Form, public TPacientInfoDialog {
  Q_OBJECT

 public:
  TFPacientInfoEdit(TVeltrumECG_DB& db, MessageBoxes& boxes, QWidget* parent = nullptr);

  /// The archive window whose row is refreshed after a save (made after this dialog).
  void SetCatalog(TCatalogWindow* catalog) { catalog_ = catalog; }
  void SetPickers(TPacientPickers* pickers) { PIEdit->SetPickers(pickers); }

  /// The show steps: the frame filled from the current examination and realigned, the client height
  /// frame + button panel + 6, the place (20, 60).
  void PrepareShow();
  int ShowModalForPacient() override;

  /// "Запомнить": false when a check failed or the save failed (the dialog stays open).
  bool SavePressed();
  void CancelPressed();

  TFrPacientInfoEdit* PIEdit;
  QWidget* PnlButtons;
  QPushButton* BtnSave;
  QPushButton* BtnCancel;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  TVeltrumECG_DB& db_;
  MessageBoxes& boxes_;
  TCatalogWindow* catalog_ = nullptr;
  bool readAgain_ = false;  ///< a save was refused: the examination is read again when the dialog closes
  TFrPacientInfoEdit::TEntries shown_;  ///< the entries as read from the examination: the others were typed
};

}  // namespace veltrum::ui
