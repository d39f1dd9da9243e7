// The ECG work window's extra recordings with a fake recorder delivering synthetic samples: per tag the
// leads, mode and flag handed to the recorder, the prompts, what reaches the archive (the raw samples,
// the types, the Nehb mark, the lead table, the long lead's number), the layout and the test recording
// shown; the ways a series ends early with what stays stored; a store that fails is told and ends the
// series; another program storing into the examination while it is recorded: nothing of that program's
// is written over, the refusal is told and the window shows the examination as it is stored now.
#include <QMenu>
#include <QtTest>
#include <sys/stat.h>

#include <cmath>
#include <deque>
#include <functional>
#include <numbers>

#include "archive/analysis_globals.h"
#include "archive/setup_keys.h"
#include "archive/veltrum_ecg_db.h"
#include "archive_folders.h"
#include "other_program.h"
#include "recording_message_boxes.h"
#include "tests/archive/file_faults.h"
#include "tests/support/folder_bytes.h"
#include "tests/ui/windows/work/test_menu_keys.h"
#include "ui/windows/work/ecg_work.h"
#include "ui/windows/work/ecg_work_recordings.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;
using veltrum::test_support::ChangedFiles;
using veltrum::test_support::FolderBytes;

namespace {

constexpr int kExam = 2;
constexpr int kStoredTestSamples = 1248;  // the test store keeps 1..1248
constexpr int kStoredLongSamples = 7500;  // the long store keeps 1..7500

// Sample k of channel c in the recorder's recording r: a slow wave, different for every recording.
std::int16_t Sample(int r, int c, int k) {
  return static_cast<std::int16_t>(
      std::nearbyint(60.0 * std::sin(2.0 * std::numbers::pi * k / (40.0 + 10.0 * c))) + 20 * r + c);
}

// The recording window: records every call, answers with the queued result (1 when none is queued) and
// fills the buffer of the mode only for an accepted recording.
class FakeRecorder : public TRegCMWindow {
 public:
  bool IsShown() const override { return false; }
  void CloseWindow() override {}
  void ShowAt(const TPlacement&) override {}
  int ShowModalAt(const TPlacement&) override { return 2; }
  void StartRecord(std::uint8_t Mode, std::uint16_t LeadMask, std::uint8_t Flag) override {
    calls << QString("%1:%2:%3:%4").arg(Mode).arg(LeadMask).arg(Flag).arg(testNum_);
    if (whileRecording) whileRecording(static_cast<int>(calls.size()));
    mr_ = results.empty() ? 1 : results.front();
    if (!results.empty()) results.pop_front();
    if (mr_ != 1) return;
    const int r = static_cast<int>(calls.size());
    if (Mode >= 3 && Mode <= 5) {
      for (int k = 1; k <= 22500; ++k) long_[k] = Sample(r, 1, k);
    } else {
      for (int c = 1; c <= 3; ++c)
        for (int k = 1; k <= 1250; ++k) test_.at(testNum_)[c][k] = Sample(r, c, k);
    }
  }
  int mr() const override { return mr_; }
  void SetTestECGNum(std::uint8_t n) override { testNum_ = n; }
  const tarr& FT() const override { return ft_; }
  bool Simulated() const override { return false; }
  const TTestECG& TestECG(int n) const override { return test_.at(static_cast<std::size_t>(n)); }
  const TLongECG& LongECG() const override { return long_; }

  QStringList calls;  ///< "mode:set:flag:test buffer"
  std::deque<int> results;
  std::function<void(int)> whileRecording;  ///< called with the recording's number, as the patient is recorded

 private:
  int mr_ = 2;
  std::uint8_t testNum_ = 0;
  tarr ft_{};
  std::array<TTestECG, 4> test_{};
  TLongECG long_{};
};

// An archive of 3 examinations, number 2 current as after a fresh recording, the window over it with
// the fake recorder and dialogs answered from queues (a question with no answer queued is a failure).
struct Fixture {
  TempRoot root;
  TVeltrumECG_DB db;
  RecordingMessageBoxes boxes;
  FakeRecorder recorder;
  std::unique_ptr<TFECGWork> w;
  std::deque<std::optional<int>> longLeads;
  std::deque<TTestLeadsAnswer> testLeads;
  std::deque<bool> continues;
  QList<bool> nebOffered;  ///< the Nehb choice of every test-lead dialog
  int continuesAsked = 0;
  int unexpected = 0;

