/*
 * A countdown dialog whose only counter is the value of Meter. Start sets it to 0 and takes the
 * first step, ShowModal then lets Timer drive Tick once a second, and either Tick at the end or
 * EditPressed stops the timer and closes with its own result.
 */
#include "ui/windows/acquisition/doctor_wait.h"

#include <QFontMetrics>
#include <QVBoxLayout>

namespace veltrum::ui {

TFDoctorWait::TFDoctorWait(QWidget* parent) : Form(parent) {
  setWindowTitle(QStringLiteral("Ожидание врача"));
  auto* col = new QVBoxLayout(this);
  BtnEdit = new QPushButton(ButtonText(kSeconds), this);
  QFont f = BtnEdit->font();
  f.setPointSize(f.pointSize() + 2);
  f.setBold(true);
  BtnEdit->setFont(f);
  // Wide enough for the longest text; the meter as wide, in twenty equal segments.
  const int width = QFontMetrics(f).horizontalAdvance(ButtonText(kSeconds)) + 48;
  constexpr int kSegmentGap = 2;
  // The 4 pixels are the meter's border and padding on both sides. The division rounds down: a
  // width of 448 gives segments of 22 and a final width of 444, and the up to 19 pixels lost come
  // out of the 48 spare ones.
  const int segment = (width - 4) / kSeconds;
  BtnEdit->setFixedSize(segment * kSeconds + 4, 48);
  Meter = new QProgressBar(this);
  Meter->setRange(0, kSeconds);
  Meter->setValue(0);
  Meter->setTextVisible(false);
  Meter->setFixedSize(segment * kSeconds + 4, 22);
  // Chunk and margin together make exactly one segment, for example 20 + 2 = 22.
  Meter->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #808080; background: white; padding: 1px; }"
                                      "QProgressBar::chunk { background: #000080; width: %1px; margin-right: %2px; }")
                           .arg(segment - kSegmentGap)
                           .arg(kSegmentGap));
  col->addWidget(Meter);
  col->addWidget(BtnEdit);
  Timer = new QTimer(this);
  Timer->setInterval(1000);
  connect(Timer, &QTimer::timeout, this, &TFDoctorWait::Tick);
  connect(BtnEdit, &QPushButton::clicked, this, &TFDoctorWait::EditPressed);
  adjustSize();
}

QString TFDoctorWait::ButtonText(int left) {
  return QStringLiteral("Нажмите для редактирования заключения (осталось ") + QString::number(left) +
         QStringLiteral(" сек)");
}

void TFDoctorWait::Start() {
  // A timer left running from an earlier show would add steps of its own to the new count.
  Timer->stop();
  Meter->setValue(0);
  Tick();
}

int TFDoctorWait::ShowModal() {
  Start();
  // The first step is already taken, so 19 timer ticks remain. With kSeconds at 1 that step would
  // have ended the countdown, and the timer must not start again.
  if (Meter->value() < kSeconds) Timer->start();
  CentreOnScreen();
  return Form::ShowModal();
}

void TFDoctorWait::Tick() {
  Meter->setValue(Meter->value() + 1);
  BtnEdit->setText(ButtonText(kSeconds - Meter->value()));
  if (Meter->value() >= kSeconds) {
    Timer->stop();
    CloseWith(2);
  }
}

void TFDoctorWait::EditPressed() {
  // Stopped before closing, so that no late tick can close the dialog with 2 after the press.
  Timer->stop();
  CloseWith(1);
}

}  // namespace veltrum::ui
