// The program veltrum: its run on a made archive driven through the windows (modes switched, ended
// through the close question), and its single instance between real processes.
#include <QtTest>

#include <QProcess>

#include "app/program_entry.h"
#include "app/veltrum_windows.h"
#include "archive/glob.h"
#include "archive_folders.h"
#include "platform/single_instance.h"
#include "recording_message_boxes.h"
#include "ui/base.h"
#include "ui/placeholder_form.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;

namespace {

// Finds a window by its dynamic type among the application's top-level widgets, since the windows
// made inside RunWorkstation are not handed to the test. An empty name accepts the first widget of
// type W; a name tells apart windows that share a class. The result is null as long as no such
// window exists, which the polling script below relies on.
template <class W>
W* Window(const QString& name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* found = dynamic_cast<W*>(w); found != nullptr && (name.isEmpty() || w->objectName() == name))
      return found;
  return nullptr;
}

// Sorted because topLevelWidgets promises no order, so the joined text can be compared exactly. A
// window without an object name is left out even when it is visible.
QStringList VisibleWindows() {
  QStringList names;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !w->objectName().isEmpty()) names << w->objectName();
  names.sort();
  return names;
}

}  // namespace

// Two tests drive app::RunWorkstation inside this process, one builds the window set directly, and
// the last starts the real executable, because a single instance can only be shown between
// processes. Answers to boxes are queued before the action that shows them.
class VeltrumProgramTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempRoot> root_;

 private slots:
  // Qt Test calls init and cleanup around each test function, also after a failed check, so every
  // test gets its own empty folder tree.
  void init() { root_ = std::make_unique<TempRoot>(); }
  void cleanup() { root_.reset(); }

  // The whole program on an empty archive of 5: main menu, recording placeholder and back, the archive
  // refused as empty, then the close question answered No, then Yes, which ends the run with 0.
  void runSwitchesModesAndEndsThroughTheCloseQuestion() {
    const fs::path archive = *root_ / "DTA";
    QVERIFY(MakeTestArchive(archive, 5));
    // With ekgd.dta gone, start-up has to write it anew; the size check at the end proves that it
    // did.
    fs::remove(ResolveInFolder(archive, files::kEkgd));
    RecordingMessageBoxes boxes;
    QStringList seen;
    QString failure;
    // Keeps only the first failure, with the windows visible at that moment. A QVERIFY here would
    // leave just the lambda while the program ran on, so the verdict waits until the run has
    // ended.
    auto step = [&](const QString& what, bool ok) {
      if (!ok && failure.isEmpty()) failure = what + " with " + VisibleWindows().join(",");
    };
    // The script runs once the loop has shown the strip and the first mode (start-up lets events
    // through while it writes ekgd.dta, before any other window exists).
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* base = Window<TFBase>("");
      auto* menu = Window<TFMainMenuPlaceholder>("TFMainMenu");
      if (base == nullptr || !base->isVisible() || menu == nullptr || !menu->isVisible()) return;
      // Stopped before the first click so that the script cannot start a second time; the 20 s
      // timer also takes an active poll to mean that the menu never appeared.
      poll.stop();
      step("menu first", base->VeltrumWorkMode() == vwmMainMenu);
      seen << VisibleWindows().join(",");
      menu->ModeButtons[vwmRegCM]->click();
      seen << VisibleWindows().join(",");
      step("recording", base->VeltrumWorkMode() == vwmRegCM);
      Window<TFPlaceholder>("TFRegCM")->BtnClose->click();
      seen << VisibleWindows().join(",");
      step("back to menu", base->VeltrumWorkMode() == vwmMainMenu);
      // Queued first, because the click shows the box and returns only after it is answered. The
      // refusal leaves the menu in place, hence the fourth "TFMainMenu" in the expected list.
      boxes.Answer(BoxResult::Ok);
      menu->ModeButtons[vwmCatalog]->click();
      seen << VisibleWindows().join(",");
      step("empty archive", base->VeltrumWorkMode() == vwmMainMenu);
      boxes.Answer(BoxResult::No);
      base->BtnCloseApp->click();
      step("still open after No", base->isVisible());
      boxes.Answer(BoxResult::Yes);
      base->BtnCloseApp->click();
    });
    // Started ahead of RunWorkstation, which blocks until the program ends; the ticks are
    // delivered by the event loop inside that call.
    poll.start();
    QTimer::singleShot(20000, [&] {
      if (poll.isActive()) step("no main menu", false), qApp->quit();
    });
    const int code = app::RunWorkstation(*qApp, (*root_ / "prog").string(), {archive.string()}, boxes);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(code, 0);
    QCOMPARE(seen, QStringList({"TFMainMenu", "TFRegCM", "TFMainMenu", "TFMainMenu"}));
    QCOMPARE(boxes.texts(), QStringList({"В архиве нет ни одной ЭКГ!", "Вы уверены, что хотите выйти из программы?",
                                         "Вы уверены, что хотите выйти из программы?"}));
    // One record of kTarrdSize for each of the 5 slots, although the archive holds no examination.
    QCOMPARE(fs::file_size(ResolveInFolder(archive, files::kEkgd)), 5u * kTarrdSize);
    QCOMPARE(QApplication::applicationName(), QString("Veltrum12"));
    QVERIFY(Startup().LongCaption.starts_with(Startup().ShortCaption));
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
    {
      // The inner scope destroys this set of windows before the failing one is built.
      app::TVeltrumWindows windows((*root_ / "prog").string(), {archive.string()}, boxes);
      QCOMPARE(windows.CreationOrder(), order);
      QCOMPARE(windows.FPacientInfoEdit->windowTitle(), QString("Паспортные данные пациента"));
      QCOMPARE(windows.FVeltLists->windowTitle(), QString("Выбор участка"));
      QCOMPARE(windows.FDgnSelector->windowTitle(), QString("Выбор диагноза"));
      QCOMPARE(windows.FBase().windowTitle(), QString("Велтрум-12 для Windows"));
    }
    // The folder "none" is never created, so start-up stops after the strip, which then reports
    // itself terminated.
    app::TVeltrumWindows failed((*root_ / "prog").string(), {(*root_ / "none").string()}, boxes);
    QCOMPARE(failed.CreationOrder(), QStringList{"TFBase"});
    QVERIFY(failed.FBase().Terminated());
  }

  void runWithoutArchiveEndsWithTheError() {
    RecordingMessageBoxes boxes;
    boxes.Answer(BoxResult::Ok);
    const int code = app::RunWorkstation(*qApp, (*root_ / "prog").string(), {(*root_ / "none").string()}, boxes);
    // The same failed start-up seen from outside: one error box, then exit code 1 instead of 0.
    QCOMPARE(code, 1);
    QCOMPARE(boxes.texts(), QStringList{"База данных не найдена! Программа будет закрыта"});
  }

  // A second start ends at once with 0; after the first is killed, a start runs again.
  void secondProcessEndsAtOnce() {
    const fs::path archive = *root_ / "DTA";
    QVERIFY(MakeTestArchive(archive, 3));
    // The lock file the program itself uses, so the test can watch it from outside.
    const fs::path lock = RuntimeFolder() / kInstanceLockName;
    auto start = [&](QProcess& p) {
      p.setProgram(QStringLiteral(VELTRUM_PROGRAM));
      p.setArguments({QString::fromStdString(archive.string())});
      p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      p.start();
      QVERIFY(p.waitForStarted());
    };
    // True only while another process holds the lock; a probe that gets the lock itself counts as
    // false. The probe lives for one call, so each retry begins with a new one.
    auto holdsTheLock = [&] {
      SingleInstance probe;
      return probe.Acquire(lock) == InstanceLock::AlreadyRunning;
    };
    QProcess first;
    start(first);
    // waitForStarted tells only that the process was launched. Without this wait the second
    // process could reach the lock before the first and become the running instance.
    QTRY_VERIFY_WITH_TIMEOUT(holdsTheLock(), 20000);
    QProcess second;
    start(second);
    QVERIFY(second.waitForFinished(10000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    first.kill();  // SIGKILL: nothing is cleaned up
    QVERIFY(first.waitForFinished(10000));
    QProcess third;
    start(third);
    // The first process is dead by now, so a held lock can only be the third one's: the killed
    // process left nothing behind that blocks a new start.
    QTRY_VERIFY_WITH_TIMEOUT(holdsTheLock(), 20000);
    QCOMPARE(third.state(), QProcess::Running);
    third.kill();
    QVERIFY(third.waitForFinished(10000));
  }
};

// Creates the QApplication that the tests pass on as qApp.
QTEST_MAIN(VeltrumProgramTest)
#include "veltrum_program_test.moc"
