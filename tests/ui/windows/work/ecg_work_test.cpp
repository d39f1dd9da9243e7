// The ECG work window's state tables: the tool buttons shown by the work flags, and the patient box's lines
// (no diagnosis, an infarction with its days, an own diagnosis, a blank list entry, the second code only).
// The window itself on a made archive with fake neighbours: loading an examination (the comparison choice,
// the analysis, a failed read, a failed conclusion file, the folder's lock not held), the comparison chosen
// again with what Esc stores, the lead dialog of layouts 3 and 4 kept shut by loads, the doctor's
// conclusion actions, moving over the archive's rows (over the real archive window too: one row a press,
// the comparison cleared first) and the ways out of the window with what they leave in pos.dta, dan.dta
// and the statistics.
#include <QtTest>
#include <functional>

#include "archive/analysis_globals.h"
#include "archive/simulator_mark.h"
#include "archive/slot_records.h"
#include "archive/services.h"
#include "archive/veltrum_ecg_db.h"
#include "archive/verification_passport.h"
#include "archive_folders.h"
#include "other_program.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/folder_lock.h"
#include "lock_wait_driver.h"
#include "recording_message_boxes.h"
#include "tests/support/folder_bytes.h"
#include "tests/support/foreign_lock.h"
#include "tests/support/stopped_writer.h"
#include "ui/document/rtf_reader.h"
#include "ui/windows/archive/katalog.h"
#include "ui/windows/work/ecg_work.h"
#include "ui/windows/work/ecg_work_texts.h"
#include "ui/windows/work/lead_dialogs.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;
using veltrum::test_support::ChangedFiles;
using veltrum::test_support::FolderBytes;
using veltrum::test_support::ForkStore;
using veltrum::test_support::StoppedWriter;

namespace {

constexpr int kExam = 3;
constexpr int kLastBefore = 2;

// The archive window's list: examinations by row, the selected row, the comparison mode's calls and the
// number a modal run chooses (0: cancelled).
class FakeCatalog : public TCatalogWindow {
 public:
  bool IsShown() const override { return false; }
  void CloseWindow() override {}
  void ShowAt(const TPlacement&) override {}
  int ShowModalAt(const TPlacement&) override {
    ++modalRuns;
    if (duringModal) duringModal();
    return chosen > 0 ? QDialog::Accepted : QDialog::Rejected;
  }
  int ActualListSize() const override { return static_cast<int>(rows.size()); }
  void SetDinMode(bool on) override { dinModes.push_back(on); }
  // As the archive window: the row of the number becomes the selection.
  void SetPacientNum(std::int32_t n) override {
    for (std::size_t r = 0; r < rows.size(); ++r)
      if (rows[r] == n) selected = static_cast<int>(r);
  }
  void LoadOnePacientRec(std::int32_t n) override { refreshed.push_back(n); }
  std::int32_t PacientNum() const override { return chosen; }
  int SelectedRow() const override { return selected; }
  int RowCount() const override { return static_cast<int>(rows.size()); }
  std::int32_t RowNumber(int row) const override { return rows.at(static_cast<std::size_t>(row)); }
  void SelectRow(int row) override { selected = row; }

  std::vector<std::int32_t> rows;
  int selected = -1;
  std::int32_t chosen = 0;
  int modalRuns = 0;
  std::vector<bool> dinModes;
  std::vector<std::int32_t> refreshed;
  std::function<void()> duringModal;
};

class FakeStatistic : public TStatisticWindow {
 public:
  void AddStatInfo(const TStatExam& e) override { added.push_back(e); }
  std::vector<TStatExam> added;
};

class FakeModuleCheck : public TModuleCheckWindow {
 public:
  void ShowReport(bool simulated) override {
    ++shown;
    this->simulated = simulated;
  }
  void CloseReport() override { ++closed; }
  int shown = 0, closed = 0;
  bool simulated = false;  ///< of the last showing
};

DecisionLine Line(const char* utf8, int style) { return {codepage::Utf8ToAnsi1251(utf8), style}; }

// An archive of 5 examinations, examination 3 current, the last number 2, and the window over it with
// fake neighbours; the analysis records its calls and leaves a two-line conclusion.
struct Fixture {
  TempRoot root;
  TVeltrumECG_DB db;
  RecordingMessageBoxes boxes;
  FakeCatalog katalog;
  FakeStatistic statistic;
  FakeModuleCheck moduleCheck;
  TWorkWindows windows;
  std::vector<std::string> calls;
  std::vector<TVeltrumWorkMode> modes;
  int ended = 0;
  int edits = 0;
  int analysisStatus = 0;
  std::unique_ptr<TFECGWork> w;

  fs::path Dir() const { return root / "a"; }
  explicit Fixture(int processMode = 3) {
    if (!MakeTestArchive(Dir(), 5)) qFatal("no archive");
    SetLastNumber(Dir(), kLastBefore);
    Startup() = StartupGlobals{};
    Startup().DBDir = Dir().string();
    AnalysisGlobals& g = Glob();
    g.ProcessMode = static_cast<std::int16_t>(processMode);
    g.VerificationMode = false;
    g.ElectrodeSwapWarning = false;
    db.SetDBPath(Dir().string());
    db.Pacient().SetPacientNum(kExam);
    SetMainDB(&db);
    windows.Katalog = &katalog;
    windows.Statistic = &statistic;
    w = std::make_unique<TFECGWork>(db, boxes);
    w->Windows = &windows;
    w->FRealPov = &moduleCheck;
    w->Analysis.Process = [this] { return Analyse("process"); };
    w->Analysis.ProcessForModuleCheck = [this] { return Analyse("module check"); };
    w->ShowEditDecision = [this] { return ++edits, int(QDialog::Accepted); };
    w->OnWorkMode = [this](TVeltrumWorkMode m) { modes.push_back(m); };
    w->OnEndProgram = [this] { ++ended; };
    w->EnableTeleWork = [] { return false; };
  }
  ~Fixture() {
    w.reset();
    SetMainDB(nullptr);
  }
  // The run's comment and first code tell the comparison it was made with: "RUN 4" and 54 against 4.
  int Analyse(const char* name) {
    const int din = db.Pacient4Di().PacientNum();
    calls.push_back(std::string(name) + " " + std::to_string(din));
    db.DMain = {Line("Ритм синусовый", 0), Line("Норма", 1)};
    db.DDin.clear();
    db.DRecom.clear();
    Glob().AnIsh.Q.Assign("RUN " + std::to_string(din));
    Glob().CurZaklu = Zaklu{};
    Glob().CurZaklu.zakl[1] = static_cast<std::uint8_t>(50 + din);
    return analysisStatus;
  }
  std::string Dan() const { return Snapshot(Dir()).at(std::string(files::kDan)); }
};

QString Text(QTextEdit* v) { return v->document()->toPlainText(); }

// The examination as the archive holds it now.
std::unique_ptr<TPacientInfo> Stored(const fs::path& dir, int n) {
  auto p = std::make_unique<TPacientInfo>();
  p->SetDBPath(dir.string());
  p->SetPacientNum(n);
  return p;
}

// The archive full: examinations 1..5, each with its own ECG, result codes and doctor's conclusion, stored
// as new ones; the last number 2, so that the ring's next number is 3, the fixture's examination, which
// the window then holds.
const char* const kRingNames[5] = {"АВЕРИН А.А.", "БЕЛОВ Б.Б.", "КАЛИНИН Е.С.", "ГУСЕВ Г.Г.", "ДЕМИН Д.Д."};
void FillRing(Fixture& f) {
  SetLastNumber(f.Dir(), 5);
  f.db.LastNum().Load();
  for (int n = 1; n <= 5; ++n) {
    PassportInput in;
    in.name = codepage::Utf8ToAnsi1251(kRingNames[n - 1]);
    in.birthYear = 1950 + n;
    in.inputDate = EncodeDate(2026, 4, n);
    int number = 0;
    QCOMPARE(StoreNewExamination(f.db, LevelECG(static_cast<std::int16_t>(n)), in, number), 0);
    QCOMPARE(number, n);
    TPacientInfo& p = f.db.Pacient();
    p.FZaklu().zakl[1] = static_cast<std::uint8_t>(60 + n);
    const std::string decision = Numbered("{\\rtf1 conclusion ", n, "}");
    p.DoctorDecision().assign(decision.begin(), decision.end());
    QCOMPARE(p.SaveInfo(true, true), 0);
  }
  SetLastNumber(f.Dir(), kLastBefore);
  f.db.LastNum().Load();
  f.db.Pacient().SetPacientNum(kExam);
}

QString Name(const std::string& ansi) { return QString::fromStdString(codepage::Ansi1251ToUtf8(ansi)); }

// The window shown and active, as its keys (F9, F12: actions of the window) need.
void ShowActive(QWidget* w) {
  static_cast<Form*>(w)->ShowNonModal();
  QApplication::setActiveWindow(w);
  QVERIFY(QTest::qWaitForWindowActive(w));
}

// The lead dialog of layouts 3 and 4: how often it was asked, and its answer.
class CountingLeadDialog : public TLeadChoiceDialog {
 public:
  bool Execute(const TOtvPreset&) override { return ++asked, true; }
  std::uint16_t ChosenMask() const override { return chosen; }
  int asked = 0;
  std::uint16_t chosen = 0;
};

class AcceptingPacientDialog : public TPacientInfoDialog {
 public:
  int ShowModalForPacient() override { return ++shown, QDialog::Accepted; }
  int shown = 0;
};

const char* const kWalkNames[10] = {"АНДРЕЕВ А.А.", "АНДРЕЕВ А.А.", "БОРИСОВ Б.Б.", "ВАСИЛЬЕВ В.В.", "ГРИГОРЬЕВ Г.Г.",
                                    "ДМИТРИЕВ Д.Д.", "ЕГОРОВ Е.Е.", "ЖУКОВ Ж.Ж.", "ЗАЙЦЕВ З.З.", "ИЛЬИН И.И."};

// Ten examinations, 1 and 2 of one patient and each other of a patient of their own, listed by the real
// archive window, from which the work window opens as in the program. The analysis records "N with D"
// (D the comparison) and writes the dynamics line only against an earlier ECG.
struct Walk {
  TempRoot root;
  TVeltrumECG_DB db;
  RecordingMessageBoxes boxes;
  std::unique_ptr<RuleBase> rules = std::make_unique<RuleBase>();
  std::unique_ptr<TFKatalog> katalog;
  TWorkWindows windows;
  std::unique_ptr<TFECGWork> w;
  std::vector<std::string> calls;
  int comparisonChoosers = 0;  // comparison-choice runs AnswerComparison answered

