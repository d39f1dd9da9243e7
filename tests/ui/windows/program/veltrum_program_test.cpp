// The program veltrum: its run on a made archive driven through the windows (modes switched, ended
// through the close question, the keyboard back in the window a dialog was opened from, Qt's parts and
// the calendars in Russian), its wait for an archive another program keeps, its batches on a conclusion
// file that cannot be written, and its single instance between real processes.
#include <QtTest>

#include <QLabel>
#include <QProcess>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "acquisition/cardiograph/orlix_devices.h"
#include "app/program_entry.h"
#include "app/veltrum_windows.h"
#include "archive/analysis_globals.h"
#include "archive/debug_log.h"
#include "archive/glob.h"
#include "archive/pos_obj.h"
#include "archive/setup_colors.h"
#include "archive/setup_keys.h"
#include "archive/stat_rebuild.h"
#include "archive_folders.h"
#include "calendar_shown.h"
#include "external_programs.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/ini_profile.h"
#include "platform/single_instance.h"
#include "other_program.h"
#include "recording_message_boxes.h"
#include "tests/support/foreign_lock.h"
#include "tests/support/stopped_writer.h"
#include "tests/system/day_driver.h"
#include "ui/document/print_folder.h"
#include "ui/windows/archive/log_form.h"
#include "ui/windows/print/print_preview.h"
#include "ui/windows/qt_russian.h"
#include "ui/windows/work/edit_decision.h"
#include "user_keys.h"
#include "ui/windows/acquisition/reg_orlix.h"
#include "ui/windows/program/base.h"
#include "ui/windows/archive/katalog.h"
#include "ui/windows/archive/katalog_logic.h"
#include "ui/windows/lock_wait.h"
#include "ui/windows/program/main_menu.h"
#include "ui/windows/service/module_check_window.h"
#include "ui/windows/service/compare_diagnostics_form.h"
#include "ui/windows/statistics/statistic_form.h"
#include "ui/windows/work/ecg_work.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;
using veltrum::test_support::ForeignLock;
using veltrum::test_support::ForkStore;
using veltrum::test_support::HoldsLock;
using veltrum::test_support::StoppedWriter;

namespace {

template <class W>
W* Window(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* found = dynamic_cast<W*>(w); found != nullptr && (name.isEmpty() || w->objectName() == name))
      return found;
  return nullptr;
}

QStringList VisibleWindows() {
  QStringList names;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !w->objectName().isEmpty()) names << w->objectName();
  names.sort();
  return names;
}

// The first step of a run that went wrong, with the windows shown then.
struct FirstFailure {
  QString text;
  void operator()(const QString& what, bool ok) {
    if (!ok && text.isEmpty()) text = what + " with " + VisibleWindows().join(",");
  }
};

// Generous bounds for events on a loaded machine; the tests wait for the event, never for a time.
constexpr int kEventBoundMs = 120000;

// The files that hold what is stored of the examinations (passport with the comment, catalogue, result
// codes, last number) and the statistics, with their bytes.
std::map<std::string, std::string> StoredFiles(const fs::path& dir) {
  std::map<std::string, std::string> kept;
  for (const auto& [name, bytes] : Snapshot(dir))
    if (name == files::kDan || name == files::kKat || name == files::kDgnCodes || name == files::kPos ||
        name.starts_with("stat"))
      kept[name] = bytes;
  return kept;
}

// Examinations 1..n of an archive, each with a comment and result codes an earlier analysis stored, one
// statistics record each, and the last number at n.
void StoreAnalysedExaminations(const fs::path& dir, int n) {
  TVeltrumECG_DB db;
  db.SetDBPath(dir.string());
  TPacientInfo& p = db.Pacient();
  for (int i = 1; i <= n; ++i) {
    p.SetPacientNum(i);
    p.SetFIO(Numbered("PATIENT ", i));
    p.SetBirthYear(static_cast<std::int16_t>(50 + i));
    p.SetInputDate(EncodeDate(2026, 2, i));
    p.SetComment("STORED");
    p.FZaklu().zakl[1] = static_cast<std::uint8_t>(10 + i);
    p.FZaklu().zakl[2] = 7;
    QCOMPARE(p.SaveInfo(true, true), 0);
    QCOMPARE(AddStatInfo(dir, StatEntryOf(p)), 0);
  }
  SetLastNumber(dir, n);
}

// An archive of three slots holding one examination, PETROV as number 1, with the last number at it.
bool MakeArchiveWithPetrov(const fs::path& dir) {
  if (!MakeTestArchive(dir, 3)) return false;
  SetLastNumber(dir, 1);
  TVeltrumECG_DB db;
  db.SetDBPath(dir.string());
  TPacientInfo& p = db.Pacient();
  p.SetPacientNum(1);
  p.SetFIO("PETROV");
  p.SetInputDate(EncodeDate(2026, 3, 2));
  p.SetBirthYear(61);
  return p.SaveInfo(true, true) == 0;
}

}  // namespace

class VeltrumProgramTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempRoot> root_;

  // Runs the program from the folder prog with args. Once the strip and the main menu are shown, atMenu
  // plays the script, which ends the run; a run that never gets there is ended and told. The run's code.
  int RunFromTheMainMenu(const std::vector<std::string>& args, FirstFailure& step, MessageBoxes& boxes,
                         const std::function<void(TFBase* base, TFMainMenu* menu)>& atMenu) {
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* base = Window<TFBase>("");
      auto* menu = Window<TFMainMenu>("TFMainMenu");
      if (base == nullptr || !base->isVisible() || menu == nullptr || !menu->isVisible()) return;
      poll.stop();
      atMenu(base, menu);
    });
    poll.start();
    QTimer::singleShot(kEventBoundMs, &poll, [&] {
      if (poll.isActive()) step("no main menu", false), qApp->quit();
    });
    return app::RunWorkstation(*qApp, (*root_ / "prog").string(), args, boxes);
  }

 private slots:
  void init() { root_ = std::make_unique<TempRoot>(); }
  void cleanup() { root_.reset(); }

  // The whole program on an empty archive of 5: main menu, the recording window and back through "Отмена", the archive
  // refused as empty, then the close question answered No, then Yes, which ends the run with 0.
  void runSwitchesModesAndEndsThroughTheCloseQuestion() {
    const fs::path archive = *root_ / "DTA";
    QVERIFY(MakeTestArchive(archive, 5));
    fs::remove(ResolveInFolder(archive, files::kEkgd));
    // The recording entry needs the cardio module's library beside the program.
    fs::create_directories(*root_ / "prog" / "CommDll");
    std::ofstream(*root_ / "prog" / "CommDll" / "TL6_500_XP.so").put('\0');
    RecordingMessageBoxes boxes;
    QStringList seen;
    FirstFailure step;
    // The script runs once the loop has shown the strip and the first mode (start-up lets events
    // through while it writes ekgd.dta, before any other window exists).
    const int code = RunFromTheMainMenu({archive.string()}, step, boxes, [&](TFBase* base, TFMainMenu* menu) {
      step("menu first", base->VeltrumWorkMode() == vwmMainMenu);
      seen << VisibleWindows().join(",");
      menu->Buttons[meRegistration]->click();
      seen << VisibleWindows().join(",");
      step("recording", base->VeltrumWorkMode() == vwmRegCM);
      auto* regCM = Window<TFRegCM>("TFRegCM");
      step("recording window", regCM != nullptr && regCM->isVisible());
      if (regCM != nullptr) regCM->BtnCancel->click();
      seen << VisibleWindows().join(",");
      step("back to menu", base->VeltrumWorkMode() == vwmMainMenu);
      boxes.Answer(BoxResult::Ok);
      menu->Buttons[meCatalog]->click();
      seen << VisibleWindows().join(",");
      step("empty archive", base->VeltrumWorkMode() == vwmMainMenu);
      boxes.Answer(BoxResult::No);
      base->BtnCloseApp->click();
      step("still open after No", base->isVisible());
      boxes.Answer(BoxResult::Yes);
      base->BtnCloseApp->click();
    });
    QVERIFY2(step.text.isEmpty(), qPrintable(step.text));
    QCOMPARE(code, 0);
    QCOMPARE(seen, QStringList({"TFMainMenu", "TFRegCM", "TFMainMenu", "TFMainMenu"}));
    QCOMPARE(boxes.texts(), QStringList({"В архиве нет ни одной ЭКГ!", "Вы уверены, что хотите выйти из программы?",
                                         "Вы уверены, что хотите выйти из программы?"}));
    QCOMPARE(fs::file_size(ResolveInFolder(archive, files::kEkgd)), 5u * kTarrdSize);
    QCOMPARE(QApplication::applicationName(), QString("Veltrum12"));
    QVERIFY(Startup().LongCaption.starts_with(Startup().ShortCaption));
  }

  // The ECG work window opened from the main menu through the archive window on an archive with one
  // examination: it analyses the examination as the program's analysis driver, and Esc (archive work)
  // stores the examination, keeps the last number at it and goes back to the archive window.
  void ecgWorkOpensFromTheMenuAndLeavesWithEsc() {
    const fs::path archive = *root_ / "DTA";
    QVERIFY(MakeArchiveWithPetrov(archive));
    const std::string danBefore = ReadText(ResolveInFolder(archive, files::kDan));
    RecordingMessageBoxes boxes;
    FirstFailure step;
    QStringList seen;
    bool analysed = false;
    const int code = RunFromTheMainMenu({archive.string()}, step, boxes, [&](TFBase* base, TFMainMenu* menu) {
      menu->Buttons[meCatalog]->click();
      auto* katalog = Window<TFKatalog>("FKatalog");
      step("archive window", katalog != nullptr && katalog->isVisible());
      seen << VisibleWindows().join(",");
      if (katalog != nullptr) katalog->BtnChoose->click();
      auto* work = Window<TFECGWork>("FECGWork");
      step("work window", work != nullptr && work->isVisible() && base->VeltrumWorkMode() == vwmECGWork);
      seen << VisibleWindows().join(",");
      if (work != nullptr) {
        step("examination", work->LblFIO->text() == QStringLiteral(" PETROV "));
        analysed = Glob().AnExamNum == 1;
        work->setFocus();
        QTest::keyClick(work, Qt::Key_Escape);
        step("left", !work->isVisible() && base->VeltrumWorkMode() == vwmCatalog);  // archive work goes back there
      }
      seen << VisibleWindows().join(",");
      boxes.Answer(BoxResult::Yes);
      base->BtnCloseApp->click();
    });
    QVERIFY2(step.text.isEmpty(), qPrintable(step.text));
    QCOMPARE(code, 0);
    QVERIFY(analysed);
    QCOMPARE(seen, QStringList({"FKatalog", "FECGWork", "FKatalog"}));
    QCOMPARE(LastNumber(archive), 1);
    QVERIFY(ReadText(ResolveInFolder(archive, files::kDan)) != danBefore);  // the analysis comment stored
    QCOMPARE(boxes.texts(), QStringList({"Вы уверены, что хотите выйти из программы?"}));
  }

  // The comparison choice offers the patient's earlier ECGs only, never the examination being compared:
  // number 3 opened from the archive by F9 or by its number and Enter, the choice shows number 1 (the
  // row it lists) in its number box, and refuses number 3 given the same way, saying why; Enter then
  // compares with number 1, and the page F1 prints says so.
  void comparisonChoiceOffersOnlyEarlierEcgs_data() {
    QTest::addColumn<bool>("byLastKey");
    QTest::newRow("F9") << true;
    QTest::newRow("number and Enter") << false;
  }
  void comparisonChoiceOffersOnlyEarlierEcgs() {
    using namespace veltrum::system_test;
    QFETCH(bool, byLastKey);
    const fs::path archive = *root_ / "DTA";
    const fs::path program = *root_ / "prog";
    const auto tool = [](const QStringList& args) { return RunProgram(QStringLiteral(VELTRUM_TOOL_PATH), args).exitCode; };
    const QString dir = QString::fromStdString(archive.string());
    QCOMPARE(tool({"make-archive", dir, "--size", "12"}), 0);
    for (const auto& [name, hr] : {std::pair{"СРАВНЕНИЕ С.С.", "55"}, {"ДРУГОЙ Д.Д.", "70"}, {"СРАВНЕНИЕ С.С.", "95"}})
      QCOMPARE(tool({"synth", dir, "--name", name, "--birth-year", "1960", "--sex", "M", "--hr", hr}), 0);
    fs::create_directories(program);
    fs::copy(VELTRUM_DEFAULT_RULES_DIR, program / "US", fs::copy_options::recursive);
    const fs::path prints = *root_ / "prints";
    fs::create_directories(prints);
    qputenv(kPrintFolderVariable, QByteArray::fromStdString(prints.string()));
    RecordingMessageBoxes boxes;
    DayDriver day(QString::fromStdString((*root_ / "shots").string()));
    const auto key = [&](Qt::Key k) { day.Check(QStringLiteral("a window has the keyboard for key %1").arg(k), PressKey(k)); };
    // Number 3 chosen: F9 (the archive's last), or its digit and Enter.
    const auto chooseThree = [&] {
      if (byLastKey) return key(Qt::Key_F9);
      key(Qt::Key_3);
      key(Qt::Key_Return);
    };
    const auto katalog = [] { return Shown<TFKatalog>(); };
    const auto work = [] { return Shown<TFECGWork>(); };
    const auto compared = [work] {
      return work() != nullptr && QApplication::activeModalWidget() == nullptr && work()->BtnDin->isEnabled() &&
             HasFocus(work());
    };
    day.Then("menu", [] { return Shown<TFMainMenu>() != nullptr && HasFocus(Shown<TFMainMenu>()); },
             [&] { key(Qt::Key_2); });
    day.Then("archive", [&] { return katalog() != nullptr && !katalog()->DinMode() && HasFocus(katalog()); }, chooseThree);
    day.Then("choice", [&] {
      return katalog() != nullptr && katalog()->DinMode() && QApplication::activeModalWidget() == katalog() &&
             HasFocus(katalog());
    }, [&] {
      TFKatalog* k = katalog();
      day.Check("the choice lists number 1 only", k->RowCount() == 1 && k->RowNumber(0) == 1 && k->SelectedRow() == 0);
      day.Check("its number box reads the row it lists, not 3", k->ePacientNum->text() == QStringLiteral("1"));
      boxes.Answer(BoxResult::Ok);
      chooseThree();
      day.Check("number 3 is refused, saying why",
                boxes.texts() == QStringList{QString::fromStdString(SelfComparisonText(3))});
      day.Check("the choice stays open", k->isVisible() && QApplication::activeModalWidget() == k);
      key(Qt::Key_Up);  // the list's one row again
      day.Check("the box reads 1 again", k->ePacientNum->text() == QStringLiteral("1"));
      key(Qt::Key_Return);
    });
    day.Then("compared", compared, [&] {
      day.Check("examination 3 is shown", Glob().AnExamNum == 3);
      key(Qt::Key_F1);
      key(Qt::Key_Escape);  // stores and goes back to the archive
    });
    day.Then("archive-again", [&] { return katalog() != nullptr && !katalog()->DinMode() && HasFocus(katalog()); },
             [&] { key(Qt::Key_Escape); });
    day.Then("leave", [] { return Shown<TFMainMenu>() != nullptr && HasFocus(Shown<TFMainMenu>()); }, [&] {
      boxes.Answer(BoxResult::Yes);
      QTest::mouseClick(Shown<TFBase>()->BtnCloseApp, Qt::LeftButton);
    });
    day.Start(kEventBoundMs);
    const int code = app::RunWorkstation(*qApp, program.string(), {archive.string()}, boxes);
    qunsetenv(kPrintFolderVariable);
    QVERIFY2(day.Failure().isEmpty(), qPrintable(day.Failure()));
    QVERIFY(day.Finished());
    QCOMPARE(code, 0);
    const QString page = PdfText(QString::fromStdString((prints / "print-001.pdf").string()), 1, 2);
    static const QRegularExpression heading(QStringLiteral("По сравнению с ЭКГ\\s+N\\s+(\\d+)\\s+от"));
    const QRegularExpressionMatch m = heading.match(page);
    QVERIFY2(m.hasMatch(), qPrintable(page));
    QCOMPARE(m.captured(1), QStringLiteral("1"));
  }

  // Offscreen, as without a window manager, the window a dialog was opened from has the keyboard again
  // once the dialog has closed: the menu's focused entry, marked, takes Enter and the digit keys after the
  // journal and the statistics; the work window prints on F1 and F3 after the print preview and the
  // conclusion editor. Every key goes where the platform delivers it. A step after a dialog waits until
  // its window has the keyboard (the dialog's run has returned to the code that opened it): without the
  // keyboard back it never does, and the day fails.
  void keyboardComesBackWhenADialogCloses() {
    using namespace veltrum::system_test;
    const fs::path archive = *root_ / "DTA";
    QVERIFY(MakeArchiveWithPetrov(archive));
    const fs::path prints = *root_ / "prints";
    fs::create_directories(prints);
    qputenv(kPrintFolderVariable, QByteArray::fromStdString(prints.string()));
    const auto printed = [&] {
      return QDir(QString::fromStdString(prints.string())).entryList({QStringLiteral("print-*.pdf")}, QDir::Files).size();
    };
    RecordingMessageBoxes boxes;
    DayDriver day(QString::fromStdString((*root_ / "shots").string()));
    const auto menu = [] { return Shown<TFMainMenu>(); };
    const auto menuShown = [menu] { return menu() != nullptr && QApplication::activeModalWidget() == nullptr; };
    const auto work = [] { return Shown<TFECGWork>(); };
    const auto workShown = [work] {
      return work() != nullptr && QApplication::activeModalWidget() == nullptr && !work()->rvProtocol->toPlainText().isEmpty();
    };
    const auto key = [&](Qt::Key k) { day.Check(QStringLiteral("a window has the keyboard for key %1").arg(k), PressKey(k)); };
    day.Then("menu", [&] { return menuShown() && HasFocus(menu()); }, [&] {
      day.Check("the menu's archive entry has the focus", HasKeyboard(menu(), menu()->Buttons[meCatalog]));
      key(Qt::Key_Down);
      key(Qt::Key_Return);
    });
    day.Then("journal", [] { return HasFocus(Shown<TFLog>()); }, [&] { key(Qt::Key_Escape); });
    day.Then("after-journal", [&] { return menuShown() && Shown<TFLog>() == nullptr && HasFocus(menu()); }, [&] {
      day.Check("after the journal its entry has the keyboard", HasKeyboard(menu(), menu()->Buttons[meLog]));
      key(Qt::Key_Return);
    });
    day.Then("journal-again", [] { return HasFocus(Shown<TFLog>()); }, [&] { key(Qt::Key_Escape); });
    day.Then("after-journal-again", [&] { return menuShown() && Shown<TFLog>() == nullptr && HasFocus(menu()); }, [&] {
      day.Check("the journal's entry has the keyboard again", HasKeyboard(menu(), menu()->Buttons[meLog]));
      key(Qt::Key_4);
    });
    day.Then("statistics", [] { return HasFocus(Shown<TFStatistic>()); }, [&] { key(Qt::Key_Escape); });
    day.Then("after-statistics", [&] { return menuShown() && Shown<TFStatistic>() == nullptr && HasFocus(menu()); }, [&] {
      day.Check("after the statistics the menu has the keyboard", HasKeyboard(menu(), menu()->Buttons[meLog]));
      key(Qt::Key_2);
    });
    day.Then("archive", [] { return HasFocus(Shown<TFKatalog>()); },
             [] { QTest::mouseClick(Shown<TFKatalog>()->BtnChoose, Qt::LeftButton); });
    QPointer<QWidget> workFocus;  // the work window's focused widget when the preview opens
    day.Then("work", [&] { return workShown() && HasFocus(work()); }, [&] {
      workFocus = QApplication::focusWidget();
      QTest::mouseClick(work()->BtnProtokol, Qt::LeftButton);  // the protocol's preview
    });
    day.Then("preview", [] { return HasFocus(Shown<TFPrintPreview>()); }, [&] { key(Qt::Key_Escape); });
    day.Then("after-preview", [&] { return workShown() && Shown<TFPrintPreview>() == nullptr && HasFocus(work()); }, [&] {
      day.Check("after the preview the work window has the keyboard", workFocus != nullptr && HasKeyboard(work(), workFocus));
      key(Qt::Key_F1);
      day.Check("F1 printed the protocol", printed() == 1);
      boxes.Answer(BoxResult::Yes);  // "Вы уверены, что хотите изменить компьютерное заключение?"
      QTest::mouseClick(work()->BtnAssignDoctorDecision, Qt::LeftButton);
    });
    day.Then("editor", [] { return HasFocus(Shown<TFEditDecision>()); }, [&] { key(Qt::Key_Escape); });
    day.Then("after-editor", [&] { return workShown() && Shown<TFEditDecision>() == nullptr && HasFocus(work()); }, [&] {
      day.Check("after the editor the work window has the keyboard", HasKeyboard(work()));
      key(Qt::Key_F3);
      day.Check("F3 printed the protocol at 50 mm/s", printed() == 2);
      key(Qt::Key_Escape);  // stores and goes back to the archive
    });
    day.Then("archive-again", [] { return HasFocus(Shown<TFKatalog>()); }, [&] { key(Qt::Key_Escape); });
    day.Then("leave", [&] { return menuShown() && HasFocus(menu()); }, [&] {
      boxes.Answer(BoxResult::Yes);
      QTest::mouseClick(Shown<TFBase>()->BtnCloseApp, Qt::LeftButton);
    });
    day.Start(30000);
    const int code = app::RunWorkstation(*qApp, (*root_ / "prog").string(), {archive.string()}, boxes);
    qunsetenv(kPrintFolderVariable);
    QVERIFY2(day.Failure().isEmpty(), qPrintable(day.Failure()));
    QVERIFY(day.Finished());
    QCOMPARE(code, 0);
    QCOMPARE(boxes.texts(), QStringList({"Вы уверены, что хотите изменить компьютерное заключение?",
                                         "Вы уверены, что хотите выйти из программы?"}));
  }

  // The program as it starts speaks Russian in Qt's own parts and in its calendars: in the journal, opened
  // by "3", the date field's menu reads Russian and a click on its arrow opens a calendar of March 2026
  // (the last number's month) with Russian day names from Monday; Esc closes it, then the journal. Every
  // date field of every window has the same calendar, and the numbers keep the default locale they had.
  // Each step is pictured in program-russian/.
  void startSpeaksRussianInQtsPartsAndTheCalendars() {
    using namespace veltrum::system_test;
    const fs::path archive = *root_ / "DTA";
    QVERIFY(MakeArchiveWithPetrov(archive));
    {  // the journal opens on the last number's date
      TPosObj pos;
      pos.SetPath(archive.string());
      pos.Load();
      pos.SetDay(2);
      pos.SetMonth(3);
      pos.SetYear(2026);
      QCOMPARE(pos.Save(), 0);
    }
    const QLocale before;
    RecordingMessageBoxes boxes;
    DayDriver day(QStringLiteral("program-russian"));  // the pictures of each step
    const auto menu = [] { return Shown<TFMainMenu>(); };
    const auto menuShown = [menu] { return menu() != nullptr && QApplication::activeModalWidget() == nullptr; };
    const auto key = [&](Qt::Key k) { day.Check(QStringLiteral("a window has the keyboard for key %1").arg(k), PressKey(k)); };
    QStringList fieldMenu;
    CalendarShown journal;
    QStringList dateFields, notRussian;  // windows with their date fields; those whose calendar is not Russian
    day.Then("menu", [&] { return menuShown() && HasFocus(menu()); }, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        const QList<QDateEdit*> fields = w->findChildren<QDateEdit*>();
        const QString window = QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1);
        if (!fields.isEmpty()) dateFields << QStringLiteral("%1 %2").arg(window).arg(fields.size());
        for (QDateEdit* e : fields)
          if (ReadCalendar(*e).month != RussianLocale().standaloneMonthName(e->date().month())) notRussian << window;
      }
      dateFields.sort();
      key(Qt::Key_3);
    });
    day.Then("journal", [] { return HasFocus(Shown<TFLog>()); }, [&] {
      TFLog* log = Shown<TFLog>();
      day.Check("the first date has the keyboard", HasKeyboard(log, log->eStartDate));
      const std::unique_ptr<QMenu> m(log->eStartDate->findChild<QLineEdit*>()->createStandardContextMenu());
      for (const QAction* a : m->actions())
        if (!a->isSeparator()) fieldMenu << a->text().section(QLatin1Char('\t'), 0, 0);
      ClickCalendarArrow(*log->eStartDate);
    });
    day.Then("calendar", [] { return Shown<TFLog>() != nullptr && ReadCalendar(*Shown<TFLog>()->eStartDate).visible; }, [&] {
      journal = ReadCalendar(*Shown<TFLog>()->eStartDate);
      key(Qt::Key_Escape);
    });
    day.Then("calendar-closed", [] { return HasFocus(Shown<TFLog>()) && !ReadCalendar(*Shown<TFLog>()->eStartDate).visible; },
             [&] { key(Qt::Key_Escape); });
    day.Then("leave", [&] { return menuShown() && HasFocus(menu()); }, [&] {
      boxes.Answer(BoxResult::Yes);
      QTest::mouseClick(Shown<TFBase>()->BtnCloseApp, Qt::LeftButton);
    });
    day.Start(30000);
    const int code = app::RunWorkstation(*qApp, (*root_ / "prog").string(), {archive.string()}, boxes);
    QVERIFY2(day.Failure().isEmpty(), qPrintable(day.Failure()));
    QVERIFY(day.Finished());
    QCOMPARE(code, 0);
    QCOMPARE(fieldMenu, (QStringList{"&Отменить действие", "&Повторить действие", "&Вырезать", "&Копировать",
                                     "В&ставить", "Удалить", "Выделить всё"}));
    QVERIFY(journal.visible);
    QCOMPARE(journal.month, QStringLiteral("март"));
    QCOMPARE(journal.year, QStringLiteral("2026"));
    QCOMPARE(journal.dayNames, (QStringList{"пн", "вт", "ср", "чт", "пт", "сб", "вс"}));
    QCOMPARE(dateFields, (QStringList{"TFLog 2", "TFPacientInfoEdit 1", "TFRegCM 1", "TFRegOrlix 1", "TFRegOrlix06 1",
                                       "TFRegTele 1"}));
    QVERIFY2(notRussian.isEmpty(), qPrintable(notRussian.join(", ")));
    QCOMPARE(QLocale(), before);
  }

  // The program's wait for an archive another program keeps: Esc in the ECG work window stores, the store
  // waits, the program's wait window shows and Esc on it ends the wait; the box says the ECG was not
  // saved, the work window stays as it was and the archive is unchanged. Once the other program has let
  // go, Esc stores and leaves.
  void busyArchiveIsWaitedForAndTheWaitCancelled() {
    const fs::path archive = *root_ / "DTA";
    QVERIFY(MakeArchiveWithPetrov(archive));
    RecordingMessageBoxes boxes;
    FirstFailure step;
    std::map<std::string, std::string> before, afterCancel;
    QString waitCaption;
    bool stayed = false;
    // Esc on the wait window as soon as it shows, from the events the wait lets through.
    QTimer waitPoll;
    waitPoll.setInterval(20);
    QObject::connect(&waitPoll, &QTimer::timeout, [&] {
      auto* w = Window<TFLockWait>("FLockWait");
      if (w == nullptr || !w->isVisible()) return;
      waitPoll.stop();
      waitCaption = w->windowTitle();
      QTest::keyClick(w, Qt::Key_Escape);
    });
    const int code = RunFromTheMainMenu({archive.string()}, step, boxes, [&](TFBase* base, TFMainMenu* menu) {
      menu->Buttons[meCatalog]->click();
      auto* katalog = Window<TFKatalog>("FKatalog");
      if (katalog != nullptr) katalog->BtnChoose->click();
      auto* work = Window<TFECGWork>("FECGWork");
      step("work window", work != nullptr && work->isVisible());
      if (work == nullptr) return qApp->quit();
      {
        const ForeignLock other(archive);
        step("other program", other.Held());
        before = StoredFiles(archive);
        boxes.Answer(BoxResult::Ok);
        waitPoll.start();
        work->setFocus();
        QTest::keyClick(work, Qt::Key_Escape);
        afterCancel = StoredFiles(archive);
        stayed = work->isVisible() && base->VeltrumWorkMode() == vwmECGWork;
      }
      work->setFocus();
      QTest::keyClick(work, Qt::Key_Escape);
      step("left once free", !work->isVisible() && base->VeltrumWorkMode() == vwmCatalog);
      boxes.Answer(BoxResult::Yes);
      base->BtnCloseApp->click();
    });
    QVERIFY2(step.text.isEmpty(), qPrintable(step.text));
    QCOMPARE(code, 0);
    QCOMPARE(waitCaption, QStringLiteral("Архив занят"));
    QVERIFY(stayed);
    QVERIFY(afterCancel == before);
    QCOMPARE(boxes.texts(), QStringList({"ЭКГ не сохранена: Архив занят другой программой: veltrum.lck",
                                         "Вы уверены, что хотите выйти из программы?"}));
    QVERIFY(StoredFiles(archive) != before);  // stored once the lock was free
  }

  // The archive as the folder holds it, not as it was read at the start: the workstation starts on an
  // empty archive, another program stores an examination, and "2" opens the archive window with it.
  void archiveWindowReadsTheFolderWhenAskedFor() {
    const fs::path archive = *root_ / "DTA";
    QVERIFY(MakeTestArchive(archive, 5));
    RecordingMessageBoxes boxes;
    FirstFailure step;
    QStringList listed;
    const int code = RunFromTheMainMenu({archive.string()}, step, boxes, [&](TFBase* base, TFMainMenu* menu) {
      step("stored by the other program", StoreNewElsewhere(archive, "НОВЫЙ Н.Н.") == 0);
      step("the menu has the keyboard", HasKeyboard(menu));
      step("key 2", PressKey(Qt::Key_2));
      auto* katalog = Window<TFKatalog>("FKatalog");
      step("archive window", katalog != nullptr && katalog->isVisible() && base->VeltrumWorkMode() == vwmCatalog);
      for (int row = 0; katalog != nullptr && row < katalog->RowCount(); ++row) listed << katalog->Model->CellText(row, 1);
      boxes.Answer(BoxResult::Yes);
      base->BtnCloseApp->click();
    });
    QVERIFY2(step.text.isEmpty(), qPrintable(step.text));
    QCOMPARE(code, 0);
    QCOMPARE(listed, QStringList{"НОВЫЙ Н.Н."});
    QCOMPARE(boxes.texts(), QStringList{"Вы уверены, что хотите выйти из программы?"});
  }

  // A busy archive at the start: another program stopped in the middle of a store (its journal in the
  // folder), or holding the folder's lock. The start waits once ("Архив занят", Esc) and tells once, then
  // the main menu says that the archive was not read and how to read it. Once the other program has gone
  // on, "2" reads it: the archive window lists what it holds, and the menu says nothing more of it.
  void busyArchiveAtTheStart_data() {
    QTest::addColumn<bool>("storeUnderWay");
    QTest::newRow("a store under way") << true;
    QTest::newRow("the lock held") << false;
  }
  void busyArchiveAtTheStart() {
    QFETCH(bool, storeUnderWay);
    const fs::path archive = *root_ / "DTA";
    QVERIFY(MakeArchiveWithPetrov(archive));
    std::optional<StoppedWriter> writer;
    std::optional<ForeignLock> lock;
    if (storeUnderWay) {
      // Stopped after the passport (dan.dta, dan2.dta) of examination 2.
      writer.emplace(2, [&](int n) { return ForkStore(n, [&] { return StoreNewInto(archive, "ПОЗЖЕ П.П.", 40); }); });
      QVERIFY(writer->Stopped());
      QVERIFY(fs::exists(archive / "veltrum.jnl"));
    } else {
      lock.emplace(archive);
      QVERIFY(lock->Held());
    }
    RecordingMessageBoxes boxes;
    boxes.Answer(BoxResult::Ok);
    FirstFailure step;
    int waits = 0, waitsBeforeMenu = -1;
    QStringList boxesBeforeMenu, listed;
    QString notice;
    bool noticeAfterRead = true;
    QTimer waitPoll;
    waitPoll.setInterval(20);
    QObject::connect(&waitPoll, &QTimer::timeout, [&] {
      auto* w = Window<TFLockWait>("FLockWait");
      if (w == nullptr || !w->isVisible()) return;
      ++waits;
      QTest::keyClick(w, Qt::Key_Escape);
    });
    waitPoll.start();
    const int code = RunFromTheMainMenu({archive.string()}, step, boxes, [&](TFBase* base, TFMainMenu* menu) {
      waitsBeforeMenu = waits;
      boxesBeforeMenu = boxes.texts();
      if (menu->LblArchiveNotRead->isVisible()) notice = menu->LblArchiveNotRead->text();
      if (writer) step("the store went on", writer->Resume() == 0);
      if (lock) lock->Release();
      step("the menu has the keyboard", HasKeyboard(menu));
      step("key 2", PressKey(Qt::Key_2));
      auto* katalog = Window<TFKatalog>("FKatalog");
      step("archive window", katalog != nullptr && katalog->isVisible());
      for (int row = 0; katalog != nullptr && row < katalog->RowCount(); ++row) listed << katalog->Model->CellText(row, 1);
      step("the archive window has the keyboard", katalog != nullptr && HasKeyboard(katalog));
      step("key Esc", PressKey(Qt::Key_Escape));
      step("back in the menu", menu->isVisible());
      noticeAfterRead = menu->LblArchiveNotRead->isVisible();
      boxes.Answer(BoxResult::Yes);
      base->BtnCloseApp->click();
    });
    QVERIFY2(step.text.isEmpty(), qPrintable(step.text));
    QCOMPARE(code, 0);
    QCOMPARE(waitsBeforeMenu, 1);
    QCOMPARE(boxesBeforeMenu,
             QStringList{"CatalogArr.Load: Архив занят другой программой: veltrum.lck. Список пациентов не прочитан."});
    QCOMPARE(notice, QStringLiteral("Архив не прочитан. Чтобы прочитать его снова, выберите «2. Работа с архивом»."));
    QCOMPARE(waits, 1);  // the read asked for once the other program had gone on did not wait
    QCOMPARE(listed, storeUnderWay ? QStringList({"PETROV", "ПОЗЖЕ П.П."}) : QStringList{"PETROV"});
    QVERIFY(!noticeAfterRead);
  }

  // A conclusion file that cannot be written (t_zakl.txt a folder), met by the program's own work window
  // and analysis in each of its batches: no box for any examination; the statistics rebuild ends with one
  // message and stores nothing, the compare-diagnostics batch stores nothing, and the Orlix import (the
  // simulated Orlix-03 asked for in ecg.ini, each entry with its constitution chosen) stops at its first ECG
  // with one message naming the file and stores nothing (once it stored every ECG as refused and told
  // nobody). The examinations stored before keep their comments and codes, byte for byte.
  void batchesWithAConclusionFileThatCannotBeWritten_data() {
    QTest::addColumn<QString>("batch");
    QTest::newRow("statistics rebuild") << "rebuild";
    QTest::newRow("compare-diagnostics batch") << "compare";
    QTest::newRow("Orlix import") << "orlix";
  }
  void batchesWithAConclusionFileThatCannotBeWritten() {
    QFETCH(QString, batch);
    const fs::path archive = *root_ / "DTA";
    QVERIFY(MakeTestArchive(archive, 6));
    StoreAnalysedExaminations(archive, 3);
    QCOMPARE(RewriteFile(archive / "z.dta", std::vector<std::uint8_t>(3 * Zaklu::kSize, 0)), 0);
    fs::create_directory(archive / "t_zakl.txt");
    QCOMPARE(SetKeyByIndex(cardiograph::kOrlix03PortKey, 2), 0);  // the simulated Orlix-03, three ECGs
    QCOMPARE(WriteProfileString(EcgIniPath(), cardiograph::kOrlixSimSection, cardiograph::kOrlixSimKey, "1"), 0);
    struct PortBack {
      ~PortBack() {
        SetKeyByIndex(cardiograph::kOrlix03PortKey, 0);
        WriteProfileString(EcgIniPath(), cardiograph::kOrlixSimSection, cardiograph::kOrlixSimKey, "0");
      }
    } portBack;
    RecordingMessageBoxes boxes;
    app::TVeltrumWindows windows((*root_ / "prog").string(), {archive.string()}, boxes);
    QVERIFY(!windows.FBase().Terminated());
    const auto before = StoredFiles(archive);

    if (batch == "rebuild") {
      boxes.Answer(BoxResult::Yes);
      boxes.Answer(BoxResult::Yes);
      boxes.Answer(BoxResult::Ok);
      windows.FStatistic->RebuildClicked(TStatRebuildKind::All, false);
      QCOMPARE(boxes.shown().size(), std::size_t{3});
      QCOMPARE(boxes.shown()[2].kind, BoxKind::Error);
      QVERIFY2(boxes.texts()[2].startsWith(QStringLiteral("Обследование 1 не обработано: ")) &&
                   boxes.texts()[2].contains(QStringLiteral("t_zakl.txt")),
               qPrintable(boxes.texts()[2]));
      QVERIFY(StoredFiles(archive) == before);
    } else if (batch == "compare") {
      TForm3& compare = *windows.FForm3;
      compare.PrepareCompare();
      compare.Edit2->setText(QStringLiteral("zz"));
      compare.Edit4->setText(QStringLiteral("3"));
      compare.ShowReport = [] {};
      if (IsDebugBuild())
        for (int i = 0; i < 3; ++i) boxes.Answer(BoxResult::Ok);  // the debug build's box per failed number
      QVERIFY(!compare.StartCompare().Refused);
      const std::vector<std::string>& report = windows.FForm11->Lines();
      for (int n = 1; n <= 3; ++n)
        QVERIFY(std::any_of(report.begin(), report.end(), [n](const std::string& line) {
          return line.rfind(Ansi("Ошибка при обработке номера: ") + std::to_string(n), 0) == 0;
        }));
      QCOMPARE(boxes.pending(), 0);
      QVERIFY(StoredFiles(archive) == before);
    } else {
      TFRegOrlix& orlix = *windows.FRegOrlix;
      orlix.ShowAt({0, 0, 1200, 900});
      orlix.BtnLoadECGsClick();
      for (const char* name : {"ORLOV", "SOKOLOV", "POPOV"}) {
        orlix.PIEdit->EditFIO->setText(QString::fromLatin1(name));
        orlix.PIEdit->EditBirthYear->setText(QStringLiteral("61"));
        QTest::mouseClick(orlix.PIEdit->BtnConstitution1, Qt::LeftButton);
        orlix.BtnOkClick();
      }
      boxes.Answer(BoxResult::Ok);
      orlix.BtnSaveClick();
      QCOMPARE(boxes.shown().size(), std::size_t{1});
      QCOMPARE(boxes.shown()[0].kind, BoxKind::Error);
      QVERIFY2(boxes.texts()[0].startsWith(QStringLiteral("Не удалось записать ЭКГ в базу: ")) &&
                   boxes.texts()[0].contains(QStringLiteral("t_zakl.txt")),
               qPrintable(boxes.texts()[0]));
      QCOMPARE(LastNumber(archive), 3);
      QVERIFY(StoredFiles(archive) == before);
    }
  }

  // "-QOR" with the simulated module: key 7, the module number 0417, the test signal recorded without a
  // window. The simulator's mark is on every surface the verification reaches: the work window beside the
  // name, the module check report in front of it, and, once Esc has stored it, the archive's row (its
  // empty sex field read as the examination reads it, male).
  void simulatedModulesVerificationIsMarkedEverywhere() {
    const fs::path archive = *root_ / "DTA";
    QVERIFY(MakeTestArchive(archive, 3));
    fs::create_directories(*root_ / "prog" / "CommDll");
    fs::copy_file(CM_SIM_LIBRARY, *root_ / "prog" / "CommDll" / "TL6_500_XP.so");
    std::ofstream(*root_ / "module.json") << R"({"signal": "verification"})";
    qputenv("VELTRUM_CM_SIM", QByteArray::fromStdString((*root_ / "module.json").string()));
    RecordingMessageBoxes boxes;
    boxes.AnswerInput(QStringLiteral("0417"));
    FirstFailure step;
    QString workMark, moduleCheck, row;
    QTimer poll, inWork;
    poll.setInterval(20);
    inWork.setInterval(20);
    // While the verification's work window runs modally.
    QObject::connect(&inWork, &QTimer::timeout, [&] {
      auto* work = Window<TFECGWork>("FECGWork");
      auto* report = Window<TFRealPov>("");
      if (work == nullptr || !work->isVisible() || report == nullptr || !report->isVisible()) return;
      inWork.stop();
      workMark = work->LblSimulator->isVisible() ? work->LblSimulator->text() : QString();
      moduleCheck = report->rvProtocol->toPlainText();
      QTest::keyClick(work, Qt::Key_Escape);
    });
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* base = Window<TFBase>("");
      auto* menu = Window<TFMainMenu>("TFMainMenu");
      // The keys go where the keyboard is: the menu, once it is active.
      if (base == nullptr || !base->isVisible() || menu == nullptr || !menu->isActiveWindow()) return;
      poll.stop();
      inWork.start();
      QTest::keyClick(menu, Qt::Key_7);
      step("verification ended", !inWork.isActive() && base->VeltrumWorkMode() == vwmMainMenu);
      QTest::keyClick(menu, Qt::Key_2);
      auto* katalog = Window<TFKatalog>("FKatalog");
      step("archive window", katalog != nullptr && katalog->isVisible() && katalog->Model->rowCount({}) == 1);
      if (katalog != nullptr && katalog->Model->rowCount({}) == 1)
        for (int c = 1; c <= 5; ++c) row += (c > 1 ? "|" : "") + katalog->Model->CellText(0, c);
      boxes.Answer(BoxResult::Yes);
      base->BtnCloseApp->click();
    });
    poll.start();
    QTimer::singleShot(kEventBoundMs, [&] {
      if (poll.isActive() || inWork.isActive()) step("no verification", false), qApp->quit();
    });
    const int code = app::RunWorkstation(*qApp, (*root_ / "prog").string(), {"-QOR", archive.string()}, boxes);
    qunsetenv("VELTRUM_CM_SIM");
    Startup().QORMode = false;
    QVERIFY2(step.text.isEmpty(), qPrintable(step.text));
    QCOMPARE(code, 0);
    QCOMPARE(workMark, QStringLiteral(" Имитатор "));
    QVERIFY2(moduleCheck.startsWith(QStringLiteral("ЧСС=")) && moduleCheck.contains(QStringLiteral("Имитатор")),
             qPrintable(moduleCheck));
    const QString today = QString::fromStdString(FormatShortDateYY(Today()));
    QVERIFY2(row.startsWith(QStringLiteral("ПОВЕРКА КМ №0417|") + today + QStringLiteral("||М|Имитатор")),
             qPrintable(row));
  }

  // Every window once, in the order of the program entry, the strip first; none when start-up fails.
  void windowsAreCreatedOnceInOrder() {
    const fs::path archive = *root_ / "DTA";
    QVERIFY(MakeTestArchive(archive, 2));
    RecordingMessageBoxes boxes;
    const QStringList order = {
        "TFBase", "TFMainMenu", "TFECGWork", "TFPacientInfoEdit", "TFVeltLists", "TFKatalog", "TFAbout",
        "TFOrlixECGList", "TFContinue", "TFCopyECG", "TFDgnSelector", "TFDoctorWait", "TFEditDecision", "TFLog",
        "TOtvForm", "TFPrintAppointmentCards", "TFPrintPreview", "TFProgressControl", "TFRealPov", "TFRegOrlix",
        "TFRegOrlix06", "TFRegCM", "TFRegTele", "TFSelectCardiograph", "TFSelectLeadsForTest", "TFSelectLongLead",
        "TFSetup", "TFStatistic", "TForm3", "TFDebug", "TForm11", "TForm5", "Tform_vibor", "TForm2", "TForm8",
        "TForm9"};
    // The colours come from ecg.ini once the settings dialog is made.
    const TColor grid = RGBColor(10, 20, 30);
    QCOMPARE(WriteProfileInt(EcgIniPath(), "Options", "ECGGridColor", grid), 0);
    SetupColors() = DefaultColors();
    {
      app::TVeltrumWindows windows((*root_ / "prog").string(), {archive.string()}, boxes);
      QCOMPARE(windows.CreationOrder(), order);
      QCOMPARE(windows.FSetup->windowTitle(), QString("Настройки"));
      QCOMPARE(SetupColors()[kECGGridColor], grid);
      QCOMPARE(SetupColors()[kBackgroundColor], DefaultColors()[kBackgroundColor]);
      QCOMPARE(windows.FPacientInfoEdit->windowTitle(), QString("Паспортные данные пациента"));
      QCOMPARE(windows.FVeltLists->windowTitle(), QString("Выбор участка"));
      QCOMPARE(windows.FDgnSelector->windowTitle(), QString("Выбор диагноза"));
      QCOMPARE(windows.FStatistic->windowTitle(), QString("Статистика"));
      QCOMPARE(windows.FForm3->windowTitle(), QString("Сравнение диагностики"));
      QCOMPARE(windows.FForm11->windowTitle(), QString("Сравнение диагностики"));
      QCOMPARE(windows.FBase().windowTitle(), QString("Велтрум-12 для Windows"));
      // The debug log window is the program's log's pane and comes from the work window's menu; no window
      // of the program is a stand-in showing that it is not built.
      QCOMPARE(windows.FDebug->windowTitle(), QString("Debug"));
      FDebug().AddLine("trace");
      QCOMPARE(windows.FDebug->mmo->toPlainText(), IsDebugBuild() ? QString("trace") : QString());
      const QList<QAction*> items = windows.FECGWork->DebugMenu->actions();
      const auto item = std::find_if(items.begin(), items.end(), [](QAction* a) { return a->text() == "окно отлад. инф."; });
      QVERIFY(item != items.end());
      (*item)->trigger();
      QVERIFY(windows.FDebug->isVisible());
      QCOMPARE(windows.FDebug->windowHandle()->transientParent(), windows.FECGWork->windowHandle());
      windows.FDebug->close();
      for (QWidget* w : QApplication::topLevelWidgets())
        for (const QLabel* l : w->findChildren<QLabel*>())
          QVERIFY2(!l->text().contains("Окно пока не построено."), qPrintable(w->objectName()));
    }
    QCOMPARE(WriteProfileInt(EcgIniPath(), "Options", "ECGGridColor", DefaultColors()[kECGGridColor]), 0);
    SetupColors() = DefaultColors();
    app::TVeltrumWindows failed((*root_ / "prog").string(), {(*root_ / "none").string()}, boxes);
    QCOMPARE(failed.CreationOrder(), QStringList{"TFBase"});
    QVERIFY(failed.FBase().Terminated());
  }

  // Start-up takes the conclusion settings from the keys as every analysis run does: with key 11 set the
  // norm line is left out of the conclusions, without it written.
  void startUpTakesTheConclusionKeys() {
    const fs::path archive = *root_ / "DTA";
    QVERIFY(MakeTestArchive(archive, 2));
    RecordingMessageBoxes boxes;
    for (const bool notShowNorma : {true, false}) {
      QCOMPARE(SetKeyByIndex(kKeyNotShowNorma, notShowNorma ? 1 : 0), 0);
      Glob().ShowNorma = notShowNorma;  // the opposite of what start-up must set
      Glob().RusConclusion = false;
      app::TVeltrumWindows windows((*root_ / "prog").string(), {archive.string()}, boxes);
      QVERIFY(!windows.FBase().Terminated());
      QCOMPARE(Glob().ShowNorma, !notShowNorma);
      QVERIFY(Glob().RusConclusion);
    }
  }

  void runWithoutArchiveEndsWithTheError() {
    RecordingMessageBoxes boxes;
    boxes.Answer(BoxResult::Ok);
    const int code = app::RunWorkstation(*qApp, (*root_ / "prog").string(), {(*root_ / "none").string()}, boxes);
    QCOMPARE(code, 1);
    QCOMPARE(boxes.texts(), QStringList{"База данных не найдена! Программа будет закрыта"});
  }

  // A second start ends at once with 0; after the first is killed, a start runs again.
  void secondProcessEndsAtOnce() {
    const fs::path archive = *root_ / "DTA";
    QVERIFY(MakeTestArchive(archive, 3));
    const fs::path lock = RuntimeFolder() / kInstanceLockName;
    auto start = [&](QProcess& p) {
      p.setProgram(QStringLiteral(VELTRUM_PROGRAM));
      p.setArguments({QString::fromStdString(archive.string())});
      p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      p.start();
      QVERIFY(p.waitForStarted(kEventBoundMs));
    };
    QProcess first;
    start(first);
    QTRY_VERIFY_WITH_TIMEOUT(HoldsLock(first.processId(), lock), kEventBoundMs);
    QProcess second;
    start(second);
    QVERIFY(second.waitForFinished(kEventBoundMs));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();  // SIGKILL: nothing is cleaned up
    QVERIFY(first.waitForFinished(kEventBoundMs));
    QProcess third;
    start(third);
    QTRY_VERIFY_WITH_TIMEOUT(HoldsLock(third.processId(), lock), kEventBoundMs);
    QCOMPARE(third.state(), QProcess::Running);
    third.kill();
    QVERIFY(third.waitForFinished(kEventBoundMs));
  }
};

QTEST_MAIN(VeltrumProgramTest)
#include "veltrum_program_test.moc"
