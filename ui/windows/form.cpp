#include "ui/windows/form.h"

#include <QGuiApplication>
#include <QScreen>

namespace veltrum::ui {

Form::Form(QWidget* parent) : QDialog(parent) {}

int Form::ShowModal() {
  setWindowModality(Qt::ApplicationModal);
  ++modalDepth_;
  const int r = exec();
  --modalDepth_;
  return r;
}

void Form::ShowNonModal() {
  setWindowModality(Qt::NonModal);
  show();
  raise();
  activateWindow();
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

}  // namespace veltrum::ui