  fs::path Dir() const { return root / "a"; }
  Walk() {
    if (!MakeTestArchive(Dir(), 10)) qFatal("no archive");
    Startup() = StartupGlobals{};
    Startup().DBDir = Dir().string();
    Glob().ProcessMode = 3;
    Glob().VerificationMode = false;
    Glob().ElectrodeSwapWarning = false;
    db.SetDBPath(Dir().string());
    for (int n = 1; n <= 10; ++n) {
      TPacientInfo& p = db.Pacient();
      p.SetPacientNum(n);
      p.SetFIO(codepage::Utf8ToAnsi1251(kWalkNames[n - 1]));
      p.SetBirthYear(static_cast<std::int16_t>(n <= 2 ? 50 : 40 + n));
      p.SetSex(sMale);
      p.SetInputDate(EncodeDate(2026, 1, n));
      if (p.SaveInfo(true, true) != 0) qFatal("examination not stored");
    }
    SetLastNumber(Dir(), 10);
    db.LastNum().Load();
    SetMainDB(&db);
    katalog = std::make_unique<TFKatalog>(db, *rules, boxes);
    windows.Katalog = katalog.get();
    w = std::make_unique<TFECGWork>(db, boxes);
    w->Windows = &windows;
    w->Analysis.Process = [this] {
      const int n = db.Pacient().PacientNum(), din = db.Pacient4Di().PacientNum();
      calls.push_back(std::to_string(n) + " with " + std::to_string(din));
      db.DMain = {Line("Ритм синусовый", 0)};
      if (din > 0) db.DMain.push_back(Line(("По сравнению с ЭКГ N " + std::to_string(din)).c_str(), 0));
      Glob().CurZaklu = Zaklu{};
      Glob().CurZaklu.zakl[1] = static_cast<std::uint8_t>(50 + din);
      return 0;
    };
    w->EnableTeleWork = [] { return false; };
    katalog->OnWorkMode = [this](TVeltrumWorkMode m) {
      if (m != vwmECGWork) return;
      katalog->CloseWindow();
      w->ShowNonModal();
    };
    w->OnWorkMode = [](TVeltrumWorkMode) {};
  }
  ~Walk() {
    w.reset();
    katalog.reset();
    SetMainDB(nullptr);
  }
  // Examination n chosen in the archive window; `comparison` answers the comparison choice the work
  // window then asks for (-1: none is asked, 0: "Без динамики").
  void Open(int n, int comparison) {
    if (comparison >= 0) AnswerComparison(comparison);
    katalog->ShowAt({0, 0, 1200, 900});
    katalog->ePacientNum->setText(QString::number(n));
    QTest::mouseClick(katalog->BtnChoose, Qt::LeftButton);
    QVERIFY(w->isVisible());
  }
  // The archive window's next modal run in its comparison-choice mode: the number typed and F12, or Esc.
  void AnswerComparison(int number) {
    auto* t = new QTimer(katalog.get());
    QObject::connect(t, &QTimer::timeout, katalog.get(), [this, k = katalog.get(), t, number] {
      if (!k->isVisible() || !k->DinMode()) return;
      ++comparisonChoosers;
      t->stop();
      t->deleteLater();
      if (number > 0) k->ePacientNum->setText(QString::number(number));
      QTest::keyClick(k, number > 0 ? Qt::Key_F12 : Qt::Key_Escape);
    });
    t->start(10);
  }
  void Press(bool next) { QTest::mouseClick(next ? w->BtnNextECG : w->BtnPrevECG, Qt::LeftButton); }
};

}  // namespace

Q_DECLARE_METATYPE(WorkButtonVisibility)
Q_DECLARE_METATYPE(std::vector<veltrum::ui::TVeltrumWorkMode>)

class EcgWorkTest : public QObject {
  Q_OBJECT

 private slots:
  void visibility_data() {
    QTest::addColumn<int>("processMode");
    QTest::addColumn<bool>("verification");
    QTest::addColumn<bool>("qor");
    QTest::addColumn<bool>("teleJob");
    QTest::addColumn<bool>("single");
    QTest::addColumn<WorkButtonVisibility>("want");
    // prevNext, six/custom leads, reregister, addit tests (next record, not save), consult, debug
    QTest::newRow("fresh recording") << 1 << false << false << false << false
                                     << WorkButtonVisibility{false, false, true, true, false, false};
    QTest::newRow("verification recording") << 1 << true << false << false << false
                                            << WorkButtonVisibility{false, true, false, false, false, false};
    QTest::newRow("module check recording") << 1 << false << true << false << false
                                            << WorkButtonVisibility{false, true, true, false, false, false};
    QTest::newRow("archive") << 3 << false << false << false << false
                             << WorkButtonVisibility{true, true, false, false, false, false};
    QTest::newRow("archive, tele job") << 3 << false << false << true << false
                                       << WorkButtonVisibility{false, true, false, false, false, false};
    QTest::newRow("archive, single ECG") << 3 << false << false << false << true
                                         << WorkButtonVisibility{false, true, false, false, false, false};
    QTest::newRow("archive, module check") << 3 << false << true << false << false
                                           << WorkButtonVisibility{false, true, false, false, false, false};
    QTest::newRow("telephone ECG") << 2 << false << false << false << false
                                   << WorkButtonVisibility{false, true, false, false, false, false};
  }
  void visibility() {
    QFETCH(int, processMode);
    QFETCH(bool, verification);
    QFETCH(bool, qor);
    QFETCH(bool, teleJob);
    QFETCH(bool, single);
    QFETCH(WorkButtonVisibility, want);
    const WorkWindowFlags flags{processMode, verification, qor, teleJob, single, false};
    QVERIFY(ButtonVisibility(flags) == want);
    WorkWindowFlags debug = flags;
    debug.debugBuild = true;
    QVERIFY(ButtonVisibility(debug).debug);
  }

