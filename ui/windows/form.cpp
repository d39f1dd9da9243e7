#include "ui/windows/form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace veltrum::ui {

Form::Form(QWidget* parent) : QDialog(parent) {}

// Shown before the run so that it comes to the front once its show steps (and any box they raised) are
// done; a window that closed itself while showing has its result.
int Form::ShowModal() {
  setWindowModality(Qt::ApplicationModal);
  ++modalDepth_;
  setResult(0);
  show();
  int r = result();
  if (isVisible()) {
    BringToFront();
    r = exec();
  }
  --modalDepth_;
  return r;
}

void Form::ShowNonModal() {
  setWindowModality(Qt::NonModal);
  show();
  BringToFront();
}

void Form::ShowNonModalOver(QWidget* owner) {
  if (owner != nullptr && owner->window() != this) {
    QWidget* top = owner->window();
    top->winId();  // the native windows exist from here on
    winId();
    windowHandle()->setTransientParent(top->windowHandle());
  }
  ShowNonModal();
}

void Form::BringToFront() {
  raise();
  activateWindow();
  if (!windowFlags().testFlag(Qt::WindowStaysOnTopHint)) RaiseStayOnTopWindows(this);
}

bool Form::CloseWith(int result) {
  if (!CloseQuery()) return false;
  QDialog::done(result);
  return true;
}

// The close button reaches here through closeEvent and reject, Esc through reject, so this is the one
// place the close query is asked.
void Form::done(int result) {
  if (!CloseQuery()) return;
  QDialog::done(result);
}

void Form::CentreOnScreen() {
  if (const QScreen* s = QGuiApplication::primaryScreen()) {
    QRect r = geometry();
    r.moveCenter(s->availableGeometry().center());
    move(r.topLeft());
  }
}

void RaiseStayOnTopWindows(const QWidget* except) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != except && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) w->raise();
}

}  // namespace veltrum::ui
