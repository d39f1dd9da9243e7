// The cardio-module recording window over a made archive and the simulated module with its scripts: the
// show for a new examination and for recording again, the checks of the patient data with their focus,
// the mode edit and the buttons, what stays after a recording without OK, the stored recording, a store
// into an archive another program keeps busy (the recording kept, stored again or dropped), and "Отмена" /
// Esc. The number shown follows another
// program's stores; a real recording's store then "Не сохранять" in the ECG work window, which puts the
// archive back as it was before the recording, or, when another program stored after it, keeps it and tells.
#include <QtTest>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "archive/analysis_globals.h"
#include "archive/slot_records.h"
#include "archive/simulator_mark.h"
#include "archive/veltrum_ecg_db.h"
#include "archive_folders.h"
#include "other_program.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "recording_message_boxes.h"
#include "recording_and_work.h"
#include "tests/support/folder_bytes.h"
#include "tests/support/foreign_lock.h"
#include "tests/system/day_driver.h"
#include "ui/windows/acquisition/reg_cm.h"
#include "ui/windows/lock_wait.h"
#include "ui/windows/work/ecg_work.h"
#include "user_keys.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;
using veltrum::test_support::FolderBytes;
using veltrum::test_support::ForeignLock;
using veltrum::system_test::ButtonWithText;

namespace {

const QString kNeedName = QStringLiteral("Пожалуйста, введите ФИО пациента");
const QString kNeedYear = QStringLiteral("Необходимо ввести последние 2 цифры года рождения пациента!");
const QString kNeedGender = QStringLiteral("Пожалуйста, введите пол пациента");
const QString kElectrodes = QStringLiteral("Наложите электроды!");
const QString kGroup1 = QStringLiteral("Наложите электроды! (Группа 1: I, II, III, V1, V2, V3) ");
const QString kGroup2 = QStringLiteral("Наложите электроды! (Группа 2: aVR, aVL, aVF, V4, V5, V6) ");

// An archive of 5, a program folder with the simulated module, the window in a work mode.
struct Fixture {
  TempRoot root;
  TVeltrumECG_DB db;
  RecordingMessageBoxes boxes;
  std::unique_ptr<TFRegCM> w;
  TVeltrumWorkMode mode = vwmRegCM;
  std::vector<TVeltrumWorkMode> switched;

  explicit Fixture(TVeltrumWorkMode m = vwmRegCM) : mode(m) {
    if (!MakeTestArchive(root / "DTA", 5)) qFatal("no archive");
    fs::create_directories(root / "prog" / "CommDll");
    fs::copy_file(CM_SIM_LIBRARY, root / "prog" / "CommDll" / "TL6_500_XP.so");
    db.SetDBPath((root / "DTA").string());
    Glob().VerificationMode = false;
    w = std::make_unique<TFRegCM>(db, boxes, (root / "prog").string());
    w->WorkMode = [this] { return mode; };
    w->OnWorkMode = [this](TVeltrumWorkMode to) {
      switched.push_back(to);
      w->CloseWindow();
    };
    w->ShowAt({0, 0, 1024, 700});
  }
  ~Fixture() { qunsetenv("VELTRUM_CM_SIM"); }
  void Script(const std::string& json) {
    const fs::path f = root / "script.json";
    std::ofstream(f) << json;
    qputenv("VELTRUM_CM_SIM", QByteArray::fromStdString(f.string()));
  }
  void Enter(const QString& name, const QString& year, const QString& gender) {
    w->PIEdit->EditFIO->setText(name);
    w->PIEdit->EditBirthYear->setText(year);
    w->PIEdit->EditGender->setEditText(gender);
  }
};

}  // namespace

class RegCMTest : public QObject {
  Q_OBJECT

