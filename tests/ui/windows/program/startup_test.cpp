// The main window's work: the command line, start-up with its files, the first work mode, the
// work-mode switch with fake windows, the close guard, the single-ECG start and run, the tele-ECG job.
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "archive/services.h"
#include "archive_folders.h"
#include "platform/codepage.h"
#include "platform/ini_profile.h"
#include "platform/message_box.h"
#include "recording_message_boxes.h"
#include "ui/windows/program/base.h"
#include "ui/windows/program/base_work.h"
#include "ui/windows/program/command_line.h"
#include "ui/windows/progress_control.h"
#include "ui/windows/program/tele_job.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;

Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(veltrum::ui::TVeltrumWorkMode)

namespace {

// Program texts are in code page 1251 while the literals here are UTF-8, so a text has to pass
// through here before it is compared.
QString U(const std::string& ansi) { return QString::fromStdString(codepage::Ansi1251ToUtf8(ansi)); }

// A work window that remembers how it was opened: where, how often, and the mode it saw.
template <class I>
class Fake : public I {
 public:
  // Only the pointer to the name and a reference to the work are kept, so the name must be a
  // literal and the work must outlive the fake. The tests get the latter by declaring the work
  // before its FakeWindows.
  Fake(const char* name, const TBaseWork& work) : Name(name), work_(work) {}
  bool IsShown() const override { return Shown; }
  void CloseWindow() override { Shown = false; }
  void ShowAt(const TPlacement& p) override {
    Shown = true;
    Opened(p);
  }
  // Returns at once and leaves Shown alone, so a modal run does not appear in ShownNames; tests
  // look at ModalRuns instead. OnModal runs after the opening is noted and plays the user's part
  // while the window is up.
  int ShowModalAt(const TPlacement& p) override {
    ++ModalRuns;
    Opened(p);
    if (OnModal) OnModal();
    return 1;
  }
  const char* Name;
  bool Shown = false;
  int Opens = 0, ModalRuns = 0;
  TPlacement At;
  // Empty until the first opening, so it may be dereferenced only after ShowAt or ShowModalAt has
  // run.
  std::optional<TVeltrumWorkMode> ModeSeen;
  std::function<void()> OnModal;

 private:
  // The mode is read at the moment of opening, not when the test looks later. A switch that opened
  // the window first and set its mode afterwards would be caught this way.
  void Opened(const TPlacement& p) {
    ++Opens;
    At = p;
    ModeSeen = work_.VeltrumWorkMode();
  }
  const TBaseWork& work_;
};

class FakeMenu : public Fake<TMainMenuWindow> {
 public:
  using Fake::Fake;
  void FocusCatalogButton() override { ++CatalogFocus; }
  void ShowArchiveNotRead(bool notRead) override { ArchiveNotRead = notRead; }
  int CatalogFocus = 0;
  bool ArchiveNotRead = false;
};

class FakeOrlix : public Fake<TOrlixWindow> {
 public:
  using Fake::Fake;
  TOrlixStatus OrlixStatus() override { return Status; }
  TOrlixStatus Status = TOrlixStatus::Normal;
};

class FakeKatalog : public Fake<TCatalogWindow> {
 public:
  using Fake::Fake;
  int ActualListSize() const override { return Size; }
  void SetDinMode(bool on) override { DinMode = on; }
  void SetPacientNum(std::int32_t n) override { Selected = n; }
  void LoadOnePacientRec(std::int32_t n) override { Refreshed.push_back(n); }
  std::int32_t PacientNum() const override { return Selected; }
  int SelectedRow() const override { return -1; }
  int RowCount() const override { return Size; }
  std::int32_t RowNumber(int row) const override { return row + 1; }
  void SelectRow(int) override {}
  // One record by default, so the archive counts as filled; a test sets 0 to get the empty-archive
  // path.
  int Size = 1;
  // Starts as true so that the switch to the archive has something to turn off; with false the
  // check in switchMatrix would pass even if SetDinMode were not called.
  bool DinMode = true;
  std::int32_t Selected = 0;
  std::vector<std::int32_t> Refreshed;
};

class FakeECGWork : public Fake<TECGWorkWindow> {
 public:
  using Fake::Fake;
  void Processing() override {
    ++Analyses;
    if (FailAnalysis) throw std::runtime_error("analysis failed");
  }
  void AddStatInfo() override { ++StatAdds; }
  // The whole stream comes back as a single text, byte for byte, so an empty stream gives one
  // empty item and not an empty list.
  std::vector<std::string> ProtocolItemTexts(const std::vector<std::uint8_t>& stream) override {
    return {std::string(stream.begin(), stream.end())};
  }
  int Analyses = 0, StatAdds = 0;
  bool FailAnalysis = false;
};

class FakeDoctorWait : public TDoctorWaitWindow {
 public:
  int ShowModal() override { return Result; }
  // In the tele job 1 leads to a modal run of the work window, while 2 leaves the computer's
  // conclusion as the answer.
  int Result = 2;
};

constexpr TScreenArea kScreen{1280, 1000};
// The strip takes the top 92 rows, so the rest is 1000 - 92 = 908 high.
const TPlacement kUnder{0, 92, 1280, 908};
const TPlacement kOver{0, 0, 1280, 1000};

// The fake windows bound to one main window's work.
struct FakeWindows {
  explicit FakeWindows(TBaseWork& w)
      : menu("menu", w), regCM("regCM", w), orlix("orlix", w), orlix06("orlix06", w), tele("tele", w),
        katalog("katalog", w), ecg("ecg", w) {
    // The work receives addresses of members, so this object must not be copied or moved while the
    // work may use its windows. The order in the list matters: orlix and orlix06 are of one class,
    // and swapping them would compile without a word.
    w.SetWindows({&menu, &regCM, &orlix, &orlix06, &tele, &katalog, &ecg, &doctorWait});
    w.SetScreen(kScreen);
  }
  /// The names of the windows shown now.
  QStringList ShownNames() const {
    QStringList names;
    // The order of this list is the order of the names in the joined result. The doctor-wait fake
    // is not a TWorkWindow and so cannot be listed.
    for (const auto* f : std::initializer_list<const TWorkWindow*>{&menu, &regCM, &orlix, &orlix06, &tele, &katalog, &ecg})
      if (f->IsShown()) names << Named(f);
    return names;
  }
  // The interface has no name, since Name belongs to the separate Fake instances, so windows are
  // told apart by address. The last return serves as the ecg case: a window added to the list
  // above without its own line here would be reported as "ecg".
  QString Named(const TWorkWindow* f) const {
    if (f == &menu) return "menu";
    if (f == &regCM) return "regCM";
    if (f == &orlix) return "orlix";
    if (f == &orlix06) return "orlix06";
    if (f == &tele) return "tele";
    if (f == &katalog) return "katalog";
    return "ecg";
  }
  FakeMenu menu;
  Fake<TWorkWindow> regCM;
  FakeOrlix orlix, orlix06;
  Fake<TWorkWindow> tele;
  FakeKatalog katalog;
  FakeECGWork ecg;
  FakeDoctorWait doctorWait;
};

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempRoot> root_;
  RecordingMessageSink messages_;
  // The sink that was installed before the test, put back by cleanup.
  MessageSink* previous_ = nullptr;

