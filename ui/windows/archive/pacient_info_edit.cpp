#include "ui/windows/archive/pacient_info_edit.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>

#include "archive/exam_store.h"
#include "archive/glob.h"
#include "archive/store_conflicts.h"
#include "platform/status.h"
#include "ui/document/text_conversion.h"
#include "ui/windows/archive/pacient_info_checks.h"

namespace veltrum::ui {

namespace {
constexpr int kButtonPanelHeight = 36;
}

TFPacientInfoEdit::TFPacientInfoEdit(TVeltrumECG_DB& db, MessageBoxes& boxes, QWidget* parent)
    : Form(parent), db_(db), boxes_(boxes) {
  setWindowTitle(QStringLiteral("Паспортные данные пациента"));
  PIEdit = new TFrPacientInfoEdit(db, this);
  PIEdit->move(0, 0);
  PnlButtons = new QWidget(this);
  auto* row = new QHBoxLayout(PnlButtons);
  row->setContentsMargins(8, 4, 8, 4);
  row->addStretch();
  BtnSave = new QPushButton(QStringLiteral("Запомнить"), PnlButtons);
  BtnCancel = new QPushButton(QStringLiteral("Отмена"), PnlButtons);
  row->addWidget(BtnSave);
  row->addWidget(BtnCancel);
  connect(BtnSave, &QPushButton::clicked, this, &TFPacientInfoEdit::SavePressed);
  connect(BtnCancel, &QPushButton::clicked, this, &TFPacientInfoEdit::CancelPressed);
  PIEdit->OnOk = [this] { BtnSave->setFocus(Qt::OtherFocusReason); };
  // Esc in the name edit, where the dialog opens with the name selected, is the dialog's "Отмена": one
  // stray key would otherwise rename the patient.
  PIEdit->OnCancel = [this] { CancelPressed(); };
}

void TFPacientInfoEdit::PrepareShow() {
  PIEdit->LblOwner->setText(FromAnsi(db_.OwnerOrganization()));
  SetRussianKeyboard();
  PIEdit->GetInfoFromPacient(db_.Pacient());
  shown_ = PIEdit->Entries();
  PIEdit->EditDate->setEnabled(true);
  PIEdit->show();
  const int h = PIEdit->FieldsRealign();
  PnlButtons->setGeometry(0, h, PIEdit->width(), kButtonPanelHeight);
  resize(PIEdit->width(), h + kButtonPanelHeight + 6);
  move(20, 60);
  PIEdit->EditFIO->setFocus(Qt::OtherFocusReason);
}

int TFPacientInfoEdit::ShowModalForPacient() {
  PrepareShow();
  return ShowModal();
}

// The save's status is checked: a failure is shown and the dialog stays open with the entries. Refused
// because another program stored into the examination's slot since it was read, what the user typed
// stays too, with a box that says so: another program's change of this examination is read and shown in
// every field the user did not change, so that a second "Запомнить" stores what was typed over what is
// stored now, and nothing else of the other program's change is lost; another examination in the slot is
// never written, and is read when the dialog closes (kReadAgainResult), so that the window that opened it
// shows what is stored now.
bool TFPacientInfoEdit::SavePressed() {
  if (!CheckPacientEntries(*PIEdit, boxes_)) return false;
  TPacientInfo& p = db_.Pacient();
  PIEdit->SaveInfoToPacient(p);
  if (const int s = p.SaveInfo(true, true); s != 0) {
    const auto showRead = [this, &p] { shown_ = PIEdit->KeepTypedOver(shown_, p); };
    if (MessageBoxSink sink(boxes_); KeepTypedAfterSlotChanged(sink, p, s, showRead)) {
      readAgain_ = true;
      return false;
    }
    boxes_.Show(BoxKind::Error, QStringLiteral("Данные пациента не сохранены: ") +
                                    QString::fromStdString(StoreFailureText(s, p.SaveFailedFile())));
    return false;
  }
  if (catalog_) catalog_->LoadOnePacientRec(p.PacientNum());
  CloseWith(1);
  return true;
}

void TFPacientInfoEdit::hideEvent(QHideEvent* e) {
  Form::hideEvent(e);
  if (e->spontaneous() || !readAgain_) return;
  readAgain_ = false;
  if (result() == 1) return;  // saved at the second try: the examination holds what was stored
  TPacientInfo& p = db_.Pacient();
  p.LoadInfo(true);
  if (catalog_) catalog_->LoadOnePacientRec(p.PacientNum());
  setResult(kReadAgainResult);
}

void TFPacientInfoEdit::CancelPressed() { CloseWith(2); }

// Esc in the frame's other fields goes back to the name (the frame's keyboard flow); anywhere else (the
// buttons, the date) it is "Отмена". Enter belongs to the frame's flow and the focused button.
void TFPacientInfoEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) return CancelPressed();
  Form::keyPressEvent(e);
}

}  // namespace veltrum::ui
