// The cardiograph import windows on the simulated cardiographs: the loads with a read failure and a
// raise (guards, cursor, label restored), the entries' data and the check before saving, the save with
// its analysis, statistics and row refresh, the Orlix-06 list dialog from the first activation, and the
// erase (one Close per Open on every path).
#include <QApplication>
#include <QtTest>

#include <fstream>
#include <memory>
#include <optional>

#include "acquisition/cardiograph/orlix_simulator.h"
#include "archive/analysis_globals.h"
#include "archive/pos_obj.h"
#include "archive/shortest_ecg.h"
#include "archive/setup_keys.h"
#include "archive_folders.h"
#include "platform/codepage.h"
#include "platform/ini_profile.h"
#include "recording_message_boxes.h"
#include "refresh_recording_catalog.h"
#include "tests/archive/file_faults.h"
#include "ui/windows/acquisition/reg_orlix.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;
using namespace veltrum::cardiograph;

namespace {

TOrlixSimScript Script(const char* json) {
  TOrlixSimScript s;
  std::string error;
  if (!ParseOrlixSimScript(json, s, error)) qFatal("%s", error.c_str());
  return s;
}

struct FakeECGWork : TECGWorkWindow {
  int analysed = 0;
  bool IsShown() const override { return false; }
  void CloseWindow() override {}
  void ShowAt(const TPlacement&) override {}
  int ShowModalAt(const TPlacement&) override { return 0; }
  void Processing() override {
    ++analysed;
    Glob().AnalysisFailed = false;
    Glob().AnIsh.Q.Assign(AnsiToOemStr(codepage::Utf8ToAnsi1251("Норма")));
  }
  void AddStatInfo() override {}
  std::vector<std::string> ProtocolItemTexts(const std::vector<std::uint8_t>&) override { return {}; }
};

struct FakeStatistic : TStatisticWindow {
  std::vector<TStatExam> exams;
  std::function<void()> after;
  void AddStatInfo(const TStatExam& e) override {
    exams.push_back(e);
    if (after) after();
  }
};

// An archive of 5 examinations, the windows' host counting what the imports ask of it.
struct Fixture {
  TempRoot root;
  TVeltrumECG_DB db;
  RecordingMessageBoxes boxes;
  FakeECGWork work;
  RefreshRecordingCatalog katalog;
  FakeStatistic statistic;
  int canNotClose = 0, canClose = 0, mainMenu = 0;
  bool use = false;
  TOrlix03Simulator* sim03 = nullptr;
  TOrlix06Simulator* sim06 = nullptr;

  Fixture() {
    if (!MakeTestArchive(root / "a", 5)) qFatal("no archive");
    db.SetDBPath((root / "a").string());
    SetMainDB(&db);
  }
  ~Fixture() { SetMainDB(nullptr); }
  TOrlixHost Host() {
    TOrlixHost h;
    h.EnableOrlixWork = [] { return true; };
    h.SetUse = [this](bool v) { use = v; };
    h.CanNotClose = [this] { ++canNotClose; };
    h.CanClose = [this] { ++canClose; };
    h.ToMainMenu = [this] { ++mainMenu; };
    h.Windows = [this] {
      TWorkWindows w;
      w.ECGWork = &work;
      w.Katalog = &katalog;
      w.Statistic = &statistic;
      return w;
    };
    return h;
  }
  std::unique_ptr<TFRegOrlix> Orlix03(const char* script, int port = 1) {
    return std::make_unique<TFRegOrlix>(
        db, boxes, Host(),
        [this, s = Script(script)] {
          auto d = std::make_unique<TOrlix03Simulator>(s);
          sim03 = d.get();
          return d;
        },
        [port] { return port; });
  }
  std::unique_ptr<TFRegOrlix06> Orlix06(const char* script, int port = 1) {
    return std::make_unique<TFRegOrlix06>(
        db, boxes, Host(),
        [this, s = Script(script)] {
          auto d = std::make_unique<TOrlix06Simulator>(s);
          sim06 = d.get();
          return d;
        },
        [port] { return port; });
  }
  void ExpectRestored(const QString& label, const TFRegOrlixBase& w) const {
    QCOMPARE(canNotClose, 1);
    QCOMPARE(canClose, 1);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(w.LblECGCount->text(), label);
  }
};

QStringList Texts(const QListWidget& l) {
  QStringList out;
  for (int i = 0; i < l.count(); ++i) out << l.item(i)->text();
  return out;
}

// The data of the entry in the frame, the constitution chosen by its button (-1: none chosen), stored by
// "Сохранить".
void Enter(TFRegOrlixBase& w, const char* name, const char* year, int constitution = 0) {
  w.PIEdit->EditFIO->setText(QString::fromUtf8(name));
  w.PIEdit->EditBirthYear->setText(QString::fromUtf8(year));
  QToolButton* const buttons[] = {w.PIEdit->BtnConstitution0, w.PIEdit->BtnConstitution1, w.PIEdit->BtnConstitution2};
  if (constitution >= 0) QTest::mouseClick(buttons[constitution], Qt::LeftButton);
  w.BtnOkClick();
}

// A script file named by VELTRUM_ORLIX_SIM for the life of the object.
struct NamedScript {
  explicit NamedScript(const fs::path& file, const char* json) {
    std::ofstream(file) << json;
    qputenv(kOrlixSimEnv, QByteArray::fromStdString(file.string()));
  }
  ~NamedScript() { qunsetenv(kOrlixSimEnv); }
};

}  // namespace

