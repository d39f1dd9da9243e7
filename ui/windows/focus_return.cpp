#include "ui/windows/focus_return.h"

#include <QApplication>

namespace veltrum::ui {

TFocusReturn TFocusReturn::OfActiveWindow(const QWidget* opening) {
  QWidget* active = QApplication::activeWindow();
  if (active == nullptr || active == opening) return {};
  return To(active);
}

TFocusReturn TFocusReturn::To(QWidget* owner) {
  TFocusReturn r;
  if (owner == nullptr) return r;
  r.window_ = owner->window();
  r.focus_ = r.window_->focusWidget();
  return r;
}

void TFocusReturn::Restore() {
  QWidget* w = window_;
  QWidget* f = focus_;
  window_ = nullptr;
  focus_ = nullptr;
  if (w == nullptr || !w->isVisible()) return;
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != w) return;
  w->activateWindow();
  if (f != nullptr && f->window() == w && f->isVisible() && f->isEnabled()) f->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace veltrum::ui