  fs::path Dir() const { return root / "a"; }
  Fixture() {
    if (!MakeTestArchive(Dir(), 3)) qFatal("no archive");
    Startup() = StartupGlobals{};
    Startup().DBDir = Dir().string();
    Glob().ProcessMode = 1;
    Glob().VerificationMode = false;
    db.SetDBPath(Dir().string());
    db.Pacient().SetPacientNum(kExam);
    SetMainDB(&db);
    w = std::make_unique<TFECGWork>(db, boxes);
    w->FRegCM = &recorder;
    w->ExtraDialogs.SelectLongLead = [this]() -> std::optional<int> {
      if (longLeads.empty()) return ++unexpected, std::nullopt;
      const std::optional<int> a = longLeads.front();
      longLeads.pop_front();
      return a;
    };
    w->ExtraDialogs.SelectLeadsForTest = [this](bool neb) {
      nebOffered << neb;
      if (testLeads.empty()) return ++unexpected, TTestLeadsAnswer{2, 0};
      const TTestLeadsAnswer a = testLeads.front();
      testLeads.pop_front();
      return a;
    };
    w->ExtraDialogs.Continue = [this] {
      ++continuesAsked;
      if (continues.empty()) return ++unexpected, false;
      const bool a = continues.front();
      continues.pop_front();
      return a;
    };
  }
  ~Fixture() {
    w.reset();
    SetMainDB(nullptr);
  }
  // The answers of the "Наложите электроды!" prompts, "O" OK and "C" Cancel.
  void Prompts(const QString& answers) {
    for (QChar a : answers) boxes.Answer(a == 'O' ? BoxResult::Ok : BoxResult::Cancel);
  }
  void Answer(const QString& answer) {
    const QStringList a = answer.split(' ');
    if (a[0] == "long") longLeads.push_back(a[1] == "cancel" ? std::nullopt : std::optional<int>(a[1].toInt()));
    if (a[0] == "test") testLeads.push_back({a[1].toInt(), static_cast<std::uint16_t>(a.value(2).toInt())});
  }
};

// The examination as the archive holds it now.
struct Stored {
  std::unique_ptr<TPacientInfo> p = std::make_unique<TPacientInfo>();
  explicit Stored(const fs::path& dir) {
    p->SetDBPath(dir.string());
    p->SetPacientNum(kExam);
  }
  // The recorder's recording whose samples the test store holds, 0 for none of the first five.
  int TestRecording() const {
    for (int r = 1; r <= 5; ++r) {
      bool all = true;
      for (int c = 1; c <= 3 && all; ++c)
        for (int k = 1; k <= kStoredTestSamples && all; ++k) all = p->FTestECG()[c][k] == Sample(r, c, k);
      if (all) return r;
    }
    return 0;
  }
  int LongRecording() const {
    for (int r = 1; r <= 5; ++r) {
      bool all = true;
      for (int k = 1; k <= kStoredLongSamples && all; ++k) all = p->FLongECG()[k] == Sample(r, 1, k);
      if (all) return r;
    }
    return 0;
  }
  QList<int> Ot1() const {
    QList<int> l;
    for (int i = 1; i <= 12; ++i) l << p->OO().Ot1[i];
    return l;
  }
};

// The recorder's recording nearest to the three rows the comparison frame holds (it holds them smoothed).
int ShownTest(const TFrECGView& v) {
  int best = 0;
  double bestDistance = 0;
  for (int r = 1; r <= 5; ++r) {
    double d = 0;
    for (int c = 1; c <= 3; ++c) {
      const std::vector<std::int16_t>& row = v.ECG_Data().at(static_cast<std::size_t>(c - 1));
      for (int k = 1; k <= kStoredTestSamples && k <= static_cast<int>(row.size()); ++k)
        d += std::abs(row[static_cast<std::size_t>(k - 1)] - Sample(r, c, k));
    }
    if (best == 0 || d < bestDistance) best = r, bestDistance = d;
  }
  return best;
}

QList<int> Ot1Of(std::initializer_list<int> first) {
  QList<int> l(first);
  while (l.size() < 12) l << 0;
  return l;
}

QStringList Repeated(const QString& s, int n) {
  QStringList l;
  for (int i = 0; i < n; ++i) l << s;
  return l;
}

const QString kPrompt = "Наложите электроды!";

}  // namespace