  fs::path Program() const { return *root_ / "prog"; }
  // The archive lies in DTA beside the program, which is where StartFolders looks when no path is
  // given. That is why many tests can call FormCreate with an empty argument list.
  fs::path Archive() const { return Program() / "DTA"; }
  QStringList MessageTexts() const {
    QStringList t;
    for (const auto& m : messages_.shown) t << U(m.text);
    return t;
  }

 private slots:
  // Qt Test calls this before each data row, so no row sees files left by another. The sink object
  // lives as long as the test class, hence its list is emptied here.
  void init() {
    root_ = std::make_unique<TempRoot>();
    QVERIFY(MakeTestArchive(Archive(), 7));
    messages_.shown.clear();
    previous_ = SetMessages(&messages_);
  }
  // Runs after a failed test as well. The test's work and its database were locals and are gone by
  // now, so the global database pointer is cleared to keep it from pointing at one of them, and
  // the folder goes last.
  void cleanup() {
    SetMessages(previous_);
    SetMainDB(nullptr);
    root_.reset();
  }

  void commandLine_data() {
    QTest::addColumn<std::vector<std::string>>("args");
    QTest::addColumn<bool>("debugBuild");
    QTest::addColumn<QString>("flags");  // S A L Q in this order, "-" when clear
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dataFolder");  // "DTA" = beside the program
    for (bool debug : {false, true}) {
      const char* d = debug ? " (debug)" : "";
      // Each case is entered twice, once per build kind, and the lambda picks the expected data
      // folder for that kind. The suffix keeps the two row names apart.
      auto row = [&](const char* name, std::vector<std::string> args, const char* flags, const char* path,
                     const char* release, const char* debugFolder) {
        QTest::newRow(qPrintable(QString(name) + d))
            << args << debug << QString(flags) << QString(path) << QString(debug ? debugFolder : release);
      };
      row("none", {}, "----", "", "DTA", "DTA");
      row("-S X", {"-S", "/x/ecg"}, "S---", "/x/ecg", "DTA", "/x/ecg");
      // This row and the next hold the same options in different order: -A counts when it comes
      // before -S and is dropped when it comes after.
      row("-A -S: both set", {"-A", "-S"}, "SA--", "", "DTA", "DTA");
      row("-S -A: single only", {"-S", "-A"}, "S---", "", "DTA", "DTA");
      // -L brings single mode with it and clears an earlier -A. In single mode the release build
      // keeps DTA as the data folder, since the path names the source of the ECG; the debug build
      // takes the path itself.
      row("-A -L: -L cancels -A", {"-A", "-L", "/x/a"}, "S-L-", "/x/a", "DTA", "/x/a");
      row("two paths, the last counts", {"/x/one", "/x/Two"}, "----", "/x/Two", "/x/Two", "/x/Two");
      // Blanks around an argument are cut and the case of an option does not matter, but the case
      // of a path is kept, as "/x/Two" above shows.
      row("lower case, blanks", {" -qor ", " /x/a "}, "---Q", "/x/a", "/x/a", "/x/a");
      row("empty argument ignored", {"", "  ", "-single"}, "S---", "", "DTA", "DTA");
      row("unknown option ignored", {"-foo", "/x/a", "-ARCHIVE"}, "-A--", "/x/a", "/x/a", "/x/a");
    }
  }
  void commandLine() {
    QFETCH(std::vector<std::string>, args);
    QFETCH(bool, debugBuild);
    const TCommandLine cl = ParseCommandLine(args, false, false);
    QString flags = QString(cl.SingleMode ? "S" : "-") + (cl.ArchiveMode ? "A" : "-") + (cl.LastMode ? "L" : "-") +
                    (cl.QORMode ? "Q" : "-");
    QTEST(flags, "flags");
    QTEST(QString::fromStdString(cl.Path), "path");
    QVERIFY(!cl.EnableTeleWork && !cl.TeleJobMode());
    const TStartFolders f = StartFolders("/prog", debugBuild, cl);
    QFETCH(QString, dataFolder);
    // "DTA" in the table stands for the folder beside the program, here /prog/DTA; other values
    // are compared as they are. The US folder stays beside the program whatever the path is.
    QCOMPARE(QString::fromStdString(f.DBDir), dataFolder == "DTA" ? QString("/prog/DTA") : dataFolder);
    QCOMPARE(QString::fromStdString(f.USDir), QString("/prog/US"));
  }

