// The main menu: the column as the program's state lays it out, the keys of the entries, the library check,
// the choice of the cardiograph, and the verification run with a fake recorder on a made archive.
#include <QtTest>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "archive/new_examination.h"
#include "archive/simulator_mark.h"
#include "archive/veltrum_ecg_db.h"
#include "archive_folders.h"
#include "platform/codepage.h"
#include "platform/file_names.h"
#include "platform/ini_profile.h"
#include "platform/record_file.h"
#include "recording_message_boxes.h"
#include "tests/archive/file_faults.h"
#include "ui/windows/program/main_menu.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;

namespace {

std::string Ansi(const char* utf8) { return codepage::Utf8ToAnsi1251(utf8); }

// A recording window that records the call and ends as the test says, with an ECG of its own.
class FakeRecorder : public TVerificationRecorder {
 public:
  bool Ok = true;
  int Calls = 0;
  int Mode = -1, LeadMask = -1, Flag = -1;
  tarr Ecg{};
  FakeRecorder() { Ecg[1][1] = 123; }
  bool StartRecord(int mode, int leadMask, int flag) override {
    ++Calls;
    Mode = mode;
    LeadMask = leadMask;
    Flag = flag;
    return Ok;
  }
  const tarr& FT() const override { return Ecg; }
  bool Simulated() const override { return Sim; }
  bool Sim = false;
};

// The work window of the verification: how often it ran modally and what it saw of the examination.
class FakeWork : public TECGWorkWindow {
 public:
  explicit FakeWork(TVeltrumECG_DB& db) : db_(db) {}
  int Runs = 0;
  std::string Fio;
  bool Verification = false;
  bool Marked = false;  ///< the examination carried the simulator's mark
  std::int32_t Number = -1;
  bool IsShown() const override { return false; }
  void CloseWindow() override {}
  void ShowAt(const TPlacement&) override {}
  int ShowModalAt(const TPlacement&) override {
    ++Runs;
    Fio = db_.Pacient().FIO();
    Number = db_.Pacient().PacientNum();
    Verification = Glob().VerificationMode;
    Marked = HasSimulatorMark(db_.Pacient());
    return 1;
  }
  void Processing() override {}
  void AddStatInfo() override {}
  std::vector<std::string> ProtocolItemTexts(const std::vector<std::uint8_t>&) override { return {}; }

 private:
  TVeltrumECG_DB& db_;
};

}  // namespace

class MainMenuTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempRoot> root_;

  fs::path Data() const { return *root_ / "DTA"; }

  // An archive of 5 with examination 1 stored and current, the last number 1, and a doctor's conclusion
  // left under number 2 (the number the next recording reuses).
  void MakeArchiveWithOneExamination(TVeltrumECG_DB& db) {
    QVERIFY(MakeTestArchive(Data(), 5));
    db.SetDBPath(Data().string());
    PassportInput p;
    p.name = Ansi("ИВАНОВ");
    p.birthYear = 1960;
    p.inputDate = 45000;
    int number = 0;
    tarr ecg{};
    QCOMPARE(StoreNewExamination(db, ecg, p, number), 0);
    QCOMPARE(number, 1);
    WriteText(Data() / "d2.dta", "{\\rtf1 old}");
  }

 private slots:
  void init() {
    root_ = std::make_unique<TempRoot>();
    qputenv("XDG_CONFIG_HOME", (*root_ / "config").string().c_str());
    Glob().VerificationMode = false;
    Startup().QORMode = false;
  }
  void cleanup() {
    Startup().QORMode = false;
    root_.reset();
  }

  void layoutFollowsTheProgramsState_data() {
    QTest::addColumn<bool>("orlix");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("library");
    QTest::addColumn<QList<int>>("tops");  // the visible buttons in column order, the exit last
    QTest::addColumn<int>("panel");
    QTest::newRow("release, no device") << false << false << false << QList<int>{8, 52, 96, 140, 184, 228, 272, 336} << 384;
    QTest::newRow("release, library") << false << false << true << QList<int>{8, 52, 96, 140, 184, 228, 272, 336} << 384;
    QTest::newRow("cardiograph") << true << false << true << QList<int>{8, 52, 96, 140, 184, 228, 272, 316, 380} << 428;
    QTest::newRow("debug build") << false << true << false << QList<int>{8, 52, 96, 140, 184, 228, 272, 316, 380} << 428;
    QTest::newRow("everything") << true << true << true << QList<int>{8, 52, 96, 140, 184, 228, 272, 316, 360, 424}
                                << 472;
  }
  void layoutFollowsTheProgramsState() {
    QFETCH(bool, orlix);
    QFETCH(bool, debug);
    QFETCH(bool, library);
    QFETCH(QList<int>, tops);
    QFETCH(int, panel);
    const TMenuLayout l = LayOutMenu({600, library, orlix, debug});
    QList<int> seen;
    for (const TMenuButtonPlace& b : l.Buttons)
      if (b.Visible) {
        seen << b.Top;
        QCOMPARE(b.Left, 8);
        QCOMPARE(b.Width, 584);
        QCOMPARE(b.Height, 40);
      }
    QCOMPARE(seen, tops);
    QCOMPARE(l.PanelHeight, panel);
    QCOMPARE(l.Buttons[meOrlixWork].Visible, orlix);
    QCOMPARE(l.Buttons[meCompareDiagnostic].Visible, debug);
    for (TMenuEntry e : {meRegistration, meVerification}) {
      QVERIFY(l.Buttons[e].Visible);  // without the library they stay in the column
      QCOMPARE(l.Buttons[e].Enabled, library);
    }
    for (const TMenuButtonPlace& b : l.Buttons)
      if (!b.Visible) QVERIFY(!b.Enabled);
  }

  void captionsAndKeysAsTheMenuShowsThem() {
    TVeltrumECG_DB db;
    RecordingMessageBoxes boxes;
    TFMainMenu menu(db, boxes);
    QCOMPARE(menu.windowTitle(), QString("ВЕЛТРУМ-12"));
    QCOMPARE(menu.LblCaption->text(), QString("Режим работы"));
    QCOMPARE(menu.Buttons[meOrlixWork]->text(), QString(" A. Работа с кардиографом \"Орликс\""));
    QCOMPARE(menu.Buttons[meExit]->text(), QString(" 0. Выход"));
    QCOMPARE(menu.Buttons[meCompareDiagnostic]->objectName(), QString("BtnCompareDiagnostic"));
    QVERIFY(menu.Actions[meCompareDiagnostic]->shortcut().isEmpty());
    QCOMPARE(menu.Actions[meOrlixWork]->shortcut(), QKeySequence(Qt::Key_A));
    QVERIFY(menu.Buttons[meCatalog]->font().bold());
  }

  // A hidden or disabled entry's key (A included) does nothing; a working one switches the mode.
  void keysOfHiddenAndDisabledEntriesDoNothing() {
    TVeltrumECG_DB db;
    RecordingMessageBoxes boxes;
    TFMainMenu menu(db, boxes);
    QList<int> modes;
    menu.OnModeChosen = [&](TVeltrumWorkMode m) { modes << m; };
    menu.LibraryPresent = [] { return false; };
    menu.UseOrlix03 = [] { return true; };
    menu.UseOrlix06 = [] { return false; };
    menu.ShowAt({0, 0, 800, 600});
    QApplication::setActiveWindow(&menu);
    QVERIFY(QTest::qWaitForWindowActive(&menu));
    QVERIFY(menu.Buttons[meCatalog]->hasFocus());
    QTest::keyClick(&menu, Qt::Key_1);
    QTest::keyClick(&menu, Qt::Key_7);
    QCOMPARE(modes, QList<int>());
    QTest::keyClick(&menu, Qt::Key_A);
    QCOMPARE(modes, QList<int>{vwmRegOrlix});
    menu.UseOrlix03 = [] { return false; };
    menu.FormShow();
    QVERIFY(!menu.Buttons[meOrlixWork]->isVisible());
    QTest::keyClick(&menu, Qt::Key_A);
    QTest::keyClick(&menu, Qt::Key_2);
    QCOMPARE(modes, (QList<int>{vwmRegOrlix, vwmCatalog}));
    menu.Buttons[meRegistration]->click();  // disabled: nothing
    QCOMPARE(modes.size(), 2);
  }

  // Esc leaves the menu as it is; Enter presses the focused button; the arrows walk the column, over the
  // disabled and hidden entries, round from the last to the first.
  void escapeEnterAndArrows() {
    TVeltrumECG_DB db;
    RecordingMessageBoxes boxes;
    TFMainMenu menu(db, boxes);
    QList<int> modes;
    int logs = 0;
    menu.OnModeChosen = [&](TVeltrumWorkMode m) { modes << m; };
    menu.ShowLog = [&] { ++logs; };
    menu.LibraryPresent = [] { return false; };  // 1 and 7 disabled
    menu.ShowAt({0, 0, 800, 600});
    QApplication::setActiveWindow(&menu);
    QVERIFY(QTest::qWaitForWindowActive(&menu));
    QVERIFY(menu.Buttons[meCatalog]->hasFocus());
    QTest::keyClick(menu.Buttons[meCatalog], Qt::Key_Escape);
    QVERIFY(menu.isVisible());
    QCOMPARE(menu.result(), 0);
    QTest::keyClick(menu.Buttons[meCatalog], Qt::Key_Down);
    QVERIFY(menu.Buttons[meLog]->hasFocus());
    QTest::keyClick(menu.Buttons[meLog], Qt::Key_Return);
    QCOMPARE(logs, 1);
    QTest::keyClick(menu.Buttons[meLog], Qt::Key_Up);
    QTest::keyClick(menu.Buttons[meCatalog], Qt::Key_Up);  // past the disabled recording and the hidden cardiograph
    QVERIFY(menu.Buttons[meExit]->hasFocus());
    QTest::keyClick(menu.Buttons[meExit], Qt::Key_Down);
    QVERIFY(menu.Buttons[meCatalog]->hasFocus());
    for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QVERIFY(menu.Buttons[meSetup]->hasFocus());
    QTest::keyClick(menu.Buttons[meSetup], Qt::Key_Down);  // the disabled verification and the hidden comparison
    QVERIFY(menu.Buttons[meExit]->hasFocus());
    QTest::keyClick(menu.Buttons[meExit], Qt::Key_Up);
    QTest::keyClick(menu.Buttons[meSetup], Qt::Key_Up);
    QTest::keyClick(menu.Buttons[mePrintAppointmentCard], Qt::Key_Up);
    QTest::keyClick(menu.Buttons[meStatistic], Qt::Key_Up);
    QTest::keyClick(menu.Buttons[meLog], Qt::Key_Up);
    QVERIFY(menu.Buttons[meCatalog]->hasFocus());
    QTest::keyClick(menu.Buttons[meCatalog], Qt::Key_Enter);
    QCOMPARE(modes, QList<int>{vwmCatalog});
    QVERIFY(boxes.texts().isEmpty());
  }

  // The library looked for is the one the recording loads, in CommDll beside the program.
  void libraryCheckFollowsTheModuleSetting_data() {
    QTest::addColumn<QString>("setting");  // empty: no key
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("present");
    QTest::newRow("default") << "" << "TL6_500_XP.so" << true;
    QTest::newRow("7 takes the recording's default") << "7" << "TL6_500_XP.so" << true;
    QTest::newRow("7 is not the USB module") << "7" << "TL6_USB.so" << false;
    QTest::newRow("USB") << "2" << "TL6_USB.so" << true;
    QTest::newRow("another module's file") << "0" << "TL6_500_XP.so" << false;
  }
  void libraryCheckFollowsTheModuleSetting() {
    QFETCH(QString, setting);
    QFETCH(QString, file);
    QFETCH(bool, present);
    if (!setting.isEmpty()) WriteProfileString(EcgIniPath(), "Options", "cardiomodule", setting.toStdString());
    const fs::path program = *root_ / "prog";
    fs::create_directories(program / "CommDll");
    QCOMPARE(CardioModuleLibraryPresent(program), false);
    std::ofstream(program / "CommDll" / file.toStdString()).put('\0');
    QCOMPARE(CardioModuleLibraryPresent(program), present);
    // never the current folder
    const fs::path here = fs::current_path();
    fs::current_path(program);
    QCOMPARE(CardioModuleLibraryPresent(*root_ / "elsewhere"), false);
    fs::current_path(here);
  }

  void cardiographChoice() {
    int asked = 0;
    const auto answer = [&](std::optional<int> a) {
      return [&asked, a]() -> std::optional<int> {
        ++asked;
        return a;
      };
    };
    QCOMPARE(ChooseOrlixModel(true, true, answer(1)), std::optional<int>(1));
    QCOMPARE(ChooseOrlixModel(true, true, answer(0)), std::optional<int>(0));
    QCOMPARE(ChooseOrlixModel(true, true, answer(std::nullopt)), std::optional<int>());
    QCOMPARE(asked, 3);
    QCOMPARE(ChooseOrlixModel(true, false, answer(1)), std::optional<int>(0));
    QCOMPARE(ChooseOrlixModel(false, true, answer(0)), std::optional<int>(1));
    QCOMPARE(ChooseOrlixModel(false, false, answer(1)), std::optional<int>());
    QCOMPARE(asked, 3);
    TFSelectCardiograph dialog;
    QCOMPARE(dialog.windowTitle(), QString("Запрос"));
    QCOMPARE(dialog.ItemIndex(), 0);
    QCOMPARE(dialog.BtnOk->text(), QString("Выбрать"));
  }

  // Without the module-check switch the recording is analysed and shown, and nothing of the archive
  // changes; the examination current before comes back. A cancelled recording shows no work window.
  void verificationWithoutTheSwitchWritesNothing_data() {
    QTest::addColumn<bool>("recorded");
    QTest::newRow("recorded") << true;
    QTest::newRow("cancelled") << false;
  }
  void verificationWithoutTheSwitchWritesNothing() {
    QFETCH(bool, recorded);
    TVeltrumECG_DB db;
    MakeArchiveWithOneExamination(db);
    const auto before = Snapshot(Data());
    RecordingMessageBoxes boxes;
    FakeRecorder recorder;
    recorder.Ok = recorded;
    FakeWork work(db);
    QList<bool> menuShown;
    TVerificationRun{db, boxes, &recorder, &work, nullptr, {}, [&](bool v) { menuShown << v; }}.Execute();
    QCOMPARE(recorder.Calls, 1);
    QCOMPARE(recorder.Mode, 0);
    QCOMPARE(recorder.LeadMask, 4);
    QCOMPARE(recorder.Flag, 0);
    QCOMPARE(work.Runs, recorded ? 1 : 0);
    if (recorded) {
      QCOMPARE(work.Fio, Ansi("ПОВЕРКА"));
      QCOMPARE(work.Number, 0);
      QVERIFY(work.Verification);
    }
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(menuShown, (QList<bool>{false, true}));
    QVERIFY(!Glob().VerificationMode);
    QCOMPARE(db.Pacient().PacientNum(), 1);
    QCOMPARE(db.Pacient().FIO(), Ansi("ИВАНОВ"));
    QCOMPARE(Snapshot(Data()), before);
  }

  // With the switch: an empty answer asks again after the message; the examination is stored under the
  // next number with the module's name, the old conclusion of that number gone, pos.dta left to the work
  // window's save.
  void verificationWithTheSwitchStoresTheModulesExamination() {
    TVeltrumECG_DB db;
    MakeArchiveWithOneExamination(db);
    Startup().QORMode = true;
    const std::string posBefore = ReadText(Data() / std::string(files::kPos));
    RecordingMessageBoxes boxes;
    boxes.AnswerInput(QString("  "));
    boxes.Answer(BoxResult::Ok);
    boxes.AnswerInput(QString(" 15 "));
    FakeRecorder recorder;
    FakeWork work(db);
    TVerificationRun{db, boxes, &recorder, &work, nullptr, {}, [](bool) {}}.Execute();
    QCOMPARE(boxes.texts(), QStringList{"Необходимо задать номер регистратора! Cancel - отмена поверки"});
    QCOMPARE(boxes.inputs().size(), 2u);
    QCOMPARE(boxes.inputs()[0].caption, QString("Ввод данных"));
    QCOMPARE(boxes.inputs()[0].prompt, QString("Введите номер кардиомодуля"));
    QCOMPARE(work.Runs, 1);
    QCOMPARE(work.Number, 2);
    QCOMPARE(work.Fio, Ansi("ПОВЕРКА КМ №15"));
    QVERIFY(!fs::exists(Data() / "d2.dta"));
    QVERIFY(ReadText(Data() / std::string(files::kPos)) != posBefore);  // saved with the examination
    TVeltrumECG_DB again;
    again.SetDBPath(Data().string());
    again.Pacient().SetPacientNum(2);
    QCOMPARE(again.Pacient().FIO(), Ansi("ПОВЕРКА КМ №15"));
    QCOMPARE(again.Pacient().BirthYear2Digit(), 0);
    QCOMPARE(again.Pacient().OO().ecg_type, 1);
    QCOMPARE(again.Pacient().OO().Strok1, 12);
    QCOMPARE(again.Pacient().T_WithOut_Filter()[1][1], 123);
  }

  // The test signal of a simulated module carries the simulator's mark into the work window and, with the
  // switch, into the archive; a real module's carries none.
  void verificationOfASimulatedModuleIsMarked_data() {
    QTest::addColumn<bool>("qor");
    QTest::addColumn<bool>("simulated");
    QTest::newRow("-QOR, simulated module") << true << true;
    QTest::newRow("-QOR, real module") << true << false;
    QTest::newRow("simulated module") << false << true;
  }
  void verificationOfASimulatedModuleIsMarked() {
    QFETCH(bool, qor);
    QFETCH(bool, simulated);
    TVeltrumECG_DB db;
    MakeArchiveWithOneExamination(db);
    Startup().QORMode = qor;
    RecordingMessageBoxes boxes;
    if (qor) boxes.AnswerInput(QString("0417"));
    FakeRecorder recorder;
    recorder.Sim = simulated;
    FakeWork work(db);
    TVerificationRun{db, boxes, &recorder, &work, nullptr, {}, [](bool) {}}.Execute();
    QCOMPARE(work.Runs, 1);
    QCOMPARE(work.Marked, simulated);
    if (!qor) return;
    QCOMPARE(work.Fio, Ansi("ПОВЕРКА КМ №0417"));
    TVeltrumECG_DB again;
    again.SetDBPath(Data().string());
    again.Pacient().SetPacientNum(2);
    QCOMPARE(again.Pacient().Comment(), simulated ? SimulatorMark() : std::string());
  }

  // With the switch, Cancel in the box or at the message ends the run before anything is recorded.
  void verificationCancelledAtTheModuleNumber_data() {
    QTest::addColumn<bool>("atMessage");
    QTest::newRow("in the box") << false;
    QTest::newRow("at the message") << true;
  }
  void verificationCancelledAtTheModuleNumber() {
    QFETCH(bool, atMessage);
    TVeltrumECG_DB db;
    MakeArchiveWithOneExamination(db);
    Startup().QORMode = true;
    const auto before = Snapshot(Data());
    RecordingMessageBoxes boxes;
    if (atMessage) {
      boxes.AnswerInput(QString());
      boxes.Answer(BoxResult::Cancel);
    } else {
      boxes.AnswerInput(std::nullopt);
    }
    FakeRecorder recorder;
    FakeWork work(db);
    QList<bool> menuShown;
    TVerificationRun{db, boxes, &recorder, &work, nullptr, {}, [&](bool v) { menuShown << v; }}.Execute();
    QCOMPARE(recorder.Calls, 0);
    QCOMPARE(work.Runs, 0);
    QCOMPARE(menuShown, (QList<bool>{false, true}));
    QVERIFY(!Glob().VerificationMode);
    QCOMPARE(Snapshot(Data()), before);
    QCOMPARE(db.LastNum().Num(), 1);
  }

  // A save that fails is told, no work window follows, the number is not used up and the examination
  // current before comes back.
  void failedSaveOfTheVerificationIsTold() {
    TVeltrumECG_DB db;
    MakeArchiveWithOneExamination(db);
    Startup().QORMode = true;
    RecordingMessageBoxes boxes;
    boxes.AnswerInput(QString("15"));
    boxes.Answer(BoxResult::Ok);
    FakeRecorder recorder;
    FakeWork work(db);
    {
      veltrum::testing::WithoutFileOverride asUser;
      ::chmod(ResolveInFolder(Data(), files::kDan).c_str(), 0444);
      TVerificationRun{db, boxes, &recorder, &work, nullptr, {}, [](bool) {}}.Execute();
      ::chmod(ResolveInFolder(Data(), files::kDan).c_str(), 0644);
    }
    QCOMPARE(boxes.texts().size(), 1);
    QVERIFY2(boxes.texts()[0].startsWith("ЭКГ поверки не сохранена в архиве: "), qPrintable(boxes.texts()[0]));
    QCOMPARE(work.Runs, 0);
    QCOMPARE(db.LastNum().Num(), 1);
    QCOMPARE(db.Pacient().PacientNum(), 1);
    QCOMPARE(db.Pacient().FIO(), Ansi("ИВАНОВ"));
    QVERIFY(!Glob().VerificationMode);
  }
};

QTEST_MAIN(MainMenuTest)
#include "main_menu_test.moc"
