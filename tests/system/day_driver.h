#pragma once
// The staff member of the system test: a queue of steps, each waiting until the program shows what it
// needs (a window, a modal dialog, a text) and then acting only through the windows (clicks and keys on
// the program's own widgets). The action runs from the event loop, so an action that opens a modal window
// blocks only itself: the next steps go on inside that window's loop. Before each action the visible
// windows are kept as PNG pictures in the test's output folder.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <deque>
#include <functional>
#include <utility>

namespace veltrum::system_test {

/// The top-level window of type W (with objectName `name`, when given) that is visible; null when none.
template <class W>
W* Shown(const QString& name = QString()) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<W*>(w); found != nullptr && w->isVisible() && (name.isEmpty() || w->objectName() == name))
      return found;
  return nullptr;
}

/// True when `w` is visible and is what the screen shows at its centre and near its corners. Under an X
/// server without a window manager this is the server's stacking of the program's windows; the offscreen
/// platform knows no stacking, and there only visibility is asked.
inline bool OnTop(QWidget* w) {
  if (w == nullptr || !w->isVisible()) return false;
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
  const QRect g = w->frameGeometry();
  const QRect in = g.adjusted(g.width() / 8, g.height() / 8, -g.width() / 8, -g.height() / 8);
  for (const QPoint p : {g.center(), in.topLeft(), in.topRight(), in.bottomLeft(), in.bottomRight()})
    if (QApplication::topLevelAt(p) != w) return false;
  return true;
}

/// How long a window may take to be mapped, stacked or given the keyboard. A window manager does it in its
/// own time, and on a machine loaded by other test programs beside (the sanitizer run) that can be seconds.
constexpr int kWindowSystemMs = 30000;

/// True when `ready` holds within `ms`: a window manager maps and stacks windows in its own time.
inline bool Within(int ms, const std::function<bool()>& ready) { return QTest::qWaitFor(ready, ms); }

/// True when `w` has the keyboard: its window is the application's focus window.
inline bool HasFocus(QWidget* w) {
  return w != nullptr && w->windowHandle() != nullptr && QGuiApplication::focusWindow() == w->windowHandle();
}

/// True when `w` covers its screen's work area, as a maximised window does.
inline bool Maximised(QWidget* w) {
  return w != nullptr && w->screen() != nullptr && w->geometry() == w->screen()->availableGeometry();
}

/// The button of `window` (and its children) whose text is `text`; null when none.
inline QAbstractButton* ButtonWithText(QWidget* window, const QString& text) {
  if (window == nullptr) return nullptr;
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
    if (b->text() == text && b->isVisible()) return b;
  return nullptr;
}

/// The object names of the visible top-level windows, sorted.
inline QStringList VisibleWindows() {
  QStringList names;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !w->objectName().isEmpty()) names << w->objectName();
  names.sort();
  return names;
}

class DayDriver {
 public:
  using Ready = std::function<bool()>;
  using Act = std::function<void()>;

  /// Pictures go to `shots` (made when missing), named NN-step-window.png.
  explicit DayDriver(QString shots) : shots_(std::move(shots)) {
    QDir().mkpath(shots_);
    poll_.setInterval(20);
    QObject::connect(&poll_, &QTimer::timeout, [this] { Tick(); });
  }

  /// A step: `act` runs once `ready` holds.
  void Then(const QString& name, Ready ready, Act act) { steps_.push_back({name, std::move(ready), std::move(act)}); }
  /// A check at this point of the day; the first failure is kept with the windows then visible.
  void Check(const QString& what, bool ok) {
    if (!ok && failure_.isEmpty()) failure_ = what + " (windows: " + VisibleWindows().join(",") + ")";
  }

  /// Starts the steps with the program's loop. A step that is not ready within `boundMs` of the end of
  /// the one before (of its start, while that one runs a modal window's loop), and a program that has not
  /// ended within `boundMs` of the last step, fail the day and end every loop.
  void Start(int boundMs) {
    boundMs_ = boundMs;
    since_.start();
    poll_.start();
  }
  /// The program has ended: nothing more is watched.
  void Stop() { poll_.stop(); }
  bool Finished() const { return steps_.empty(); }
  const QString& Failure() const { return failure_; }
  /// The pictures kept, in order (file names).
  const QStringList& Pictures() const { return pictures_; }

 private:
  struct Step {
    QString name;
    Ready ready;
    Act act;
  };

  // A step that is ready is taken from a posted event: a condition that held only while a modal window
  // was closing (its loop not yet returned to the code that opened it) is asked once more there.
  void Tick() {
    if (pending_) return;
    if (!failure_.isEmpty()) return Abort();
    if (since_.elapsed() > boundMs_) {
      Check(steps_.empty() ? QStringLiteral("the program did not end after the last step")
                           : "step '" + steps_.front().name + "' never became ready",
            false);
      return Abort();
    }
    if (steps_.empty() || !steps_.front().ready()) return;
    pending_ = true;
    QTimer::singleShot(0, [this] {
      pending_ = false;
      if (steps_.empty() || !steps_.front().ready()) return;
      Step step = std::move(steps_.front());
      steps_.pop_front();
      Keep(step.name);
      since_.restart();
      step.act();
      since_.restart();  // an act that waits (for the word processor) leaves the next step its whole bound
    });
  }

  void Abort() {
    poll_.stop();
    steps_.clear();
    QCoreApplication::exit(2);  // leaves the modal loops too
  }

  void Keep(const QString& step) {
    ++count_;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || !w->isWindow() || w->width() < 40 || w->height() < 40) continue;
      const QString who = w->objectName().isEmpty()
                              ? QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1)
                              : w->objectName();
      const QString file = QStringLiteral("%1-%2-%3.png").arg(count_, 2, 10, QLatin1Char('0')).arg(step, who);
      if (w->grab().save(QDir(shots_).filePath(file))) pictures_ << file;
    }
    // Under an X server the whole screen as the user sees it, every window in its place.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && QGuiApplication::primaryScreen() != nullptr) {
      const QString file = QStringLiteral("%1-%2-screen.png").arg(count_, 2, 10, QLatin1Char('0')).arg(step);
      if (QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(shots_).filePath(file))) pictures_ << file;
    }
  }

  QString shots_;
  QTimer poll_;
  QElapsedTimer since_;
  int boundMs_ = 0;
  int count_ = 0;
  bool pending_ = false;
  std::deque<Step> steps_;
  QString failure_;
  QStringList pictures_;
};

}  // namespace veltrum::system_test
