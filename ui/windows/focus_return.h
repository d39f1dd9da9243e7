#pragma once
// The keyboard given back to the window a dialog, a message box or a child window was opened from, once
// that window has closed. A window manager does this itself; without one (the kiosk) the X server gives
// the focus to the root window when the window that had it goes, and every key would be lost until a
// click. The modal runs of Form, the message boxes and the child windows all close through Restore.
#include <QPointer>
#include <QWidget>

namespace veltrum::ui {

class TFocusReturn {
 public:
  TFocusReturn() = default;
  /// The application's active window now, with its focused widget; none when `opening` is that window.
  static TFocusReturn OfActiveWindow(const QWidget* opening = nullptr);
  /// The window of `owner` with its focused widget; none for null.
  static TFocusReturn To(QWidget* owner);

  /// Activates the window and focuses the widget that had the focus (or, when that one can no longer
  /// take it, leaves the window's own choice), unless the window is no longer shown or another modal
  /// window holds the keyboard. Once only: the window is forgotten.
  void Restore();

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> focus_;
};

}  // namespace veltrum::ui
