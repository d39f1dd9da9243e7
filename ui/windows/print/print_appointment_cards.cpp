/*
 * Asks for a number of card pages and passes it to the preview for printing. The spin edit accepts
 * numbers outside its bounds, and BtnPrintClick is the one place that checks them, whether it is
 * reached by the button or by Enter in the edit. A rejected count leaves the dialog open for
 * another try; an accepted one closes it whatever the printer answered.
 */
#include "ui/windows/print/print_appointment_cards.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/windows/print/print_preview.h"

namespace veltrum::ui {

const char* const kBadPageCountText = "Ошибка при вводе количества страниц!";

TSpinEdit::TSpinEdit(int minValue, int maxValue, QWidget* parent)
    : QSpinBox(parent), min_(minValue), max_(maxValue) {
  // Far wider than the bounds, so that a typed 75 stays 75 until BtnPrintClick warns of it; a
  // range of 1..50 would not let it be typed.
  setRange(-99999, 99999);
  setValue(minValue);
}

// The sum is clamped, not the start value: with bounds 1..50, one step up from a typed 75 gives 76
// and lands on 50.
void TSpinEdit::stepBy(int steps) { setValue(std::clamp(value() + steps, min_, max_)); }

TFPrintAppointmentCards::TFPrintAppointmentCards(MessageBoxes& boxes, TFPrintPreview* preview, QWidget* parent)
    : Form(parent), preview_(preview), boxes_(boxes) {
  setObjectName(QStringLiteral("FPrintAppointmentCards"));
  setWindowTitle(QStringLiteral("Печать направлений"));
  LblNote = new QLabel(QStringLiteral("Сколько страниц печатать (1..50) ? (на каждой странице 4 направления)"), this);
  LblNote->setWordWrap(true);
  EditPagesCount = new TSpinEdit(kMinCardPages, kMaxCardPages, this);
  BtnPrint = new QPushButton(QStringLiteral("Печатать"), this);
  BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  BtnPrint->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnPrint);
  buttons->addWidget(BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LblNote);
  layout->addWidget(EditPagesCount);
  layout->addLayout(buttons);
  setFixedWidth(360);
  EditPagesCount->installEventFilter(this);
  connect(BtnPrint, &QPushButton::clicked, this, [this] { BtnPrintClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { CloseWith(QDialog::Rejected); });
}

bool TFPrintAppointmentCards::BtnPrintClick() {
  const int pages = EditPagesCount->value();
  if (pages < kMinCardPages || pages > kMaxCardPages) {
    boxes_.Show(BoxKind::Warning, QString::fromUtf8(kBadPageCountText));
    EditPagesCount->setFocus();
    return false;
  }
  // Without a preview nothing is printed and the result is false, yet the dialog still closes as
  // accepted.
  const bool printed = preview_ && preview_->PrintAppointmentCard(pages) == PrintStatus::Printed;
  CloseWith(QDialog::Accepted);
  return printed;
}

bool TFPrintAppointmentCards::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EditPagesCount && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
      CloseWith(QDialog::Rejected);
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Brings value() up to the typed text before BtnPrintClick reads it. Returning true then
      // keeps Enter from the default button, which would run the click again.
      EditPagesCount->interpretText();
      BtnPrintClick();
      return true;
    }
  }
  return Form::eventFilter(watched, event);
}

void TFPrintAppointmentCards::showEvent(QShowEvent* e) {
  Form::showEvent(e);
  EditPagesCount->setFocus();
  EditPagesCount->selectAll();
}

}  // namespace veltrum::ui