class EcgWorkRecordingsTest : public QObject {
  Q_OBJECT

 private slots:
  // One row per tag, every question answered to go on. `stored`: the recording whose raw samples the
  // archive holds; `shown`: the test recording the comparison frame shows (the last of a series, which
  // is not stored); `type`: LongLeadType or TestECGType as stored (the 3-minute lead is stored as 1).
  void series_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("key8");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QList<bool>>("nebOffered");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("neb");
    QTest::addColumn<QList<int>>("ot1");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("layout");
    const QList<bool> none;
    const QList<int> untouched;  // the lead table as it was
    QTest::newRow("3 long 30 s, c. V6") << 3 << "long 12" << false << QStringList{"3:4096:0:1"} << none << 1 << 1 << 0
                                        << 0 << untouched << 12 << 7;
    QTest::newRow("4 long 1 min, II") << 4 << "long 2" << false << QStringList{"4:4:0:1"} << none << 1 << 1 << 1 << 0
                                      << untouched << 2 << 7;
    QTest::newRow("5 long 3 min, I") << 5 << "long 1" << false << QStringList{"5:2:0:1"} << none << 1 << 1 << 1 << 0
                                     << untouched << 1 << 7;
    QTest::newRow("333 long II 30 s") << 333 << "" << true << QStringList{"3:4:0:1"} << none << 1 << 1 << 0 << 0
                                      << untouched << 2 << 7;
    QTest::newRow("6 breathing, F1") << 6 << "test 1" << false << QStringList{"6:14:0:1", "6:14:0:2"}
                                     << QList<bool>{false} << 1 << 2 << 1 << 0 << Ot1Of({1, 2, 3}) << 0 << 5;
    QTest::newRow("6 breathing, F3 V4..V6") << 6 << "test 5 7168" << false
                                            << QStringList{"6:7168:0:1", "6:7168:0:2"} << QList<bool>{false} << 1
                                            << 2 << 1 << 0 << Ot1Of({10, 11, 12}) << 0 << 5;
    QTest::newRow("7 Nehb, key 8 off") << 7 << "" << false << QStringList{"7:14:1:1"} << none << 1 << 1 << 2 << 0
                                       << Ot1Of({1, 2, 3}) << 0 << 5;
    QTest::newRow("7 Nehb, key 8 on") << 7 << "" << true << QStringList{"7:896:2:1"} << none << 1 << 1 << 2 << 0
                                      << Ot1Of({7, 8, 9}) << 0 << 5;
    QTest::newRow("8 high chest") << 8 << "" << true << QStringList{"8:896:0:1"} << none << 1 << 1 << 3 << 0
                                  << Ot1Of({7, 8, 9}) << 0 << 5;
    QTest::newRow("9 right chest") << 9 << "" << false << QStringList{"9:896:0:1"} << none << 1 << 1 << 4 << 0
                                   << Ot1Of({7, 8, 9}) << 0 << 5;
    QTest::newRow("10 hyperventilation, F2 key 8 on")
        << 10 << "test 6" << true << QStringList{"10:896:2:1", "10:896:2:2", "10:896:2:3"} << QList<bool>{true} << 2
        << 3 << 5 << 1 << Ot1Of({7, 8, 9}) << 0 << 5;
    QTest::newRow("10 hyperventilation, F2 key 8 off")
        << 10 << "test 6" << false << QStringList{"10:14:1:1", "10:14:1:2", "10:14:1:3"} << QList<bool>{true} << 2
        << 3 << 5 << 1 << Ot1Of({1, 2, 3}) << 0 << 5;
    QTest::newRow("11 orthostatic, F1") << 11 << "test 1" << false
                                        << QStringList{"11:14:0:1", "11:14:0:2", "11:14:0:3"} << QList<bool>{true}
                                        << 2 << 3 << 6 << 0 << Ot1Of({1, 2, 3}) << 0 << 5;
  }
  void series() {
    QFETCH(int, tag);
    QFETCH(QString, answer);
    QFETCH(bool, key8);
    QFETCH(QStringList, calls);
    QFETCH(QList<bool>, nebOffered);
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(int, type);
    QFETCH(int, neb);
    QFETCH(QList<int>, ot1);
    QFETCH(int, reg);
    QFETCH(int, layout);
    Fixture f;
    QCOMPARE(SetKeyByIndex(8, key8 ? 1 : 0), 0);
    f.Answer(answer);
    f.Prompts(QString(static_cast<int>(calls.size()), 'O'));
    for (int i = 1; i < calls.size(); ++i) f.continues.push_back(true);
    const Otved before = f.db.Pacient().OO();
    f.w->DtnLong30sClick(tag);

    QCOMPARE(f.recorder.calls, calls);
    QCOMPARE(f.boxes.texts(), Repeated(kPrompt, static_cast<int>(calls.size())));
    QCOMPARE(f.boxes.shown()[0].buttons, BoxButtons::OkCancel);
    QCOMPARE(f.boxes.shown()[0].kind, BoxKind::Information);
    QCOMPARE(f.nebOffered, nebOffered);
    QCOMPARE(f.continuesAsked, static_cast<int>(calls.size()) - 1);
    QCOMPARE(f.unexpected, 0);
    QCOMPARE(f.w->ECGWork(), layout);
    const Stored s(f.Dir());
    const bool longLead = layout == 7;
    QCOMPARE(longLead ? s.LongRecording() : s.TestRecording(), stored);
    if (!longLead) QCOMPARE(ShownTest(*f.w->FrDinECG), shown);
    QCOMPARE(int(longLead ? s.p->LongLeadType() : s.p->TestECGType()), type);
    QCOMPARE(int(s.p->TestNeb()), neb);
    if (ot1.isEmpty())
      for (int i = 1; i <= 12; ++i) ot1 << before.Ot1[i];
    QCOMPARE(s.Ot1(), ot1);
    QCOMPARE(s.p->OO().Strok1, before.Strok1);
    QCOMPARE(s.p->OO().ecg_type, before.ecg_type);
    QCOMPARE(int(s.p->LongLeadReg()), reg);
    QCOMPARE(int(f.db.Pacient().LongLeadReg()), reg);
    QCOMPARE(f.w->BtnLongLead->isEnabled(), longLead);
    QCOMPARE(f.w->BtnTests->isEnabled(), !longLead);
  }

  // A series ended early: what was stored before stays, nothing after it is asked or recorded.
  // `prompts` answers "Наложите электроды!" (O OK, C Cancel), `results` are the recorder's (1 OK),
  // `continues` the continue dialog's (Y "Продолжить", N otherwise).
  void endings_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("prompts");
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<QString>("continues");
    QTest::addColumn<int>("recordings");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("layout");
    QTest::newRow("long-lead dialog cancelled") << 3 << "long cancel" << "" << QList<int>{} << "" << 0 << 0 << 0;
    QTest::newRow("test dialog Esc") << 10 << "test 2" << "" << QList<int>{} << "" << 0 << 0 << 0;
    QTest::newRow("test dialog, another result") << 11 << "test 0" << "" << QList<int>{} << "" << 0 << 0 << 0;
    QTest::newRow("first prompt cancelled") << 8 << "" << "C" << QList<int>{} << "" << 0 << 0 << 0;
    QTest::newRow("second prompt cancelled") << 6 << "test 1" << "OC" << QList<int>{} << "Y" << 1 << 1 << 5;
    QTest::newRow("continue cancelled") << 10 << "test 1" << "O" << QList<int>{} << "N" << 1 << 1 << 5;
    QTest::newRow("third prompt cancelled") << 11 << "test 1" << "OOC" << QList<int>{} << "YY" << 2 << 2 << 5;
    QTest::newRow("recorder refuses the second") << 11 << "test 1" << "OO" << QList<int>{1, 2} << "Y" << 2 << 1 << 5;
    QTest::newRow("recorder refuses the long lead") << 333 << "" << "O" << QList<int>{2} << "" << 1 << 0 << 0;
  }
  void endings() {
    QFETCH(int, tag);
    QFETCH(QString, answer);
    QFETCH(QString, prompts);
    QFETCH(QList<int>, results);
    QFETCH(QString, continues);
    QFETCH(int, recordings);
    QFETCH(int, stored);
    QFETCH(int, layout);
    Fixture f;
    f.Answer(answer);
    f.Prompts(prompts);
    for (int r : results) f.recorder.results.push_back(r);
    for (QChar c : continues) f.continues.push_back(c == 'Y');
    f.w->DtnLong30sClick(tag);
    QCOMPARE(f.recorder.calls.size(), recordings);
    QCOMPARE(f.boxes.pending(), 0);
    QCOMPARE(f.boxes.texts(), Repeated(kPrompt, static_cast<int>(prompts.size())));
    QCOMPARE(f.continuesAsked, static_cast<int>(continues.size()));
    QCOMPARE(f.unexpected, 0);
    QCOMPARE(f.w->ECGWork(), layout);
    const Stored s(f.Dir());
    QCOMPARE(tag == 333 ? s.LongRecording() : s.TestRecording(), stored);
    QCOMPARE(int(s.p->TestECGType()), stored > 0 ? tag - 5 : 0);
    QCOMPARE(int(s.p->LongLeadReg()), 0);
  }

  // A store that fails is told in Russian, naming the file that failed, and ends the series; the data folder is as it was, byte for
  // byte (no recording rewritten under the passport that still names the earlier one), the examination
  // in memory names no recording that did not reach the archive, the layout stays and the recording is
  // kept for another try.
  void failingStore_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::newRow("test, ekgp.dta") << 10 << "test 1" << "ekgp.dta"
                                    << "Запись пробы не сохранена: Нет доступа к файлу";
    QTest::newRow("test, Otv.dta") << 10 << "test 1" << "Otv.dta"
                                   << "Запись пробы не сохранена: Нет доступа к файлу";
    QTest::newRow("test, dan.dta") << 8 << "" << "dan.dta" << "Запись пробы не сохранена: Нет доступа к файлу";
    QTest::newRow("long lead, ekgd.dta") << 333 << "" << "ekgd.dta"
                                         << "Запись длительного отведения не сохранена: Нет доступа к файлу";
    QTest::newRow("long lead, dan.dta") << 3 << "long 12" << "dan.dta"
                                        << "Запись длительного отведения не сохранена: Нет доступа к файлу";
  }
  void failingStore() {
    QFETCH(int, tag);
    QFETCH(QString, answer);
    QFETCH(QString, file);
    QFETCH(QString, text);
    Fixture f;
    f.Answer(answer);
    f.Prompts("O");
    f.boxes.Answer(BoxResult::Ok);
    const auto before = Snapshot(f.Dir());
    const fs::path target = ResolveInFolder(f.Dir(), file.toStdString());
    {
      const veltrum::testing::WithoutFileOverride asUser;
      ::chmod(target.c_str(), 0444);
      f.w->DtnLong30sClick(tag);
      ::chmod(target.c_str(), 0644);
    }
    QCOMPARE(f.recorder.calls.size(), 1);
    QCOMPARE(f.boxes.texts(), QStringList({kPrompt, text + QStringLiteral(" ") + file}));
    QCOMPARE(f.boxes.shown()[1].kind, BoxKind::Error);
    QCOMPARE(f.continuesAsked, 0);
    QCOMPARE(f.w->ECGWork(), 0);
    QVERIFY(Snapshot(f.Dir()) == before);
    QVERIFY(f.w->PnlKept->Holds());
    const TPacientInfo& p = f.db.Pacient();
    QCOMPARE(int(p.TestECGType()), 0);
    QCOMPARE(int(p.LongLeadReg()), 0);
    QCOMPARE(int(p.LongLeadType()), 0);
  }

  // Another program stores into the examination while the patient is recorded (a second workstation, a
  // tool): a new name for it, or a new examination in its slot (the ring has come round to it). The
  // recording's store writes nothing over it: the folder holds what that program stored, byte for byte,
  // nothing goes into another examination, the series ends, the refusal is told, and the window shows the
  // examination as it is stored now (`told` empty: the store changes nothing that program changed, and
  // the series goes on). Renamed, the recording stays in the window, and a new recording, once the kept
  // one is dropped ("Да"), is stored under the other program's name; over another program's examination
  // nothing is kept and no recording can be made.
  void anotherProgramStoresMeanwhile_data() {
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("caption");  // the item of "Пробы", none for "Дл.II 30сек"
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("at");  // the recording of the series during which the other program stores
    QTest::addColumn<QString>("told");
    const QString changed = "Исследование 2 изменено другой программой после того, как оно было открыто здесь.";
    const QString shown = " Показано исследование в том виде, в каком оно записано сейчас.";
    const QString longLead = changed + " Не сохранены изменения: длительная запись отведения." + shown;
    const QString test = changed + " Не сохранены изменения: запись пробы." + shown;
    QTest::newRow("long lead II, renamed") << 333 << "" << "" << "rename" << 1 << longLead;
    QTest::newRow("long lead II, a new examination in its slot") << 333 << "" << "" << "new" << 1 << longLead;
    QTest::newRow("high chest, renamed") << 8 << "Высокие грудные" << "" << "rename" << 1 << test;
    QTest::newRow("high chest, a new examination in its slot") << 8 << "Высокие грудные" << "" << "new" << 1 << test;
    // The first of the series has named the test in the passport: the second writes no passport.
    QTest::newRow("hyperventilation, renamed during the second")
        << 10 << "Гипервентиляционная проба" << "test 1" << "rename" << 2 << "";
    QTest::newRow("hyperventilation, a new examination during the second")
        << 10 << "Гипервентиляционная проба" << "test 1" << "new" << 2 << test;
  }
  void anotherProgramStoresMeanwhile() {
    QFETCH(int, tag);
    QFETCH(QString, caption);
    QFETCH(QString, answer);
    QFETCH(QString, other);
    QFETCH(int, at);
    QFETCH(QString, told);
    Fixture f;
    Glob().ElectrodeSwapWarning = false;
    f.w->Analysis.Process = [] { return 0; };
    f.w->ShowNonModal();
    QApplication::setActiveWindow(f.w.get());
    QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
    const std::string name = other == "new" ? "НОВЫЙ Н.Н." : "ПЕРЕИМЕНОВАН П.П.";
    std::map<std::string, std::string> stored;
    int otherStatus = -1;
    f.recorder.whileRecording = [&](int call) {
      if (call != at) return;
      if (other == "new") SetLastNumber(f.Dir(), kExam - 1);  // the ring comes round to number 2
      otherStatus = other == "new" ? StoreNewElsewhere(f.Dir(), name.c_str()) : RenameElsewhere(f.Dir(), kExam, name.c_str());
      stored = FolderBytes(f.Dir());
    };
    const auto start = [&] {
      f.Answer(answer);
      if (caption.isEmpty()) QTest::mouseClick(f.w->BtnLong30sLead2, Qt::LeftButton);
      else ChooseTestByKeys(f.w->BtnAdditTests, caption);
    };
    const int series = tag == 10 ? 3 : 1;
    const int recorded = told.isEmpty() ? series : at;
    f.Prompts(QString(recorded, 'O'));
    for (int i = 1; i < recorded; ++i) f.continues.push_back(true);
    if (!told.isEmpty()) f.boxes.Answer(BoxResult::Ok);
    const std::size_t before = f.boxes.shown().size();
    start();
    QCOMPARE(otherStatus, 0);
    if (!told.isEmpty()) QCOMPARE(ChangedFiles(stored, FolderBytes(f.Dir())), std::set<std::string>{});
    QCOMPARE(f.unexpected, 0);
    QCOMPARE(f.boxes.pending(), 0);
    if (told.isEmpty()) {
      QCOMPARE(f.boxes.texts(), Repeated(kPrompt, series));
      const Stored s(f.Dir());
      QCOMPARE(QString::fromStdString(codepage::Ansi1251ToUtf8(s.p->FIO())), QString::fromStdString(name));
      QCOMPARE(s.TestRecording(), 2);
      QCOMPARE(f.w->ECGWork(), 5);
      return;
    }
    QCOMPARE(f.recorder.calls.size(), at);
    QCOMPARE(f.boxes.shown().size(), before + static_cast<std::size_t>(at) + 1);
    QCOMPARE(f.boxes.shown().back().kind, BoxKind::Warning);
    QCOMPARE(f.boxes.shown().back().text, told);
    QCOMPARE(f.continuesAsked, at - 1);
    QCOMPARE(f.w->LblFIO->text(), " " + QString::fromStdString(name) + " ");
    QCOMPARE(f.w->PnlKept->Holds(), other != "new");
    if (other == "new") {
      QVERIFY(!f.w->BtnAdditTests->isEnabled());
      QVERIFY(!f.w->BtnLong30sLead2->isEnabled());
      return;
    }
    // Recorded again with nobody else storing: stored, the other program's name kept.
    f.recorder.whileRecording = nullptr;
    f.boxes.Answer(BoxResult::Yes);  // the kept recording dropped
    f.Prompts(QString(series, 'O'));
    for (int i = 1; i < series; ++i) f.continues.push_back(true);
    start();
    QCOMPARE(f.boxes.pending(), 0);
    QCOMPARE(f.unexpected, 0);
    const Stored s(f.Dir());
    QCOMPARE(QString::fromStdString(codepage::Ansi1251ToUtf8(s.p->FIO())), QString::fromStdString(name));
    QCOMPARE(tag == 333 ? s.LongRecording() : s.TestRecording(), at + (tag == 10 ? 2 : 1));
  }

  // The drop-down of "Пробы" and the button "Дл.II 30сек" reach the recordings with their tags; the
  // 3-minute item is neither shown nor enabled.
  void menuItems() {
    Fixture f;
    QStringList captions;
    QList<int> tags;
    for (QAction* a : f.w->AdditTestsMenu->actions()) {
      captions << a->text();
      tags << a->data().toInt();
      QCOMPARE(a->isVisible() && a->isEnabled(), a->data().toInt() != 5);
    }
    QCOMPARE(tags, QList<int>({3, 4, 5, 6, 7, 8, 9, 10, 11}));
    QCOMPARE(captions, QStringList({"Длит. отв. 30 сек", "Длит. отв. 1 мин", "Длит. отв. 3 мин", "На вдохе и выдохе",
                                    "По Небу", "Высокие грудные", "Правые грудные", "Гипервентиляционная проба",
                                    "Ортостатическая проба"}));
    QCOMPARE(f.w->BtnAdditTests->menu(), f.w->AdditTestsMenu);
    f.Prompts("CC");
    f.w->AdditTestsMenu->actions()[5]->trigger();  // "Высокие грудные": no dialog before the prompt
    f.w->BtnLong30sLead2->click();
    QCOMPARE(f.boxes.texts(), Repeated(kPrompt, 2));
    QCOMPARE(f.unexpected, 0);
  }
};

QTEST_MAIN(EcgWorkRecordingsTest)
#include "ecg_work_recordings_test.moc"
