// The cardio-module recording window over a made archive and the simulated module with its scripts: the
// show for a new examination and for recording again, the checks of the patient data with their focus,
// the mode edit and the buttons, what stays after a recording without OK, the stored recording, and
// "Отмена" / Esc.
#include <QtTest>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <memory>

#include "archive/analysis_globals.h"
#include "archive/simulator_mark.h"
#include "archive/veltrum_ecg_db.h"
#include "archive_folders.h"
#include "platform/codepage.h"
#include "recording_message_boxes.h"
#include "ui/windows/acquisition/reg_cm.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;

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
};

QTEST_MAIN(RegCMTest)
#include "reg_cm_test.moc"