  // The two other dialects, selected by the configuration switches.
  void commandLineDialects() {
    // With the tele switch on, -S is no longer an option that sets single mode. The same -T that
    // works here has no effect two checks below, where the switch is off.
    const TCommandLine tele = ParseCommandLine({"-S", " -tele ", "/x/a"}, true, false);
    QVERIFY(tele.EnableTeleWork && !tele.SingleMode);
    QCOMPARE(tele.Path, std::string("/x/a"));
    QVERIFY(ParseCommandLine({"-T"}, true, false).EnableTeleWork);
    QVERIFY(!ParseCommandLine({"-T"}, false, false).EnableTeleWork);
    // In the job dialect the blank argument is passed over and the folder lands in TeleJobFolder,
    // leaving Path empty; -S sets nothing.
    const TCommandLine job = ParseCommandLine({"", "/jobs/1/Measure", "-S"}, false, true);
    QCOMPARE(job.TeleJobFolder, std::string("/jobs/1/Measure"));
    QVERIFY(job.TeleJobMode() && !job.SingleMode && job.Path.empty());
  }

  // An archive of 7 lacking its optional files: made at 7 records each, the recordings' files in a
  // progress window counting to 100%, in the order ekgp, ekgd, then dgncodes.
  void startUpFiles_data() {
    QTest::addColumn<std::vector<std::string>>("args");
    QTest::addColumn<bool>("recordings");  // ekgp.dta and ekgd.dta are made
    // Qt Test calls a _data function before init, when the temporary folder does not exist yet.
    // The tables therefore carry words such as SOURCE and ARCHIVE, which the test body replaces
    // with real paths.
    const std::string single = "SOURCE";   // replaced by an ECG folder
    QTest::newRow("no flag") << std::vector<std::string>{"ARCHIVE"} << true;
    QTest::newRow("-A") << std::vector<std::string>{"ARCHIVE", "-A"} << false;
    QTest::newRow("-S") << std::vector<std::string>{"-S", single} << false;
  }
  void startUpFiles() {
    QFETCH(std::vector<std::string>, args);
    QFETCH(bool, recordings);
    const fs::path source = *root_ / "ecg";
    QVERIFY(MakeTestArchive(source, 1));
    for (std::string& a : args) {
      if (a == "ARCHIVE") a = Archive().string();
      if (a == "SOURCE") a = source.string();
    }
    for (std::string_view f : {files::kEkgp, files::kEkgd, files::kDgnCodes}) fs::remove(ResolveInFolder(Archive(), f));

    std::unique_ptr<TFProgressControl> window;
    const FileCreationProgress shown = ProgressWindowFeedback(window);
    QStringList labels, order;
    FileCreationProgress watched = shown;
    // Each time a progress count begins, the optional files already present are noted, followed by
    // a bar. The expected "|", "ekgp.dta", "|" thus says that nothing existed at the first count,
    // only ekgp.dta at the second, and that dgncodes.dta was made later without a count of its
    // own.
    watched.Begin = [&] {
      for (std::string_view f : {files::kEkgp, files::kEkgd, files::kDgnCodes})
        if (FileExistsInFolder(Archive(), f)) order << QString::fromLatin1(f.data(), f.size());
      order << "|";
      shown.Begin();
    };
    watched.Step = [&](int k, int n) {
      shown.Step(k, n);
      // A failed check leaves only this lambda, not the test: the failure is recorded and
      // FormCreate goes on.
      QVERIFY(window && window->isVisible());
      QCOMPARE(window->ProgressBar->value(), k);
      QCOMPARE(window->ProgressBar->maximum(), 7);
      labels << window->LblCount->text();
    };
    TBaseWork work;
    QVERIFY(work.FormCreate(Program().string(), args, watched));
    // The window must be gone by the time the start-up returns, or it would stay over the program.
    QVERIFY(!window);
    // Percentages are cut, not rounded: 2 of 7 is 28.57 and shows 28%, 6 of 7 is 85.7 and shows
    // 85%.
    const QStringList one = {"14%", "28%", "42%", "57%", "71%", "85%", "100%"};
    QCOMPARE(labels, recordings ? one + one : QStringList());
    QCOMPARE(order, recordings ? QStringList({"|", "ekgp.dta", "|"}) : QStringList());
    QCOMPARE(fs::file_size(ResolveInFolder(Archive(), files::kDgnCodes)), 7u * Zaklu::kSize);
    QCOMPARE(FileExistsInFolder(Archive(), files::kEkgp), recordings);
    QCOMPARE(FileExistsInFolder(Archive(), files::kEkgd), recordings);
    if (recordings) QCOMPARE(fs::file_size(ResolveInFolder(Archive(), files::kEkgd)), 7u * kTarrdSize);
    QVERIFY(messages_.shown.empty());
  }