 private slots:
  // A new examination: the next number, the frame empty, the focus on the name, the modes under the frame.
  void showForNewExamination() {
    Fixture f;
    QCOMPARE(f.w->windowTitle(), QStringLiteral("Работа с кардиомодулем ТЛ-6"));
    QCOMPARE(f.db.Pacient().PacientNum(), 1);
    QVERIFY(f.w->PIEdit->isVisible());
    QVERIFY(f.w->PnlRegCM->isVisible());
    QVERIFY(f.w->PnlRegCM->y() >= f.w->PIEdit->y() + f.w->PIEdit->height());
    QCOMPARE(f.w->PIEdit->pos(), QPoint(20, 60));
    QVERIFY(f.w->PIEdit->EditFIO->text().isEmpty());
    QVERIFY(f.w->PIEdit->EditDate->isReadOnly());
    QCOMPARE(f.w->focusWidget(), f.w->PIEdit->EditFIO);
    QCOMPARE(f.w->Btn12Leads->text(), QStringLiteral(" 1. 12 отведений"));
    QCOMPARE(f.w->BtnGroups->text(), QStringLiteral(" 2. По группам"));
    QCOMPARE(f.w->Btn12Leads->toolTip(), QStringLiteral("Регистрировать все 12 отведений синхронно"));
    QCOMPARE(f.w->BtnGroups->toolTip(), QStringLiteral("Регистрировать ЭКГ группами по 6 отведений\n"
                                                       "1-я группа I, II, III, V1, V2, V3\n"
                                                       "2-я группа aVR, aVL, aVF, V4, V5, V6"));
    f.w->PIEditOk();
    QCOMPARE(f.w->focusWidget(), f.w->eSelectedRegMode);
  }

  // "Отмена" and Esc in vwmRegCM: the last number back from pos.dta, the main menu; in
  // vwmRegCMRepeatReg: the frame hidden, ECG work.
  void cancel() {
    {
      Fixture f;
      f.w->BtnCancel->click();
      QCOMPARE(f.switched, std::vector<TVeltrumWorkMode>{vwmMainMenu});
      f.db.NewRecord();
      QCOMPARE(f.db.Pacient().PacientNum(), 1);
    }
    {
      Fixture f;
      QTest::keyClick(f.w->eSelectedRegMode, Qt::Key_Escape);
      QCOMPARE(f.switched, std::vector<TVeltrumWorkMode>{vwmMainMenu});
    }
    {
      Fixture f(vwmRegCMRepeatReg);
      QVERIFY(!f.w->PIEdit->isVisible());
      QCOMPARE(f.w->PnlRegCM->pos(), QPoint(20, 60));
      QTest::keyClick(f.w.get(), Qt::Key_Escape);
      QCOMPARE(f.switched, std::vector<TVeltrumWorkMode>{vwmECGWork});
    }
  }

  // Esc in the frame's name edit does nothing: the typed data stay, the window stays, no mode switch.
  void escInTheNameEditDoesNothing() {
    Fixture f;
    f.w->PIEdit->EditFIO->setText(QStringLiteral("ИВАНОВ"));
    QTest::keyClick(f.w->PIEdit->EditFIO, Qt::Key_Escape);
    QVERIFY(f.switched.empty());
    QVERIFY(f.w->isVisible());
    QCOMPARE(f.w->PIEdit->EditFIO->text(), QStringLiteral("ИВАНОВ"));
    QCOMPARE(f.w->focusWidget(), f.w->PIEdit->EditFIO);
  }

