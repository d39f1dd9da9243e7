#pragma once
// A window of the workstation. Windows are made once and shown many times, either modally (an
// application-modal run in a local event loop that ends when the window closes, returning its result)
// or not. Every way of closing it (the close button, Esc, Close, accept, reject, done) first asks the
// one close query, CloseQuery; when that refuses, the window stays open.
//
// A window shown comes to the front with the focus, below the application's stay-on-top windows: a
// window manager stacks them so, and without one the X server stacks only what the program raises, so
// the program raises them itself.
//
// When a modal run ends, and when a window shown over an owner closes while it has the keyboard, the
// window it was opened from (the window the user worked in then, or the owner) is active again with its
// focused widget (TFocusReturn), with or without a window manager.
#include <QDialog>

#include "ui/windows/focus_return.h"

namespace veltrum::ui {

/// The result of a window that closed because its store was refused, another program having changed the
/// examination since it was read, and the examination was read again (archive/store_conflicts.h): the
/// window that opened it shows the examination anew.
constexpr int kReadAgainResult = 3;

class Form : public QDialog {
  Q_OBJECT

 public:
  explicit Form(QWidget* parent = nullptr);

  /// Shows the window application-modal, in front, and returns its result when it has closed, the
  /// window the user worked in before it having the keyboard again.
  int ShowModal();
  /// Shows the window without a modal run, in front.
  void ShowNonModal();
  /// The same in front of `owner`, whose window it then belongs to: a window manager keeps it above the
  /// owner, and a modal run of the owner leaves it working. Null: ShowNonModal. Called while the owner
  /// is being shown, it shows the window from the event loop once the owner's window is shown. Closed
  /// while it has the keyboard, it gives the keyboard back to the owner.
  void ShowNonModalOver(QWidget* owner);
  /// Raises and activates the window, then raises the stay-on-top windows over it unless it is one.
  void BringToFront();
  /// Closes with a result (ends a modal run); false when the close query refused.
  bool CloseWith(int result);
  /// Moves the window to the centre of the screen's work area.
  void CentreOnScreen();
  /// True while a modal run of this window goes on.
  bool InModalRun() const { return modalDepth_ > 0; }

  /// Ends the window with a result once the close query allows it.
  void done(int result) override;
  /// Every show and hide of the window: a window shown over an owner that is hidden while it has the
  /// keyboard gives the keyboard back to the owner.
  void setVisible(bool visible) override;

 protected:
  /// The close query: true lets the window close. Asked once per attempt to close.
  virtual bool CloseQuery() { return true; }

 private:
  int modalDepth_ = 0;
  QMetaObject::Connection waitingForOwner_;  // the show that waits for the owner's window
  TFocusReturn ownerFocus_;                  // the owner of a window shown over one
};

/// Raises every visible stay-on-top window of the application but `except`.
void RaiseStayOnTopWindows(const QWidget* except = nullptr);

}  // namespace veltrum::ui
