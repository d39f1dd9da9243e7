// Forms: one close query for every way of closing, the modal run that returns after the close, the
// window shown without a modal run, and the keyboard given back when a window closes.
#include <QCloseEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "ui/windows/form.h"
#include "ui/windows/message_boxes.h"
#include "user_keys.h"

using veltrum::ui::BoxButtons;
using veltrum::ui::BoxKind;
using veltrum::ui::BoxResult;
using veltrum::ui::Form;
using veltrum::ui::QtMessageBoxes;
using veltrum::ui::WithKeyboardBack;
using veltrum::ui::testing::HasKeyboard;
using veltrum::ui::testing::PressKey;
using veltrum::ui::testing::WhenModalShown;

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

// Once a modal window is up: true into `hadKeys` when it has the keyboard, `key` pressed where the
// keyboard is, and the window closed by its own key when that reached nothing.
void PressInModal(Qt::Key key, bool& hadKeys) {
  WhenModalShown([key, &hadKeys](QWidget* m) {
    hadKeys = HasKeyboard(m);
    PressKey(key);
    if (m->isVisible()) QTest::keyClick(m, key);
  });
}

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

  // A window opened straight after a real box closed by Enter, before the keyboard has come back from
  // the box (the conclusion editor after "Да" of its question), and a window the program does not make
  // itself (a standard chooser, through WithKeyboardBack): each gives the keyboard back to the window the
  // user worked in, to its field, not to the closed box or to nothing.
  void keyboardGoesBackToTheWindowWorkedIn() {
    Form opener;
    opener.resize(300, 200);
    auto* field = new QLineEdit(&opener);
    opener.ShowNonModal();
    field->setFocus();
    QVERIFY(HasKeyboard(&opener, field));

    QtMessageBoxes boxes;
    bool boxHadKeys = false;
    PressInModal(Qt::Key_Return, boxHadKeys);
    QCOMPARE(boxes.Show(BoxKind::Confirmation, QStringLiteral("Вы уверены, что хотите изменить компьютерное заключение?"),
                        BoxButtons::YesNo),
             BoxResult::Yes);
    QVERIFY(boxHadKeys);
    Form editor;
    editor.resize(200, 100);
    bool editorHadKeys = false;
    PressInModal(Qt::Key_Escape, editorHadKeys);
    QCOMPARE(editor.ShowModal(), int(QDialog::Rejected));
    QVERIFY(editorHadKeys);
    QVERIFY(HasKeyboard(&opener, field));
    QVERIFY(PressKey(Qt::Key_X));
    QCOMPARE(field->text(), QStringLiteral("x"));

    QDialog chooser;  // a dialog of Qt's own, run as the standard choosers run theirs
    chooser.resize(200, 100);
    bool chooserHadKeys = false;
    PressInModal(Qt::Key_Escape, chooserHadKeys);
    QCOMPARE(WithKeyboardBack([&] { return chooser.exec(); }), int(QDialog::Rejected));
    QVERIFY(chooserHadKeys);
    QVERIFY(HasKeyboard(&opener, field));
    QVERIFY(PressKey(Qt::Key_Y));
    QCOMPARE(field->text(), QStringLiteral("xy"));
  }
};

QTEST_MAIN(FormTest)
#include "form_test.moc"
