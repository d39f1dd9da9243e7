// The Qt message boxes (captions, titles, the button pressed, closing), the input box, the recording
// fake with its failure on an unanswered box, and the core's messages routed through the boxes.
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "platform/message_box.h"
#include "recording_message_boxes.h"
#include "ui/windows/message_boxes.h"
#include "user_keys.h"

using namespace veltrum::ui;
using veltrum::ui::testing::HasKeyboard;
using veltrum::ui::testing::PressKey;
using veltrum::ui::testing::RecordingMessageBoxes;

namespace {

// Runs `act` on the modal dialog once it is shown.
void WhenShown(std::function<void(QWidget*)> act) {
  // The timer is armed before the caller opens its box and fires inside that box's own event loop.
  // `act` is captured by value because this function has returned by then.
  QTimer::singleShot(0, [act] {
    QWidget* w = QApplication::activeModalWidget();
    if (w == nullptr) {
      // Tries again on the next pass of the event loop, with no limit on the number of tries.
      WhenShown(act);  // not up yet
      return;
    }
    act(w);
  });
}

// Sorted, because the order of the buttons in a QMessageBox depends on the platform's layout; the
// expected captions are sorted the same way before they are compared.
QStringList ButtonTexts(QMessageBox* box) {
  QStringList texts;
  for (QAbstractButton* b : box->buttons()) texts << b->text();
  texts.sort();
  return texts;
}

}  // namespace

class MessageBoxesTest : public QObject {
  Q_OBJECT

