#pragma once
// The user at the workstation's wait for a folder's lock (ui/windows/lock_wait.h): once the window
// "Архив занят" is shown, something is done in it or about it, once.
#include <QTest>
#include <QTimer>

#include <functional>

#include "ui/windows/lock_wait.h"

namespace veltrum::ui::testing {

/// Once the wait window of `waiter` is shown, `act` runs, once (`owner` keeps the watch).
inline void WhenTheWaitIsShown(TLockWaitWindow& waiter, QObject* owner, std::function<void()> act) {
  auto* t = new QTimer(owner);
  QObject::connect(t, &QTimer::timeout, owner, [&waiter, t, act] {
    if (waiter.Window() == nullptr || !waiter.Window()->isVisible()) return;
    t->stop();
    t->deleteLater();
    act();
  });
  t->start(20);
}

/// Esc in the wait window once it is shown: the wait cancelled.
inline void CancelTheWaitWhenShown(TLockWaitWindow& waiter, QObject* owner) {
  WhenTheWaitIsShown(waiter, owner, [&waiter] { QTest::keyClick(waiter.Window(), Qt::Key_Escape); });
}

}  // namespace veltrum::ui::testing