  // Tab and Shift+Tab leave the mode edit with its entry; the digit keys stay the edit's.
  void tabLeavesTheModeEdit() {
    Fixture f;
    QLineEdit* e = f.w->eSelectedRegMode;
    e->setFocus();
    QTest::keyClick(e, Qt::Key_1);
    QTest::keyClick(e, Qt::Key_Tab);
    QCOMPARE(f.w->focusWidget(), f.w->Btn12Leads);
    QCOMPARE(e->text(), QStringLiteral("1"));
    QTest::keyClick(f.w->Btn12Leads, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(f.w->focusWidget(), e);
    QTest::keyClick(e, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(f.w->focusWidget() != e);
    QCOMPARE(e->text(), QStringLiteral("1"));
    QVERIFY(f.switched.empty());
  }

  // What the module library's Create receives through the window: the recording's own mode, lead set and
  // flag, and the window's StartRecord, which the work window and the verification run call with theirs.
  void createArgumentsThroughTheWindow() {
    Fixture f;
    fs::copy_file(CM_FAKE_LIBRARY, f.root / "prog" / "CommDll" / "TL6_500_XP.so", fs::copy_options::overwrite_existing);
    const fs::path log = f.root / "calls.txt";
    qputenv("CM_FAKE_CALLS", QByteArray::fromStdString(log.string()));
    f.w->StartRecord(4, 1 << 11, 2);
    f.w->StartRecord(10, 7168, 3);
    f.w->StartRecord(0, 4, 0);
    f.Enter(QStringLiteral("ИВАНОВ"), "60", QStringLiteral("М"));
    f.boxes.Answer(BoxResult::Ok);
    f.boxes.Answer(BoxResult::Ok);
    QTest::mouseClick(f.w->BtnGroups, Qt::LeftButton);
    qunsetenv("CM_FAKE_CALLS");
    QStringList lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines << QString::fromStdString(line);
    QCOMPARE(lines, (QStringList{"4 2048 2", "10 7168 3", "0 8190 0", "1 910 0", "2 7280 0"}));
    QCOMPARE(f.switched, std::vector<TVeltrumWorkMode>{vwmECGWork});
    QVERIFY(!HasSimulatorMark(f.db.Pacient()));
    QVERIFY(!f.w->Simulated());  // what the verification run asks of the window
  }

  // The three checks of the patient data: the box, the focus, nothing recorded.
  void patientDataChecks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("gender");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("no name") << "" << "60" << "М" << kNeedName << "name";
    QTest::newRow("no year") << "ИВАНОВ" << "" << "М" << kNeedYear << "year";
    QTest::newRow("no gender") << "ИВАНОВ" << "60" << "" << kNeedGender << "gender";
    // A four-digit year the two digits cannot keep says which years they can and what to enter instead.
    const int first = CurrentYear() - 99, last = CurrentYear();
    const QString kept = QStringLiteral("Год рождения %1 не может быть записан: в архиве хранятся 2 последние цифры "
                                        "года, допустимы годы с %2 по %3. ");
    QTest::newRow("a year before those kept")
        << "ИВАНОВ" << QString::number(first - 1) << "М"
        << kept.arg(first - 1).arg(first).arg(last) +
               QStringLiteral("Для пациента, родившегося раньше %1 года, введите %1 (возраст будет принят равным 99 "
                              "годам).")
                   .arg(first)
        << "year";
    QTest::newRow("a year after the recording")
        << "ИВАНОВ" << QString::number(last + 1) << "М"
        << kept.arg(last + 1).arg(first).arg(last) + QStringLiteral("Введите год рождения из этого промежутка.") << "year";
  }
  void patientDataChecks() {
    QFETCH(QString, name);
    QFETCH(QString, year);
    QFETCH(QString, gender);
    QFETCH(QString, text);
    QFETCH(QString, field);
    Fixture f;
    f.Script(R"({"rate": 75})");
    f.Enter(name, year, gender);
    f.boxes.Answer(BoxResult::Ok);
    f.w->Btn12Leads->click();
    QCOMPARE(f.boxes.texts(), QStringList{text});
    QCOMPARE(f.boxes.shown()[0].kind, BoxKind::Information);
    const std::map<QString, QWidget*> fields = {
        {"name", f.w->PIEdit->EditFIO}, {"year", f.w->PIEdit->EditBirthYear}, {"gender", f.w->PIEdit->EditGender}};
    QCOMPARE(f.w->focusWidget(), fields.at(field));
    QVERIFY(f.switched.empty());
    QVERIFY(f.w->PnlRegCM->isVisible());
  }

  // The mode edit takes "1" and "2" only; Enter with anything else empties it; Enter with "1" records.
  void modeEdit() {
    Fixture f;
    f.Script(R"({"rate": 75})");
    f.Enter(QStringLiteral("ИВАНОВ"), "60", QStringLiteral("М"));
    QLineEdit* e = f.w->eSelectedRegMode;
    QTest::keyClick(e, Qt::Key_2);
    QCOMPARE(e->text(), QStringLiteral("2"));
    QTest::keyClick(e, Qt::Key_3);
    QCOMPARE(e->text(), QString());
    QTest::keyClick(e, Qt::Key_A);
    QCOMPARE(e->text(), QString());
    QTest::keyClick(e, Qt::Key_Return);
    QVERIFY(f.boxes.texts().isEmpty());
    QCOMPARE(f.w->SelectedRegMode, 0);
    QTest::keyClick(e, Qt::Key_1);
    f.boxes.Answer(BoxResult::Ok);
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(f.w->SelectedRegMode, 1);
    QCOMPARE(f.boxes.texts(), QStringList{kElectrodes});
    QCOMPARE(f.switched, std::vector<TVeltrumWorkMode>{vwmECGWork});
    QCOMPARE(f.db.Pacient().OO().Strok1, std::int16_t{12});
    QCOMPARE(QString::fromStdString(codepage::Ansi1251ToUtf8(f.db.Pacient().FIO())), QStringLiteral("ИВАНОВ"));
    QVERIFY(HasSimulatorMark(f.db.Pacient()));
    QVERIFY(f.w->Simulated());
  }

  // " 2. По группам": both boxes, two recordings, six channels; the catalogue row is refreshed.
  void groupsStored() {
    Fixture f;
    f.Script(R"({"rate": 75})");
    f.Enter(QStringLiteral("ПЕТРОВ"), "45", QStringLiteral("Ж"));
    f.boxes.Answer(BoxResult::Ok);
    f.boxes.Answer(BoxResult::Ok);
    f.w->BtnGroups->click();
    QCOMPARE(f.w->eSelectedRegMode->text(), QStringLiteral("2"));
    QCOMPARE(f.boxes.texts(), (QStringList{kGroup1, kGroup2}));
    QCOMPARE(f.switched, std::vector<TVeltrumWorkMode>{vwmECGWork});
    QCOMPARE(f.db.Pacient().OO().Strok1, std::int16_t{6});
    QCOMPARE(f.w->mr(), 1);
  }

  // A recording without OK, or an OK without data: the window stays with its entries for another try.
  void windowStaysAfterNoRecording_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("cancelled") << R"({"result": "cancel"})" << QStringList{kElectrodes};
    QTest::newRow("no data") << R"({"faults": {"nodata": true}})"
                             << QStringList{kElectrodes, QStringLiteral("Кардиомодуль не передал ЭКГ. Повторите регистрацию.")};
    QTest::newRow("unplugged") << R"({"faults": {"unplugged": true}})"
                               << QStringList{kElectrodes, QStringLiteral("Нет связи с кардиомодулем!")};
  }
  void windowStaysAfterNoRecording() {
    QFETCH(QString, script);
    QFETCH(QStringList, texts);
    Fixture f;
    f.Script(script.toStdString());
    f.Enter(QStringLiteral("ИВАНОВ"), "60", QStringLiteral("М"));
    for (int i = 0; i < texts.size(); ++i) f.boxes.Answer(BoxResult::Ok);
    f.w->Btn12Leads->click();
    QCOMPARE(f.boxes.texts(), texts);
    QVERIFY(f.switched.empty());
    QVERIFY(f.w->isVisible());
    QVERIFY(f.w->PnlRegCM->isVisible());
    QCOMPARE(f.w->eSelectedRegMode->text(), QString());
    QCOMPARE(f.w->focusWidget(), f.w->eSelectedRegMode);
    QCOMPARE(f.w->PIEdit->EditFIO->text(), QStringLiteral("ИВАНОВ"));
    QCOMPARE(f.w->mr(), 2);
  }

