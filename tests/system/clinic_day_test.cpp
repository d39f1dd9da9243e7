// A clinic's day in the workstation, end to end: the program started on a data folder prepared as
// ./run.sh prepares it (the default rule base and the simulated cardio module beside the program), driven
// only through its windows, and every examination it stored read back with veltrum-tool show. Then the
// same day with faults: a damaged pos.dta at start, the module unplugged, a data folder that refuses
// writes while an examination is saved.
#include <QtTest>

#include <QColorDialog>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTextEdit>
#include <QToolButton>

#include <unistd.h>

#include <fstream>
#include <optional>

#include "app/program_entry.h"
#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "archive_folders.h"
#include "day_driver.h"
#include "document_window.h"
#include "external_programs.h"
#include "recording_message_boxes.h"
#include "tests/archive/file_faults.h"
#include "ui/document/print_folder.h"
#include "ui/windows/acquisition/reg_cm.h"
#include "ui/windows/archive/copy_ecg_form.h"
#include "ui/windows/archive/katalog.h"
#include "ui/windows/archive/log_form.h"
#include "ui/windows/program/base.h"
#include "ui/windows/program/main_menu.h"
#include "ui/windows/print/document_opener.h"
#include "ui/windows/print/print_options.h"
#include "ui/windows/print/print_preview.h"
#include "ui/windows/settings/setup_form.h"
#include "ui/windows/service/module_check_window.h"
#include "ui/windows/statistics/statistic_form.h"
#include "ui/windows/work/ecg_work.h"
#include "ui/windows/work/edit_decision.h"
#include "user_keys.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;
using namespace veltrum::system_test;
namespace fs = std::filesystem;

namespace {

// Generous bounds for a loaded machine: a step waits for what it needs, never for a time.
constexpr int kStepBoundMs = 120000;
// The word processor's first start with a fresh profile, on a loaded machine: about a minute with every
// core busy, and now and then several.
constexpr int kWriterBoundMs = 240000;

const QString kCloseQuestion = QStringLiteral("Вы уверены, что хотите выйти из программы?");
const QString kElectrodes = QStringLiteral("Наложите электроды!");
const QString kPatient = QStringLiteral("СИДОРЕНКО О.И.");
const QString kMisspelt = QStringLiteral("СИДАРЕНКО");
const QString kDoctorText = QStringLiteral("Динамика без существенных изменений. Врач Белова");
// The module's simulator draws a normal ECG: its conclusion states no atrial enlargement (93, 94) and
// no long or short QTc (37, 40, 52), nor their advice (108 echocardiography, 113 electrolytes).
const QList<int> kNotOfANormalEcg = {93, 94, 37, 40, 52, 108, 113};

// The data folder's files and the folder itself made read-only (a folder that refuses every write), and
// back.
void SetReadOnly(const fs::path& dir, bool on) {
  using fs::perms;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) fs::permissions(e.path(), on ? perms::owner_read | perms::group_read : perms::owner_read | perms::owner_write | perms::group_read);
  fs::permissions(dir, on ? perms::owner_read | perms::owner_exec : perms::owner_all);
}

