// Qt's own Russian, installed as the program starts: the standard buttons of a message box, the settings'
// colour chooser and the group copy's folder chooser, opened by those windows' own buttons, and a text
// field's menu read Russian. Each chooser is read while it is up, kept as a picture in the test's folder
// (qt-russian-*.png) and closed by Esc. A date editor's calendar, which Qt's translation does not name,
// takes its month and day names from the Russian locale it is given.
#include <QtTest>

#include <functional>

#include "archive/setup_colors.h"
#include "archive/veltrum_ecg_db.h"
#include "archive_folders.h"
#include "calendar_shown.h"
#include "recording_message_boxes.h"
#include "ui/windows/archive/copy_ecg_form.h"
#include "ui/windows/qt_russian.h"
#include "ui/windows/settings/setup_form.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;

Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {

// What a chooser showed: its caption, the texts of its visible buttons (tool buttons by their tips) and
// labels, in the order Qt made them.
struct Shown {
  QString title;
  QStringList buttons, labels;
};

Shown Read(QWidget& dialog) {
  Shown s{dialog.windowTitle(), {}, {}};
  for (const QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
    if (!b->isVisible()) continue;
    s.buttons << (b->text().isEmpty() ? b->toolTip() : b->text());
  }
  for (const QLabel* l : dialog.findChildren<QLabel*>()) {
    if (l->isVisible() && !l->text().trimmed().isEmpty()) s.labels << l->text();
  }
  return s;
}

// Runs `open`, which opens a modal chooser and waits for it; the chooser is read, pictured into `png` and
// closed by Esc once it is up. Nothing is read (an empty caption) when no chooser opened.
Shown ReadChooser(const std::function<void()>& open, const QString& png) {
  Shown shown;
  bool seen = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || seen) return;
    seen = true;
    shown = Read(*dialog);
    dialog->grab().save(png);
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  poll.start();
  open();
  poll.stop();
  return shown;
}

}  // namespace

class QtRussianTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(InstallQtRussian(*qApp), "Qt's Russian translation (qt6-translations-l10n) is not installed");
    QVERIFY(InstallQtRussian(*qApp));
    QCOMPARE(qApp->findChildren<QTranslator*>().size(), 1);
  }

  void messageBoxButtons_data() {
    QTest::addColumn<QMessageBox::StandardButton>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("Yes") << QMessageBox::Yes << QStringLiteral("&Да");
    QTest::newRow("No") << QMessageBox::No << QStringLiteral("&Нет");
    QTest::newRow("Cancel") << QMessageBox::Cancel << QStringLiteral("Отмена");
    QTest::newRow("Save") << QMessageBox::Save << QStringLiteral("Сохранить");
    QTest::newRow("Close") << QMessageBox::Close << QStringLiteral("Закрыть");
  }
  void messageBoxButtons() {
    QFETCH(QMessageBox::StandardButton, button);
    QFETCH(QString, text);
    QMessageBox box;
    box.setStandardButtons(button);
    QCOMPARE(box.button(button)->text(), text);
  }

  // A colour button of the settings opens this chooser; Esc leaves the button's colour as it was.
  void colourChooser() {
    TempRoot root;
    const fs::path dir = root / "a";
    QVERIFY(MakeTestArchive(dir, 5));
    TVeltrumECG_DB db;
    db.SetDBPath(dir.string());
    SetMainDB(&db);
    SetupColors() = DefaultColors();
    RecordingMessageBoxes boxes;
    TFSetup setup(db, boxes);
    setup.show();
    const Shown shown = ReadChooser([&] { setup.ColorButtons[5]->click(); }, QStringLiteral("qt-russian-colour-chooser.png"));
    SetMainDB(nullptr);
    QCOMPARE(shown.title, QStringLiteral("Выбор цвета"));
    QCOMPARE(shown.buttons, (QStringList{"&Взять цвет с экрана", "&Добавить к пользовательским цветам", "OK", "Отмена"}));
    QCOMPARE(shown.labels, (QStringList{"&Основные цвета", "&Пользовательские цвета", "&Тон:", "&Нас:", "&Ярк:",
                                        "&Красный:", "&Зелёный:", "С&иний:", "&HTML:"}));
    QCOMPARE(setup.ColorButtons[5]->Color(), DefaultColors()[5]);
  }

  // The folder button of the group copy's source field opens this chooser with the window's own caption;
  // Esc leaves the field as it was.
  void folderChooser() {
    TempRoot root;
    RecordingMessageBoxes boxes;
    TFCopyECG form(root.Dir().string(), boxes);
    form.show();
    form.eInFolder->setText(QString::fromStdString(root.Dir().string()));
    const Shown shown = ReadChooser([&] { form.aInFolder->trigger(); }, QStringLiteral("qt-russian-folder-chooser.png"));
    QCOMPARE(shown.title, QStringLiteral("Выбрать путь откуда копировать ЭКГ..."));
    QCOMPARE(shown.buttons, (QStringList{"Назад", "Вперёд", "Родительский каталог", "Создать папку", "Список",
                                         "Подробный вид", "&Выбрать", "Отмена"}));
    QCOMPARE(shown.labels, (QStringList{"Перейти к:", "Каталог:", "Типы файлов:"}));
    QCOMPARE(form.eInFolder->text(), QString::fromStdString(root.Dir().string()));
  }

  // The pop-up opened by a click on the arrow names the month (alone, as a calendar does: "май", not "мая") and the days
  // in Russian, the week from Monday; the editor's own text and the default locale, which the numbers of
  // the windows and reports follow, are as they were.
  void russianCalendar_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("text");
    QTest::newRow("January") << QDate(2026, 1, 31) << QStringLiteral("январь") << QStringLiteral("31.01.2026");
    QTest::newRow("March") << QDate(2026, 3, 2) << QStringLiteral("март") << QStringLiteral("02.03.2026");
    QTest::newRow("May") << QDate(1999, 5, 9) << QStringLiteral("май") << QStringLiteral("09.05.1999");
    QTest::newRow("August") << QDate(2026, 8, 1) << QStringLiteral("август") << QStringLiteral("01.08.2026");
    QTest::newRow("December") << QDate(2026, 12, 14) << QStringLiteral("декабрь") << QStringLiteral("14.12.2026");
  }
  void russianCalendar() {
    QFETCH(QDate, date);
    QFETCH(QString, month);
    QFETCH(QString, text);
    const QLocale before;
    QDateEdit edit;
    edit.setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit.setCalendarPopup(true);
    UseRussianCalendar(edit);
    edit.setDate(date);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    ClickCalendarArrow(edit);
    const CalendarShown shown = ReadCalendar(edit);
    if (QTest::currentDataTag() == QLatin1String("December"))
      edit.calendarWidget()->window()->grab().save(QStringLiteral("qt-russian-calendar.png"));
    QTest::keyClick(edit.calendarWidget(), Qt::Key_Escape);
    QVERIFY(shown.visible);
    QCOMPARE(shown.month, month);
    QCOMPARE(shown.year, QString::number(date.year()));
    QCOMPARE(shown.dayNames, (QStringList{"пн", "вт", "ср", "чт", "пт", "сб", "вс"}));
    QCOMPARE(edit.calendarWidget()->firstDayOfWeek(), Qt::Monday);
    QCOMPARE(edit.text(), text);
    QCOMPARE(edit.date(), date);
    QCOMPARE(QLocale(), before);
  }

  void textFieldMenu() {
    QLineEdit edit(QStringLiteral("текст"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* a : menu->actions()) {
      if (!a->isSeparator()) texts << a->text().section(QLatin1Char('\t'), 0, 0);
    }
    QCOMPARE(texts, (QStringList{"&Отменить действие", "&Повторить действие", "&Вырезать", "&Копировать", "В&ставить",
                                 "Удалить", "Выделить всё"}));
  }
};

QTEST_MAIN(QtRussianTest)
#include "qt_russian_test.moc"
