#pragma once
// Keys as the user's keyboard delivers them: to the window the platform says has the keyboard (the
// application's focus window), not to a widget chosen by the test. With no such window (the focus gone to
// the screen's root window) the key reaches nothing, as on a screen without a window manager.
#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace veltrum::ui::testing {

/// Runs `act` from the event loop once a modal window other than `below` is shown: the run of a dialog
/// (a box, a chooser) about to be opened has begun.
inline void WhenModalShown(std::function<void(QWidget*)> act, const QWidget* below = nullptr) {
  QTimer::singleShot(10, [act = std::move(act), below]() mutable {
    QWidget* m = QApplication::activeModalWidget();
    if (m == nullptr || m == below || !m->isVisible()) return WhenModalShown(std::move(act), below);
    act(m);
  });
}

/// Presses and releases `key` in the focus window; false when no window has the keyboard.
inline bool PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWindow* w = QGuiApplication::focusWindow();
  if (w == nullptr) return false;
  QTest::keyClick(w, key, modifiers);
  return true;
}

/// Answers `box`, a modal box shown, by `key` where the keyboard is; true when the box had the keyboard.
/// A key that reached nothing is given to the box itself, so that the test goes on.
inline bool AnswerByKey(QWidget* box, Qt::Key key);

/// True when, within a short wait, `window` is the active window and its focused widget is `focus` (any
/// widget of it when null): the keys go there.
inline bool HasKeyboard(QWidget* window, QWidget* focus = nullptr) {
  return QTest::qWaitFor(
      [&] {
        return window != nullptr && QApplication::activeWindow() == window && window->windowHandle() != nullptr &&
               QGuiApplication::focusWindow() == window->windowHandle() &&
               (focus == nullptr || QApplication::focusWidget() == focus);
      },
      5000);
}

inline bool AnswerByKey(QWidget* box, Qt::Key key) {
  const bool hadKeys = HasKeyboard(box);
  PressKey(key);
  if (box->isVisible()) QTest::keyClick(box, key);
  return hadKeys;
}

}  // namespace veltrum::ui::testing