class RegOrlixTest : public QObject {
  Q_OBJECT

 private slots:
  void statusAndShow() {
    Fixture f;
    auto w = f.Orlix03("{}");
    QVERIFY(f.use);
    QCOMPARE(w->OrlixStatus(), TOrlixStatus::Normal);
    w->ShowAt({0, 0, 1200, 900});
    QCOMPARE(w->LblECGCount->text(), QStringLiteral("В кардиографе 3 ЭКГ. "));
    QVERIFY(w->BtnLoadECGs->isVisible());
    QVERIFY(!w->PIEdit->isVisible());
    QVERIFY(!w->BtnSaveESelectedECGs->isVisible());
    QVERIFY(w->PIEdit->EditDate->isReadOnly());

    Fixture g;
    auto none = g.Orlix03("{}", 0);  // port 0: no server, the model not used
    QVERIFY(none->Comm() == nullptr);
    QVERIFY(!g.use);
    QCOMPARE(none->OrlixStatus(), TOrlixStatus::NotConnected);
  }

  // The windows' own servers: with both ports set a cardiograph is there only when a simulator is asked
  // for, by the setting (three ECGs each) or by a script; otherwise none, told as "not connected".
  void defaultServersOnlyWhenASimulatorIsAsked() {
    Fixture f;
    qunsetenv(kOrlixSimEnv);
    struct Case {
      const char* name;
      const char* setting;  // OrlixSimulator; nullptr: absent
      const char* script;   // named by VELTRUM_ORLIX_SIM; nullptr: none
      int ecgs;             // 0: no server
    } cases[] = {{"nothing asked", nullptr, nullptr, 0},
                 {"setting 0", "0", nullptr, 0},
                 {"setting 1", "1", nullptr, 3},
                 {"script", nullptr, R"({"ecgs": [{"id": 4}]})", 1}};
    for (const Case& c : cases) {
      const std::string name = c.name;
      fs::remove(EcgIniPath());
      QCOMPARE(SetKeyByIndex(kOrlix03PortKey, 2), 0);
      QCOMPARE(SetKeyByIndex(kOrlix06PortKey, 3), 0);
      if (c.setting != nullptr) QCOMPARE(WriteProfileString(EcgIniPath(), kOrlixSimSection, kOrlixSimKey, c.setting), 0);
      std::optional<NamedScript> script;
      if (c.script != nullptr) script.emplace(f.root / "orlix.json", c.script);
      TFRegOrlix w03(f.db, f.boxes, f.Host());
      QVERIFY2((w03.Comm() != nullptr) == (c.ecgs > 0), c.name);
      QCOMPARE(f.use, c.ecgs > 0);
      QCOMPARE(w03.OrlixStatus(), c.ecgs > 0 ? TOrlixStatus::Normal : TOrlixStatus::NotConnected);
      TFRegOrlix06 w06(f.db, f.boxes, f.Host());
      QVERIFY2((w06.Comm() != nullptr) == (c.ecgs > 0), c.name);
      QCOMPARE(w06.OrlixStatus(), c.ecgs > 0 ? TOrlixStatus::Normal : TOrlixStatus::NotConnected);
      QCOMPARE(w06.List()->clOrlix06ECG->count(), c.ecgs);
      if (c.ecgs > 0) QVERIFY(w03.Comm()->Simulated() && w06.Comm()->Simulated());
    }
    fs::remove(EcgIniPath());
    TFRegOrlix off(f.db, f.boxes, f.Host());
    QVERIFY(off.Comm() == nullptr);
    QVERIFY(!f.use);
  }

