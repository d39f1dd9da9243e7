// The workstation's wait for a data folder's lock that another process holds: a short wait shows nothing;
// a longer one shows the modal window "Архив занят" with the folder while the user interface runs on; it
// closes itself when the lock is let go; Esc, "Отмена" or the close button end the wait, the store that
// waited fails with kFolderBusy and leaves the folder byte for byte as it was, and the next wait waits again.
#include <QtTest>

#include <functional>

#include "archive/veltrum_ecg_db.h"
#include "archive_folders.h"
#include "platform/folder_lock.h"
#include "platform/status.h"
#include "tests/support/folder_bytes.h"
#include "tests/support/foreign_lock.h"
#include "ui/windows/lock_wait.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;
using veltrum::test_support::FolderBytes;
using veltrum::test_support::ForeignLock;

namespace {

// An archive of 5 and the workstation's waiter installed.
struct Fixture {
  TempRoot root;
  TLockWaitWindow waiter;
  LockWaiter* previous = nullptr;
  QTimer poll;

  Fixture() {
    if (!MakeTestArchive(Dir(), 5)) qFatal("no archive");
    previous = SetLockWaiter(&waiter);
    poll.setInterval(20);
  }
  ~Fixture() { SetLockWaiter(previous); }
  fs::path Dir() const { return root / "DTA"; }
  // `step` runs once with the wait window when it shows: the timer fires only while the wait lets the
  // events through.
  void WhenShown(const std::function<void(TFLockWait&)>& step) {
    QObject::connect(&poll, &QTimer::timeout, [this, step] {
      TFLockWait* w = waiter.Window();
      if (w == nullptr || !w->isVisible()) return;
      poll.stop();
      step(*w);
    });
    poll.start();
  }
};

}  // namespace

class LockWaitTest : public QObject {
  Q_OBJECT

 private slots:
  // A wait of a tenth of a second (an ordinary store of another program) shows no window.
  void shortWaitShowsNothing() {
    Fixture f;
    const ForeignLock holder(f.Dir(), std::chrono::milliseconds(100));
    QVERIFY(holder.Held());
    const FolderLock lock(f.Dir());
    QVERIFY(lock.Held());
    QVERIFY(f.waiter.Window() == nullptr);
  }

  // Past the delay the window shows, modal, naming the folder, while timers run; the lock let go, the
  // wait takes it and the window closes by itself.
  void windowShowsAndClosesWhenTheLockIsFree() {
    Fixture f;
    ForeignLock holder(f.Dir());
    QVERIFY(holder.Held());
    QString title, folder, waited;
    bool modal = false;
    f.WhenShown([&](TFLockWait& w) {
      title = w.windowTitle();
      folder = w.LblFolder->text();
      waited = w.LblWaited->text();
      modal = QApplication::activeModalWidget() == &w;
      holder.Release();
    });
    const FolderLock lock(f.Dir());
    QVERIFY(lock.Held());
    QCOMPARE(title, QStringLiteral("Архив занят"));
    QCOMPARE(folder, QString::fromStdString(fs::canonical(f.Dir()).string()));
    QVERIFY2(waited.startsWith(QStringLiteral("Ожидание: ")), qPrintable(waited));
    QVERIFY(modal);
    QVERIFY(!f.waiter.Window()->isVisible());
    QVERIFY(!f.waiter.Window()->Cancelled());
  }

  // Each way of cancelling by the user's hand ends the wait without the lock: the store fails on the lock
  // file and writes nothing. The next wait waits again and takes the lock once it is free.
  void cancelEndsTheWaitAndTheStoreWritesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("Отмена") << "button";
    QTest::newRow("close button") << "close";
  }
  void cancelEndsTheWaitAndTheStoreWritesNothing() {
    QFETCH(QString, how);
    Fixture f;
    TVeltrumECG_DB db;
    db.SetDBPath(f.Dir().string());
    TPacientInfo& p = db.Pacient();
    p.SetPacientNum(1);
    p.SetFIO("PETROV");
    const auto before = FolderBytes(f.Dir());
    int saved = -1;
    {
      const ForeignLock holder(f.Dir());
      QVERIFY(holder.Held());
      f.WhenShown([&](TFLockWait& w) {
        if (how == "esc") QTest::keyClick(&w, Qt::Key_Escape);
        else if (how == "button") QTest::mouseClick(w.BtnCancel, Qt::LeftButton);
        else w.close();
      });
      saved = p.SaveInfo(false, false);
    }
    QCOMPARE(saved, status::kFolderBusy);
    QCOMPARE(fs::path(p.SaveFailedFile()).filename().string(), std::string(kFolderLockName));
    QVERIFY(!f.waiter.Window()->isVisible());
    QCOMPARE(FolderBytes(f.Dir()), before);
    const ForeignLock again(f.Dir(), std::chrono::milliseconds(700));
    QVERIFY(again.Held());
    QCOMPARE(p.SaveInfo(false, false), 0);
    QVERIFY(FolderBytes(f.Dir()) != before);
  }
};

QTEST_MAIN(LockWaitTest)
#include "lock_wait_test.moc"
