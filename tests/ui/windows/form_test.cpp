// Forms: one close query for every way of closing, the modal run that returns after the close, and the
// window shown without a modal run.
#include <QCloseEvent>
#include <QTest>
#include <QTimer>

#include "ui/windows/form.h"

using veltrum::ui::Form;

namespace {

class QueryForm : public Form {
 public:
  bool allow = false;
  int asked = 0;

 protected:
  bool CloseQuery() override {
    ++asked;
    return allow;
  }
};

}  // namespace

class FormTest : public QObject {
  Q_OBJECT

 private slots:
  void escapeWithRefusingQueryLeavesItOpen() {
    QueryForm f;
    f.ShowNonModal();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(f.isVisible());
    QCOMPARE(f.asked, 1);
    QVERIFY(!f.close());  // the window's close button takes the same way
    QVERIFY(f.isVisible());
    QCOMPARE(f.asked, 2);
    f.allow = true;
    QTest::keyClick(&f, Qt::Key_Escape);
    QVERIFY(!f.isVisible());
    QCOMPARE(f.asked, 3);
  }

  void modalRunReturnsAfterTheClose() {
    QueryForm f;
    bool openAfterRefusal = false;
    bool modal = false;
    QTimer::singleShot(0, [&] {
      modal = f.InModalRun() && f.windowModality() == Qt::ApplicationModal;
      QTest::keyClick(&f, Qt::Key_Escape);  // refused: the run goes on
      openAfterRefusal = f.isVisible();
      f.allow = true;
      QVERIFY(f.CloseWith(QDialog::Accepted));
    });
    const int result = f.ShowModal();
    QVERIFY(modal);
    QVERIFY(openAfterRefusal);
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(!f.isVisible());
    QVERIFY(!f.InModalRun());
    QCOMPARE(f.asked, 2);

    // Shown again, closed by its close button.
    QTimer::singleShot(0, [&] { f.close(); });
    QCOMPARE(f.ShowModal(), int(QDialog::Rejected));
    QCOMPARE(f.asked, 3);
  }

  void closeWithRefusedKeepsTheRun() {
    QueryForm f;
    int attempts = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (++attempts == 3) f.allow = true;
      f.CloseWith(7);
    });
    timer.start();
    QCOMPARE(f.ShowModal(), 7);
    QCOMPARE(attempts, 3);
  }
};

QTEST_MAIN(FormTest)
#include "form_test.moc"