  void loadWithReadFailure() {
    Fixture f;
    // The third one 4 s long (1000 samples of 36 bytes): too short for the analysis, told with its length.
    auto w = f.Orlix03(R"({"ecgs": [{}, {"bad_checksum": true}, {"bytes": 36000}]})");
    w->ShowAt({0, 0, 1200, 900});
    f.boxes.Answer(BoxResult::Ok);
    f.boxes.Answer(BoxResult::Ok);
    QTest::mouseClick(w->BtnLoadECGs, Qt::LeftButton);
    QCOMPARE(f.boxes.texts(), (QStringList{QStringLiteral("Ошибка при чтении ЭКГ!"),
                                           QString::fromStdString(codepage::Ansi1251ToUtf8(ShortECGText(1000)))}));
    QVERIFY(f.boxes.texts()[1].startsWith(QStringLiteral("ЭКГ слишком короткая: 4,000 с (число отсчётов 1000)")));
    f.ExpectRestored(QStringLiteral("Загружено с кардиографа 3 ЭКГ"), *w);
    QCOMPARE(Texts(*w->ECGList), (QStringList{"1. <нет имени>", "2. <нет имени>", "3. <нет имени>"}));
    QCOMPARE(w->ECGList->item(0)->checkState(), Qt::Checked);
    QCOMPARE(w->ECGList->item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(w->ECGList->item(2)->checkState(), Qt::Unchecked);
    QVERIFY(w->PIEdit->isVisible());
    QVERIFY(w->FrECG->isVisible());
    QVERIFY(!w->BtnLoadECGs->isVisible());
    QCOMPARE(w->ECGList->currentRow(), 0);
    QCOMPARE(w->oldNP, 0);
    QCOMPARE(w->FrECG->ECGGraphMode(), gmHalfLeft);
    QCOMPARE(w->FrECG->ShowMeter(), smNone);
    QCOMPARE(w->PIEdit->EditBirthYear->text(), QString());  // not entered yet
  }

  void raiseRestoresGuards() {
    Fixture f;
    auto w = f.Orlix03(R"({"timeout_at_call": 3})");  // Open, MinIndex, MaxIndex raises
    w->ShowAt({0, 0, 1200, 900});
    f.boxes.Answer(BoxResult::Ok);
    w->BtnLoadECGsClick();
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    QCOMPARE(f.boxes.shown()[0].kind, BoxKind::Error);
    f.ExpectRestored(QStringLiteral("Загружено с кардиографа 0 ЭКГ"), *w);
    QVERIFY(!w->PIEdit->isVisible());
    QCOMPARE(f.mainMenu, 0);
  }

  void notConnected() {
    Fixture f;
    auto w = f.Orlix03(R"({"unplugged": true})");
    w->ShowAt({0, 0, 1200, 900});
    f.boxes.Answer(BoxResult::Ok);
    w->BtnLoadECGsClick();
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("Нет связи с кардиографом!")});
    QCOMPARE(f.mainMenu, 1);
    QCOMPARE(f.canNotClose, 0);
  }

  // The constitution must be chosen for every entry: one left as it was shown (blank) is refused with
  // its warning and the focus on it; chosen by its button, it is stored.
  void constitutionCheck() {
    Fixture f;
    auto w = f.Orlix03(R"({"ecgs": [{}, {}]})");
    w->ShowAt({0, 0, 1200, 900});
    w->BtnLoadECGsClick();
    QCOMPARE(w->PIEdit->EditConstitution->currentIndex(), -1);
    Enter(*w, "Иванов И.И.", "61", 1);
    Enter(*w, "Петров П.П.", "70", -1);
    f.boxes.Answer(BoxResult::Ok);
    QTest::mouseClick(w->BtnSaveESelectedECGs, Qt::LeftButton);
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("Не введена конституция пациента!")});
    QCOMPARE(w->ECGList->currentRow(), 1);
    QCOMPARE(w->PIEdit->EditConstitution->currentIndex(), -1);
    QCOMPARE(QApplication::focusWidget(), w->PIEdit->EditConstitution);
    QCOMPARE(f.work.analysed, 0);
    QCOMPARE(f.mainMenu, 0);
    QTest::mouseClick(w->PIEdit->BtnConstitution2, Qt::LeftButton);
    QTest::mouseClick(w->BtnSaveESelectedECGs, Qt::LeftButton);
    QCOMPARE(f.boxes.pending(), 0);
    QCOMPARE(f.work.analysed, 2);
    for (const auto& [n, constitution] : {std::pair{1, 1}, std::pair{2, 2}}) {
      TPacientInfo p;
      p.SetDBPath((f.root / "a").string());
      p.SetPacientNum(n);
      QCOMPARE(int(p.Constitution()), constitution);
    }
  }

  // Esc in the name edit of either window does nothing: the entry, the window and the program stay.
  void escInTheNameEditDoesNothing() {
    Fixture f;
    const auto expectEscIgnored = [&f](TFRegOrlixBase& w) {
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      QCOMPARE(w.ECGList->count(), 3);
      w.PIEdit->EditFIO->setText(QStringLiteral("ИВАНОВ"));
      QTest::keyClick(w.PIEdit->EditFIO, Qt::Key_Escape);
      QVERIFY(w.isVisible());
      QCOMPARE(w.PIEdit->EditFIO->text(), QStringLiteral("ИВАНОВ"));
      QCOMPARE(w.ECGList->count(), 3);
      QCOMPARE(f.mainMenu, 0);
    };
    auto w03 = f.Orlix03("{}");
    w03->ShowAt({0, 0, 1200, 900});
    w03->BtnLoadECGsClick();
    expectEscIgnored(*w03);
    auto w06 = f.Orlix06("{}");
    w06->OrlixStatus();
    w06->RunList = [] { return int(QDialog::Accepted); };
    w06->ShowAt({0, 0, 1200, 900});
    w06->DelayTimer.stop();
    w06->DelayTimerTimer();
    expectEscIgnored(*w06);
  }

  // A cardiograph whose list is beyond its bounds is told so, not taken for an empty one.
  void unreadableListIsTold() {
    Fixture f;
    auto w = f.Orlix03(R"({"min_index": 1, "max_index": 1001})");
    QCOMPARE(w->OrlixStatus(), TOrlixStatus::ListUnreadable);
    w->ShowAt({0, 0, 1200, 900});
    f.boxes.Answer(BoxResult::Ok);
    QTest::mouseClick(w->BtnLoadECGs, Qt::LeftButton);
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("Не удалось прочитать список ЭКГ кардиографа!")});
    QCOMPARE(f.mainMenu, 1);
    QCOMPARE(w->ECGList->count(), 0);
  }

  void checkThenSave() {
    Fixture f;
    f.db.LastNum().SetNum(4);
    QCOMPARE(f.db.LastNum().Save(), 0);
    auto w = f.Orlix03("{}");
    w->ShowAt({0, 0, 1200, 900});
    w->BtnLoadECGsClick();
    Enter(*w, "Иванов И.И.", "61");
    QCOMPARE(w->ECGList->item(0)->text(), QStringLiteral("ИВАНОВ И.И.;М;1961"));
    QCOMPARE(w->ECGList->currentRow(), 1);
    // Entry 2 shown but its name not entered, entry 3 never shown: the first is refused with the name.
    f.boxes.Answer(BoxResult::Ok);
    w->BtnSaveClick();
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("Не введены ФИО пациента!")});
    QCOMPARE(w->ECGList->currentRow(), 1);
    QCOMPARE(f.work.analysed, 0);
    QCOMPARE(f.mainMenu, 0);

    w->PIEdit->EditFIO->setText(QStringLiteral("ПЕТРОВ П.П."));
    f.boxes.Answer(BoxResult::Ok);
    w->BtnSaveClick();  // the name now stored, the year still blank
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("Не введен год рождения пациента!"));
    Enter(*w, "Петров П.П.", "70");
    Enter(*w, "Сидоров С.С.", "55");
    w->BtnSaveClick();
    QCOMPARE(f.boxes.pending(), 0);
    QCOMPARE(f.work.analysed, 3);
    QCOMPARE(f.katalog.loaded, (std::vector<std::int32_t>{5, 1, 2}));
    QCOMPARE(f.statistic.exams.size(), std::size_t{3});
    QCOMPARE(f.statistic.exams[0].BirthYear, std::uint16_t{1961});
    QCOMPARE(f.mainMenu, 1);
    TPosObj pos;
    pos.SetPath((f.root / "a").string());
    QCOMPARE(pos.Num(), 2);
    TPacientInfo p;
    p.SetDBPath((f.root / "a").string());
    p.SetPacientNum(1);
    QCOMPARE(QString::fromStdString(codepage::Ansi1251ToUtf8(p.FIO())), QStringLiteral("ПЕТРОВ П.П."));
    // A simulated cardiograph's examination: its mark before the analysis's text.
    QCOMPARE(QString::fromStdString(codepage::Ansi1251ToUtf8(p.Comment())), QStringLiteral("Имитатор Норма"));
  }

  void failedSaveIsTold() {
    Fixture f;
    auto w = f.Orlix03("{}");
    w->ShowAt({0, 0, 1200, 900});
    w->BtnLoadECGsClick();
    Enter(*w, "Иванов И.И.", "61");
    Enter(*w, "Петров П.П.", "70");
    Enter(*w, "Сидоров С.С.", "55");
    veltrum::testing::WithoutFileOverride asUser;
    const fs::path dan = ResolveInFolder(f.root / "a", "dan.dta");
    // After the first examination the passport file can no longer be written.
    f.statistic.after = [&] { fs::permissions(dan, fs::perms::owner_read); };
    f.boxes.Answer(BoxResult::Ok);
    w->BtnSaveClick();
    fs::permissions(dan, fs::perms::owner_all);
    f.statistic.after = nullptr;
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    QVERIFY(f.boxes.texts()[0].startsWith(QStringLiteral("Не удалось записать ЭКГ в базу: ")));
    // The status text is UTF-8 already: converted twice it would read "Ð...".
    QVERIFY(!f.boxes.texts()[0].contains(QChar(0x00D0)) && !f.boxes.texts()[0].contains(QChar(0x00D1)));
    QVERIFY(f.boxes.texts()[0].endsWith(QStringLiteral("ЭКГ, не записанные в базу, остались в окне: их можно записать снова.")));
    QCOMPARE(f.statistic.exams.size(), std::size_t{1});
    TPosObj pos;
    pos.SetPath((f.root / "a").string());
    QCOMPARE(pos.Num(), 1);
    // The window stays with the two ECGs not stored; the stored one is ticked off.
    QCOMPARE(f.mainMenu, 0);
    QVERIFY(w->isVisible());
    QCOMPARE(w->ECGList->item(0)->checkState(), Qt::Unchecked);
    QVERIFY(!(w->ECGList->item(0)->flags() & Qt::ItemIsEnabled));
    QCOMPARE(w->ECGList->item(2)->checkState(), Qt::Checked);
    // "Отмена" asks before the ECGs not stored are left; "Нет" stays.
    f.boxes.Answer(BoxResult::No);
    QTest::mouseClick(w->BtnCancel, Qt::LeftButton);
    QCOMPARE(f.boxes.shown().back().kind, BoxKind::Confirmation);
    QCOMPARE(f.mainMenu, 0);
    // Another try stores the two, and the main menu follows.
    QTest::mouseClick(w->BtnSaveESelectedECGs, Qt::LeftButton);
    QCOMPARE(f.boxes.shown().size(), std::size_t{2});
    QCOMPARE(f.statistic.exams.size(), std::size_t{3});
    QCOMPARE(f.mainMenu, 1);
    pos.Load();
    QCOMPARE(pos.Num(), 3);
    TPacientInfo p;
    p.SetDBPath((f.root / "a").string());
    p.SetPacientNum(3);
    QCOMPARE(QString::fromStdString(codepage::Ansi1251ToUtf8(p.FIO())), QStringLiteral("СИДОРОВ С.С."));
  }

  void nothingTickedNothingSaved() {
    Fixture f;
    auto w = f.Orlix03("{}");
    w->ShowAt({0, 0, 1200, 900});
    w->BtnLoadECGsClick();
    for (int i = 0; i < w->ECGList->count(); ++i) w->ECGList->item(i)->setCheckState(Qt::Unchecked);
    w->BtnSaveClick();
    QCOMPARE(f.boxes.shown().size(), std::size_t{0});
    QCOMPARE(f.work.analysed, 0);
    QCOMPARE(f.mainMenu, 1);
  }

  void orlix06ListFromTheFirstActivation() {
    Fixture f;
    auto w = f.Orlix06("{}");
    QCOMPARE(w->OrlixStatus(), TOrlixStatus::Normal);
    QCOMPARE(w->List()->windowTitle(), QStringLiteral("Список ЭКГв кардиографе Орликс-06"));
    QCOMPARE(w->List()->CheckedCount(), 3);
    QCOMPARE(w->List()->clOrlix06ECG->item(0)->text(), QStringLiteral("3. 15.12.2026 9:30"));
    int runs = 0;
    QStringList labels;
    w->RunList = [&] {
      ++runs;
      w->DelayTimerTimer();  // a tick while the dialog runs opens no second one
      w->List()->clOrlix06ECG->item(0)->setCheckState(Qt::Unchecked);  // {5, 9} of {3, 5, 9}
      return int(QDialog::Accepted);
    };
    w->ShowAt({0, 0, 1200, 900});  // the platform may activate it at once: the timer starts then
    w->FormActivate();
    w->FormActivate();  // only the first activation starts the timer
    QCOMPARE(w->DelayTimer.interval(), 100);
    QTRY_COMPARE(runs, 1);
    QVERIFY(!w->DelayTimer.isActive());
    QTest::qWait(250);
    QCOMPARE(runs, 1);
    QCOMPARE(Texts(*w->ECGList), (QStringList{"5. <нет имени>", "9. <нет имени>"}));
    QCOMPARE(w->LblECGCount->text(), QStringLiteral("Загружено с кардиографа 2 ЭКГ"));
    QCOMPARE(f.sim06->Count("Close"), 2);  // the status query and the load
    QCOMPARE(f.sim06->Count("Open(1)"), 2);
    QCOMPARE(f.canNotClose, 1);
    QCOMPARE(f.canClose, 1);
    QCOMPARE(w->Pacients[0].Pacient->ECGTime(), 9 * 60 + 55);
  }

  void orlix06CancelOrNothingTicked() {
    for (const bool cancel : {true, false}) {
      Fixture f;
      auto w = f.Orlix06("{}");
      w->OrlixStatus();
      w->RunList = [&] {
        if (cancel) return int(QDialog::Rejected);
        w->List()->BtnUnselectAll->click();
        return int(QDialog::Accepted);
      };
      w->DelayTimerTimer();
      QCOMPARE(f.mainMenu, 1);
      QCOMPARE(f.sim06->Count("Open(1)"), 1);  // the status query only
      QCOMPARE(w->ECGList->count(), 0);
    }
  }

  void orlix06DirectoryFailure() {
    Fixture f;
    auto w = f.Orlix06(R"({"directory_fails": true})");
    w->List()->SetItems({{{3, 0}, true}});
    w->RunList = [] { return int(QDialog::Accepted); };
    f.boxes.Answer(BoxResult::Ok);
    w->DelayTimerTimer();
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("нет связи с кардиографом!")});
    f.ExpectRestored(QStringLiteral("Загружено с кардиографа 0 ЭКГ"), *w);
    QCOMPARE(f.sim06->Count("Close"), 1);
  }

  void erase_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("opens");
    QTest::newRow("no") << "{}" << int(BoxResult::No) << QString() << 0;
    QTest::newRow("yes") << "{}" << int(BoxResult::Yes) << QStringLiteral("Все ЭКГ из кардиографа стерты.") << 1;
    QTest::newRow("yes failing") << R"({"erase_fails": true})" << int(BoxResult::Yes)
                                 << QStringLiteral("Не удалось стереть ЭКГ в кардиографе!") << 1;
    QTest::newRow("yes unplugged") << R"({"unplugged": true})" << int(BoxResult::Yes)
                                   << QStringLiteral("Нет связи с кардиографом!") << 1;
  }
  void erase() {
    QFETCH(QString, script);
    QFETCH(int, answer);
    QFETCH(QString, told);
    QFETCH(int, opens);
    Fixture f;
    const std::string s = script.toStdString();
    auto w = f.Orlix06(s.c_str());
    f.boxes.Answer(static_cast<BoxResult>(answer));
    if (!told.isEmpty()) f.boxes.Answer(BoxResult::Ok);
    w->BtnClearECGClick();
    QCOMPARE(f.boxes.texts().first(), QStringLiteral("Вы действительно хотите удалить все ЭКГ в кардиографе?"));
    if (!told.isEmpty()) QCOMPARE(f.boxes.texts().last(), told);
    QCOMPARE(f.sim06->Count("Open(1)"), opens);
    QCOMPARE(f.sim06->Count("Close"), opens);
    QCOMPARE(f.mainMenu, opens);
  }
};

QTEST_MAIN(RegOrlixTest)
#include "reg_orlix_test.moc"
