#pragma once
// The keyboard given back to the window a dialog, a message box, a chooser or another program was opened
// from, once that has closed. A window manager does this itself; without one (the kiosk) the X server gives
// the focus to the root window when the window that had it goes, and every key would be lost until a
// click.
//
// One rule for all of them: the window given the keyboard back is the window the user worked in when the
// other one was opened, the active window or, when that is no longer shown (a box that has just closed,
// whose focus the X server has not given back yet) or none is active, the last one that was active and
// is still shown. Every modal run (Form's, the message boxes', the standard choosers', the windows of a
// device library) runs inside WithKeyboardBack; a window shown over an owner gives it back through
// Restore when it closes; a program of its own that the user goes on in (the word processor) gives it
// back through RestoreWhenReleased.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <type_traits>
#include <utility>

namespace veltrum::ui {

class TFocusReturn {
 public:
  TFocusReturn() = default;
  /// The window the user works in (above) with its focused widget; `opening`, the window about to be
  /// shown, is never that window.
  static TFocusReturn OfWorkingWindow(const QWidget* opening = nullptr);
  /// The window of `owner` with its focused widget; none for null.
  static TFocusReturn To(QWidget* owner);

  /// The window the keyboard goes back to; null when none.
  QWidget* Window() const { return window_; }

  /// Activates the window and focuses the widget that had the focus (or, when that one can no longer
  /// take it, leaves the window's own choice), unless the window is no longer shown or another modal
  /// window holds the keyboard; true when it was activated. Once only: the window is forgotten.
  bool Restore();

  /// Restore once the keyboard has gone to no window while no window of the program has it: another
  /// program took it and has closed (under X, the server's input focus on the root window or none). The
  /// server is asked at a time of its clock the program has seen: the program's last event can be older
  /// than the other program's taking of the keyboard, the server ignores a request older than that, and
  /// the program's own next requests then carry this time or a later one.
  /// `taken` runs once when another program has taken the keyboard. The watch ends at the Restore, when
  /// the window is no longer shown, or when the keyboard came back to the program otherwise (a click).
  /// Without an X server the desktop gives the keyboard back itself, and nothing is watched.
  void RestoreWhenReleased(std::function<void()> taken = {});

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> focus_;
};

namespace focus_return_detail {
// Gives the keyboard back when the run it guards ends.
struct TRestoreAtEnd {
  TFocusReturn& back;
  ~TRestoreAtEnd() { back.Restore(); }
};
}  // namespace focus_return_detail

/// Runs `open`, a modal run (a window of the program, a box, a standard chooser, a window of a device
/// library), and then gives the keyboard back to the window the user worked in when it began, which is
/// never `opening` (the window the run shows); returns what `open` did. An `open` that takes a widget is
/// given that window (null when none): the parent of a box.
template <class Open>
decltype(auto) WithKeyboardBack(const QWidget* opening, Open&& open) {
  TFocusReturn back = TFocusReturn::OfWorkingWindow(opening);
  const focus_return_detail::TRestoreAtEnd restore{back};
  if constexpr (std::is_invocable_v<Open&, QWidget*>) {
    return open(back.Window());
  } else {
    return open();
  }
}

/// The same for a run that shows no window of the program's own (a standard chooser, a device's window).
template <class Open>
decltype(auto) WithKeyboardBack(Open&& open) {
  return WithKeyboardBack(nullptr, std::forward<Open>(open));
}

}  // namespace veltrum::ui
