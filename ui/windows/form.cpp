#include "ui/windows/form.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <utility>

namespace veltrum::ui {

Form::Form(QWidget* parent) : QDialog(parent) {}

// Shown before the run so that it comes to the front once its show steps (and any box they raised) are
// done; a window that closed itself while showing has its result.
int Form::ShowModal() {
  return WithKeyboardBack(this, [this] {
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
  });
}

void Form::ShowNonModal() {
  setWindowModality(Qt::NonModal);
  show();
  BringToFront();
}

// A window manager reads whom a window belongs to when it maps it. Shown from the owner's own show
// steps, before the owner's window is mapped, the window would be taken for one of its own, and an
// owner the manager keeps in its full-screen layer would cover it: it is shown, in front of the owner,
// from the event loop once the owner's window has been shown.
void Form::ShowNonModalOver(QWidget* owner) {
  QObject::disconnect(waitingForOwner_);
  if (owner == nullptr || owner->window() == this) return ShowNonModal();
  ownerFocus_ = TFocusReturn::To(owner);
  QWidget* top = owner->window();
  top->winId();  // the native windows exist from here on
  winId();
  QWindow* ownerWindow = top->windowHandle();
  windowHandle()->setTransientParent(ownerWindow);
  if (top->isVisible() && !ownerWindow->isVisible()) {
    waitingForOwner_ = connect(
        ownerWindow, &QWindow::visibleChanged, this,
        [this, ownerWindow = QPointer<QWindow>(ownerWindow)](bool visible) {
          QObject::disconnect(waitingForOwner_);
          if (!visible || ownerWindow == nullptr || !ownerWindow->isVisible()) return;
          setWindowModality(Qt::NonModal);
          show();
          raise();
        },
        Qt::QueuedConnection);
    return;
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
  QObject::disconnect(waitingForOwner_);
  QDialog::done(result);
  return true;
}

// The close button reaches here through closeEvent and reject, Esc through reject, so this is the one
// place the close query is asked.
void Form::done(int result) {
  if (!CloseQuery()) return;
  QObject::disconnect(waitingForOwner_);
  QDialog::done(result);
}

// Asked before the hide, which takes the keyboard from the window.
void Form::setVisible(bool visible) {
  if (visible || !isVisible()) return QDialog::setVisible(visible);
  const bool hadKeyboard = isActiveWindow();
  QDialog::setVisible(false);
  TFocusReturn owner = std::exchange(ownerFocus_, {});
  if (hadKeyboard) owner.Restore();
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