  // A settings profile that is no regular file of bounded size (here one of 100 MB whose first key would
  // be found) is told once at the start, and the program starts with the defaults.
  void startUpWithAProfileThatIsNotReadTellsIt() {
    const fs::path ini = EcgIniPath();
    fs::create_directories(ini.parent_path());
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // the next line changes its size.
    std::ofstream(ini, std::ios::binary) << "[Options]\r\nFilterMaxErrors=4\r\n";
    // Growing the file leaves its beginning intact, so the key stays readable at the front. The
    // size is 104857600 bytes, against the limit of 262144 that the message names.
    fs::resize_file(ini, 100u << 20);
    TBaseWork work;
    const bool started = work.FormCreate(Program().string(), {});
    // Removed before the first check, because a failing check returns from the test and would
    // leave the oversized profile to the tests that follow.
    fs::remove(ini);
    QVERIFY(started);
    QCOMPARE(MessageTexts(), QStringList{QString::fromStdString("Файл настроек " + ini.string() +
                                                                " не прочитан (он больше 256 КиБ): настройки взяты по умолчанию")});
    QCOMPARE(messages_.shown[0].kind, MessageKind::Warning);
  }

  void startUpWithoutArchiveEnds() {
    fs::remove(ResolveInFolder(Archive(), files::kDan));
    TBaseWork work;
    QVERIFY(!work.FormCreate(Program().string(), {}));
    QCOMPARE(MessageTexts(), QStringList{"База данных не найдена! Программа будет закрыта"});
    // Unlike the optional files in startUpFiles, this one must not be made anew: an empty archive
    // in place of a lost one would hide the loss.
    QVERIFY(!FileExistsInFolder(Archive(), files::kDan));
  }

  // FormShow's first mode per flag set, with the window it opens.
  void firstMode_data() {
    QTest::addColumn<std::vector<std::string>>("args");
    QTest::addColumn<TVeltrumWorkMode>("mode");
    QTest::addColumn<QString>("opened");
    QTest::newRow("none") << std::vector<std::string>{} << vwmMainMenu << "menu";
    QTest::newRow("-A") << std::vector<std::string>{"-A"} << vwmCatalog << "katalog";
    QTest::newRow("-L") << std::vector<std::string>{"-L"} << vwmSingleECGWork << "ecg (modal)";
    QTest::newRow("-S folder") << std::vector<std::string>{"-S", "SOURCE"} << vwmSingleECGWork << "ecg (modal)";
    QTest::newRow("-A -S folder") << std::vector<std::string>{"-A", "-S", "SOURCE"} << vwmSingleECGWork
                                  << "ecg (modal)";
  }
  void firstMode() {
    QFETCH(std::vector<std::string>, args);
    const fs::path source = *root_ / "ecg";
    QVERIFY(MakeTestArchive(source, 1));
    for (std::string& a : args)
      if (a == "SOURCE") a = source.string();
    TBaseWork work;
    QVERIFY(work.FormCreate(Program().string(), args));
    FakeWindows w(work);
    int ended = 0;
    work.CloseMain = [&ended] { ++ended; };
    work.FormShow();
    QTEST(work.VeltrumWorkMode(), "mode");
    QString opened = w.ShownNames().join(",");
    // The modal fake does not count as shown, so the single-ECG run needs a name of its own here.
    if (w.ecg.ModalRuns == 1) opened = "ecg (modal)";
    QTEST(opened, "opened");
    QCOMPARE(ended, w.ecg.ModalRuns);  // the single-ECG run ends the program
    QVERIFY(messages_.shown.empty());
  }