  void pacientInfo_data() {
    QTest::addColumn<int>("code1");
    QTest::addColumn<int>("code2");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("constitution");
    QTest::addColumn<QString>("constitutionText");
    QTest::addColumn<QString>("diagnosis");
    QTest::newRow("no diagnosis") << 0 << 0 << 0 << 0 << "Нормостеник" << " обследование";
    QTest::newRow("infarct with days") << 7 << 0 << 12 << 1 << "Гиперстеник" << "STD 7 (12 дней)";
    QTest::newRow("infarct without days") << 12 << 3 << 0 << 2 << "Астеник" << "STD 12, STD 3";
    QTest::newRow("own diagnosis") << 23 << 0 << 0 << 0 << "Нормостеник" << "ГИПЕРТОНИЯ";
    QTest::newRow("blank entry") << 24 << 0 << 0 << 0 << "Нормостеник" << "обследование";
    QTest::newRow("blank entry and a second") << 24 << 5 << 0 << 0 << "Нормостеник" << "   STD 5";
    QTest::newRow("second code only") << 0 << 12 << 4 << 0 << "Нормостеник" << " обследование, STD 12 (4 дней)";
  }
  void pacientInfo() {
    QFETCH(int, code1);
    QFETCH(int, code2);
    QFETCH(int, days);
    QFETCH(int, constitution);
    QFETCH(QString, constitutionText);
    QFETCH(QString, diagnosis);
    TVeltrumECG_DB db;
    for (int i = 1; i <= 22; ++i) db.StdDiagns().texdia[i] = TString35::From("STD " + std::to_string(i));
    db.Diagns().texdia[1] = TString35::From(codepage::Utf8ToOem866("ГИПЕРТОНИЯ"));
    db.Diagns().texdia[2] = TString35::From("   ");
    TPacientInfo& p = db.Pacient();
    p.SetDiagnosCode1(static_cast<std::int16_t>(code1));
    p.SetDiagnosCode2(static_cast<std::int16_t>(code2));
    p.SetDaysAfterInfarct(static_cast<std::int16_t>(days));
    p.SetConstitution(static_cast<std::int16_t>(constitution));
    p.SetInputDate(EncodeDate(2026, 1, 10));
    p.SetBirthYear(60);
    const auto lines = PacientInfoLines(p, db.StdDiagns(), db.Diagns());
    QCOMPARE(lines[0].first, QStringLiteral("Конституция: "));
    QCOMPARE(lines[0].second, constitutionText);
    QCOMPARE(lines[1].first, QStringLiteral("Диагноз    : "));
    QCOMPARE(lines[1].second, diagnosis);
    QCOMPARE(lines[2].first, QStringLiteral("Возраст    : "));
    QCOMPARE(lines[2].second, QString::number(p.InputYear() - p.BirthYear()));
    QCOMPARE(p.InputYear() - p.BirthYear(), 66);
  }

  // Loading in archive work: the comparison is chosen in the archive window (none when its comparison
  // list is empty), the analysis runs once with it, tab 2 follows the choice, the patient labels and the
  // protocol show the examination.
  void loadPacient_data() {
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("chosen");
    QTest::newRow("chosen") << 1 << 1;
    QTest::newRow("cancelled") << 1 << 0;
    QTest::newRow("no earlier ECG") << 0 << 0;
  }
  void loadPacient() {
    QFETCH(int, listed);
    QFETCH(int, chosen);
    Fixture f;
    f.katalog.rows.assign(static_cast<std::size_t>(listed), 1);
    f.katalog.chosen = chosen;
    f.db.Pacient().SetFIO(codepage::Utf8ToAnsi1251("ИВАНОВ"));
    f.w->LoadPacient(-1, true);
    QCOMPARE(f.calls, std::vector<std::string>{"process " + std::to_string(chosen)});
    QCOMPARE(f.katalog.modalRuns, listed);
    QCOMPARE(f.w->BtnSelectDin->isEnabled(), listed > 0);
    QCOMPARE(f.w->BtnDin->isEnabled(), chosen > 0);
    QCOMPARE(f.w->TabDecision->isTabEnabled(tabDynamics), chosen > 0);
    QVERIFY(!f.w->TabDecision->isTabEnabled(tabDoctor));
    QCOMPARE(f.w->TabDecision->currentIndex(), int(tabComputer));
    QCOMPARE(Text(f.w->rvProtocol), QStringLiteral("Ритм синусовый\nНорма"));
    QCOMPARE(f.w->LblFIO->text(), QStringLiteral(" ИВАНОВ "));
    QVERIFY(f.w->LblBORN->text().endsWith(QStringLiteral(" г.р.")));
    QVERIFY(Text(f.w->rvAddPacientInfo).startsWith(QStringLiteral("Конституция: Нормостеник\nДиагноз    : ")));
    QVERIFY(f.w->BtnFilter->isChecked());
    QVERIFY(f.boxes.shown().empty());
  }

  // An examination of a simulated device shows the simulator's mark beside the name, and its analysis
  // keeps the mark before the comment it writes; any other examination shows no mark.
  void simulatorMarkShownAndKept() {
    for (bool marked : {true, false}) {
      Fixture f;
      TPacientInfo& p = f.db.Pacient();
      if (marked) MarkSimulated(p);
      Glob().AnIsh.Q.Assign(codepage::Utf8ToOem866("Норма"));
      f.w->LoadPacient(-1, true);
      QCOMPARE(!f.w->LblSimulator->isHidden(), marked);
      QCOMPARE(f.w->LblSimulator->text(), QStringLiteral(" Имитатор "));
      // The fixture's analysis writes "RUN 0" against no comparison.
      QCOMPARE(QString::fromStdString(codepage::Ansi1251ToUtf8(p.Comment())),
               marked ? QStringLiteral("Имитатор RUN 0") : QStringLiteral("RUN 0"));
    }
  }

