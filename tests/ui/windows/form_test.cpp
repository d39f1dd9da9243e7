// Forms: one close query for every way of closing, the modal run that returns after the close, the
// window shown without a modal run, and the keyboard given back when a window closes.
#include <QCloseEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "ui/windows/form.h"
#include "user_keys.h"

using veltrum::ui::Form;
using veltrum::ui::testing::HasKeyboard;
using veltrum::ui::testing::PressKey;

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

  // Closed by Esc, a modal window and a window shown over an owner give the keyboard back to the window
  // they were opened from, to the field that had the focus there: the next key lands in it. Offscreen,
  // as without a window manager, nothing else would.
  void keyboardGoesBackToTheOpener() {
    Form opener;
    opener.resize(300, 200);
    auto* first = new QLineEdit(&opener);
    auto* second = new QLineEdit(&opener);
    second->move(0, 40);
    opener.ShowNonModal();
    second->setFocus();
    QVERIFY(HasKeyboard(&opener, second));
    QVERIFY(first != QApplication::focusWidget());

    Form dialog;
    dialog.resize(200, 100);
    bool dialogHadKeys = false;
    QTimer::singleShot(0, [&] {
      dialogHadKeys = HasKeyboard(&dialog);
      PressKey(Qt::Key_Escape);
      if (dialog.isVisible()) dialog.CloseWith(QDialog::Rejected);  // the key reached nothing
    });
    QCOMPARE(dialog.ShowModal(), int(QDialog::Rejected));
    QVERIFY(dialogHadKeys);
    QVERIFY(HasKeyboard(&opener, second));
    QVERIFY(PressKey(Qt::Key_X));
    QCOMPARE(second->text(), QStringLiteral("x"));

    Form child;
    child.resize(200, 100);
    child.ShowNonModalOver(&opener);
    QVERIFY(HasKeyboard(&child));
    QVERIFY(PressKey(Qt::Key_Escape));
    QVERIFY(!child.isVisible());
    QVERIFY(HasKeyboard(&opener, second));
    QVERIFY(PressKey(Qt::Key_Y));
    QCOMPARE(second->text(), QStringLiteral("xy"));
  }
};

QTEST_MAIN(FormTest)
#include "form_test.moc"
