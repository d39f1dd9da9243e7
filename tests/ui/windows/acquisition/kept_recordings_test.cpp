// What the workstation takes after a recording, and a consultant's answer, when another program refuses
// its store: it changed the examination since the window read it, or it keeps the archive busy (a second
// writer stopped in the middle of its store, the wait "Архив занят" ended by Esc). The folder stays as
// that program left it, byte for byte, and the thing stays in its window with " 1. Сохранить снова" and
// " 2. Удалить ...". A way out (Esc) asks first and "Нет" keeps it; once the other program is done, "1"
// stores it (over that program's change, which is kept where it is not the window's), "2" and "Да" drop it
// with the folder untouched. No box is shown while the window holds the folder's lock.
#include <QtTest>

#include <QApplication>

#include <memory>
#include <thread>

#include "acquisition/cardio_module/start_reg.h"
#include "archive/exam_store.h"
#include "archive/slot_records.h"
#include "platform/codepage.h"
#include "stand_in_program.h"
#include "tests/support/folder_bytes.h"
#include "tests/support/stopped_writer.h"
#include "tests/ui/windows/acquisition/recording_and_work.h"
#include "tests/ui/windows/work/test_menu_keys.h"
#include "lock_wait_driver.h"
#include "ui/windows/lock_wait.h"
#include "ui/windows/work/lead_dialogs.h"
#include "user_keys.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;
using veltrum::test_support::FolderBytes;
using veltrum::test_support::ForkStore;
using veltrum::test_support::StoppedWriter;

namespace {

constexpr int kExam = 1;
constexpr int kStoredTestSamples = 1248;  // the test store keeps 1..1248
constexpr int kStoredLongSamples = 7500;  // the 30-s long lead
const std::string kAnswer = "{\\rtf1\\ansi\\ansicpg1251 {\\fonttbl{\\f0 Arial;}}\\f0 Consultant\\par}";
const char* const kOtherName = "ДРУГОЙ Д.Д.";

QString Utf8(const std::string& ansi) { return QString::fromStdString(codepage::Ansi1251ToUtf8(ansi)); }

// Another workstation takes a test recording of examination n: its recording, its lead table, the passport
// that names it.
int TestTakenElsewhere(const fs::path& dir, std::int32_t n) {
  return InOtherProgram([&] {
    TVeltrumECG_DB db;
    db.SetDBPath(dir.string());
    TPacientInfo& p = db.Pacient();
    p.SetPacientNum(n);
    for (int c = 1; c <= 3; ++c)
      for (int k = 1; k <= 1250; ++k) p.FTestECG()[c][k] = 30;
    p.SetTestECGType(3);
    p.SetOO(TestLeadTable(p.OO(), 896));
    TExaminationStore store(dir);
    int s = store.Status();
    if (s == 0) s = p.SaveTestECG();
    if (s == 0) s = p.SaveInfo(false, false);
    const int c = store.Commit();
    return s != 0 ? s : c;
  });
}

// The kind's change by another program that clashes with what the window stores.
int ChangeElsewhere(const QString& kind, const fs::path& dir) {
  if (kind == "again") return TestTakenElsewhere(dir, kExam);
  if (kind == "answer") return ConclusionElsewhere(dir, kExam, "{\\rtf1 another workstation\\par}");
  return RenameElsewhere(dir, kExam, kOtherName);
}

// The workstation's wait window as the process's waiter, for the scope.
struct WaiterInstalled {
  explicit WaiterInstalled(LockWaiter& w) : before(SetLockWaiter(&w)) {}
  ~WaiterInstalled() { SetLockWaiter(before); }
  WaiterInstalled(const WaiterInstalled&) = delete;
  WaiterInstalled& operator=(const WaiterInstalled&) = delete;
  LockWaiter* before;
};

// The examination as the archive holds it now.
struct Stored {
  TPacientInfo p;
  explicit Stored(const fs::path& dir, std::int32_t n = kExam) {
    p.SetDBPath(dir.string());
    p.SetPacientNum(n);
  }
};

// Within the store's rounding of one step.
template <class A, class B>
bool Near(const A& a, const B& b, int first, int last) {
  for (int k = first; k <= last; ++k)
    if (std::abs(a[k] - b[k]) > 1) return false;
  return true;
}

bool HoldsWhatWasRecorded(const QString& kind, Stored& s, const TFRegCM& rec) {
  TPacientInfo& p = s.p;
  if (kind == "long") return p.LongLeadReg() == 2 && Near(p.FLongECG(), rec.LongECG(), 1, kStoredLongSamples);
  if (kind == "chest" || kind == "hyper") {
    bool all = p.TestECGType() == (kind == "chest" ? 3 : 5);
    for (int c = 1; c <= 3; ++c) all = all && Near(p.FTestECG()[c], rec.TestECG(1)[c], 1, kStoredTestSamples);
    return all;
  }
  if (kind == "again") {
    bool all = p.OO().Strok1 == 6;
    for (int lead = 1; lead <= 12; ++lead) all = all && Near(p.T_WithOut_Filter()[lead], rec.FT()[lead], 1, 2500);
    return all;
  }
  return std::string(p.DoctorDecision().begin(), p.DoctorDecision().end()) == kAnswer;
}

// "Повт.рег." (F2) of the work window, two groups chosen ("2"), the electrode boxes and the refusal to be
// answered OK; Enter then records.
void RecordAgainInTwoGroups(RecordingAndWork& f) {
  QTest::keyClick(f.work.get(), Qt::Key_F2);
  QVERIFY(f.reg->isVisible());
  QVERIFY(QTest::qWaitForWindowActive(f.reg.get()));
  QTest::keyClick(f.reg->eSelectedRegMode, Qt::Key_2);
  for (int box = 0; box < 3; ++box) f.boxes.Answer(BoxResult::Ok);
}

}  // namespace

