/*
 * Shows a ready signal as a running sweep in a dialog and reports through the dialog's result how
 * it ended. A 40-ms timer calls Advance, which moves the position round the signal and hands it to
 * the TLeadsView for repainting. The view keeps a reference to the signal, so the signal must
 * outlive the dialog. The sweep does not affect the recording: the button calls OnRecord whatever
 * position is shown.
 */
#include "acquisition/cardio_module/simulator/sim_monitor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace veltrum::cm::sim {

namespace {
const char* const kLeadNames[12] = {"I", "II", "III", "aVR", "aVL", "aVF", "V1", "V2", "V3", "V4", "V5", "V6"};
constexpr int kShownSamples = 1000;  // 4 s
constexpr int kStep = 10;            // samples per 40-ms tick: the sweep runs in real time
}  // namespace

TLeadsView::TLeadsView(const TSignal& signal, QWidget* parent) : QWidget(parent), signal_(signal) {
  setMinimumSize(800, 600);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void TLeadsView::SetPosition(int pos) {
  pos_ = pos;
  update();
}

void TLeadsView::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.setRenderHint(QPainter::Antialiasing);
  // At 800 by 600 a row is 50 pixels high, 1 mV (100 units) takes 20 pixels and a sample (800 -
  // 44) / 1000 = 0.756 pixels.
  const double rowH = height() / 12.0;
  const double left = 40;
  const double dx = (width() - left - 4) / kShownSamples;
  const double unitsToPx = rowH / 250.0;  // a row holds 2.5 mV
  g.setPen(QColor(255, 200, 200));
  // 50 samples are 0.2 s. The loop ends only because dx is above zero, which the minimum width
  // ensures.
  for (double x = left; x < width(); x += dx * 50) g.drawLine(QPointF(x, 0), QPointF(x, height()));
  const int n = static_cast<int>(signal_[0].size());
  for (int l = 0; l < 12; ++l) {
    const double base = rowH * (l + 0.6);
    g.setPen(Qt::black);
    g.drawText(QPointF(4, base), QString::fromLatin1(kLeadNames[l]));
    QPainterPath path;
    for (int i = 0; i < kShownSamples && n > 0; ++i) {
      // Y grows downwards, hence the minus. The index wraps at the length of lead I, so the other
      // leads must be at least as long.
      const double y = base - unitsToPx * signal_[l][(pos_ + i) % n];
      const QPointF pt(left + dx * i, y);
      if (i == 0) path.moveTo(pt); else path.lineTo(pt);
    }
    g.setPen(QPen(QColor(0, 0, 128), 1.2));
    g.drawPath(path);
  }
}

TSimMonitor::TSimMonitor(const TSignal& signal, int mode, int leadSet, int flag)
    : length_(static_cast<int>(signal[0].size())) {
  const QString simulator = QStringLiteral("Имитатор кардиомодуля ТЛ-6: синтезированная ЭКГ, не для обследования пациентов");
  setWindowTitle(simulator);
  auto* box = new QVBoxLayout(this);
  // The body says it too: without a window manager a window has no caption.
  LblSimulator = new QLabel(simulator, this);
  LblSimulator->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
  LblMode = new QLabel(QStringLiteral("Режим %1, отведения %2, флаг %3").arg(mode).arg(leadSet).arg(flag), this);
  View = new TLeadsView(signal, this);
  box->addWidget(LblSimulator);
  box->addWidget(LblMode);
  box->addWidget(View, 1);
  auto* row = new QHBoxLayout;
  row->addStretch();
  BtnRecord = new QPushButton(QStringLiteral("Записать"), this);
  BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  row->addWidget(BtnRecord);
  row->addWidget(BtnCancel);
  box->addLayout(row);
  // OnRecord runs before done, so the delivery is complete before exec returns 1.
  connect(BtnRecord, &QPushButton::clicked, this, [this] {
    if (OnRecord) OnRecord();
    done(1);
  });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { done(2); });
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, [this] { Advance(kStep); });
  timer->start(40);
}

void TSimMonitor::Advance(int n) {
  // An empty signal would make the remainder below divide by zero. With 45000 samples, 44990 + 10
  // wraps to 0.
  if (length_ <= 0) return;
  pos_ = (pos_ + n) % length_;
  View->SetPosition(pos_);
}

}  // namespace veltrum::cm::sim
