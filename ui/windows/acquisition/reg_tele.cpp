/*
 * Takes an ECG left in a file by the telephone program, has the patient data entered and stores
 * both as a new examination. PrepareShow reads the samples into FT and begins the new record
 * before the window appears; SavePressed later fills that same record, so it must still be the
 * current one. A failed read and a cancel both end through OnEndProgram, a successful store
 * through OnWorkMode.
 */
#include "ui/windows/acquisition/reg_tele.h"

#include <QHBoxLayout>
#include <QKeyEvent>

#include "archive/analysis_globals.h"
#include "archive/exam_store.h"
#include "platform/status.h"
#include "ui/document/text_conversion.h"
#include "ui/windows/archive/pacient_info_checks.h"

namespace veltrum::ui {

namespace {
constexpr int kPanelTop = 50;
constexpr int kCaptionTop = 12;
constexpr int kButtonPanelHeight = 36;
constexpr std::int16_t kTelephoneEcg = 3;  // ecg_type of the lead table: a telephone ECG
}  // namespace

TFRegTele::TFRegTele(TVeltrumECG_DB& db, MessageBoxes& boxes, QWidget* parent) : Form(parent), db_(db), boxes_(boxes) {
  setWindowFlag(Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Работа в режиме \"ЭКГ по телефону\""));
  LblCaption = new QLabel(windowTitle(), this);
  QFont f = LblCaption->font();
  f.setPointSize(f.pointSize() + 4);
  f.setBold(true);
  LblCaption->setFont(f);
  LblCaption->adjustSize();
  Panel = new QFrame(this);
  Panel->setFrameShape(QFrame::StyledPanel);
  Panel->hide();
  PIEdit = new TFrPacientInfoEdit(db, Panel);
  PIEdit->move(0, 0);
  PnlButtons = new QWidget(Panel);
  auto* row = new QHBoxLayout(PnlButtons);
  row->setContentsMargins(8, 4, 8, 4);
  row->addStretch();
  BtnOk = new QPushButton(QStringLiteral("Запомнить"), PnlButtons);
  BtnCancel = new QPushButton(QStringLiteral("Отмена"), PnlButtons);
  row->addWidget(BtnOk);
  row->addWidget(BtnCancel);
  connect(BtnOk, &QPushButton::clicked, this, &TFRegTele::SavePressed);
  connect(BtnCancel, &QPushButton::clicked, this, &TFRegTele::CancelPressed);
  // Neither of the frame's events is bound: Esc in the name edit does nothing (the run goes on), and the
  // end of the entry moves the focus nowhere.
}

void TFRegTele::Place(const TPlacement& p) { setGeometry(p.Left, p.Top, p.Width, p.Height); }

void TFRegTele::ShowAt(const TPlacement& p) {
  Place(p);
  if (!PrepareShow()) return;
  ShowNonModal();
}

// When the preparation fails no event loop is started, and the caller gets the same result as for
// a rejected dialog.
int TFRegTele::ShowModalAt(const TPlacement& p) {
  Place(p);
  if (!PrepareShow()) return QDialog::Rejected;
  return ShowModal();
}

// Fills FT as a side effect; on false its content must not be used.
bool TFRegTele::ReadTemp12() { return acquisition::ReadTemp12File(Temp12File, FT).ok; }

// The caption at the top, the panel centred across the window at top 50.
void TFRegTele::Realign() {
  // The lower limit of 0 keeps the left edge visible in a narrow window: at width 1000 a panel of
  // 700 sits at 150, at width 600 it sits at 0 instead of -50.
  LblCaption->move(std::max(0, (width() - LblCaption->width()) / 2), kCaptionTop);
  Panel->move(std::max(0, (width() - Panel->width()) / 2), kPanelTop);
}

void TFRegTele::resizeEvent(QResizeEvent* e) {
  Form::resizeEvent(e);
  Realign();
}

// The file is read first, so a failure begins no new record and leaves the window unshown.
bool TFRegTele::PrepareShow() {
  // 1.
  if (!ReadTemp12()) {
    boxes_.Show(BoxKind::Error, QStringLiteral("Ошибка при чтении ЭКГ из программы \"ЭКГ по телефону\""));
    if (OnEndProgram) OnEndProgram();
    return false;
  }
  // 2.
  SetRussianKeyboard();
  PIEdit->LblOwner->setText(FromAnsi(db_.OwnerOrganization()));
  Panel->show();
  PIEdit->EditDate->setReadOnly(true);
  // 3.
  db_.NewRecord();
  PIEdit->show();
  // The returned height places what lies below the frame: with 300 the buttons take 300 to 336 and
  // the panel is 354 high.
  const int h = PIEdit->FieldsRealign();
  PIEdit->Clear();
  PIEdit->SetFollowsNewNumber(true);
  PIEdit->EditFIO->setFocus(Qt::OtherFocusReason);
  PnlButtons->setGeometry(0, h, PIEdit->width(), kButtonPanelHeight);
  Panel->resize(PIEdit->width(), h + kButtonPanelHeight + 18);
  Realign();
  return true;
}

// False keeps the window and its entries, after a failed check as well as a failed store.
bool TFRegTele::SavePressed() {
  // 1, 2.
  if (!CheckPacientEntries(*PIEdit, boxes_)) return false;
  TPacientInfo& p = db_.Pacient();
  PIEdit->SetFollowsNewNumber(false);  // the store takes the examination as it is
  PIEdit->SaveInfoToPacient(p);
  // 3, 4.
  p.SetT_WithOut_Filter(FT);
  Glob().ProcessMode = 2;
  Otved oo;
  oo.Strok1 = 12;
  oo.nkat_w = p.PacientNum();
  oo.ecg_type = kTelephoneEcg;
  p.SetOO(oo);
  // 5. The store drops a reused number's doctor's conclusion and saves the last number with the ECG.
  if (const int s = db_.SaveNewRecord(true); s != 0) {
    boxes_.Show(BoxKind::Error, QStringLiteral("ЭКГ не сохранена в архиве: ") +
                                    QString::fromStdString(StoreFailureText(s, db_.StoreFailedFile())));
    // Undoes the switch made before the store, so that the frame follows the number again until
    // the next attempt; FT still holds the samples for it.
    PIEdit->SetFollowsNewNumber(true);
    return false;
  }
  if (catalog_) catalog_->LoadOnePacientRec(p.PacientNum());
  // 6.
  if (OnWorkMode) OnWorkMode(vwmECGWork);
  return true;
}

void TFRegTele::CancelPressed() {
  if (OnEndProgram) OnEndProgram();
}

// Esc arrives here only if the focused child has not consumed it.
void TFRegTele::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) return CancelPressed();
  Form::keyPressEvent(e);
}

}  // namespace veltrum::ui