QString RunScript(const QString& script, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(script, args);
  if (!p.waitForFinished(kStepBoundMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return QStringLiteral("%1 failed: %2").arg(script, QString::fromUtf8(p.readAll()));
  return {};
}

// One examination as veltrum-tool show prints it; empty when it is not stored.
QJsonObject Show(const fs::path& data, int n) {
  QProcess p;
  p.start(QStringLiteral(VELTRUM_TOOL_PATH), {QStringLiteral("show"), QString::fromStdString(data.string()), QString::number(n)});
  p.waitForFinished(kStepBoundMs);
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The text a window shows in a text view.
QString TextOf(QTextEdit* view) { return view == nullptr ? QString() : view->toPlainText(); }

// Keys typed on the focused widget, one key event per character (Cyrillic ones with their text).
void Keys(QWidget* w, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(w, c.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

// Keys typed into a field after a click in it, as staff type them.
void Type(QWidget* field, const QString& text) {
  QTest::mouseClick(field, Qt::LeftButton);
  Keys(field, text);
}

// The saved report is opened in the word processor once, in the run without a window manager (its start
// is slow): under the X server only, the user's program for RTF files made as the install step makes it.
bool OpensTheSavedReport() {
  return QGuiApplication::platformName() == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("VELTRUM_SYSTEM_OUT");
}

// The file a "записан" box names between its angle brackets.
QString NamedFile(const QString& boxText) {
  const qsizetype from = boxText.indexOf(QLatin1Char('<')) + 1;
  return boxText.mid(from, boxText.indexOf(QLatin1Char('>'), from) - from);
}

// Where the pictures of the days go: VELTRUM_SYSTEM_OUT when set (the run with a window manager keeps
// its own), else clinic_day/ in the build folder.
QString PictureFolder() {
  const QString set = qEnvironmentVariable("VELTRUM_SYSTEM_OUT");
  return set.isEmpty() ? QStringLiteral(VELTRUM_SYSTEM_OUT) : set;
}

struct Station {
  TempRoot root;
  fs::path data = root / "DTA";
  fs::path prog = root / "prog";
  fs::path prints = root / "prints";
  QString shots;
  RecordingMessageBoxes boxes;

  // The program folder with the default rule base and the simulated module, the data folder as the main
  // job prepares it (an archive of 1000 with the five annotated records), ecg.ini fresh.
  explicit Station(const QString& day) : shots(PictureFolder() + QLatin1Char('/') + day) {
    QDir(shots).removeRecursively();
    fs::create_directories(prog / "CommDll");
    fs::copy_file(CM_SIM_LIBRARY, prog / "CommDll" / "TL6_500_XP.so");
    fs::create_directories(prints);
    qputenv(kPrintFolderVariable, QByteArray::fromStdString(prints.string()));
    qunsetenv("VELTRUM_CM_SIM");
  }
  // A day that stops early may leave the word processor open on a saved report; it would hold the test's
  // output open and keep the run waiting.
  ~Station() {
    EndProgramsOpening(QString::fromStdString(prog.string()));
    qunsetenv(kPrintFolderVariable);
    qunsetenv("VELTRUM_CM_SIM");
  }
  QString Prepare() {
    if (QString e = RunScript(QStringLiteral(VELTRUM_SOURCE_DIR "/scripts/install-rules.sh"),
                        {QStringLiteral(VELTRUM_RULES_DIR), QString::fromStdString((prog / "US").string())});
        !e.isEmpty())
      return e;
    return RunScript(QStringLiteral(VELTRUM_SOURCE_DIR "/scripts/main-job.sh"),
               {QStringLiteral(VELTRUM_TOOL_PATH), QString::fromStdString(data.string()), QStringLiteral("--prepare-only")});
  }
  // The simulated module's script for the next recordings (none: its monitor window).
  void Module(const std::string& json) {
    if (json.empty()) {
      qunsetenv("VELTRUM_CM_SIM");
      return;
    }
    const fs::path f = root / "module.json";
    std::ofstream(f) << json;
    qputenv("VELTRUM_CM_SIM", QByteArray::fromStdString(f.string()));
  }
  int Start(DayDriver& day, QStringList extra = {}) { return StartWith(day, boxes, extra); }
  // The same with the boxes given (the real ones of the kiosk day).
  int StartWith(DayDriver& day, MessageBoxes& shown, QStringList extra = {}) {
    std::vector<std::string> args{data.string()};
    for (const QString& a : extra) args.push_back(a.toStdString());
    day.Start(kStepBoundMs);
    const int code = app::RunWorkstation(*qApp, prog.string(), args, shown);
    day.Stop();
    return code;
  }
  QStringList Prints() const {
    return QDir(QString::fromStdString(prints.string())).entryList({QStringLiteral("print-*.pdf")}, QDir::Files, QDir::Name);
  }
  QString Print(int i) const { return QString::fromStdString((prints / Prints().value(i).toStdString()).string()); }
};

TFMainMenu* Menu() { return Shown<TFMainMenu>(); }
TFBase* Strip() { return Shown<TFBase>(); }
bool MenuShown() { return Menu() != nullptr && Strip() != nullptr && QApplication::activeModalWidget() == nullptr; }
TFECGWork* Work() { return Shown<TFECGWork>(); }
// The ECG work window once its analysis has run and no modal window stands over it.
bool WorkReady() {
  TFECGWork* w = Work();
  return w != nullptr && QApplication::activeModalWidget() == nullptr && !TextOf(w->rvProtocol).isEmpty();
}
// The modal window with a button of that text (the module's monitor).
QWidget* ModalWithButton(const QString& text) {
  QWidget* m = QApplication::activeModalWidget();
  return ButtonWithText(m, text) != nullptr ? m : nullptr;
}

// Text typed where the keyboard is, a key per character (Cyrillic ones with their text); false when no
// window has the keyboard.
bool TypeKeys(const QString& text) {
  for (const QChar c : text) {
    QWindow* w = QGuiApplication::focusWindow();
    if (w == nullptr) return false;
    if (c.unicode() < 0x80) {
      QTest::keyClick(w, c.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
  return true;
}

// The modal window of type W that has the keyboard (the real boxes and choosers of the kiosk day).
template <class W>
W* ModalWithKeyboard() {
  auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
  return w != nullptr && HasFocus(w) ? w : nullptr;
}
// The message box with the keyboard whose text begins so.
QMessageBox* BoxSaying(const QString& text) {
  QMessageBox* b = ModalWithKeyboard<QMessageBox>();
  return b != nullptr && b->text().startsWith(text) ? b : nullptr;
}

// True when the screen shows the note of an opening in `window`: no other window over its centre, and
// its background painted there.
bool NoteShown(QWidget* window) {
  const QLabel* note = OpeningNoteOf(window);
  if (note == nullptr || !note->isVisible() || QApplication::widgetAt(note->mapToGlobal(note->rect().center())) != note)
    return false;
  const QPoint corner = note->mapToGlobal(QPoint(3, 3));
  const QImage seen = QGuiApplication::primaryScreen()->grabWindow(0, corner.x(), corner.y(), 1, 1).toImage();
  return !seen.isNull() && seen.pixelColor(0, 0) == note->palette().color(QPalette::Window);
}

// The patient-data frame of the recording window filled through its fields, then " 1. 12 отведений".
void RegisterAndRecord(DayDriver& day, RecordingMessageBoxes& boxes, const QString& birthYear) {
  day.Then("menu", MenuShown, [] { QTest::mouseClick(Menu()->Buttons[meRegistration], Qt::LeftButton); });
  day.Then("recording-window", [] { return Shown<TFRegCM>() != nullptr; }, [&day, &boxes, birthYear] {
    TFRegCM* r = Shown<TFRegCM>();
    day.Check("the frame is for a new examination", r->PIEdit->isVisible() && r->PIEdit->EditFIO->text().isEmpty());
    Type(r->PIEdit->EditFIO, kPatient);
    Type(r->PIEdit->EditBirthYear, birthYear);
    QTest::mouseClick(r->PIEdit->BtnGender1, Qt::LeftButton);
    boxes.Answer(BoxResult::Ok);  // "Наложите электроды!"
    QTest::mouseClick(r->Btn12Leads, Qt::LeftButton);
  });
}

}  // namespace

class ClinicDayTest : public QObject {
  Q_OBJECT

 private slots:
  // The day: a new patient registered and recorded through the module's monitor; later the same patient
  // again, compared with the morning's ECG chosen in the archive window; the doctor's conclusion edited and
  // saved; the report saved and opened; the patient found by a misspelt surname; the journal and the
  // statistics printed; "0. Выход". The menu and the windows are driven by their keys, each pressed
  // where the X server delivers it: after every dialog the window it was opened from has the keyboard, with
  // no click to get it back (a step after a dialog waits for that, so without it the day fails). Then the
  // module check on the verification signal (a start with -QOR).
  void clinicDay() {
    Station s(QStringLiteral("day"));
    QString prepared = s.Prepare();
    QVERIFY2(prepared.isEmpty(), qPrintable(prepared));
    const int first = LastNumber(s.data) + 1;  // after the five annotated records
    DayDriver day(s.shots);

    // Morning: the monitor of the module shows the signal; "Записать" takes the ten seconds.
    RegisterAndRecord(day, s.boxes, QStringLiteral("58"));
    day.Then("module-monitor", [] { return ModalWithButton(QStringLiteral("Записать")) != nullptr; },
             [] {
               QTest::mouseClick(ButtonWithText(ModalWithButton(QStringLiteral("Записать")), QStringLiteral("Записать")),
                                 Qt::LeftButton);
             });
    day.Then("work-window", WorkReady, [&] {
      TFECGWork* w = Work();
      day.Check("the new examination is shown", w->LblFIO->text().trimmed() == kPatient && Glob().AnExamNum == first);
      day.Check("the computer conclusion is there", w->TabDecision->currentIndex() == tabComputer &&
                                                        TextOf(w->rvProtocol).contains(QStringLiteral("Ритм")));
      day.Check("no earlier ECG to compare", !w->BtnDin->isEnabled());
      day.Check("the work window has the keyboard", HasKeyboard(w));
      PressKey(Qt::Key_Escape);  // stores it and goes back to the menu
    });

    // Later: the same patient again; the archive window offers the morning's ECG for the comparison.
    day.Then("menu-again", MenuShown, [&] {
      s.Module(R"({"rate": 96, "seed": 7})");
      day.Check("the menu has the keyboard", HasKeyboard(Menu()));
      PressKey(Qt::Key_1);
    });
    day.Then("recording-again", [] { return Shown<TFRegCM>() != nullptr; }, [&] {
      TFRegCM* r = Shown<TFRegCM>();
      Type(r->PIEdit->EditFIO, kPatient);
      Type(r->PIEdit->EditBirthYear, QStringLiteral("58"));
      QTest::mouseClick(r->PIEdit->BtnGender1, Qt::LeftButton);
      s.boxes.Answer(BoxResult::Ok);
      QTest::mouseClick(r->Btn12Leads, Qt::LeftButton);
    });
    day.Then("compare-choice", [] {
      auto* k = Shown<TFKatalog>();
      return k != nullptr && QApplication::activeModalWidget() == k;
    }, [&] {
      auto* k = Shown<TFKatalog>();
      day.Check("the archive offers the morning's ECG only", k->DinMode() && k->RowCount() == 1 && k->RowNumber(0) == first);
      k->SelectRow(0);
      QTest::mouseClick(k->BtnChoose, Qt::LeftButton);
    });
    // The choice closes before the work window has analysed the pair: its comparison button tells when.
    day.Then("compared", [] { return WorkReady() && Work()->BtnDin->isEnabled(); }, [&] {
      TFECGWork* w = Work();
      day.Check("the evening's examination is shown", Glob().AnExamNum == first + 1);
      day.Check("the comparison is on", w->BtnDin->isEnabled() && w->TabDecision->isTabEnabled(tabDynamics));
      w->TabDecision->setCurrentIndex(tabDynamics);
    });
    day.Then("dynamics", WorkReady, [&] {
      TFECGWork* w = Work();
      day.Check("the dynamics text is shown", !TextOf(w->rvProtocol).isEmpty());
      w->TabDecision->setCurrentIndex(tabComputer);
      s.boxes.Answer(BoxResult::Yes);  // "Вы уверены, что хотите изменить компьютерное заключение?"
      QTest::mouseClick(w->BtnAssignDoctorDecision, Qt::LeftButton);
    });
    day.Then("conclusion-editor", [] { return Shown<TFEditDecision>() != nullptr; }, [&] {
      auto* e = Shown<TFEditDecision>();
      day.Check("the editor starts from the computer conclusion", !TextOf(e->rvDoctorDecision).isEmpty());
      e->rvDoctorDecision->setFocus();
      e->rvDoctorDecision->moveCursor(QTextCursor::End);
      QTest::keyClick(e->rvDoctorDecision, Qt::Key_Return);
      Keys(e->rvDoctorDecision, kDoctorText);
      QTest::mouseClick(e->BtnSave, Qt::LeftButton);
      day.Check("saved", !e->Modified());
      QTest::mouseClick(e->BtnClose, Qt::LeftButton);  // "Закрыть" keeps it (Esc would cancel)
    });
    day.Then("doctor-conclusion", [] { return WorkReady() && Shown<TFEditDecision>() == nullptr; }, [&] {
      TFECGWork* w = Work();
      day.Check("the doctor's tab shows the text", w->TabDecision->currentIndex() == tabDoctor &&
                                                       TextOf(w->rvProtocol).contains(kDoctorText));
      QTest::mouseClick(w->BtnDin, Qt::LeftButton);  // "В дин.": the two ECGs one above the other
    });
    day.Then("compare-layout", [] { return WorkReady() && Work()->BtnDin->isChecked(); }, [&] {
      TFECGWork* w = Work();
      day.Check("both ECGs are shown", w->FrMainECG->isVisible() && w->FrDinECG->isVisible());
      // The conclusion editor has closed: the keyboard is back in the work window.
      day.Check("the work window has the keyboard after the editor", HasKeyboard(w));
      PressKey(Qt::Key_F1);                                    // the protocol at 25 mm/s, printed at once
      QTest::mouseClick(w->BtnPrintDecision, Qt::LeftButton);  // the doctor's conclusion through the preview
    });
    // The preview comes in front of the work window, maximised, with the keyboard: the first one of the
    // session and a later one alike.
    day.Then("print-preview", [] { return HasFocus(Shown<TFPrintPreview>()); }, [&] {
      auto* p = Shown<TFPrintPreview>();
      day.Check("the preview is the top window", Within(kWindowSystemMs, [p] { return OnTop(p); }));
      day.Check("the preview is maximised", Within(kWindowSystemMs, [p] { return Maximised(p); }));
      day.Check("the preview shows its pages", p->PageCount() >= 1);
      QTest::mouseClick(p->BtnPrint, Qt::LeftButton);
    });
    day.Then("printed", [] { return WorkReady() && Shown<TFPrintPreview>() == nullptr; },
             [] { QTest::mouseClick(Work()->BtnProtokol, Qt::LeftButton); });  // the protocol's preview
    day.Then("protocol-preview", [] { return HasFocus(Shown<TFPrintPreview>()); }, [&] {
      auto* p = Shown<TFPrintPreview>();
      day.Check("the second preview is the top window", Within(kWindowSystemMs, [p] { return OnTop(p); }));
      day.Check("the second preview is maximised", Within(kWindowSystemMs, [p] { return Maximised(p); }));
      // Saved, and "Да" opens it in the word processor, whose window shows the file's name.
      const bool open = OpensTheSavedReport();
      if (open) day.Check("the word processor is the user's program for RTF files",
                          RunScript(QStringLiteral(VELTRUM_SOURCE_DIR "/scripts/rtf-opener.sh"), {}).isEmpty());
      s.boxes.Answer(open ? BoxResult::Yes : BoxResult::No);  // "Файл <...> записан. Открыть его в Word'е?"
      QTest::mouseClick(p->BtnSaveDecision, Qt::LeftButton);
      const QString saved = NamedFile(s.boxes.texts().value(s.boxes.texts().size() - 1));
      day.Check("the report is saved", QFileInfo(saved).isFile() && saved.endsWith(QStringLiteral(".rtf")));
      day.Check("the preview has the keyboard after the question", HasKeyboard(p));
      if (open) {
        day.Check("the saved report's window shows", Within(kWriterBoundMs, [saved] { return WriterWindowShows(saved); }));
        EndProgramsOpening(saved);
        // The word processor took the keyboard when its window showed; closed, it gives it back to the preview.
        day.Check("the preview has the keyboard again after the word processor",
                  Within(kWindowSystemMs, [p] { return HasKeyboard(p); }));
      }
      PressKey(Qt::Key_Escape);
    });
    day.Then("preview-closed", [] { return WorkReady() && Shown<TFPrintPreview>() == nullptr && HasFocus(Work()); }, [&] {
      day.Check("the work window has the keyboard after the preview", HasKeyboard(Work()));
      PressKey(Qt::Key_Escape);
    });

    // The archive browser: the patient found by a misspelt surname.
    day.Then("archive", MenuShown, [&] {
      day.Check("the menu has the keyboard after the work window", HasKeyboard(Menu()));
      PressKey(Qt::Key_2);
    });
    day.Then("archive-window", [] { return Shown<TFKatalog>() != nullptr; }, [&] {
      auto* k = Shown<TFKatalog>();
      Type(k->eFIO, kMisspelt);  // the list follows the typing (Enter would choose the examination)
    });
    day.Then("found", [] { return HasFocus(Shown<TFKatalog>()); }, [&] {
      auto* k = Shown<TFKatalog>();
      day.Check("both ECGs of the patient found", k->RowCount() == 2);
      for (int r = 0; r < k->RowCount(); ++r)
        day.Check("a row of the patient", k->Model->CellText(r, 1).trimmed() == kPatient);
      PressKey(Qt::Key_Escape);
    });

    // The journal of the day, printed.
    day.Then("journal", MenuShown, [&] {
      day.Check("the menu has the keyboard after the archive", HasKeyboard(Menu()));
      PressKey(Qt::Key_3);
    });
    day.Then("journal-window", [] { return HasFocus(Shown<TFLog>()); }, [&] {
      auto* l = Shown<TFLog>();
      day.Check("the journal lists the patient", TextOf(l->rvLog).count(kPatient) == 2);
      QTest::mouseClick(l->BtnPrint, Qt::LeftButton);
      PressKey(Qt::Key_Escape);
    });
    // The statistics of the day, shown and printed.
    day.Then("statistics", [] { return MenuShown() && HasFocus(Menu()); }, [&] {
      day.Check("the menu has the keyboard after the journal", HasKeyboard(Menu()));
      PressKey(Qt::Key_4);
    });
    day.Then("statistics-window", [] { return Shown<TFStatistic>() != nullptr; }, [&] {
      auto* st = Shown<TFStatistic>();
      QTest::mouseClick(st->BtnCalcStat, Qt::LeftButton);
    });
    day.Then("statistics-report", [] { return HasFocus(Shown<TFStatistic>()) && !TextOf(Shown<TFStatistic>()->Memo).isEmpty(); }, [&] {
      auto* st = Shown<TFStatistic>();
      day.Check("the day's two ECGs counted", TextOf(st->Memo).contains(QStringLiteral("Всего проведено обследований: 2")));
      s.boxes.Answer(BoxResult::Yes);  // "Напечатать статистический отчет? (1)"
      QTest::mouseClick(st->BtnCatalog, Qt::LeftButton);  // "Печать (F1)"
      PressKey(Qt::Key_Escape);
    });
    day.Then("leave", [] { return MenuShown() && HasFocus(Menu()); }, [&] {
      day.Check("the menu has the keyboard after the statistics", HasKeyboard(Menu()));
      PressKey(Qt::Key_0);  // " 0. Выход" ends the program without the strip's question
    });
    const int code = s.Start(day);
    QVERIFY2(day.Failure().isEmpty(), qPrintable(day.Failure()));
    QVERIFY(day.Finished());
    QCOMPARE(code, 0);
    const QString saved = QString::fromStdString((s.prog / "Decision").string()) + QStringLiteral("/№%1 ").arg(first + 1) + kPatient;
    QVERIFY2(s.boxes.texts().size() == 5, qPrintable(s.boxes.texts().join(" | ")));
    QVERIFY2(s.boxes.texts()[3].startsWith(QStringLiteral("Файл <") + saved) &&
                 s.boxes.texts()[3].endsWith(QStringLiteral(" макет+заключение.rtf> записан. Открыть его в Word'е?")),
             qPrintable(s.boxes.texts()[3]));
    QCOMPARE(s.boxes.texts(), (QStringList{kElectrodes, kElectrodes, QStringLiteral("Вы уверены, что хотите изменить компьютерное заключение?"),
                                           s.boxes.texts()[3], QStringLiteral("Напечатать статистический отчет? (1)")}));
    QCOMPARE(s.boxes.pending(), 0);

    // What was saved, read back.
    for (int n : {first, first + 1}) {
      const QJsonObject e = Show(s.data, n);
      QCOMPARE(e.value("name").toString(), kPatient);
      QCOMPARE(e.value("birth_year").toInt(), 1958);
      QCOMPARE(e.value("sex").toString(), QStringLiteral("F"));
      QCOMPARE(e.value("channels").toInt(), 12);
      QCOMPARE(e.value("input_date").toString(), QDate::currentDate().toString(Qt::ISODate));
      QVERIFY(!e.value("result_codes").toArray().isEmpty());
      QCOMPARE(e.value("has_doctor_conclusion").toBool(), n == first + 1);
      for (const QJsonValue stated : e.value("result_codes").toArray())
        QVERIFY2(!kNotOfANormalEcg.contains(stated.toInt()), qPrintable(QStringLiteral("ЭКГ %1: %2").arg(n).arg(stated.toInt())));
    }
    // The evening's: the doctor's conclusion as edited, the faster rhythm the module was set to.
    const QJsonObject evening = Show(s.data, first + 1);
    QVERIFY(evening.value("doctor_conclusion").toString().contains(kDoctorText));
    QVERIFY(evening.value("doctor_conclusion").toString().contains(QStringLiteral("Ритм синусовый")) ||
            evening.value("doctor_conclusion").toString().contains(QStringLiteral("тахикардия")));
    QVERIFY(Show(s.data, first + 2).isEmpty());
    QCOMPARE(LastNumber(s.data), first + 1);
    // The printouts: the protocol of the evening's ECG, its doctor's conclusion, the journal with both
    // rows, the statistics report.
    QCOMPARE(s.Prints().size(), 4);
    QVERIFY(PdfText(s.Print(0), 1, 1).contains(QStringLiteral("№7 СИДОРЕНКО О.И.")));
    QVERIFY(PdfText(s.Print(1), 1, 1).contains(QStringLiteral("Врач Белова")));
    QCOMPARE(PdfText(s.Print(2), 1, 1).count(kPatient), 2);
    QVERIFY(PdfText(s.Print(3), 1, 1).contains(QStringLiteral("Всего проведено обследований: 2")));
  }

  // The kiosk: the program with its real message boxes, the simulated module's own monitor, the standard
  // choosers and the word processor, driven by keys alone, each pressed where the X server delivers it (the
  // run without a window manager is the kiosk; with one, the same keys). After every box, dialog, chooser
  // and the word processor the window they were opened from has the keyboard, and F1 prints in the work
  // window after each: the monitor's cancel, "И" with its question and the editor typed into at once, the
  // report saved and opened in the word processor from the preview's "Сохранить" and from the work
  // window's "Протокол ▾ → Сохранить на диск", the colour chooser of the settings, the folder chooser of
  // the group copy. Only the tool buttons "И" and "Протокол" (its arrow for the menu), which take no
  // focus, are clicked. A step after a dialog waits for the keyboard to be back: without it the day fails.
  void kioskDay() {
    Station s(QStringLiteral("kiosk-day"));
    QString prepared = s.Prepare();
    QVERIFY2(prepared.isEmpty(), qPrintable(prepared));
    const int first = LastNumber(s.data) + 1;
    QtMessageBoxes real;
    DayDriver day(s.shots);
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
      day.Check(QStringLiteral("a window has the keyboard for key %1").arg(k), PressKey(k, m));
    };
    const auto type = [&](const QString& text) { day.Check("a window has the keyboard for " + text, TypeKeys(text)); };
    // F1 twice within 5 s prints once: the next F1 waits for the protocol timer.
    QElapsedTimer sinceF1;
    const auto printF1 = [&](int count, const QString& after) {
      key(Qt::Key_F1);
      day.Check("F1 printed after " + after, Within(kWindowSystemMs, [&] { return s.Prints().size() == count; }));
      sinceF1.start();
    };
    const auto f1Ready = [&] { return !sinceF1.isValid() || sinceF1.elapsed() > 5500; };
    const auto workWithKeys = [&] { return WorkReady() && HasFocus(Work()) && f1Ready(); };
    const QString text = QStringLiteral("Заключение дано у киоска");
    // The note in the window the save was asked from, the saved report's window of the word processor,
    // the note gone once that has the keyboard; then the user closes the word processor.
    const auto seeWriterAndClose = [&](QWidget* window, const QString& file) {
      day.Check("the note reads as it should", OpeningNoteOf(window)->text() == OpeningReportText());
      day.Check("the saved report's window shows", Within(kWriterBoundMs, [&] { return WriterWindowShows(file); }));
      day.Check("the note is gone once the word processor has the keyboard",
                Within(kWindowSystemMs, [window] { return OpeningNoteOf(window) == nullptr; }));
      EndProgramsOpening(file);
    };

    // The recording: the frame by Enter from field to field, the diagnosis choice, the mode "1".
    day.Then("menu", [] { return MenuShown() && HasFocus(Menu()); }, [&] { key(Qt::Key_1); });
    day.Then("recording", [] {
      TFRegCM* r = Shown<TFRegCM>();
      return r != nullptr && QApplication::activeModalWidget() == nullptr && HasFocus(r);
    }, [&] {
      TFRegCM* r = Shown<TFRegCM>();
      day.Check("the name field has the keyboard", HasKeyboard(r, r->PIEdit->EditFIO));
      type(kPatient);
      key(Qt::Key_Return);
      type(QStringLiteral("58"));
      key(Qt::Key_Return);
      key(Qt::Key_Return);  // gender "М" kept
      key(Qt::Key_Return);  // the constitution: on to the first diagnosis, which opens its choice
    });
    day.Then("diagnosis", [] {
      QWidget* m = QApplication::activeModalWidget();
      return m != nullptr && m->windowTitle() == QStringLiteral("Выбор первого диагноза") && HasFocus(m);
    }, [&] { key(Qt::Key_Return); });  // "Обследование"
    const auto modesWithKeys = [] {
      TFRegCM* r = Shown<TFRegCM>();
      return r != nullptr && QApplication::activeModalWidget() == nullptr && HasFocus(r) &&
             QApplication::focusWidget() == r->eSelectedRegMode;
    };
    day.Then("modes", modesWithKeys, [&] {
      type(QStringLiteral("1"));
      key(Qt::Key_Return);
    });
    day.Then("electrodes", [] { return BoxSaying(kElectrodes) != nullptr; }, [&] { key(Qt::Key_Return); });
    // The module's monitor, cancelled: the recording window has the keyboard for another try.
    day.Then("monitor", [] { return HasFocus(ModalWithButton(QStringLiteral("Записать"))); }, [&] { key(Qt::Key_Escape); });
    day.Then("after-monitor", modesWithKeys, [&] {
      type(QStringLiteral("1"));
      key(Qt::Key_Return);
    });
    day.Then("electrodes-again", [] { return BoxSaying(kElectrodes) != nullptr; }, [&] { key(Qt::Key_Return); });
    day.Then("monitor-again", [] { return HasFocus(ModalWithButton(QStringLiteral("Записать"))); }, [&] {
      QWidget* m = QApplication::activeModalWidget();
      day.Check("the monitor's \"Записать\" has the keyboard", HasKeyboard(m, ButtonWithText(m, QStringLiteral("Записать"))));
      key(Qt::Key_Space);
    });
    day.Then("work", workWithKeys, [&] {
      day.Check("the new examination is shown", Glob().AnExamNum == first);
      printF1(1, "the monitor's cancel");
      QTest::mouseClick(Work()->BtnAssignDoctorDecision, Qt::LeftButton);
    });
    // "И": its question answered by Enter, the editor typed into and closed by Esc, saving.
    day.Then("assign-question", [] { return BoxSaying(QStringLiteral("Вы уверены, что хотите изменить компьютерное")) != nullptr; },
             [&] { key(Qt::Key_Return); });
    // The editor opens with the keyboard at the end of the text it starts from: the doctor types on.
    day.Then("editor", [] { return HasFocus(Shown<TFEditDecision>()); }, [&] {
      auto* e = Shown<TFEditDecision>();
      day.Check("the editor's text has the keyboard", HasKeyboard(e, e->rvDoctorDecision));
      day.Check("the caret is at the text's end", e->rvDoctorDecision->textCursor().atEnd() &&
                                                     !TextOf(e->rvDoctorDecision).isEmpty());
      key(Qt::Key_Return);
      type(text);
      key(Qt::Key_Escape);
    });
    day.Then("save-question", [] { return BoxSaying(QStringLiteral("Сохранить текст врачебного заключения?")) != nullptr; },
             [&] { key(Qt::Key_Return); });
    day.Then("after-editor", [&] { return workWithKeys() && Shown<TFEditDecision>() == nullptr; }, [&] {
      day.Check("the doctor's tab shows the text", TextOf(Work()->rvProtocol).contains(text));
      printF1(2, "\"И\"");
      QTest::mouseClick(Work()->BtnProtokol, Qt::LeftButton);  // the protocol's preview
    });
    // The report saved by "Сохранить" (Tab to it, Space) and opened by "Да" in the word processor, which
    // is then closed.
    day.Then("preview", [] { return HasFocus(Shown<TFPrintPreview>()); }, [&] {
      auto* p = Shown<TFPrintPreview>();
      for (int i = 0; i < 40 && QApplication::focusWidget() != p->BtnSaveDecision; ++i) key(Qt::Key_Tab);
      day.Check("Tab reaches \"Сохранить\"", HasKeyboard(p, p->BtnSaveDecision));
      if (OpensTheSavedReport())
        day.Check("the word processor is the user's program for RTF files",
                  RunScript(QStringLiteral(VELTRUM_SOURCE_DIR "/scripts/rtf-opener.sh"), {}).isEmpty());
      key(Qt::Key_Space);
    });
    QString saved;
    bool writerClosed = !OpensTheSavedReport();  // the next steps go on while this one waits for it
    day.Then("open-question", [] { return BoxSaying(QStringLiteral("Файл <")) != nullptr; }, [&] {
      saved = NamedFile(BoxSaying(QStringLiteral("Файл <"))->text());
      key(OpensTheSavedReport() ? Qt::Key_Return : Qt::Key_Escape);  // "Да" or "Нет"
    });
    // Once the file is given to the word processor the window the user is in says that it is being
    // opened: the preview here.
    day.Then("opening", [] {
      auto* p = Shown<TFPrintPreview>();
      return p != nullptr && QApplication::activeModalWidget() == p && NoteShown(p) == OpensTheSavedReport();
    }, [&] {
      auto* p = Shown<TFPrintPreview>();
      day.Check("the report is saved", QFileInfo(saved).isFile() && saved.endsWith(QStringLiteral(".rtf")));
      if (!OpensTheSavedReport()) return;
      seeWriterAndClose(p, saved);
      writerClosed = true;
    });
    day.Then("after-writer", [&] { return writerClosed && HasFocus(Shown<TFPrintPreview>()); }, [&] { key(Qt::Key_Escape); });
    day.Then("after-preview", [&] { return workWithKeys() && Shown<TFPrintPreview>() == nullptr; }, [&] {
      printF1(3, "the word processor opened from the preview");
      // "Протокол ▾": the button's menu, opened on its arrow.
      QToolButton* b = Work()->BtnProtokol;
      QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->width() - 3, b->height() / 2));
    });
    // "Сохранить на диск" saves through the preview the work window never shows; "Да" opens the report,
    // the work window says so and has the keyboard again once the word processor has closed.
    day.Then("protocol-menu", [] { return QApplication::activePopupWidget() == Work()->ProtokolMenu; }, [&] {
      QMenu* m = Work()->ProtokolMenu;
      for (int i = 0; i < 8 && (m->activeAction() == nullptr || m->activeAction()->text() != QStringLiteral("Сохранить на диск")); ++i)
        key(Qt::Key_Down);
      day.Check("the menu's keys reach \"Сохранить на диск\"",
                m->activeAction() != nullptr && m->activeAction()->text() == QStringLiteral("Сохранить на диск"));
      key(Qt::Key_Return);
    });
    QString savedFromWork;
    bool writerClosedFromWork = !OpensTheSavedReport();
    day.Then("save-question-from-work", [] { return BoxSaying(QStringLiteral("Файл <")) != nullptr; }, [&] {
      savedFromWork = NamedFile(BoxSaying(QStringLiteral("Файл <"))->text());
      day.Check("the preview stays hidden", Shown<TFPrintPreview>() == nullptr);
      key(OpensTheSavedReport() ? Qt::Key_Return : Qt::Key_Escape);
    });
    day.Then("opening-from-work", [] {
      return WorkReady() && Shown<TFPrintPreview>() == nullptr && NoteShown(Work()) == OpensTheSavedReport();
    }, [&] {
      day.Check("the report is saved from the work window", QFileInfo(savedFromWork).isFile());
      if (!OpensTheSavedReport()) return;
      seeWriterAndClose(Work(), savedFromWork);
      writerClosedFromWork = true;
    });
    day.Then("after-writer-from-work", [&] { return writerClosedFromWork && workWithKeys(); }, [&] {
      printF1(4, "the word processor opened from the work window");
      key(Qt::Key_Escape);  // stored, back to the menu
    });
    // The settings' colour chooser, cancelled by Esc.
    day.Then("menu-settings", [] { return MenuShown() && HasFocus(Menu()); }, [&] { key(Qt::Key_6); });
    day.Then("settings", [] { return HasFocus(Shown<TFSetup>()); }, [&] {
      auto* st = Shown<TFSetup>();
      for (int i = 0; i < 6 && st->PageControl->currentIndex() != 1; ++i) key(Qt::Key_Tab, Qt::ControlModifier);
      for (int i = 0; i < 40 && QApplication::focusWidget() != st->ColorButtons[1]; ++i) key(Qt::Key_Tab);
      day.Check("Tab reaches the first colour", HasKeyboard(st, st->ColorButtons[1]));
      key(Qt::Key_Space);
    });
    day.Then("colour-chooser", [] { return ModalWithKeyboard<QColorDialog>() != nullptr; }, [&] { key(Qt::Key_Escape); });
    day.Then("after-colour", [] { return ModalWithKeyboard<TFSetup>() != nullptr; }, [&] {
      auto* st = Shown<TFSetup>();
      day.Check("the colour's button has the keyboard again", HasKeyboard(st, st->ColorButtons[1]));
      key(Qt::Key_Escape);
    });
    day.Then("menu-archive", [] { return MenuShown() && HasFocus(Menu()); }, [&] { key(Qt::Key_2); });
    const auto archiveWithKeys = [] {
      auto* k = Shown<TFKatalog>();
      return k != nullptr && QApplication::activeModalWidget() == nullptr && HasFocus(k) &&
             QApplication::focusWidget() == k->ePacientNum;
    };
    day.Then("archive", archiveWithKeys, [&] { key(Qt::Key_Return); });  // the last examination
    day.Then("work-from-archive", workWithKeys, [&] {
      day.Check("the last examination is shown", Glob().AnExamNum == first);
      printF1(5, "the colour chooser");
      key(Qt::Key_Escape);  // back to the archive
    });
    // The group copy's folder chooser, opened by Alt+Down and cancelled by Esc.
    day.Then("archive-copy", archiveWithKeys, [&] { key(Qt::Key_F5); });
    day.Then("copy", [] { return ModalWithKeyboard<TFCopyECG>() != nullptr; }, [&] {
      auto* c = Shown<TFCopyECG>();
      day.Check("the source folder has the keyboard", HasKeyboard(c, c->eInFolder));
      key(Qt::Key_Down, Qt::AltModifier);
    });
    day.Then("folder-chooser", [] { return ModalWithKeyboard<QFileDialog>() != nullptr; }, [&] { key(Qt::Key_Escape); });
    day.Then("after-folder", [] { return ModalWithKeyboard<TFCopyECG>() != nullptr; }, [&] {
      auto* c = Shown<TFCopyECG>();
      day.Check("the source folder has the keyboard again", HasKeyboard(c, c->eInFolder));
      key(Qt::Key_Escape);
    });
    day.Then("archive-after-copy", archiveWithKeys, [&] { key(Qt::Key_Return); });
    day.Then("work-after-copy", workWithKeys, [&] {
      printF1(6, "the folder chooser");
      key(Qt::Key_Escape);
    });
    day.Then("archive-leave", archiveWithKeys, [&] { key(Qt::Key_Escape); });
    day.Then("leave", [] { return MenuShown() && HasFocus(Menu()); }, [&] { key(Qt::Key_0); });
    const int code = s.StartWith(day, real);
    QVERIFY2(day.Failure().isEmpty(), qPrintable(day.Failure()));
    QVERIFY(day.Finished());
    QCOMPARE(code, 0);
    QCOMPARE(s.Prints().size(), 6);
    for (int i = 0; i < 6; ++i) QVERIFY(PdfText(s.Print(i), 1, 1).contains(kPatient));
    const QJsonObject e = Show(s.data, first);
    QCOMPARE(e.value("name").toString(), kPatient);
    QVERIFY(e.value("doctor_conclusion").toString().contains(text));
    QVERIFY(!e.value("doctor_conclusion").toString().contains(QLatin1Char('\t')));
    QCOMPARE(LastNumber(s.data), first);
  }

  // The module check: the program started with -QOR records the module's test signal under the module's
  // number, shows it in the ECG work window and, on a click of the report pane, the check report.
  void moduleCheck() {
    Station s(QStringLiteral("module-check"));
    QString prepared = s.Prepare();
    QVERIFY2(prepared.isEmpty(), qPrintable(prepared));
    const int n = LastNumber(s.data) + 1;
    DayDriver day(s.shots);
    s.Module(R"({"signal": "verification"})");
    day.Then("menu", MenuShown, [&] {
      s.boxes.AnswerInput(QStringLiteral("0417"));  // "Введите номер кардиомодуля"
      s.boxes.Answer(BoxResult::Ok);                 // the test signal looks like swapped electrodes
      QTest::mouseClick(Menu()->Buttons[meVerification], Qt::LeftButton);
    });
    day.Then("check-work-window", [] {
      TFECGWork* w = Work();
      return w != nullptr && QApplication::activeModalWidget() == w && !TextOf(w->rvProtocol).isEmpty();
    }, [&] {
      TFECGWork* w = Work();
      day.Check("the module's ECG is shown", w->LblFIO->text().trimmed() == QStringLiteral("ПОВЕРКА КМ №0417"));
      day.Check("the work window has the keyboard", Within(kWindowSystemMs, [w] { return HasFocus(w); }));
      day.Check("the check report is shown on top of the work window",
                Within(kWindowSystemMs, [] { return OnTop(Shown<TFRealPov>()); }));
      QTest::mouseClick(w->rvProtocol->viewport(), Qt::LeftButton);
    });
    day.Then("check-report", [] { return Shown<TFRealPov>() != nullptr; }, [&] {
      auto* r = Shown<TFRealPov>();
      day.Check("the check report stays on top after a click in the work window",
                Within(kWindowSystemMs, [r] { return OnTop(r); }));
      day.Check("the check report has its heart rate", TextOf(r->rvProtocol).contains(QStringLiteral("ЧСС")));
      QTest::keyClick(Work(), Qt::Key_Escape);
    });
    day.Then("leave", MenuShown, [&] {
      day.Check("the report closed with the work window", Shown<TFRealPov>() == nullptr);
      s.boxes.Answer(BoxResult::Yes);
      QTest::mouseClick(Strip()->BtnCloseApp, Qt::LeftButton);
    });
    const int code = s.Start(day, {QStringLiteral("-QOR")});
    QVERIFY2(day.Failure().isEmpty(), qPrintable(day.Failure()));
    QVERIFY(day.Finished());
    QCOMPARE(code, 0);
    QCOMPARE(s.boxes.texts(), (QStringList{QStringLiteral("Возможно перепутаны электроды!"), kCloseQuestion}));
    const QJsonObject e = Show(s.data, n);
    QCOMPARE(e.value("name").toString(), QStringLiteral("ПОВЕРКА КМ №0417"));
    QCOMPARE(e.value("channels").toInt(), 12);
    QCOMPARE(LastNumber(s.data), n);
  }

  // The day with faults: pos.dta damaged before the start, the module unplugged at the first try, the
  // data folder refusing writes when the examination is saved. Each is told in Russian, the entries and the
  // recording stay, and the day goes on to a stored examination and a clean end.
  void faultedDay() {
    Station s(QStringLiteral("faulted-day"));
    QString prepared = s.Prepare();
    QVERIFY2(prepared.isEmpty(), qPrintable(prepared));
    const int first = LastNumber(s.data) + 1;
    std::ofstream(ResolveInFolder(s.data, files::kPos), std::ios::binary | std::ios::trunc) << "\x07";
    DayDriver day(s.shots);
    std::optional<veltrum::testing::WithoutFileOverride> asUser;
    struct Writable {
      fs::path dir;
      ~Writable() { SetReadOnly(dir, false); }
    } restore{s.data};
    s.Module(R"({"faults": {"unplugged": true}})");
    s.boxes.Answer(BoxResult::Ok);  // the last number restored
    s.boxes.Answer(BoxResult::Ok);  // and taken from the catalogue
    RegisterAndRecord(day, s.boxes, QStringLiteral("58"));
    s.boxes.Answer(BoxResult::Ok);  // "Нет связи с кардиомодулем!"
    day.Then("unplugged", [] { return Shown<TFRegCM>() != nullptr && QApplication::activeModalWidget() == nullptr; }, [&] {
      TFRegCM* r = Shown<TFRegCM>();
      day.Check("the entries stay", r->PIEdit->EditFIO->text() == kPatient && r->PIEdit->EditBirthYear->text() == "58");
      s.Module(R"({"rate": 80})");  // plugged in again
      s.boxes.Answer(BoxResult::Ok);
      QTest::mouseClick(r->Btn12Leads, Qt::LeftButton);
    });
    day.Then("recorded", WorkReady, [&] {
      day.Check("the new examination is shown", Glob().AnExamNum == first);
      SetReadOnly(s.data, true);
      asUser.emplace();
      s.boxes.Answer(BoxResult::Ok);  // the failed save
      QTest::keyClick(Work(), Qt::Key_Escape);
    });
    day.Then("save-failed", WorkReady, [&] {
      day.Check("the work window stays with the examination", Glob().AnExamNum == first &&
                                                                 Work()->LblFIO->text().trimmed() == kPatient);
      asUser.reset();
      SetReadOnly(s.data, false);
      QTest::keyClick(Work(), Qt::Key_Escape);
    });
    day.Then("leave", MenuShown, [&] {
      s.boxes.Answer(BoxResult::Yes);
      QTest::mouseClick(Strip()->BtnCloseApp, Qt::LeftButton);
    });
    const int code = s.Start(day);
    asUser.reset();
    QVERIFY2(day.Failure().isEmpty(), qPrintable(day.Failure()));
    QVERIFY(day.Finished());
    QCOMPARE(code, 0);
    // Each fault told in Russian, in the order met.
    QCOMPARE(s.boxes.texts(),
             (QStringList{QStringLiteral("При загрузке данных произощла следующая ошибка:\r<Номер последнего исследования не мог "
                                         "быть прочитан\rПрограмма воостановила одно из предыдущих значений>\rПожалуйста, не "
                                         "забудьте проверить правильность установки последнего исследования в каталоге!"),
                          QStringLiteral("Номер последнего исследования взят по каталогу: %1 (в файле номера было %2)")
                              .arg(first - 1)
                              .arg(first - 2),
                          kElectrodes, QStringLiteral("Нет связи с кардиомодулем!"), kElectrodes,
                          QStringLiteral("ЭКГ не сохранена: Нет доступа к файлу veltrum.jnl"), kCloseQuestion}));
    QCOMPARE(s.boxes.pending(), 0);
    // The archive's last examination before the day is untouched; the day's one follows it.
    QCOMPARE(Show(s.data, first - 1).value("name").toString(), QStringLiteral("Пациент %1").arg(first - 1));
    const QJsonObject e = Show(s.data, first);
    QCOMPARE(e.value("name").toString(), kPatient);
    QCOMPARE(e.value("channels").toInt(), 12);
    QCOMPARE(LastNumber(s.data), first);
  }
};

QTEST_MAIN(ClinicDayTest)
#include "clinic_day_test.moc"