 private slots:
  // A row gives the button set, the captions it must show, the caption to press and the result of
  // that press. The enums travel as int, so they need no metatype of their own.
  void qtBoxesShowRussianButtons_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("expected");
    QTest::newRow("OK") << int(BoxButtons::Ok) << QStringList{"ОК"} << "ОК" << int(BoxResult::Ok);
    QTest::newRow("OK/Cancel") << int(BoxButtons::OkCancel) << QStringList{"ОК", "Отмена"} << "Отмена" << int(BoxResult::Cancel);
    QTest::newRow("Yes/No") << int(BoxButtons::YesNo) << QStringList{"Да", "Нет"} << "Да" << int(BoxResult::Yes);
    QTest::newRow("Yes/No/Cancel") << int(BoxButtons::YesNoCancel) << QStringList{"Да", "Нет", "Отмена"} << "Нет"
                                   << int(BoxResult::No);
  }
  void qtBoxesShowRussianButtons() {
    QFETCH(int, buttons);
    QFETCH(QStringList, captions);
    QFETCH(QString, press);
    QFETCH(int, expected);
    QStringList seen;
    QString title, text;
    // Armed before Show, which does not return until the box is closed. What the box shows is
    // copied into locals here and compared after the box has gone.
    WhenShown([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      QVERIFY(box != nullptr);
      seen = ButtonTexts(box);
      title = box->windowTitle();
      text = box->text();
      // The click ends the box, but Show cannot return before this handler does, so the box and
      // its buttons stay valid for the rest of the loop.
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == press) b->click();
      }
    });
    QtMessageBoxes boxes;
    const BoxResult r = boxes.Show(BoxKind::Confirmation, QStringLiteral("Текст заключения был изменен"),
                                   QStringLiteral("Сохранить текст врачебного заключения?"), BoxButtons(buttons));
    captions.sort();
    QCOMPARE(seen, captions);
    QCOMPARE(title, QStringLiteral("Текст заключения был изменен"));
    QCOMPARE(text, QStringLiteral("Сохранить текст врачебного заключения?"));
    QCOMPARE(int(r), expected);
  }

  // Esc has to give an answer for sets without a Cancel button too: Yes/No/Cancel gives Cancel,
  // Yes/No gives No, and a lone OK gives Ok.
  void escapeClosesAsCancelOrNo() {
    QtMessageBoxes boxes;
    for (const auto& [buttons, expected] : {std::pair{BoxButtons::YesNoCancel, BoxResult::Cancel},
                                            std::pair{BoxButtons::YesNo, BoxResult::No},
                                            std::pair{BoxButtons::Ok, BoxResult::Ok}}) {
      QString title;
      WhenShown([&](QWidget* w) {
        title = w->windowTitle();
        QTest::keyClick(w, Qt::Key_Escape);
      });
      QCOMPARE(boxes.Show(BoxKind::Warning, QStringLiteral("Возможно перепутаны электроды!"), buttons), expected);
      // This form of Show takes no title; the kind supplies it, here Warning.
      QCOMPARE(title, QStringLiteral("Предупреждение"));
    }
  }

  // A box and an input box closed by their keys give the keyboard back to the window that was active, to
  // its focused field: the next key lands there (offscreen, as without a window manager).
  void keyboardGoesBackToTheWindowBelow() {
    QWidget window;
    window.resize(300, 200);
    auto* field = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    field->setFocus();
    QVERIFY(HasKeyboard(&window, field));
    QtMessageBoxes boxes;
    // Each case pairs the key that closes the box with the call that opens it and checks its
    // result: Enter on an information box gives Ok, Esc on an input box gives no value.
    const std::pair<Qt::Key, std::function<void()>> cases[] = {
        {Qt::Key_Return, [&] { QCOMPARE(boxes.Show(BoxKind::Information, QStringLiteral("Файл записан")), BoxResult::Ok); }},
        {Qt::Key_Escape, [&] { QVERIFY(!boxes.InputBox(QStringLiteral("Ввод данных"), QStringLiteral("Номер"), QString())); }},
    };
    // The field keeps its text between the cases, so it must hold "x" after the first and "xx"
    // after the second; a letter that went elsewhere would show at once.
    QString typed;
    for (const auto& [key, show] : cases) {
      bool boxHadKeys = false;
      // `key` is a structured binding, so the lambda takes it through an init-capture as a copy of
      // its own.
      WhenShown([&, key = key](QWidget* box) {
        boxHadKeys = HasKeyboard(box);
        PressKey(key);
        if (box->isVisible()) QTest::keyClick(box, key);  // the key reached nothing
      });
      // Blocks until the handler above has closed the box, so the checks below see the keyboard
      // after the close.
      show();
      QVERIFY(boxHadKeys);
      QVERIFY(HasKeyboard(&window, field));
      QVERIFY(PressKey(Qt::Key_X));
      typed += QLatin1Char('x');
      QCOMPARE(field->text(), typed);
    }
  }

  void inputBox() {
    QtMessageBoxes boxes;
    WhenShown([](QWidget* w) {
      auto* dlg = qobject_cast<QInputDialog*>(w);
      QVERIFY(dlg != nullptr);
      QCOMPARE(dlg->windowTitle(), QStringLiteral("Ввод данных"));
      QCOMPARE(dlg->labelText(), QStringLiteral("Введите номер кардиомодуля"));
      // The blanks round the number must come back as typed: the input box does not trim.
      dlg->findChild<QLineEdit*>()->setText(QStringLiteral(" 1234 "));
      for (auto* b : dlg->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("ОК")) b->click();
      }
    });
    QCOMPARE(boxes.InputBox(QStringLiteral("Ввод данных"), QStringLiteral("Введите номер кардиомодуля"), QString()),
             std::optional<QString>(QStringLiteral(" 1234 ")));
    // Cancel gives an empty optional rather than an empty string, so a caller can tell a cancelled
    // box from a blank entry.
    WhenShown([](QWidget* w) {
      for (auto* b : w->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Отмена")) b->click();
      }
    });
    QCOMPARE(boxes.InputBox(QStringLiteral("Ввод данных"), QStringLiteral("Введите номер кардиомодуля"), QString()),
             std::optional<QString>());
  }

  // The answers are used in the order they were queued: No for the first box, Cancel for the
  // second. The input box's prompt does not appear in texts(), and nothing is left pending at the
  // end.
  void fakeAnswersFromItsQueue() {
    RecordingMessageBoxes boxes;
    boxes.Answer(BoxResult::No);
    boxes.Answer(BoxResult::Cancel);
    boxes.AnswerInput(QStringLiteral("17"));
    QCOMPARE(boxes.Show(BoxKind::Confirmation, QStringLiteral("Вы уверены?"), BoxButtons::YesNo), BoxResult::No);
    QCOMPARE(boxes.Show(BoxKind::Confirmation, QStringLiteral("Сохранить?"), BoxButtons::YesNoCancel), BoxResult::Cancel);
    QCOMPARE(boxes.InputBox(QStringLiteral("Ввод данных"), QStringLiteral("Номер"), QString()), std::optional<QString>("17"));
    QCOMPARE(boxes.texts(), QStringList({"Вы уверены?", "Сохранить?"}));
    QCOMPARE(boxes.shown()[1].buttons, BoxButtons::YesNoCancel);
    QCOMPARE(boxes.pending(), 0);
  }

  // Three faults are expected: a box with no answer queued, an answer that is not among the box's
  // buttons, and an input box with no text queued. The callback collects them instead of failing
  // the test, and the unanswered calls return Cancel and no value.
  void fakeFailsOnAnUnansweredBox() {
    QStringList faults;
    RecordingMessageBoxes boxes([&](const QString& f) { faults << f; });
    QCOMPARE(boxes.Show(BoxKind::Error, QStringLiteral("Не могу создать каталог"), BoxButtons::OkCancel), BoxResult::Cancel);
    boxes.Answer(BoxResult::Yes);  // not a button of an OK box
    boxes.Show(BoxKind::Information, QStringLiteral("Файл записан"), BoxButtons::Ok);
    QCOMPARE(boxes.InputBox(QStringLiteral("Ввод данных"), QStringLiteral("Номер"), QString()), std::optional<QString>());
    QCOMPARE(faults.size(), 3);
    QVERIFY(faults[0].contains(QStringLiteral("Не могу создать каталог")));

    // By default the fault fails the running test.
    RecordingMessageBoxes strict;
    // Has to stand before the call, because it applies to the next check that runs, and that one
    // is made inside Show.
    QEXPECT_FAIL("", "an unanswered box fails the test", Continue);
    strict.Show(BoxKind::Warning, QStringLiteral("без ответа"), BoxButtons::Ok);
  }

  // The core's messages carry bytes in code page 1251 and a yes/no result; the sink turns the text
  // into Unicode and picks the buttons by kind, OK for an error and Yes/No for a confirmation.
  void coreMessagesReachTheBoxes() {
    RecordingMessageBoxes boxes;
    MessageBoxSink sink(boxes);
    veltrum::MessageSink* old = veltrum::SetMessages(&sink);
    boxes.Answer(BoxResult::Ok);
    boxes.Answer(BoxResult::No);
    // "Ошибка записи" in code page 1251.
    const std::string text1251 = "\xCE\xF8\xE8\xE1\xEA\xE0 \xE7\xE0\xEF\xE8\xF1\xE8";
    // The queued Ok comes back as true here, and the queued No as false for the confirmation
    // below.
    QVERIFY(veltrum::Messages().Show(veltrum::MessageKind::Error, text1251));
    QVERIFY(!veltrum::Messages().Show(veltrum::MessageKind::Confirmation, text1251));
    // The earlier sink goes back before the comparisons below, since a failing one returns from
    // the test and the global pointer would outlive the local sink.
    veltrum::SetMessages(old);
    QCOMPARE(boxes.shown()[0].text, QStringLiteral("Ошибка записи"));
    QCOMPARE(boxes.shown()[0].buttons, BoxButtons::Ok);
    QCOMPARE(boxes.shown()[1].buttons, BoxButtons::YesNo);
  }
};

QTEST_MAIN(MessageBoxesTest)
#include "message_boxes_test.moc"
