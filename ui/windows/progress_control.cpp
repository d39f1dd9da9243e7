/*
 * Shows how far a record-by-record run has come, in a small window driven by three callbacks.
 * Begin creates the window, Step updates it and End destroys it, all through the caller's pointer,
 * which must therefore outlive the callbacks.
 */
#include "ui/windows/progress_control.h"

#include <QApplication>
#include <QVBoxLayout>

namespace veltrum::ui {

TFProgressControl::TFProgressControl(QWidget* parent)
    : Form(parent), LblCount(new QLabel(this)), ProgressBar(new QProgressBar(this)) {
  setWindowTitle(QStringLiteral("Обработка группы ЭКГ"));
  // A tool window without border icons that stays on top.
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  LblCount->setAlignment(Qt::AlignCenter);
  ProgressBar->setTextVisible(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(LblCount);
  layout->addWidget(ProgressBar);
  resize(320, 80);
}

void TFProgressControl::ShowCentred() {
  CentreOnScreen();
  ShowNonModal();
}

void TFProgressControl::paintEvent(QPaintEvent* e) {
  Form::paintEvent(e);
  raise();
}

// The product comes before the integer division, so 1 of 3 gives 33% and 2 of 3 gives 66%; a size
// of 0 gives 0%.
QString PercentText(int k, int dbSize) { return QString::number(dbSize > 0 ? k * 100 / dbSize : 0) + "%"; }

FileCreationProgress ProgressWindowFeedback(std::unique_ptr<TFProgressControl>& window) {
  FileCreationProgress p;
  p.Begin = [&window] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    window = std::make_unique<TFProgressControl>();
    window->ShowCentred();
  };
  p.Step = [&window](int k, int dbSize) {
    if (!window) return;
    // Begin is not told the size, so the range waits for record 1.
    if (k == 1) window->ProgressBar->setRange(1, dbSize);
    window->ProgressBar->setValue(k);
    window->LblCount->setText(PercentText(k, dbSize));
    QCoreApplication::processEvents();
  };
  p.End = [&window] {
    // Override cursors stack, so a Begin without its End would leave the wait cursor on.
    window.reset();
    QApplication::restoreOverrideCursor();
  };
  return p;
}

}  // namespace veltrum::ui