  // A recording whose store waits for the archive another program keeps: the wait window shows over the
  // recording window and Esc ends the wait; the box says why nothing was stored and the archive is as it
  // was, but the recording stays in the window with its entries: " 1. Сохранить снова" and " 2. Удалить
  // ЭКГ". Dropping it asks first (Esc as well; "Нет" keeps it). Once the other program lets the archive
  // go, "1" stores it (the ECG work follows, the examination holds the recording and the entries);
  // "2" and "Да" drop it for another recording with the same entries; Esc and "Да" leave for the main menu.
  void busyArchiveAfterTheRecordingKeepsIt_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("stored again") << "store";
    QTest::newRow("dropped") << "drop";
    QTest::newRow("left") << "leave";
  }
  void busyArchiveAfterTheRecordingKeepsIt() {
    QFETCH(QString, then);
    Fixture f;
    f.Script(R"({"rate": 75})");
    f.Enter(QStringLiteral("ИВАНОВ"), "60", QStringLiteral("М"));
    QApplication::setActiveWindow(f.w.get());
    QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    ForeignLock holder(f.root / "DTA");
    QVERIFY(holder.Held());
    TLockWaitWindow waiter;
    LockWaiter* previous = SetLockWaiter(&waiter);
    const auto before = FolderBytes(f.root / "DTA");
    f.boxes.Answer(BoxResult::Ok);
    f.boxes.Answer(BoxResult::Ok);
    bool overTheWindow = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      TFLockWait* w = waiter.Window();
      if (w == nullptr || !w->isVisible()) return;
      poll.stop();
      overTheWindow = f.w->isVisible() && QApplication::activeModalWidget() == w;
      QTest::keyClick(w, Qt::Key_Escape);
    });
    poll.start(20);
    f.w->Btn12Leads->click();
    SetLockWaiter(previous);
    QVERIFY(overTheWindow);
    const QString busy = QStringLiteral("ЭКГ не сохранена: Архив занят другой программой: veltrum.lck");
    QCOMPARE(f.boxes.texts(), (QStringList{kElectrodes, busy}));
    QCOMPARE(f.boxes.shown()[1].kind, BoxKind::Error);
    QVERIFY(f.switched.empty());
    QCOMPARE(FolderBytes(f.root / "DTA"), before);
    QVERIFY(f.w->isVisible());
    QVERIFY(f.w->HoldsRecording());
    QVERIFY(f.w->BtnStoreAgain->isVisible());
    QVERIFY(f.w->BtnDropECG->isVisible());
    QCOMPARE(f.w->focusWidget(), f.w->BtnStoreAgain);
    QCOMPARE(f.w->PIEdit->EditFIO->text(), QStringLiteral("ИВАНОВ"));
    const QString question = QStringLiteral("Снятая ЭКГ не сохранена в архиве. Удалить ее? ЭКГ придется снять снова.");
    // Esc asks; "Нет" keeps the recording. The keys go where the keyboard is: the window is given it back
    // when the wait ends.
    QVERIFY(HasKeyboard(f.w.get(), f.w->BtnStoreAgain));
    f.boxes.Answer(BoxResult::No);
    QVERIFY(PressKey(Qt::Key_Escape));
    QCOMPARE(f.boxes.texts().back(), question);
    QVERIFY(f.w->HoldsRecording());
    QVERIFY(f.switched.empty());
    holder.Release();
    if (then == "store") {
      QVERIFY(PressKey(Qt::Key_1));
      QCOMPARE(f.switched, std::vector<TVeltrumWorkMode>{vwmECGWork});
      QCOMPARE(f.boxes.texts().size(), qsizetype{3});
      TVeltrumECG_DB reread;
      reread.SetDBPath((f.root / "DTA").string());
      QCOMPARE(reread.LastNum().Num(), 1);
      reread.Pacient().SetPacientNum(1);
      QCOMPARE(QString::fromStdString(codepage::Ansi1251ToUtf8(reread.Pacient().FIO())), QStringLiteral("ИВАНОВ"));
      // The kept recording is what was stored (the store rounds each sample by at most one step).
      const tarr& stored = reread.Pacient().T_WithOut_Filter();
      int nonZero = 0;
      for (int k = 1; k <= 2500; ++k) {
        QVERIFY(std::abs(stored[2][k] - f.w->FT()[2][k]) <= 1);
        nonZero += stored[2][k] != 0;
      }
      QVERIFY(nonZero > 100);
      QVERIFY(HasSimulatorMark(reread.Pacient()));
      return;
    }
    f.boxes.Answer(BoxResult::Yes);
    QVERIFY(PressKey(then == "drop" ? Qt::Key_2 : Qt::Key_Escape));
    QCOMPARE(f.boxes.texts().back(), question);
    QVERIFY(!f.w->HoldsRecording());
    QCOMPARE(FolderBytes(f.root / "DTA"), before);
    if (then == "drop") {
      QVERIFY(f.switched.empty());
      QVERIFY(f.w->PnlRegCM->isVisible());
      QCOMPARE(f.w->focusWidget(), f.w->eSelectedRegMode);
      QCOMPARE(f.w->PIEdit->EditFIO->text(), QStringLiteral("ИВАНОВ"));
    } else {
      QCOMPARE(f.switched, std::vector<TVeltrumWorkMode>{vwmMainMenu});
    }
    QCOMPARE(f.boxes.pending(), 0);
  }

  // The number shown is the one the store takes: another program that stores while the entries are typed
  // takes the number shown, and the window shows the next one, under which the recording is stored; the
  // other program's examination stays as it stored it.
  void numberShownFollowsAnotherProgramsStore() {
    RecordingAndWork f(false);
    QCOMPARE(f.NumberShown(), QStringLiteral("№ обследования 1"));
    QCOMPARE(StoreNewElsewhere(f.Dir(), "ДРУГОЙ Д.Д."), 0);
    const TSlotRecords theirs = ReadSlotRecords(f.Dir(), 1);
    QTRY_COMPARE(f.NumberShown(), QStringLiteral("№ обследования 2"));
    f.Record(QStringLiteral("ИВАНОВ"));
    QCOMPARE(f.db.Pacient().PacientNum(), 2);
    QCOMPARE(LastNumber(f.Dir()), 2);
    QVERIFY(ReadSlotRecords(f.Dir(), 1).parts == theirs.parts);
  }

  // A real recording through the window (the simulated module, the store advancing pos.dta), then F9 and
  // "Да" in the ECG work window: the folder is as before the recording, byte for byte (in a full ring the
  // slot's earlier examination, with its conclusion, is back), the statistics have their record and the
  // next recording shows and takes the same number. A second recording, after which another program stores
  // the next number: F9 keeps it under its number with its analysis and tells; that program's examination
  // stays as it stored it.
  void notSaveAfterARealRecording_data() {
    QTest::addColumn<bool>("fullRing");
    QTest::newRow("empty slot") << false;
    QTest::newRow("full ring") << true;
  }
  void notSaveAfterARealRecording() {
    QFETCH(bool, fullRing);
    RecordingAndWork f(fullRing);
    const int n = fullRing ? 3 : 1;
    const QString shown = QStringLiteral("№ обследования %1").arg(n);
    QCOMPARE(f.NumberShown(), shown);
    // The recording's store and the deletion's both complete: only the commit record tells them.
    const std::set<std::string> completed = {veltrum::test_support::kCommitRecord};
    const auto before = veltrum::test_support::FolderBytes(f.Dir(), completed);
    f.Record(QStringLiteral("ИВАНОВ"));
    QCOMPARE(f.db.Pacient().PacientNum(), n);
    QCOMPARE(LastNumber(f.Dir()), n);
    f.NotSave();
    QCOMPARE(veltrum::test_support::ChangedFiles(before, veltrum::test_support::FolderBytes(f.Dir(), completed)),
             std::set<std::string>{});
    QCOMPARE(f.statistic.added, 1);
    QCOMPARE(f.NumberShown(), shown);

    f.Record(QStringLiteral("ПЕТРОВ"));
    QCOMPARE(f.db.Pacient().PacientNum(), n);
    QCOMPARE(StoreNewElsewhere(f.Dir(), "ДРУГОЙ Д.Д."), 0);
    const auto stored = veltrum::test_support::FolderBytes(f.Dir());
    const TSlotRecords theirs = ReadSlotRecords(f.Dir(), n + 1);
    const std::string comment = f.db.Pacient().Comment();
    const Zaklu codes = f.db.Pacient().FZaklu();
    QVERIFY(!comment.empty());
    f.NotSave(true);
    QCOMPARE(f.boxes.texts().back(),
             QStringLiteral("ЭКГ не удалена: после нее в архив записала другая программа. ЭКГ остается в архиве под "
                            "номером %1.")
                 .arg(n));
    // The kept ECG gets the analysis the work window showed; the other program's examination stays.
    QVERIFY(veltrum::test_support::ChangedFiles(stored, veltrum::test_support::FolderBytes(f.Dir())).contains(
        std::string(files::kDan)));
    TVeltrumECG_DB reread;
    reread.SetDBPath(f.Dir().string());
    reread.Pacient().SetPacientNum(n);
    QCOMPARE(reread.Pacient().Comment(), comment);
    QVERIFY(reread.Pacient().FZaklu() == codes);
    QCOMPARE(QString::fromStdString(codepage::Ansi1251ToUtf8(reread.Pacient().FIO())), QStringLiteral("ПЕТРОВ"));
    QVERIFY(ReadSlotRecords(f.Dir(), n + 1).parts == theirs.parts);
    QCOMPARE(f.NumberShown(), QStringLiteral("№ обследования %1").arg(n + 2));
    QCOMPARE(f.boxes.pending(), 0);
  }

  // Without a script the simulated module shows its monitor modally: "Записать" delivers the ten seconds
  // and the recording is stored; "Отмена" ends it with 2 and the window stays. The monitor's caption and
  // its body say that it is a simulator (without a window manager there is no caption).
  void monitorButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("stored");
    QTest::newRow("record") << QStringLiteral("Записать") << true;
    QTest::newRow("cancel") << QStringLiteral("Отмена") << false;
  }
  void monitorButtons() {
    QFETCH(QString, button);
    QFETCH(bool, stored);
    Fixture f;
    f.Enter(QStringLiteral("ИВАНОВ"), "60", QStringLiteral("М"));
    f.boxes.Answer(BoxResult::Ok);
    QString caption;
    QStringList body;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* monitor = QApplication::activeModalWidget();
      if (monitor == nullptr || monitor == f.w.get()) return;
      poll.stop();
      caption = monitor->windowTitle();
      for (const QLabel* l : monitor->findChildren<QLabel*>())
        if (l->isVisible()) body << l->text();
      for (QPushButton* b : monitor->findChildren<QPushButton*>())
        if (b->text() == button) b->click();
    });
    poll.start(20);
    f.w->Btn12Leads->click();
    QVERIFY2(caption.startsWith(QStringLiteral("Имитатор кардиомодуля")), qPrintable(caption));
    QCOMPARE(body, (QStringList{caption, QStringLiteral("Режим 0, отведения 8190, флаг 0")}));
    QCOMPARE(f.w->mr(), stored ? 1 : 2);
    QCOMPARE(f.switched.size(), stored ? std::size_t{1} : std::size_t{0});
    if (stored) {
      QCOMPARE(f.w->Recorder.Delivered()[0], 2500);
      QCOMPARE(f.db.Pacient().OO().Strok1, std::int16_t{12});
    }
  }

  // The module's own monitor, cancelled by Esc, gives the keyboard back to the mode edit: "1" and Enter
  // pressed where the keyboard is start the next try, whose monitor shows again.
  void keyboardBackAfterTheMonitor() {
    Fixture f;
    f.Enter(QStringLiteral("ИВАНОВ"), "60", QStringLiteral("М"));
    f.w->eSelectedRegMode->setFocus();
    QApplication::setActiveWindow(f.w.get());
    QVERIFY(HasKeyboard(f.w.get(), f.w->eSelectedRegMode));
    int monitors = 0;
    bool monitorHadKeys = true;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* monitor = QApplication::activeModalWidget();
      if (monitor == nullptr || monitor == f.w.get() || !monitor->isVisible()) return;
      poll.stop();
      ++monitors;
      monitorHadKeys = monitorHadKeys && HasKeyboard(monitor);
      PressKey(Qt::Key_Escape);
      if (monitor->isVisible()) ButtonWithText(monitor, QStringLiteral("Отмена"))->click();
    });
    for (int attempt = 1; attempt <= 2; ++attempt) {
      f.boxes.Answer(BoxResult::Ok);  // "Наложите электроды!"
      poll.start(20);
      QVERIFY(PressKey(Qt::Key_1));
      QVERIFY(PressKey(Qt::Key_Return));
      QCOMPARE(monitors, attempt);
      QVERIFY(HasKeyboard(f.w.get(), f.w->eSelectedRegMode));
    }
    QVERIFY(monitorHadKeys);
    QCOMPARE(f.w->mr(), 2);
    QVERIFY(f.switched.empty());
    QCOMPARE(f.boxes.texts(), (QStringList{kElectrodes, kElectrodes}));
  }
};

QTEST_MAIN(RegCMTest)
#include "reg_cm_test.moc"