class KeptRecordingsTest : public QObject {
  Q_OBJECT

 private slots:
  // kind: "long" the button "Дл.II 30сек", "chest" "Высокие грудные" and "hyper" "Гипервентиляционная
  // проба" of "Пробы" by its keys, "again" F2 and two groups ("2", Enter), "answer" the consultation;
  // other: "changed" (a new name; for "again" a test recording of that program's, which names its leads
  // in the lead table; for "answer" a conclusion of its own) or "busy"; then: "store" or "drop".
  void keptAfterARefusal_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("then");
    for (const char* kind : {"long", "chest", "hyper", "again", "answer"})
      for (const char* other : {"changed", "busy"})
        for (const char* then : {"store", "drop"})
          QTest::newRow(QStringLiteral("%1, %2, %3").arg(kind, other, then).toUtf8()) << kind << other << then;
  }
  void keptAfterARefusal() {
    QFETCH(QString, kind);
    QFETCH(QString, other);
    QFETCH(QString, then);
    RecordingAndWork f(false);
    f.Record(QStringLiteral("ИВАНОВ"));
    TLockWaitWindow waiter;
    const WaiterInstalled installed(waiter);
    TFSelectLongLead longLead;
    TFSelectLeadsForTest testLeads(f.boxes);
    TFContinue next;
    f.work->ExtraDialogs = DialogsOver(longLead, testLeads, next);
    const fs::path tele = f.Dir() / "tele";

    // The other program, and the folder as it leaves it.
    std::unique_ptr<StoppedWriter> writer;
    std::map<std::string, std::string> before;
    const auto otherProgram = [&] {
      if (other == "busy")
        writer = std::make_unique<StoppedWriter>(
            2, [&](int n) { return ForkStore(n, [&] { return StoreNewInto(f.Dir(), "ЗАНЯТ З.З.", 77); }); });
      const bool done = other == "busy" ? writer->Stopped() : ChangeElsewhere(kind, f.Dir()) == 0;
      before = FolderBytes(f.Dir(), {"tele"});
      return done;
    };
    bool acted = false;
    if (kind != "answer") acted = otherProgram();

    // The recording (or the export), its store refused.
    TFECGWork& work = *f.work;
    QApplication::setActiveWindow(&work);
    QVERIFY(QTest::qWaitForWindowActive(&work));
    if (other == "busy") CancelTheWaitWhenShown(waiter, &work);
    if (kind == "long") {
      f.boxes.Answer(BoxResult::Ok);  // "Наложите электроды!"
      f.boxes.Answer(BoxResult::Ok);  // the refusal
      QTest::mouseClick(work.BtnLong30sLead2, Qt::LeftButton);
    } else if (kind == "chest" || kind == "hyper") {
      f.boxes.Answer(BoxResult::Ok);
      f.boxes.Answer(BoxResult::Ok);
      if (kind == "hyper")  // the standard leads
        WhenModalShown([](QWidget* dialog) {
          if (!HasKeyboard(dialog) || !PressKey(Qt::Key_F1)) dialog->close();
        });
      ChooseTestByKeys(work.BtnAdditTests, kind == "hyper" ? "Гипервентиляционная проба" : "Высокие грудные");
    } else if (kind == "again") {
      RecordAgainInTwoGroups(f);
      QTest::keyClick(f.reg->eSelectedRegMode, Qt::Key_Return);
    } else {
      // The consultation program answers once the other program has acted, while the window waits for it.
      WriteScript(f.ProgramDir() / "Travon.exe",
                  "touch \"$1/started\"\ni=0\nwhile [ ! -e \"$1/stored\" ] && [ $i -lt 400 ]; do sleep 0.05; "
                  "i=$((i+1)); done\nprintf '%s' '" +
                      kAnswer + "' > \"$1/d1.dta\"\n");
      fs::create_directories(tele);
      std::thread duringTheConsultation([&] {
        acted = AppearsWithin20s(tele / "started") && otherProgram();
        WriteText(tele / "stored", "");
      });
      f.boxes.Answer(BoxResult::Yes);  // "Отправить ЭКГ для консультации?"
      f.boxes.Answer(BoxResult::Ok);
      work.BtnConsult->click();  // the button is hidden in every mode: no key reaches it
      duringTheConsultation.join();
    }
    QVERIFY(acted);
    QCOMPARE(f.boxes.pending(), 0);
    QCOMPARE(FolderBytes(f.Dir(), {"tele"}), before);

    // Told, and kept.
    QWidget& window = kind == "again" ? static_cast<QWidget&>(*f.reg) : static_cast<QWidget&>(work);
    TKeptRecordingPanel& panel = kind == "again" ? *f.reg->PnlKept : *work.PnlKept;
    const TKeptKind kept = kind == "long"    ? TKeptKind::LongLead
                           : kind == "again"  ? TKeptKind::ECG
                           : kind == "answer" ? TKeptKind::ConsultAnswer
                                              : TKeptKind::Test;
    const TSlotPart part = kind == "long"    ? TSlotPart::LongECG
                           : kind == "answer" ? TSlotPart::DoctorDecision
                                              : TSlotPart::TestECG;
    QString told = KeptTexts(kept).NotSaved + QStringLiteral(": Архив занят другой программой: veltrum.lck");
    if (other == "changed")
      told = kind == "again" ? Utf8(cm::ExaminationChangedText(kExam))
                             : QString::fromStdString(SlotChangedText(kExam, {part}));
    QCOMPARE(f.boxes.shown().back().text, told);
    QCOMPARE(f.boxes.shown().back().kind, other == "changed" ? BoxKind::Warning : BoxKind::Error);
    QVERIFY(window.isVisible());
    QVERIFY(panel.Holds());
    QVERIFY(panel.isVisible());
    QCOMPARE(panel.LblKept->text(), KeptTexts(kept).Kept);
    window.grab().save(QStringLiteral("%1/kept %2 %3.png")
                           .arg(QCoreApplication::applicationDirPath(), kind, other));
    if (other == "changed" && kind != "again" && kind != "answer")
      QCOMPARE(work.LblFIO->text(), QStringLiteral(" %1 ").arg(kOtherName));  // shown as stored now

    // A way out asks; "Нет" keeps it.
    QVERIFY(HasKeyboard(&window));
    f.boxes.Answer(BoxResult::No);
    QVERIFY(PressKey(Qt::Key_Escape));
    QCOMPARE(f.boxes.shown().back().text, KeptTexts(kept).Question);
    QVERIFY(window.isVisible());
    QVERIFY(panel.Holds());

    // The other program done, then "1", or "2" and "Да".
    if (writer) {
      QCOMPARE(writer->Resume(), 0);
      before = FolderBytes(f.Dir(), {"tele"});
    }
    QVERIFY(HasKeyboard(&window));
    if (then == "store") {
      QVERIFY(PressKey(Qt::Key_1));
      QVERIFY(!panel.Holds());
      Stored s(f.Dir());
      QVERIFY(HoldsWhatWasRecorded(kind, s, *f.reg));
      if (other == "changed" && kind != "again" && kind != "answer") QCOMPARE(Utf8(s.p.FIO()), QString(kOtherName));
      if (other == "changed" && kind == "again") QCOMPARE(int(s.p.TestECGType()), 3);  // that program's test stays
      if (other == "busy") QCOMPARE(Utf8(Stored(f.Dir(), kExam + 1).p.FIO()), QStringLiteral("ЗАНЯТ З.З."));
      if (kind == "again") QVERIFY(work.isVisible());
    } else {
      f.boxes.Answer(BoxResult::Yes);
      QVERIFY(PressKey(Qt::Key_2));
      QCOMPARE(f.boxes.shown().back().text, KeptTexts(kept).Question);
      QVERIFY(!panel.Holds());
      QVERIFY(!panel.isVisible());
      QVERIFY(PressKey(Qt::Key_1));  // nothing is held any more
      QCOMPARE(FolderBytes(f.Dir(), {"tele"}), before);
      QVERIFY(window.isVisible());
      if (kind == "again") QVERIFY(f.reg->PnlRegCM->isVisible());  // the modes again
    }
    QCOMPARE(f.boxes.pending(), 0);
    QCOMPARE(f.boxes.underLock, QStringList{});
  }

  // "Повт.рег." (F2, two groups) of the recording whose slot another program gave to another examination
  // meanwhile: refused at once, or refused while that program's store kept the archive busy, kept, and
  // stored again ("1") once it was done. The work window comes back over that program's examination and
  // keeps it that program's: a way out (Esc, F12) stores nothing into it, the folder byte for byte as that
  // program left it, no statistics record is added, and it cannot be recorded again.
  void reRecordingOverAnotherProgramsExamination_data() {
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("way");
    for (const bool busy : {false, true})
      for (const int way : {int(Qt::Key_Escape), int(Qt::Key_F12)})
        QTest::newRow(QStringLiteral("%1, %2").arg(busy ? "kept while busy" : "at once", way == Qt::Key_F12 ? "F12" : "Esc")
                          .toUtf8())
            << busy << way;
  }
  void reRecordingOverAnotherProgramsExamination() {
    QFETCH(bool, busy);
    QFETCH(int, way);
    RecordingAndWork f(false);
    f.Record(QStringLiteral("ИВАНОВ"));
    TLockWaitWindow waiter;
    const WaiterInstalled installed(waiter);
    SetLastNumber(f.Dir(), 5);  // the ring comes round to the recording's number, 1
    std::unique_ptr<StoppedWriter> writer;
    if (busy) {
      writer = std::make_unique<StoppedWriter>(
          2, [&](int n) { return ForkStore(n, [&] { return StoreNewInto(f.Dir(), kOtherName, 77); }); });
      QVERIFY(writer->Stopped());
    } else {
      QCOMPARE(StoreNewElsewhere(f.Dir(), kOtherName, 77), 0);
    }

    TFECGWork& work = *f.work;
    QApplication::setActiveWindow(&work);
    QVERIFY(QTest::qWaitForWindowActive(&work));
    RecordAgainInTwoGroups(f);
    if (busy) CancelTheWaitWhenShown(waiter, f.reg.get());
    QTest::keyClick(f.reg->eSelectedRegMode, Qt::Key_Return);
    if (busy) {
      QVERIFY(f.reg->PnlKept->Holds());
      QCOMPARE(writer->Resume(), 0);
      QVERIFY(HasKeyboard(f.reg.get()));
      f.boxes.Answer(BoxResult::Ok);  // the refusal of the store again
      QVERIFY(PressKey(Qt::Key_1));
    }
    QCOMPARE(f.boxes.pending(), 0);
    QVERIFY(work.isVisible());
    QCOMPARE(work.LblFIO->text(), QStringLiteral(" %1 ").arg(kOtherName));
    QVERIFY(!work.BtnReregisterEcg->isEnabled());

    const auto stored = FolderBytes(f.Dir());
    std::vector<TVeltrumWorkMode> modes;
    work.OnWorkMode = [&modes](TVeltrumWorkMode m) { modes.push_back(m); };
    QApplication::setActiveWindow(&work);
    QVERIFY(QTest::qWaitForWindowActive(&work));
    QTest::keyClick(&work, static_cast<Qt::Key>(way));
    QCOMPARE(FolderBytes(f.Dir()), stored);
    QCOMPARE(f.statistic.added, 0);
    QCOMPARE(modes, std::vector<TVeltrumWorkMode>{way == Qt::Key_Escape ? vwmMainMenu : vwmRegCM});
    QCOMPARE(Utf8(Stored(f.Dir()).p.FIO()), QString(kOtherName));
    QCOMPARE(f.boxes.underLock, QStringList{});
  }
};

QTEST_MAIN(KeptRecordingsTest)
#include "kept_recordings_test.moc"