  // The verification's examination has no birth year: no year and no age; a patient born in 2000 (the
  // same two digits) keeps both.
  void verificationShowsNoBirthYear_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("born");
    QTest::addColumn<QString>("age");
    QTest::newRow("verification") << QString::fromStdString(codepage::Ansi1251ToUtf8(VerificationFIO(""))) << "" << "";
    QTest::newRow("verification of module 17")
        << QString::fromStdString(codepage::Ansi1251ToUtf8(VerificationFIO("17"))) << "" << "";
    QTest::newRow("born in 2000") << "ИВАНОВ" << " 2000 г.р." << "26";
  }
  void verificationShowsNoBirthYear() {
    QFETCH(QString, name);
    QFETCH(QString, born);
    QFETCH(QString, age);
    Fixture f;
    TPacientInfo& p = f.db.Pacient();
    p.SetFIO(codepage::Utf8ToAnsi1251(name.toStdString()));
    p.SetBirthYear(0);
    p.SetInputDate(EncodeDate(2026, 1, 10));
    f.w->LoadPacient(-1, true);
    QCOMPARE(f.w->LblBORN->text(), born);
    QVERIFY2(Text(f.w->rvAddPacientInfo).endsWith(QStringLiteral("Возраст    : ") + age), qPrintable(Text(f.w->rvAddPacientInfo)));
  }

  // While the earlier ECG is chosen for a newly loaded examination, the traces and texts of the one shown
  // before are hidden; they come back once this one is drawn. Choosing again for the examination on screen
  // hides nothing.
  void staleExaminationHiddenDuringTheChoice() {
    Fixture f;
    f.w->show();
    f.katalog.rows = {1};
    f.katalog.chosen = 1;
    std::vector<bool> seen;
    f.katalog.duringModal = [&] { seen = {f.w->pnlECG->isVisible(), f.w->pnlBottom->isVisible()}; };
    f.w->LoadPacient(-1, true);
    QCOMPARE(seen, std::vector<bool>({false, false}));
    QVERIFY(f.w->pnlECG->isVisible());
    QVERIFY(f.w->pnlBottom->isVisible());
    f.w->BtnSelectDin->click();
    QCOMPARE(f.katalog.modalRuns, 2);
    QCOMPARE(seen, std::vector<bool>({true, true}));
    f.w->hide();
  }

  // On a 1280 x 1024 and a 1024 x 768 screen the window keeps its place in every state and layout, with
  // the whole name on its label (never cut), "Протокол", "Закрыть" and the right-hand tool column on the
  // screen. It once kept the width of all its top-bar buttons, shown or not, then cut the name to a few
  // letters, and with the simulator's mark grew past the screen.
  void keepsItsPlaceOnA1280PixelScreen_data() {
    QTest::addColumn<int>("processMode");
    QTest::addColumn<bool>("qor");
    QTest::addColumn<bool>("simulated");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("screen");
    const QString longName = QStringLiteral("ШАХМАМЬЯНЦ-ЖЕМЧУЖНИК");  // as long as the field holds, in wide letters
    for (const QSize screen : {QSize(1280, 1024), QSize(1024, 768)}) {
      const auto row = [&](const char* state) {
        return &QTest::addRow("%s, %dx%d", state, screen.width(), screen.height());
      };
      *row("fresh recording, simulated") << 1 << false << true << longName << screen;
      *row("fresh recording") << 1 << false << false << longName << screen;
      *row("module check recording, simulated") << 1 << true << true << QStringLiteral("ПОВЕРКА КМ №0417") << screen;
      *row("archive, simulated") << 3 << false << true << longName << screen;
      *row("archive") << 3 << false << false << QStringLiteral("ПЕТРОВ П.П.") << screen;
    }
  }
  void keepsItsPlaceOnA1280PixelScreen() {
    QFETCH(int, processMode);
    QFETCH(bool, qor);
    QFETCH(bool, simulated);
    QFETCH(QString, name);
    QFETCH(QSize, screen);
    Fixture f(processMode);
    Startup().QORMode = qor;
    f.katalog.rows = {kExam};
    f.katalog.chosen = 0;
    CountingLeadDialog leads;
    leads.chosen = 1u << 12;  // V6
    f.w->OtvForm = &leads;
    TPacientInfo& p = f.db.Pacient();
    p.SetFIO(codepage::Utf8ToAnsi1251(name.toStdString()));
    QCOMPARE(Name(p.FIO()), name);  // the field holds the whole name
    if (simulated) MarkSimulated(p);
    p.SetLongLeadType(0);  // a long lead, for layout 7
    p.SetLongLeadReg(2);
    QCOMPARE(p.SaveLongECG(), 0);
    QCOMPARE(p.SaveInfo(true, true), 0);
    const QRect onScreen(QPoint(0, 0), screen);
    f.w->ShowAt({0, 0, screen.width(), screen.height()});
    QVERIFY(f.w->isVisible());
    QCOMPARE(f.w->LblSimulator->isVisible(), simulated);
    const auto inside = [&](QWidget* w) {
      return w->isVisible() && onScreen.contains(QRect(w->mapTo(f.w.get(), QPoint(0, 0)), w->size()));
    };
    for (int layout = ewMaket; layout <= ewLongLead; ++layout) {
      f.w->SetECGWork(layout);
      QCOMPARE(f.w->ECGWork(), layout);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      const QString where = QStringLiteral("layout %1").arg(layout);
      QCOMPARE(f.w->geometry(), onScreen);
      QLabel* fio = f.w->LblFIO;
      QCOMPARE(fio->text().trimmed(), name);
      QVERIFY2(inside(fio), qPrintable(where));
      QVERIFY2(fio->fontMetrics().horizontalAdvance(fio->text()) <= fio->contentsRect().width(),
               qPrintable(where + QStringLiteral(": the name is cut to %1 px").arg(fio->contentsRect().width())));
      for (QWidget* w : std::initializer_list<QWidget*>{f.w->LblSimulator, f.w->LblBORN, f.w->LblSEX})
        if (w->isVisibleTo(f.w.get())) QVERIFY2(inside(w), qPrintable(where + QLatin1Char(' ') + w->objectName()));
      for (QWidget* w : std::initializer_list<QWidget*>{f.w->BtnProtokol, f.w->BtnExit, f.w->BtnIncreaseSizeECG,
                                                        f.w->BtnDecreaseSizeECG, f.w->BtnMeterAmplitude,
                                                        f.w->BtnFilter, f.w->BtnShowCSS_RR, f.w->BtnPrintECG})
        QVERIFY2(inside(w), qPrintable(where + QLatin1Char(' ') + w->objectName()));
      // The bar's buttons read in their order, line by line.
      const QWidget* before = nullptr;
      for (QWidget* b : std::initializer_list<QWidget*>{
               f.w->BtnMaket, f.w->BtnAllLead, f.w->Btn6Leads, f.w->Btn1Lead, f.w->BtnCustomLeads, f.w->BtnTests,
               f.w->BtnDin, f.w->BtnLongLead, f.w->BtnSelectDin, f.w->BtnReregisterEcg, f.w->BtnLong30sLead2,
               f.w->BtnAdditTests, f.w->BtnPrevECG, f.w->BtnNextECG, f.w->BtnNotSave, f.w->BtnNextRecord,
               f.w->BtnProtokol, f.w->BtnExit}) {
        if (!b->isVisibleTo(f.w.get())) continue;
        if (before != nullptr) {
          const QRect a = before->geometry(), c = b->geometry();
          const bool sameLine = std::abs(a.center().y() - c.center().y()) < a.height() / 2;
          QVERIFY2(sameLine ? c.left() > a.right() : c.top() > a.center().y(),
                   qPrintable(where + QStringLiteral(": %1 before %2").arg(b->objectName(), before->objectName())));
        }
        before = b;
      }
    }
    f.w->hide();
  }

  // Module-check work: no comparison is asked for and the module check's two runs are made; verification
  // opens on the table tab. The report says whether a simulated module was checked.
  void loadPacientModuleCheck() {
    Fixture f(1);
    Startup().QORMode = true;
    Glob().VerificationMode = true;
    f.katalog.rows = {1};
    f.katalog.chosen = 1;
    f.w->LoadPacient(-1, true);
    QCOMPARE(f.calls, std::vector<std::string>{"module check 0"});
    QCOMPARE(f.katalog.modalRuns, 0);
    QCOMPARE(f.w->TabDecision->currentIndex(), int(tabTable));
    f.w->rvProtocolClick();
    QCOMPARE(f.moduleCheck.shown, 1);
    QVERIFY(!f.moduleCheck.simulated);
    MarkSimulated(f.db.Pacient());
    f.w->rvProtocolClick();
    QVERIFY(f.moduleCheck.simulated);
  }

  // "... " with a comparison chosen analyses again against it and opens the dynamics; a cancelled choice
  // leaves no comparison.
  void selectDinClick() {
    Fixture f;
    f.w->LoadPacient(-1, false);
    f.katalog.rows = {1, 4};
    f.katalog.chosen = 4;
    f.w->BtnSelectDin->click();
    QCOMPARE(f.calls, std::vector<std::string>({"process 0", "process 4"}));
    QVERIFY(f.w->BtnDin->isEnabled());
    QVERIFY(f.w->TabDecision->isTabEnabled(tabDynamics));
    f.db.Pacient4Di().SetPacientNum(0);
    f.katalog.chosen = 0;
    f.w->BtnSelectDin->click();
    QCOMPARE(f.calls.size(), std::size_t{2});
    QVERIFY(!f.w->BtnDin->isEnabled());
    QVERIFY(!f.w->TabDecision->isTabEnabled(tabDynamics));
  }

  // "... " chosen again: the new run's comment and codes are the examination's, and Esc stores them.
  void choosingAgainStoresTheNewRun() {
    Fixture f;
    f.katalog.rows = {1, 4};
    f.katalog.chosen = 1;
    f.w->ShowNonModal();
    f.katalog.chosen = 4;
    QTest::mouseClick(f.w->BtnSelectDin, Qt::LeftButton);
    QCOMPARE(f.calls, std::vector<std::string>({"process 1", "process 4"}));
    QCOMPARE(int(f.db.Pacient().FZaklu().zakl[1]), 54);
    QTest::keyClick(f.w.get(), Qt::Key_Escape);
    QCOMPARE(f.modes, std::vector<TVeltrumWorkMode>{vwmCatalog});
    const auto stored = Stored(f.Dir(), kExam);
    QCOMPARE(int(stored->FZaklu().zakl[1]), 54);
    QCOMPARE(stored->Comment(), std::string("RUN 4"));
  }

  // The lead dialog of layouts 3 and 4 opens only from their buttons: the patient dialog's OK, "<" and
  // ">" and the window opened again never ask, and a load keeps the layout and its lead.
  void loadsKeepTheChosenLeads() {
    Fixture f;
    CountingLeadDialog leads;
    AcceptingPacientDialog passport;
    f.w->OtvForm = &leads;
    f.w->PacientDialog = &passport;
    f.katalog.rows = {5, 3, 4};
    f.katalog.selected = 1;
    leads.chosen = 1u << 8;  // V2
    f.w->ShowNonModal();
    QTest::mouseClick(f.w->Btn1Lead, Qt::LeftButton);
    QCOMPARE(leads.asked, 1);
    QTest::mouseDClick(f.w->LblFIO, Qt::LeftButton);
    QCOMPARE(passport.shown, 1);
    QCOMPARE(leads.asked, 1);
    QCOMPARE(f.w->ECGWork(), int(ewOneLead));
    QVERIFY(f.w->Btn1Lead->isChecked());
    QCOMPARE(f.w->FrMainECG->VisibleLeadsSet(), std::uint16_t(1u << 8));
    QTest::mouseClick(f.w->BtnNextECG, Qt::LeftButton);
    QCOMPARE(f.db.Pacient().PacientNum(), 4);
    QCOMPARE(f.w->ECGWork(), int(ewMaket));  // moving shows the layout page
    QTest::mouseClick(f.w->BtnCustomLeads, Qt::LeftButton);
    QTest::mouseClick(f.w->BtnPrevECG, Qt::LeftButton);
    QCOMPARE(leads.asked, 2);
    f.w->CloseWindow();
    f.w->ShowNonModal();
    QCOMPARE(leads.asked, 2);
    QCOMPARE(f.w->ECGWork(), int(ewMaket));
  }

  // However the window ends, the module check report closes and the archive window leaves its
  // comparison-choice mode.
  void formClose() {
    Fixture f;
    f.w->ShowNonModal();
    f.katalog.dinModes.clear();
    f.w->CloseWindow();
    QVERIFY(!f.w->isVisible());
    QCOMPARE(f.moduleCheck.closed, 1);
    QCOMPARE(f.katalog.dinModes, std::vector<bool>{false});
  }

  // A conclusion file that failed and a failed read of the examination are told.
  void failuresAreTold() {
    Fixture f;
    f.analysisStatus = 101;
    fs::resize_file(f.Dir() / std::string(files::kEkg2), 2 * kTarr3Size);
    f.boxes.Answer(BoxResult::Ok);
    f.boxes.Answer(BoxResult::Ok);
    f.w->LoadPacient(5, false);
    QCOMPARE(f.db.Pacient().PacientNum(), 5);
    QCOMPARE(f.boxes.shown().size(), std::size_t{2});
    QCOMPARE(f.boxes.shown()[0].kind, BoxKind::Error);
    QVERIFY(f.boxes.shown()[0].text.contains(QStringLiteral("ЭКГ № 5")));
    QCOMPARE(f.boxes.shown()[1].kind, BoxKind::Error);
    QVERIFY(f.boxes.shown()[1].text.contains(QStringLiteral("t_zakl.txt")));
    // The run made no conclusion: the examination keeps its own comment and codes for the next save.
    QCOMPARE(int(f.db.Pacient().FZaklu().zakl[1]), 0);
    QVERIFY(f.db.Pacient().Comment() != "RUN 0");
  }

  // Called from outside, Processing raises on the conclusion file and tells nothing itself.
  void processingRaisesOnTheConclusionFile() {
    Fixture f;
    f.analysisStatus = 101;
    QVERIFY_THROWS_EXCEPTION(TAnalysisOutputError, f.w->Processing());
    QVERIFY(f.boxes.shown().empty());
  }

  // The window is let paint before the analysis takes the folder's lock: an event waiting then (a queued
  // call, as a user's action would be) runs without the lock held, and nothing runs under it.
  void eventsWaitingAtTheAnalysisRunWithoutTheFolderLock() {
    Fixture f;
    int ran = 0;
    bool lockFree = false;
    QMetaObject::invokeMethod(
        f.w.get(),
        [&] {
          ++ran;
          lockFree = test_support::FolderLockFree(f.Dir());
        },
        Qt::QueuedConnection);
    f.w->Processing();
    QCOMPARE(ran, 1);
    QVERIFY(lockFree);
  }

  // Without the data folder's lock (here a veltrum.lck that is a folder) nothing is analysed: Processing
  // raises with the lock file, and the window's own run tells it and keeps the examination's comment.
  void analysisWithoutTheFolderLock() {
    Fixture f;
    fs::remove(f.Dir() / std::string(kFolderLockName));  // the one the load's read made
    fs::create_directory(f.Dir() / std::string(kFolderLockName));
    try {
      f.w->Processing();
      QFAIL("no exception");
    } catch (const TAnalysisOutputError& e) {
      QCOMPARE(e.Status(), status::kAccessDenied);
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Нет доступа к файлу veltrum.lck"));
    }
    QVERIFY(f.calls.empty());
    f.boxes.Answer(BoxResult::Ok);
    f.w->LoadPacient(kExam, false);
    QVERIFY(f.calls.empty());
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("Нет доступа к файлу veltrum.lck")});
    QVERIFY(f.db.Pacient().Comment() != "RUN 0");
  }

  // Assign: the stream holds the computer conclusion as our RTF while the editor runs, tab 1 is selected,
  // and d<N>.dta is written only by a save. Drop empties the stream and takes tab 1 away.
  void assignThenDrop() {
    Fixture f;
    f.w->LoadPacient(-1, false);
    std::string streamInEditor;
    f.w->ShowEditDecision = [&] {
      const auto& s = f.db.Pacient().DoctorDecision();
      streamInEditor.assign(s.begin(), s.end());
      return int(QDialog::Accepted);
    };
    f.boxes.Answer(BoxResult::No);
    f.w->BtnAssignDoctorDecisionClick();
    QVERIFY(f.db.Pacient().DoctorDecision().empty());
    f.boxes.Answer(BoxResult::Yes);
    f.w->BtnAssignDoctorDecisionClick();
    QCOMPARE(f.boxes.shown()[1].text, QStringLiteral("Вы уверены, что хотите изменить компьютерное заключение?"));
    QVERIFY(streamInEditor.starts_with("{\\rtf"));
    QCOMPARE(ReadRtf(streamInEditor, f.w->RVStyle()).document.ItemTexts(),
             QStringList({QStringLiteral("Ритм синусовый"), QStringLiteral("Норма")}));
    QCOMPARE(f.w->TabDecision->currentIndex(), int(tabDoctor));
    QVERIFY(f.w->TabDecision->isTabEnabled(tabDoctor));
    QVERIFY(f.w->BtnEditDoctorDecision->isEnabled());
    QCOMPARE(Text(f.w->rvProtocol), QStringLiteral("Ритм синусовый\nНорма"));
    QVERIFY(!fs::exists(f.Dir() / Numbered("d", kExam, ".dta")));
    f.boxes.Answer(BoxResult::Yes);
    f.w->BtnDropDoctorDecisionClick();
    QCOMPARE(f.boxes.shown()[2].text, QStringLiteral("Вы уверены, что хотите удалить заключение врача?"));
    QVERIFY(f.db.Pacient().DoctorDecision().empty());
    QCOMPARE(f.w->TabDecision->currentIndex(), int(tabComputer));
    QVERIFY(!f.w->TabDecision->isTabEnabled(tabDoctor));
    QVERIFY(!f.w->BtnEditDoctorDecision->isEnabled());
    QVERIFY(!f.w->BtnDropDoctorDecision->isEnabled());
  }

  // Double click on the protocol: with a doctor's conclusion tabs 0 and 1 edit it; without one tab 0
  // asks to assign it; other tabs do nothing.
  void doubleClick_data() {
    QTest::addColumn<bool>("decision");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("edits");
    QTest::addColumn<int>("asks");
    QTest::newRow("decision, computer tab") << true << 0 << 1 << 0;
    QTest::newRow("decision, doctor tab") << true << 1 << 1 << 0;
    QTest::newRow("decision, table tab") << true << 3 << 0 << 0;
    QTest::newRow("none, computer tab") << false << 0 << 0 << 1;
    QTest::newRow("none, table tab") << false << 3 << 0 << 0;
  }
  void doubleClick() {
    QFETCH(bool, decision);
    QFETCH(int, tab);
    QFETCH(int, edits);
    QFETCH(int, asks);
    Fixture f;
    if (decision) f.db.Pacient().DoctorDecision() = {'{', '}'};
    f.w->LoadPacient(-1, false);
    f.w->TabDecision->setCurrentIndex(tab);
    if (asks) f.boxes.Answer(BoxResult::No);
    f.w->rvProtocolDblClick();
    QCOMPARE(f.edits, edits);
    QCOMPARE(int(f.boxes.shown().size()), asks);
  }

  // Previous/next walk the archive window's rows, wrapping at both ends, load the row's examination and
  // leave the comparison-choice mode on with no comparison.
  void prevNext_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("row");
    QTest::newRow("prev, none selected") << -1 << false << 2;
    QTest::newRow("prev, first") << 0 << false << 2;
    QTest::newRow("prev") << 2 << false << 1;
    QTest::newRow("next, none selected") << -1 << true << 0;
    QTest::newRow("next, last") << 2 << true << 0;
    QTest::newRow("next") << 0 << true << 1;
  }
  void prevNext() {
    QFETCH(int, selected);
    QFETCH(bool, next);
    QFETCH(int, row);
    Fixture f;
    f.katalog.rows = {5, 2, 4};
    f.katalog.selected = selected;
    f.w->SetECGWork(1);
    next ? f.w->BtnNextECGClick() : f.w->BtnPrevECGClick();
    QCOMPARE(f.katalog.selected, row);
    QCOMPARE(f.db.Pacient().PacientNum(), f.katalog.rows[static_cast<std::size_t>(row)]);
    QCOMPARE(f.katalog.dinModes, std::vector<bool>({false, true}));
    QCOMPARE(f.db.Pacient4Di().PacientNum(), 0);
    QCOMPARE(f.w->ECGWork(), 0);
    QCOMPARE(f.katalog.modalRuns, 0);
  }

  // "<" and ">" onto an examination another program is storing into, the writer stopped after each of
  // its changes in turn (the lock held, the slot half written): the load waits; Esc in "Архив занят"
  // tells "ЭКГ № N не открыта" and the window goes back to the archive, showing nothing of the
  // half-written slot; with the writer let go during the wait the window shows the new examination whole
  // (its name, its ECG).
  void walkOntoAStoreHalfMade() {
    Walk f;
    TLockWaitWindow waiter;
    LockWaiter* waiterBefore = SetLockWaiter(&waiter);
    std::vector<TVeltrumWorkMode> modes;
    f.w->OnWorkMode = [&modes](TVeltrumWorkMode m) { modes.push_back(m); };
    f.Open(2, 0);  // examination 1 is the same patient's: "Без динамики"
    bool next = false;  // from 2 "<" onto 1, the ring's next slot; then ">" onto each next one
    int attempts = 0, refused = 0, whole = 0;
    for (int changes = 1;; ++changes) {
      const int slot = LastNumber(f.Dir()) % 10 + 1, from = f.db.Pacient().PacientNum();
      const std::string name = "ПОЛУ" + std::to_string(changes) + " П.П.";
      const auto level = static_cast<std::int16_t>(70 + changes);
      StoppedWriter writer(changes, [&](int n) { return ForkStore(n, [&] { return StoreNewInto(f.Dir(), name, level); }); });
      if (!writer.Stopped()) {
        QCOMPARE(writer.ExitCode(), 0);
        QVERIFY2(changes > 2, "the store stopped after none of its changes");
        break;  // the store makes fewer changes: every one has been tried
      }
      const QByteArray at = QStringLiteral("after %1 changes").arg(changes).toUtf8();
      const QString shown = f.w->LblFIO->text();
      modes.clear();
      f.boxes.Answer(BoxResult::Ok);
      CancelTheWaitWhenShown(waiter, f.w.get());
      f.Press(next);
      ++attempts;
      QCOMPARE(f.boxes.texts().back(), QStringLiteral("ЭКГ № %1 не открыта: Архив занят другой программой").arg(slot));
      QVERIFY2(modes == std::vector<TVeltrumWorkMode>{vwmCatalog}, at.constData());
      QVERIFY2(f.w->LblFIO->text() == shown, at.constData());
      QVERIFY2(f.db.Pacient().FIO() != codepage::Utf8ToAnsi1251(name), at.constData());
      ++refused;
      const std::size_t analysed = f.calls.size();
      modes.clear();
      f.katalog->SetPacientNum(from);  // the examination left, chosen again
      WhenTheWaitIsShown(waiter, f.w.get(), [&] { writer.Continue(); });
      f.Press(next);
      ++attempts;
      QCOMPARE(writer.Resume(), 0);
      QVERIFY2(modes.empty(), at.constData());
      QCOMPARE(f.db.Pacient().PacientNum(), slot);
      QCOMPARE(f.w->LblFIO->text(), QStringLiteral(" %1 ").arg(QString::fromStdString(name)));
      QCOMPARE(int(f.db.Pacient().T_WithOut_Filter()[1][1]), int(level));
      QCOMPARE(f.calls.size(), analysed + 1);  // analysed once, whole
      ++whole;
      next = true;
    }
    qInfo("work window's load during a stopped store: %d attempts, %d refused busy and told, %d waited and "
          "read the store whole, 0 half written",
          attempts, refused, whole);
    SetLockWaiter(waiterBefore);
  }

  // "<" and ">" over the real archive window move one row from the examination on screen each time,
  // wrapping at both ends.
  void walkMovesOneRowEachPress_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QList<int>>("shown");
    QTest::newRow("from 10") << 10 << "<>>" << QList<int>{9, 10, 1};
    QTest::newRow("from 8") << 8 << ">>><<<<" << QList<int>{9, 10, 1, 10, 9, 8, 7};
    QTest::newRow("from 9") << 9 << "<<" << QList<int>{8, 7};
  }
  void walkMovesOneRowEachPress() {
    QFETCH(int, start);
    QFETCH(QString, presses);
    QFETCH(QList<int>, shown);
    Walk f;
    f.Open(start, -1);
    QList<int> seen;
    for (const QChar c : presses) {
      f.Press(c == '>');
      seen << f.db.Pacient().PacientNum();
      QCOMPARE(f.w->LblFIO->text(), QStringLiteral(" %1 ").arg(QString::fromUtf8(kWalkNames[seen.last() - 1])));
    }
    QCOMPARE(seen, shown);
    QCOMPARE(f.calls.size(), std::size_t(presses.size() + 1));
  }

  // Moving from an examination compared with the patient's earlier ECG: the next one, another patient's
  // or that earlier ECG itself, is analysed alone, its dynamics closed, its codes those of its own run.
  void movingClearsTheComparison_data() {
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("shown");
    QTest::newRow(">: another patient") << true << 3;
    QTest::newRow("<: the earlier ECG") << false << 1;
  }
  void movingClearsTheComparison() {
    QFETCH(bool, next);
    QFETCH(int, shown);
    Walk f;
    f.Open(2, 1);
    QCOMPARE(f.calls, std::vector<std::string>{"2 with 1"});
    QVERIFY(f.w->BtnDin->isEnabled());
    QVERIFY(Text(f.w->rvProtocol).contains(QStringLiteral("По сравнению с ЭКГ N 1")));
    f.Press(next);
    QCOMPARE(f.db.Pacient().PacientNum(), shown);
    QCOMPARE(f.calls.back(), std::to_string(shown) + " with 0");
    QCOMPARE(f.calls.size(), std::size_t{2});
    QVERIFY(!f.w->BtnDin->isEnabled());
    QVERIFY(!f.w->TabDecision->isTabEnabled(tabDynamics));
    QCOMPARE(Text(f.w->rvProtocol), QStringLiteral("Ритм синусовый"));
    QCOMPARE(int(f.db.Pacient().FZaklu().zakl[1]), 50);
    QCOMPARE(f.db.Pacient4Di().PacientNum(), 0);
  }

  // The comparison choice decides on the list as the folder holds it, not as the archive window read it
  // before: an earlier ECG of the patient another program stored since is offered on the load, and once
  // that program renamed it to another patient, "..." offers nothing (no chooser over an empty list).
  void comparisonChoiceReadsTheFolder() {
    Walk f;
    f.katalog->ReadList();
    const fs::path dir = f.Dir();
    QCOMPARE(InOtherProgram([&dir] {  // the full ring's next slot, 1
               TVeltrumECG_DB other;
               other.SetDBPath(dir.string());
               PassportInput p;
               p.name = codepage::Utf8ToAnsi1251(kWalkNames[2]);
               p.birthYear = 1943;
               p.inputDate = EncodeDate(2025, 12, 1);
               int number = 0;
               return StoreNewExamination(other, LevelECG(40), p, number);
             }),
             0);
    f.Open(3, 1);
    QCOMPARE(f.calls, std::vector<std::string>{"3 with 1"});
    QCOMPARE(f.comparisonChoosers, 1);
    QCOMPARE(RenameElsewhere(dir, 1, "ДРУГОЙ Д.Д."), 0);
    f.AnswerComparison(0);
    QTest::mouseClick(f.w->BtnSelectDin, Qt::LeftButton);
    QCOMPARE(f.comparisonChoosers, 1);
    QCOMPARE(f.calls, std::vector<std::string>{"3 with 1"});
  }

  // The sender's file of single-ECG work, in code page 1251: its lines after "Принята ЭКГ от:".
  void teleSender() {
    Fixture f;
    Startup().SingleMode = true;
    WriteText(f.Dir() / "Travon3.dta",
              codepage::Utf8ToAnsi1251("[Settings]\r\nFIO=Петров П.П.\r\nTelNum=123-45\r\nClinicName=\r\n"));
    f.boxes.Answer(BoxResult::Ok);
    f.w->ShowTeleSender();
    QCOMPARE(f.boxes.texts(), QStringList(QStringLiteral("Принята ЭКГ от:\nФ.И.О. врача: Петров П.П.\nТелефон: 123-45")));
    QCOMPARE(f.boxes.shown()[0].kind, BoxKind::Information);
    Startup().SingleMode = false;
    f.w->ShowTeleSender();
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
  }

  // The ways out: what is stored (dan.dta, pos.dta), the statistics records, the next work mode, the
  // program's end or the end of the modal run.
  void waysOut_data() {
    QTest::addColumn<int>("processMode");
    QTest::addColumn<bool>("verification");
    QTest::addColumn<bool>("qor");
    QTest::addColumn<int>("work");  // 0 plain, 1 single-ECG, 2 tele job, 3 tele work (program ends)
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("lastNum");
    QTest::addColumn<int>("stats");
    QTest::addColumn<std::vector<TVeltrumWorkMode>>("modes");
    QTest::addColumn<bool>("closed");
    using M = std::vector<TVeltrumWorkMode>;
    QTest::newRow("recording, Esc") << 1 << false << false << 0 << "Esc" << true << kExam << 1 << M{vwmMainMenu} << false;
    QTest::newRow("telephone, Esc") << 2 << false << false << 0 << "Esc" << true << kExam << 1 << M{vwmMainMenu} << false;
    QTest::newRow("verification, Esc") << 1 << true << false << 0 << "Esc" << false << kLastBefore << 0 << M{vwmMainMenu}
                                        << false;
    QTest::newRow("verification with module check, Esc")
        << 1 << true << true << 0 << "Esc" << true << kExam << 0 << M{vwmMainMenu, vwmMainMenu} << false;
    QTest::newRow("recording, tele job, Esc") << 1 << false << false << 2 << "Esc" << true << kExam << 1 << M{} << true;
    QTest::newRow("recording, tele work, Esc") << 1 << false << false << 3 << "Esc" << true << kExam << 1 << M{} << false;
    QTest::newRow("archive, Esc") << 3 << false << false << 0 << "Esc" << true << kLastBefore << 0 << M{vwmCatalog} << false;
    QTest::newRow("archive, verification, Esc") << 3 << true << false << 0 << "Esc" << false << kLastBefore << 0
                                                << M{vwmCatalog} << false;
    QTest::newRow("single ECG, Esc") << 3 << false << false << 1 << "Esc" << true << kLastBefore << 0 << M{} << true;
    QTest::newRow("recording, F12") << 1 << false << false << 0 << "F12" << true << kExam << 1 << M{vwmRegCM} << false;
    QTest::newRow("module check, F12") << 1 << false << true << 0 << "F12" << true << kExam << 1 << M{vwmRegCM} << false;
    QTest::newRow("recording, F9 no") << 1 << false << false << 0 << "F9 no" << false << kLastBefore << 0 << M{} << false;
    QTest::newRow("recording, F2") << 1 << false << false << 0 << "F2" << false << kLastBefore << 0
                                   << M{vwmRegCMRepeatReg} << false;
  }
  void waysOut() {
    QFETCH(int, processMode);
    QFETCH(bool, verification);
    QFETCH(bool, qor);
    QFETCH(int, work);
    QFETCH(QString, key);
    QFETCH(bool, saved);
    QFETCH(int, lastNum);
    QFETCH(int, stats);
    QFETCH(std::vector<TVeltrumWorkMode>, modes);
    QFETCH(bool, closed);
    Fixture f(processMode);
    Glob().VerificationMode = verification;
    Startup().QORMode = qor;
    Startup().SingleMode = work == 1;
    Startup().TeleJobMode = work == 2;
    f.w->EnableTeleWork = [work] { return work == 3; };
    f.db.LastNum().Load();
    f.db.Pacient().SetFIO("CHANGED");
    const std::string dan = f.Dan();
    f.w->ShowNonModal();
    if (key == "Esc") QTest::keyClick(f.w.get(), Qt::Key_Escape);
    else if (key == "F12") f.w->BtnNextRecordClick();
    else if (key == "F2") f.w->BtnReregisterEcgClick();
    else {
      f.boxes.Answer(BoxResult::No);
      f.w->BtnNotSaveClick();
      QCOMPARE(f.boxes.texts(), QStringList(QStringLiteral("Вы уверены что не надо сохранить ЭКГ?")));
    }
    QCOMPARE(f.Dan() != dan, saved);
    QCOMPARE(LastNumber(f.Dir()), lastNum);
    QCOMPARE(int(f.statistic.added.size()), stats);
    QCOMPARE(f.modes, modes);
    QCOMPARE(f.ended, work == 3 ? 1 : 0);
    QCOMPARE(f.w->isVisible(), !closed);
    QCOMPARE(f.katalog.refreshed, saved ? std::vector<std::int32_t>{kExam} : std::vector<std::int32_t>{});
    if (stats) QCOMPARE(f.statistic.added[0].Doctor, f.db.Pacient().Doctor());
  }

  // Another program stores while the window shows examination 3 (a second workstation on the folder, a
  // tool): a new examination in its slot (the full ring comes round to it) or a new name for it. Esc and
  // F12 store nothing over it: the folder holds what that program stored, byte for byte; the user is told
  // (no list: the user changed nothing, the comment and codes are the analysis's), and the window shows the
  // examination as it is stored now, analysed again, without a statistics record, a last number or a next
  // mode. In the archive, and over the recording renamed, the same again over the examination shown after
  // the first refusal, and then the next Esc stores what the window shows. Over the recording's slot taken
  // by another program's examination the window stores nothing more: the next Esc or F12 leaves, with no
  // statistics record for the examination it did not make.
  void anotherProgramStoredMeanwhile_data() {
    QTest::addColumn<int>("processMode");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("other");
    QTest::newRow("archive, Esc, a new examination in its slot") << 3 << "Esc" << "new";
    QTest::newRow("recording, Esc, renamed") << 1 << "Esc" << "rename";
    QTest::newRow("recording, F12, a new examination in its slot") << 1 << "F12" << "new";
    QTest::newRow("recording, Esc, a new examination in its slot") << 1 << "Esc" << "new";
  }
  void anotherProgramStoredMeanwhile() {
    QFETCH(int, processMode);
    QFETCH(QString, key);
    QFETCH(QString, other);
    Fixture f(processMode);
    FillRing(f);
    ShowActive(f.w.get());
    QCOMPARE(f.w->LblFIO->text(), QStringLiteral(" КАЛИНИН Е.С. "));
    const QString told = QString::fromStdString(SlotChangedText(kExam, {}));
    const bool foreign = processMode == 1 && other == "new";
    const auto storeElsewhere = [&](int attempt) {
      const std::string name = Numbered("НОВЫЙ ", attempt);
      if (other == "new") SetLastNumber(f.Dir(), kLastBefore);  // the ring has come round to number 3 again
      const int s = other == "new" ? StoreNewElsewhere(f.Dir(), name.c_str()) : RenameElsewhere(f.Dir(), kExam, name.c_str());
      return s == 0 ? name : std::string();
    };
    const auto press = [&] { QTest::keyClick(f.w.get(), key == "Esc" ? Qt::Key_Escape : Qt::Key_F12); };
    for (int attempt = 1; attempt <= (foreign ? 1 : 2); ++attempt) {
      const std::string name = storeElsewhere(attempt);
      QVERIFY(!name.empty());
      const auto stored = FolderBytes(f.Dir());
      const std::size_t runs = f.calls.size(), shown = f.boxes.shown().size();
      f.boxes.Answer(BoxResult::Ok);
      press();
      QCOMPARE(ChangedFiles(stored, FolderBytes(f.Dir())), std::set<std::string>{});
      QCOMPARE(f.boxes.shown().size(), shown + 1);
      QCOMPARE(f.boxes.shown().back().kind, BoxKind::Warning);
      QCOMPARE(f.boxes.shown().back().text, told);
      QCOMPARE(f.w->LblFIO->text(), " " + QString::fromStdString(name) + " ");
      QCOMPARE(f.calls.size(), runs + 1);
      QCOMPARE(f.katalog.refreshed.back(), kExam);
    }
    QVERIFY(f.statistic.added.empty());
    QVERIFY(f.modes.empty());
    QVERIFY(f.w->isVisible());
    if (foreign) {
      QVERIFY(!f.w->BtnReregisterEcg->isEnabled());
      QVERIFY(!f.w->BtnAdditTests->isEnabled());
      // Another program's examination again; the way out stores nothing into it.
      QVERIFY(!storeElsewhere(2).empty());
      const auto stored = FolderBytes(f.Dir());
      const std::size_t shown = f.boxes.shown().size();
      press();
      QCOMPARE(ChangedFiles(stored, FolderBytes(f.Dir())), std::set<std::string>{});
      QCOMPARE(f.boxes.shown().size(), shown);
      QVERIFY(f.statistic.added.empty());
      QCOMPARE(f.modes, std::vector<TVeltrumWorkMode>{key == "Esc" ? vwmMainMenu : vwmRegCM});
      return;
    }
    // Stored now, Esc keeps what the window shows.
    QTest::keyClick(f.w.get(), Qt::Key_Escape);
    QCOMPARE(Name(Stored(f.Dir(), kExam)->FIO()), QStringLiteral("НОВЫЙ 2"));
    QCOMPARE(Stored(f.Dir(), kExam)->Comment(), std::string("RUN 0"));
    QCOMPARE(int(f.statistic.added.size()), processMode == 1 ? 1 : 0);
  }

  // "Не сохранять" (F9) after a recording its store has kept (the number taken, pos.dta advanced, as the
  // recording window stores it): answered "Да", the statistics still get a record, the folder is as before
  // the recording, byte for byte (in a full ring the slot's earlier examination is back), and the next
  // recording takes the number again. When another program stored after it (the next number, or a new
  // name for it), putting back would lose that: the ECG stays under its number with its analysis (the
  // comment and codes the window showed, the other program's name kept), pos.dta is not moved back, and
  // the user is told. When another program's examination took its slot, nothing of it is left to keep:
  // told, and the folder holds what that program stored.
  void notSave_data() {
    QTest::addColumn<bool>("fullRing");
    QTest::addColumn<QString>("other");
    QTest::newRow("empty slot") << false << "";
    QTest::newRow("full ring") << true << "";
    QTest::newRow("another program stored after it") << true << "new";
    QTest::newRow("another program renamed it") << false << "rename";
    QTest::newRow("another program stored into its slot") << false << "slot";
  }
  void notSave() {
    QFETCH(bool, fullRing);
    QFETCH(QString, other);
    Fixture f(1);
    if (fullRing) FillRing(f);
    // The recording, its undo and the kept analysis are stores that completed: each advances the
    // commit record.
    const std::set<std::string> completed = {test_support::kCommitRecord};
    const auto before = FolderBytes(f.Dir(), completed);
    f.db.NewRecord();
    f.db.Pacient().SetFIO(codepage::Utf8ToAnsi1251("ЗАПИСАН З.З."));
    f.db.Pacient().SetT_WithOut_Filter(LevelECG(77));
    QCOMPARE(f.db.SaveNewRecord(false), 0);
    QCOMPARE(f.db.Pacient().PacientNum(), kExam);
    QCOMPARE(LastNumber(f.Dir()), kExam);
    ShowActive(f.w.get());
    if (other == "new") QCOMPARE(StoreNewElsewhere(f.Dir(), "ДРУГОЙ Д.Д."), 0);
    if (other == "rename") QCOMPARE(RenameElsewhere(f.Dir(), kExam, "ПЕРЕИМЕНОВАН П.П."), 0);
    if (other == "slot") {
      SetLastNumber(f.Dir(), kLastBefore);
      QCOMPARE(StoreNewElsewhere(f.Dir(), "ДРУГОЙ Д.Д."), 0);
    }
    const auto stored = FolderBytes(f.Dir(), completed);
    f.boxes.Answer(BoxResult::Yes);
    if (!other.isEmpty()) f.boxes.Answer(BoxResult::Ok);
    QTest::keyClick(f.w.get(), Qt::Key_F9);
    QStringList texts{QStringLiteral("Вы уверены что не надо сохранить ЭКГ?")};
    if (other == "slot")
      texts << QStringLiteral("ЭКГ уже нет в архиве: под номером 3 другая программа записала другое исследование.");
    else if (!other.isEmpty())
      texts << QStringLiteral("ЭКГ не удалена: после нее в архив записала другая программа. ЭКГ остается в архиве под "
                              "номером 3.");
    QCOMPARE(f.boxes.texts(), texts);
    const std::set<std::string> changed = ChangedFiles(other.isEmpty() ? before : stored, FolderBytes(f.Dir(), completed));
    if (other == "new" || other == "rename") {
      // The kept recording with the analysis the window showed.
      QCOMPARE(changed, (std::set<std::string>{std::string(files::kDan), std::string(files::kDgnCodes)}));
      const auto kept = Stored(f.Dir(), kExam);
      QCOMPARE(kept->Comment(), std::string("RUN 0"));
      QCOMPARE(int(kept->FZaklu().zakl[1]), 50);
      QCOMPARE(Name(kept->FIO()), other == "rename" ? QStringLiteral("ПЕРЕИМЕНОВАН П.П.") : QStringLiteral("ЗАПИСАН З.З."));
    } else {
      QCOMPARE(changed, std::set<std::string>{});
    }
    QCOMPARE(f.statistic.added.size(), std::size_t{1});
    QCOMPARE(f.modes, std::vector<TVeltrumWorkMode>{vwmRegCM});
    QCOMPARE(f.katalog.refreshed, std::vector<std::int32_t>{kExam});
    f.db.NewRecord();
    QCOMPARE(f.db.Pacient().PacientNum(), other.isEmpty() ? kExam : other == "new" ? kExam + 2 : kExam + 1);
  }

  // A save that fails on the way out is told; pos.dta stays, no statistics record, no next mode, the
  // window stays open.
  void failingSave_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("F12") << "F12";
  }
  void failingSave() {
    QFETCH(QString, key);
    Fixture f(1);
    f.db.LastNum().Load();
    f.w->ShowNonModal();
    const fs::path dan = f.Dir() / std::string(files::kDan);
    fs::remove(dan);
    fs::create_directory(dan);  // dan.dta cannot be written
    f.boxes.Answer(BoxResult::Ok);
    if (key == "Esc") QTest::keyClick(f.w.get(), Qt::Key_Escape);
    else f.w->BtnNextRecordClick();
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    QCOMPARE(f.boxes.shown()[0].kind, BoxKind::Error);
    QVERIFY(f.boxes.shown()[0].text.startsWith(QStringLiteral("ЭКГ не сохранена: ")));
    QCOMPARE(LastNumber(f.Dir()), kLastBefore);
    QCOMPARE(f.db.LastNum().Num(), kLastBefore);
    QVERIFY(f.statistic.added.empty());
    QVERIFY(f.modes.empty());
    QVERIFY(f.w->isVisible());
  }

  // A store that was written but not whole on the way out: the passport is written, the user is told
  // what is missing and the window is left as after a good store (single-ECG work has no other way out).
  void storedButNotWhole_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("lastNum");
    QTest::newRow("ECG record damaged") << "ekg2" << "ЭКГ сохранена, но не прочитана заново" << kExam;
    QTest::newRow("conclusion unreadable") << "d3" << "ЭКГ сохранена, но не прочитана заново" << kExam;
    QTest::newRow("last number not saved") << "pos" << "ЭКГ сохранена, но номер последнего исследования не сохранен"
                                           << kLastBefore;
  }
  void storedButNotWhole() {
    QFETCH(QString, fault);
    QFETCH(QString, told);
    QFETCH(int, lastNum);
    Fixture f(1);
    f.db.LastNum().Load();
    const fs::path d3 = f.Dir() / "d3.dta";
    // Damage the window meets when it reads the examination (damage made while it is open is another
    // program's change, which the store refuses).
    if (fault == "d3") fs::create_directory(d3);  // a conclusion that cannot be read
    if (fault == "ekg2") fs::resize_file(ResolveInFolder(f.Dir(), files::kEkg2), kTarr3Size * 2 + 100);
    if (fault != "pos") f.db.Pacient().LoadInfo(true);
    f.boxes.Answer(BoxResult::Ok);
    f.w->ShowNonModal();
    f.db.Pacient().SetFIO("CHANGED");
    const std::string dan = f.Dan();
    if (fault == "pos") fs::create_directories(f.Dir() / "pos.tmp" / "x");  // a folder that cannot be removed
    const std::size_t before = f.boxes.shown().size();
    f.boxes.Answer(BoxResult::Ok);
    QTest::keyClick(f.w.get(), Qt::Key_Escape);
    QCOMPARE(f.boxes.shown().size(), before + 1);
    QVERIFY2(f.boxes.shown().back().text.startsWith(told), qPrintable(f.boxes.shown().back().text));
    QVERIFY(f.Dan() != dan);
    QCOMPARE(LastNumber(f.Dir()), lastNum);
    QCOMPARE(f.modes, std::vector<TVeltrumWorkMode>{vwmMainMenu});
    if (fault == "d3") QVERIFY(fs::is_directory(d3));  // never replaced by an empty conclusion
    if (fault != "pos") return;
    // The next recording does not take the stored examination's number again.
    fs::remove_all(f.Dir() / "pos.tmp");
    f.db.NewRecord();
    f.db.Pacient().SetFIO("NEXT");
    QCOMPARE(f.db.SaveNewRecord(false), 0);
    QCOMPARE(f.db.Pacient().PacientNum(), kExam + 1);
    QCOMPARE(LastNumber(f.Dir()), kExam + 1);
  }
};

QTEST_MAIN(EcgWorkTest)
#include "ecg_work_test.moc"