  // Each switch starts with every window open that the switch must close; afterwards at most one is
  // open, where the mode puts it, and it saw its own mode while it opened.
  void switchMatrix_data() {
    QTest::addColumn<TVeltrumWorkMode>("mode");
    QTest::addColumn<int>("orlix");  // 0: no import available, 3 / 6: that one
    QTest::addColumn<int>("orlixStatus");
    QTest::addColumn<int>("archiveSize");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("over");  // over the whole work area, else under the strip
    QTest::addColumn<TVeltrumWorkMode>("finalMode");
    QTest::addColumn<QString>("message");
    const int normal = int(TOrlixStatus::Normal);
    QTest::newRow("main menu") << vwmMainMenu << 0 << normal << 1 << "menu" << false << vwmMainMenu << "";
    QTest::newRow("recording") << vwmRegCM << 0 << normal << 1 << "regCM" << false << vwmRegCM << "";
    QTest::newRow("recording again") << vwmRegCMRepeatReg << 0 << normal << 1 << "regCM" << false
                                     << vwmRegCMRepeatReg << "";
    QTest::newRow("archive") << vwmCatalog << 0 << normal << 1 << "katalog" << true << vwmCatalog << "";
    // An archive with no records sends the switch back to the main menu with a message, so the
    // final mode differs from the one asked for.
    QTest::newRow("archive empty") << vwmCatalog << 0 << normal << 0 << "menu" << false << vwmMainMenu
                                   << "В архиве нет ни одной ЭКГ!";
    QTest::newRow("ECG work") << vwmECGWork << 0 << normal << 1 << "ecg" << true << vwmECGWork << "";
    // With the gate closed no window opens and no message appears, yet the mode stays as
    // requested. The rows for a device that fails behave differently: they fall back to the menu
    // and say why.
    QTest::newRow("import closed gate") << vwmRegOrlix << 0 << normal << 1 << "" << false << vwmRegOrlix << "";
    QTest::newRow("import 06 closed gate") << vwmRegOrlix06 << 0 << normal << 1 << "" << false << vwmRegOrlix06 << "";
    QTest::newRow("import") << vwmRegOrlix << 3 << normal << 1 << "orlix" << false << vwmRegOrlix << "";
    QTest::newRow("import 06") << vwmRegOrlix06 << 6 << normal << 1 << "orlix06" << false << vwmRegOrlix06 << "";
    QTest::newRow("import, no device") << vwmRegOrlix << 3 << int(TOrlixStatus::NotConnected) << 1 << "menu" << false
                                       << vwmMainMenu << "Нет связи с кардиографом!";
    QTest::newRow("import 06, device empty") << vwmRegOrlix06 << 6 << int(TOrlixStatus::Empty) << 1 << "menu"
                                             << false << vwmMainMenu << "В кардиографе нет зарегистрированных ЭКГ!";
    QTest::newRow("import, list unreadable") << vwmRegOrlix << 3 << int(TOrlixStatus::ListUnreadable) << 1 << "menu"
                                             << false << vwmMainMenu << "Не удалось прочитать список ЭКГ кардиографа!";
    QTest::newRow("telephone closed gate") << vwmRegTele << 0 << normal << 1 << "" << false << vwmRegTele << "";
    QTest::newRow("tele job closed gate") << vwmRegTeleQOR << 0 << normal << 1 << "" << false << vwmRegTeleQOR << "";
    QTest::newRow("single work closed gate") << vwmSingleECGWork << 0 << normal << 1 << "" << false
                                             << vwmSingleECGWork << "";
  }
  void switchMatrix() {
    QFETCH(TVeltrumWorkMode, mode);
    QFETCH(int, orlix);
    QFETCH(int, orlixStatus);
    QFETCH(int, archiveSize);
    QFETCH(QString, opened);
    QFETCH(bool, over);
    TBaseWork work;
    QVERIFY(work.FormCreate(Program().string(), {}));
    FakeWindows w(work);
    work.SetUseOrlix03(orlix == 3);
    work.SetUseOrlix06(orlix == 6);
    w.orlix.Status = w.orlix06.Status = static_cast<TOrlixStatus>(orlixStatus);
    w.katalog.Size = archiveSize;
    int ended = 0;
    work.CloseMain = [&ended] { ++ended; };
    // The windows start over the whole work area, so one expected under the strip must really have
    // been placed anew by the switch.
    for (TWorkWindow* f : std::initializer_list<TWorkWindow*>{&w.menu, &w.regCM, &w.katalog, &w.ecg})
      f->ShowAt(kOver);
    // The import windows are opened beforehand only where an import is available; the other rows
    // make no claim about closing them.
    if (orlix != 0) {
      w.orlix.ShowAt(kOver);
      w.orlix06.ShowAt(kOver);
    }
    // Neither 1 nor 3, the values checked below, so those checks pass only if the switch itself
    // wrote them.
    Glob().ProcessMode = 2;

    work.SetVeltrumWorkMode(mode);
    QCOMPARE(w.ShownNames().join(","), opened);
    QTEST(work.VeltrumWorkMode(), "finalMode");
    QFETCH(QString, message);
    QCOMPARE(MessageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(ended, 0);
    // A closed gate ends the row here, as there is no window whose place could be compared.
    if (opened.isEmpty()) return;
    auto check = [&](auto& f) {
      QCOMPARE(f.At, over ? kOver : kUnder);
      // A fallback to the menu must have changed the mode before the menu opened, so the menu has
      // to see its own mode and not the one that was refused.
      QCOMPARE(*f.ModeSeen, opened == "menu" ? vwmMainMenu : mode);
    };
    if (opened == "menu") {
      check(w.menu);
      QCOMPARE(w.menu.CatalogFocus, 1);
    }
    if (opened == "regCM") {
      check(w.regCM);
      QCOMPARE(Glob().ProcessMode, 1);
    }
    if (opened == "orlix") check(w.orlix);
    if (opened == "orlix06") check(w.orlix06);
    if (opened == "ecg") check(w.ecg);
    if (opened == "katalog") {
      check(w.katalog);
      QCOMPARE(Glob().ProcessMode, 3);
      QVERIFY(!w.katalog.DinMode);
      QCOMPARE(w.katalog.Selected, work.Velt_DB().Pacient().PacientNum());
    }
  }

  // The strip: refused close while an import reads its device, with both buttons disabled.
  void canNotCloseRefusesTheClose() {
    RecordingMessageBoxes boxes;
    // A path without options is the data folder in both build kinds, so the strip opens the test
    // archive directly.
    TFBase base(Program().string(), {Archive().string()}, boxes);
    QVERIFY(!base.Terminated());
    QSignalSpy closed(&base, &TFBase::Closed);
    base.show();
    QVERIFY(QTest::qWaitForWindowExposed(&base));
    QCOMPARE(base.geometry(), QRect(0, 0, base.screen()->geometry().width(), 92));
    QCOMPARE(base.LblVersion->text(), " " + U(Startup().ShortCaption));
    base.CanNotClose();
    QVERIFY(!base.BtnCloseApp->isEnabled() && !base.BtnMinimizeApp->isEnabled());
    // close() returns false when the window refuses its close event, and the window stays up.
    QVERIFY(!base.close());
    QVERIFY(base.isVisible());
    QCOMPARE(closed.count(), 0);
    base.CanClose();
    QVERIFY(base.BtnCloseApp->isEnabled() && base.BtnMinimizeApp->isEnabled());
    // The answer is queued before the click, since the question is asked and answered inside the
    // click itself.
    boxes.Answer(BoxResult::No);
    base.BtnCloseAppClick();
    QVERIFY(base.isVisible());
    boxes.Answer(BoxResult::Yes);
    base.BtnCloseAppClick();
    QVERIFY(!base.isVisible());
    QCOMPARE(closed.count(), 1);
    // Exactly two questions, one per click: the close refused earlier must not have asked
    // anything.
    QCOMPARE(boxes.texts(), QStringList(2, "Вы уверены, что хотите выйти из программы?"));
  }

  // The single-ECG start: examination 1 of the folder becomes number N of the archive, the work window
  // runs modally, the doctor's conclusion goes back as d1.dta, the program ends.
  void singleStart_data() {
    QTest::addColumn<int>("lastNumber");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("withTravon");
    QTest::addColumn<QByteArray>("conclusion");  // what the doctor writes in the work window
    QTest::newRow("next number") << 3 << 4 << true << QByteArray("{\\rtf1 doctor}");
    // The archive holds 7 records, so after number 7 the next recording takes number 1 again.
    QTest::newRow("wraps to 1") << 7 << 1 << false << QByteArray("{\\rtf1 doctor}");
    QTest::newRow("no conclusion, no d1.dta") << 5 << 6 << true << QByteArray();
  }
  void singleStart() {
    QFETCH(int, lastNumber);
    QFETCH(int, expected);
    QFETCH(bool, withTravon);
    QFETCH(QByteArray, conclusion);
    const fs::path source = *root_ / "ecg";
    QVERIFY(MakeTestArchive(source, 1));
    // A marker in the source record lets the test recognise the copied data later in each of the
    // archive's files under the new number.
    MarkExamination(source, 1, 0x5A);
    if (withTravon) {
      WriteText(source / "Travon1.dta", "exchange");
      // The file gets an old time so that a copy which keeps the time can be told from one stamped
      // at the moment of copying.
      fs::last_write_time(source / "Travon1.dta", OldTime());
    }
    // Set before FormCreate, so that the work starts from this number. The conclusion written next
    // belongs to the number's former holder and must not show up with the new patient.
    SetLastNumber(Archive(), lastNumber);
    WriteText(Archive() / Numbered("d", expected, ".dta"), "old patient's conclusion");
    TBaseWork work;
    QVERIFY(work.FormCreate(Program().string(), {"-S", source.string()}));
    FakeWindows w(work);
    int ended = 0;
    work.CloseMain = [&ended] { ++ended; };
    std::optional<int> numberInWork;
    bool oldConclusionGone = false;
    w.ecg.OnModal = [&] {
      TPacientInfo& p = work.Velt_DB().Pacient();
      numberInWork = p.PacientNum();
      // Read before the next line writes the new conclusion, otherwise the old one could no longer
      // be seen. With an empty conclusion the assignment leaves nothing to hand back, and no
      // d1.dta is expected.
      oldConclusionGone = p.DoctorDecision().empty();
      p.DoctorDecision().assign(conclusion.begin(), conclusion.end());
    };
    work.FormShow();
    QVERIFY(messages_.shown.empty());
    QCOMPARE(LastNumber(Archive()), expected);
    QCOMPARE(numberInWork, std::optional<int>(expected));
    QVERIFY(oldConclusionGone);
    QCOMPARE(w.katalog.Refreshed, std::vector<std::int32_t>{expected});
    QCOMPARE(w.ecg.At, kOver);
    QCOMPARE(Glob().ProcessMode, 3);
    for (const ArchiveFileSize& f : ArchiveFiles()) QCOMPARE(MarkerOf(Archive(), f.name, expected), 0x5A);
    const fs::path travon = Archive() / Numbered("Travon", expected, ".dta");
    QCOMPARE(fs::exists(travon), withTravon);
    if (withTravon) {
      QCOMPARE(ReadText(travon), std::string("exchange"));
      QVERIFY(fs::last_write_time(travon) == fs::last_write_time(source / "Travon1.dta"));
    }
    QCOMPARE(fs::exists(source / "d1.dta"), !conclusion.isEmpty());
    if (!conclusion.isEmpty()) QCOMPARE(QByteArray::fromStdString(ReadText(source / "d1.dta")), conclusion);
    QCOMPARE(ended, 1);
  }

  // A copy that cannot read its source: the error in Russian, pos.dta byte for byte as it was, the
  // examination under the next number untouched, and the program ends without single work.
  void singleStartFailedCopy() {
    const fs::path source = *root_ / "ecg";
    QVERIFY(MakeTestArchive(source, 1));
    // Cutting the source file to 100 bytes makes the copy fail on reading, after the start itself
    // has succeeded.
    fs::resize_file(ResolveInFolder(source, files::kEkg2), 100);
    SetLastNumber(Archive(), 2);
    // The last number is 2, so 3 is the record the copy would have overwritten.
    MarkExamination(Archive(), 3, 0x33);
    const std::string pos = ReadText(ResolveInFolder(Archive(), files::kPos));
    // Taken after the marks and before the start, so neither the start nor the failed copy may
    // change a byte of the archive.
    const auto before = Snapshot(Archive());
    TBaseWork work;
    QVERIFY(work.FormCreate(Program().string(), {"-S", source.string()}));
    FakeWindows w(work);
    int ended = 0;
    work.CloseMain = [&ended] { ++ended; };
    work.FormShow();
    QCOMPARE(ended, 1);
    // Opens counts modal and ordinary openings alike, so 0 rules out both.
    QCOMPARE(w.ecg.Opens, 0);
    QCOMPARE(messages_.shown.size(), std::size_t{1});
    QCOMPARE(messages_.shown[0].kind, MessageKind::Error);
    QVERIFY2(MessageTexts()[0].contains("не принята в архив") && MessageTexts()[0].contains("Программа будет закрыта"),
             qPrintable(MessageTexts()[0]));
    QCOMPARE(ReadText(ResolveInFolder(Archive(), files::kPos)), pos);
    QVERIFY(Snapshot(Archive()) == before);
  }

  // A conclusion that cannot be handed back is told; the program still ends.
  void singleWorkFailedConclusionWrite() {
    const fs::path source = *root_ / "ecg";
    QVERIFY(MakeTestArchive(source, 1));
    // A folder of that name blocks the write whatever rights the user running the test has.
    fs::create_directory(source / "d1.dta");  // a folder where the file must go
    TBaseWork work;
    QVERIFY(work.FormCreate(Program().string(), {"-L", source.string()}));
    FakeWindows w(work);
    int ended = 0;
    work.CloseMain = [&ended] { ++ended; };
    // The conclusion must not be empty, since an empty one is not written and the failure would
    // not occur.
    w.ecg.OnModal = [&] { work.Velt_DB().Pacient().DoctorDecision() = {'x'}; };
    work.FormShow();
    QCOMPARE(ended, 1);
    QCOMPARE(MessageTexts().size(), 1);
    QVERIFY2(MessageTexts()[0].startsWith("Заключение врача не записано в файл"), qPrintable(MessageTexts()[0]));
  }

  // The tele-ECG job against fake readers: the answers to the sender in the job folder.
  void teleJob_data() {
    QTest::addColumn<bool>("dataBin");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("birth");
    QTest::addColumn<int>("doctor");  // the doctor-wait result
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::newRow("no Data.bin") << false << "Иванов" << 20000.0 << 2 << "Text.err" << "Не получен файл с ЭКГ!\r\n";
    // Both faults go into one answer, so the sender learns of them together.
    QTest::newRow("no name, no birth date")
        << true << "" << 0.0 << 2 << "Text.err" << "Не введены Ф.И.О. пациента!\r\nНе введен год рождения пациента!\r\n";
    QTest::newRow("computer conclusion") << true << "Иванов" << 20000.0 << 2 << "Result.txt"
                                         << "   ЗАКЛЮЧЕНИЕ\r\n";
    QTest::newRow("doctor edits") << true << "Иванов" << 20000.0 << 1 << "Text.msg"
                                  << "ЭКГ получена. Ожидание действий врача.\r\nПодождите! Врач просмотривает ЭКГ.\r\n";
  }
  void teleJob() {
    QFETCH(bool, dataBin);
    QFETCH(QString, name);
    QFETCH(double, birth);
    QFETCH(int, doctor);
    struct Readers : TTeleJobReaders {
      TMeasurementInfo m;
      TPatientInfo p;
      std::string measurementFolder, patientFolder;
      // Notes the folder asked for and then returns the prepared record; the comma keeps both in
      // one return.
      TMeasurementInfo ReadMeasurement(const std::string& f) override { return measurementFolder = f, m; }
      TPatientInfo ReadPatient(const std::string& f) override { return patientFolder = f, p; }
      void ReadChannels(const fs::path&, tarr& leads) override { leads[1][1] = 7; }
    } readers;
    readers.m = {45000.5, "obj42"};
    readers.p.Name = codepage::Utf8ToAnsi1251(name.toStdString());
    readers.p.BirthDate = birth;
    // The depth matters: four levels up from job, past c, b and a, lies tele, and the patient is
    // expected in tele/Objects/obj42.
    const fs::path job = *root_ / "tele" / "a" / "b" / "c" / "job";
    fs::create_directories(job);
    if (dataBin) WriteText(job / "Data.bin", "samples");
    TBaseWork work;
    QVERIFY(work.FormCreate(Program().string(), {}));
    FakeWindows w(work);
    w.doctorWait.Result = doctor;
    const int last = work.Velt_DB().LastNum().Num();
    RunTeleQORJob(job.string(), readers, work.Velt_DB(), work.Windows(), kScreen);
    QCOMPARE(readers.measurementFolder, job.string() + "/");
    QFETCH(QString, file);
    QTEST(U(ReadText(job / file.toStdString())), "text");
    // A job answered with Text.err must leave the archive alone: no new number, no analysis, no
    // statistics. The others take one number and are analysed and counted once, whether or not the
    // doctor steps in.
    const bool stored = file != "Text.err";
    QCOMPARE(LastNumber(Archive()), stored ? last + 1 : last);
    QCOMPARE(w.ecg.Analyses, stored ? 1 : 0);
    QCOMPARE(w.ecg.StatAdds, stored ? 1 : 0);
    QCOMPARE(w.ecg.ModalRuns, doctor == 1 && stored ? 1 : 0);
    if (dataBin) QCOMPARE(readers.patientFolder, (*root_ / "tele" / "Objects" / "obj42").string());
  }
};

// Supplies a main with a QApplication, which the strip and the progress window need as widgets.
QTEST_MAIN(StartupTest)
#include "startup_test.moc"
