// The group copy: the copy routine on made archives (ranges, append or overwrite, missing files, doctor
// files, the refusals with their texts and fields, a failure part way) and the window's keys.
#include <QtTest>

#include <QFileDialog>

#include "archive/glob.h"
#include "archive_folders.h"
#include "lock_wait_driver.h"
#include "other_program.h"
#include "platform/codepage.h"
#include "recording_message_boxes.h"
#include "tests/support/folder_bytes.h"
#include "tests/support/stopped_writer.h"
#include "ui/windows/archive/copy_ecg.h"
#include "ui/windows/archive/copy_ecg_form.h"
#include "user_keys.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;
using veltrum::test_support::ForkStore;
using veltrum::test_support::StoppedWriter;

Q_DECLARE_METATYPE(veltrum::ui::TCopyField)

namespace {

QString U(const std::string& ansi) { return QString::fromStdString(codepage::Ansi1251ToUtf8(ansi)); }

// An archive whose examination n carries marker base + n in every record, and a doctor file for
// the examinations listed.
void MarkedArchive(const fs::path& dir, int size, int base, std::initializer_list<int> doctorFiles) {
  QVERIFY(MakeTestArchive(dir, size));
  for (int n = 1; n <= size; ++n) MarkExamination(dir, n, static_cast<std::uint8_t>(base + n));
  for (int n : doctorFiles) WriteText(dir / Numbered("d", n, ".dta"), Numbered("doctor ", base + n));
}

TCopyECGFields Fields(const fs::path& in, const fs::path& out, bool append, int from, int start, int end) {
  return {in.string(), out.string(), append, from, start, end};
}

// The name in examination n's passport (UTF-8).
QString NameOf(const fs::path& dir, int n) {
  std::vector<std::uint8_t> rec(Ishod::kSize);
  if (ReadRecord(ResolveInFolder(dir, files::kDan), n - 1, rec) != 0) return "<unread>";
  return U(OemToAnsiStr(Ishod::Decode(rec.data()).FIO.Str()));
}

// Examination n's record of every archive file, and its doctor file ("<none>" without one).
std::vector<std::vector<std::uint8_t>> SlotBytes(const fs::path& dir, int n) {
  std::vector<std::vector<std::uint8_t>> slot;
  for (const ArchiveFileSize& f : ArchiveFiles()) {
    slot.emplace_back(f.size);
    if (ReadRecord(ResolveInFolder(dir, f.name), n - 1, slot.back()) != 0) slot.back().clear();
  }
  const std::string doctor = fs::exists(dir / Numbered("d", n, ".dta")) ? ReadText(dir / Numbered("d", n, ".dta")) : "<none>";
  slot.emplace_back(doctor.begin(), doctor.end());
  return slot;
}

}  // namespace

class CopyECGTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempRoot> root_;
  fs::path In() const { return *root_ / "in"; }
  fs::path Out() const { return *root_ / "out"; }

 private slots:
  void init() { root_ = std::make_unique<TempRoot>(); }
  void cleanup() { root_.reset(); }

  // Appending into a folder with no archive: every source file, records 1.. of the new archive, doctor
  // files renumbered from d1.dta, nast.nsi, and pos.dta with the number copied.
  void appendIntoEmptyFolder() {
    MarkedArchive(In(), 5, 100, {3, 4});
    WriteText(In() / "nast.nsi", std::string(Nas::kSize, 'n'));
    TCopyECGFields f = Fields(In(), Out(), true, 1, 3, 5);
    std::vector<std::pair<int, int>> progress;
    const TCopyECGResult r = CopyECG(f, [&](int done, int total) { progress.push_back({done, total}); });
    QVERIFY2(r.Ok(), qPrintable(U(r.Text)));
    QCOMPARE(r.Copied, 3);
    QCOMPARE(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    for (const ArchiveFileSize& file : ArchiveFiles()) {
      QCOMPARE(fs::file_size(ResolveInFolder(Out(), file.name)), 3 * file.size);
      for (int n = 1; n <= 3; ++n) QCOMPARE(MarkerOf(Out(), file.name, n), 100 + n + 2);
    }
    QCOMPARE(ReadText(Out() / "d1.dta"), std::string("doctor 103"));
    QCOMPARE(ReadText(Out() / "d2.dta"), std::string("doctor 104"));
    QVERIFY(!fs::exists(Out() / "d3.dta"));
    QCOMPARE(ReadText(Out() / "nast.nsi"), std::string(Nas::kSize, 'n'));
    QCOMPARE(LastNumber(Out()), 3);
  }

  // 5..7 written from 10 on into an archive of 20: 10..12 replaced with their doctor files (an old
  // doctor file of a replaced examination goes), 9 and 13 and pos.dta untouched.
  void overwriteFromANumber() {
    MarkedArchive(In(), 8, 100, {5, 7});
    MarkedArchive(Out(), 20, 0, {9, 10, 11, 13});
    const std::string pos = ReadText(ResolveInFolder(Out(), files::kPos));
    TCopyECGFields f = Fields(In(), Out(), false, 10, 5, 7);
    QVERIFY(CopyECG(f).Ok());
    for (const ArchiveFileSize& file : ArchiveFiles()) {
      QCOMPARE(MarkerOf(Out(), file.name, 9), 9);
      for (int n = 10; n <= 12; ++n) QCOMPARE(MarkerOf(Out(), file.name, n), 100 + n - 5);
      QCOMPARE(MarkerOf(Out(), file.name, 13), 13);
      QCOMPARE(fs::file_size(ResolveInFolder(Out(), file.name)), 20 * file.size);
    }
    QCOMPARE(ReadText(Out() / "d10.dta"), std::string("doctor 105"));
    QVERIFY(!fs::exists(Out() / "d11.dta"));
    QCOMPARE(ReadText(Out() / "d12.dta"), std::string("doctor 107"));
    QCOMPARE(ReadText(Out() / "d9.dta"), std::string("doctor 9"));
    QCOMPARE(ReadText(Out() / "d13.dta"), std::string("doctor 13"));
    QCOMPARE(ReadText(ResolveInFolder(Out(), files::kPos)), pos);
  }

  // A source without ekgd.dta copies the others; a copied examination owns its slot whole, so the
  // destination's long recordings of the slots it takes are blank and the others stay as they were.
  void sourceLackingAFile() {
    MarkedArchive(In(), 3, 100, {});
    fs::remove(ResolveInFolder(In(), files::kEkgd));
    MarkedArchive(Out(), 4, 0, {});
    TCopyECGFields f = Fields(In(), Out(), false, 2, 1, 3);
    QVERIFY(CopyECG(f).Ok());
    QCOMPARE(MarkerOf(Out(), files::kEkgd, 1), 1);
    for (int n = 2; n <= 4; ++n) {
      QCOMPARE(MarkerOf(Out(), files::kEkg2, n), 100 + n - 1);
      QCOMPARE(MarkerOf(Out(), files::kEkgd, n), 0);
    }
  }

  // A target one above the destination's count extends it; a file the destination lacked is made blank
  // up to the target first, so its records stay in line with the others.
  void targetOneAboveExtends() {
    MarkedArchive(In(), 3, 100, {});
    MarkedArchive(Out(), 4, 0, {});
    fs::remove(ResolveInFolder(Out(), files::kEkgp));
    TCopyECGFields f = Fields(In(), Out(), false, 5, 2, 3);
    QVERIFY(CopyECG(f).Ok());
    QCOMPARE(ArchiveCount(Out().string()), 6);
    for (const ArchiveFileSize& file : ArchiveFiles()) {
      QCOMPARE(fs::file_size(ResolveInFolder(Out(), file.name)), 6 * file.size);
      QCOMPARE(MarkerOf(Out(), file.name, 5), 102);
      QCOMPARE(MarkerOf(Out(), file.name, 6), 103);
    }
    QCOMPARE(MarkerOf(Out(), files::kEkgp, 4), 0);
    QCOMPARE(MarkerOf(Out(), files::kEkg2, 4), 4);
  }

  // Every refusal: its text, its field, the corrected value, and both archives unchanged.
  void refusals_data() {
    QTest::addColumn<bool>("sourceArchive");
    QTest::addColumn<bool>("sameFolder");
    QTest::addColumn<bool>("append");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TCopyField>("focus");
    QTest::addColumn<QString>("corrected");  // "start/end/from" after the check
    QTest::newRow("no source archive") << false << false << true << 1 << 1 << 1 << "В исходном каталоге нет архива ЭКГ!"
                                       << TCopyField::InFolder << "1/1/1";
    QTest::newRow("start above size") << true << false << true << 1 << 6 << 6
                                      << "Начальный номер не может превышать размер архива!" << TCopyField::StartNum
                                      << "5/6/1";
    QTest::newRow("end above size") << true << false << true << 1 << 2 << 9
                                    << "Конечный номер не может превышать размер архива!" << TCopyField::EndNum
                                    << "2/5/1";
    QTest::newRow("start above end") << true << false << true << 1 << 4 << 2
                                     << "Конечный номер не может быть меньше начального!" << TCopyField::EndNum
                                     << "4/4/1";
    QTest::newRow("target above size + 1")
        << true << false << false << 5 << 1 << 2
        << "Номер ЭКГ \"куда записывать\" не может быть больше размера записываемой БД+1 (4)!"
        << TCopyField::AddECGFromNum << "1/2/4";
    QTest::newRow("target ignored when appending") << true << false << true << 9 << 4 << 2
                                                   << "Конечный номер не может быть меньше начального!"
                                                   << TCopyField::EndNum << "4/4/9";
    QTest::newRow("start below 1") << true << false << true << 1 << 0 << 2 << "Начальный номер не может быть меньше 1!"
                                   << TCopyField::StartNum << "1/2/1";
    QTest::newRow("target below 1") << true << false << false << 0 << 1 << 2
                                    << "Номер ЭКГ \"куда записывать\" не может быть меньше 1!"
                                    << TCopyField::AddECGFromNum << "1/2/1";
    QTest::newRow("same folder") << true << true << false << 1 << 1 << 2
                                 << "Нельзя копировать ЭКГ в тот же каталог, из которого они копируются!"
                                 << TCopyField::OutFolder << "1/2/1";
  }
  void refusals() {
    QFETCH(bool, sourceArchive);
    QFETCH(bool, sameFolder);
    QFETCH(bool, append);
    QFETCH(int, from);
    QFETCH(int, start);
    QFETCH(int, end);
    if (sourceArchive) MarkedArchive(In(), 5, 100, {1});
    else fs::create_directories(In());
    MarkedArchive(Out(), 3, 0, {2});
    const auto in = Snapshot(In()), out = Snapshot(Out());
    // The same folder named another way.
    const fs::path dest = sameFolder ? In() / "." : Out();
    TCopyECGFields f = Fields(In(), dest, append, from, start, end);
    const TCopyECGResult r = CopyECG(f);
    QCOMPARE(int(r.Outcome), int(TCopyOutcome::Refused));
    QCOMPARE(r.Kind(), MessageKind::Warning);
    QTEST(U(r.Text), "text");
    QTEST(r.Focus, "focus");
    QTEST(QString("%1/%2/%3").arg(f.StartNum).arg(f.EndNum).arg(f.AddECGFromNum), "corrected");
    QVERIFY(Snapshot(In()) == in);
    QVERIFY(Snapshot(Out()) == out);
  }

  // A failure part way stops the copy at once: the examinations before it are there, nothing after it
  // is written, and no pos.dta is written for the appended examinations.
  void failureStopsTheCopy() {
    MarkedArchive(In(), 4, 100, {1, 2, 3});
    MarkedArchive(Out(), 2, 0, {});
    fs::create_directory(Out() / "d4.dta");  // the doctor file of the second examination cannot be written
    const std::string pos = ReadText(ResolveInFolder(Out(), files::kPos));
    TCopyECGFields f = Fields(In(), Out(), true, 1, 1, 3);
    const TCopyECGResult r = CopyECG(f);
    QCOMPARE(int(r.Outcome), int(TCopyOutcome::Failed));
    QCOMPARE(r.Kind(), MessageKind::Error);
    QVERIFY2(U(r.Text).startsWith("Ошибка при копировании ЭКГ: ") && U(r.Text).endsWith("Копирование остановлено."),
             qPrintable(U(r.Text)));
    QCOMPARE(r.Copied, 1);
    QCOMPARE(MarkerOf(Out(), files::kDan, 3), 101);
    QCOMPARE(ArchiveCount(Out().string()), 3);  // the second examination is one store: none of it stays
    QCOMPARE(ReadText(Out() / "d3.dta"), std::string("doctor 101"));
    QCOMPARE(ReadText(ResolveInFolder(Out(), files::kPos)), pos);
  }

  // The copy reads its source as every reader does. Another program stores a new examination into the
  // source and is stopped after each of its changes in turn, the lock held and the slot half written
  // (after the passport in dan.dta and dan2.dta, and so on). The copy of that number waits ("Архив
  // занят"): Esc there refuses it with the busy message, the destination byte for byte as it was; with
  // the writer let go during the wait it copies the examination whole, as the source holds it then.
  void sourceReadAsItIsStored() {
    QVERIFY(MakeTestArchive(In(), 12));
    QVERIFY(MakeTestArchive(Out(), 12));
    TLockWaitWindow waiter;
    LockWaiter* waiterBefore = SetLockWaiter(&waiter);
    RecordingMessageBoxes boxes;
    TFCopyECG w(root_->Dir().string(), boxes);
    int slot = 0;
    w.ShownNumber = [&slot] { return slot; };
    const auto copy = [&] {
      w.show();  // the number shown in the archive window, copied into the same number
      QVERIFY(QTest::qWaitForWindowActive(&w));
      w.eInFolder->setText(QString::fromStdString(In().string()));
      w.eOutFolder->setText(QString::fromStdString(Out().string()));
      w.cbAddECGToEnd->setChecked(false);
      w.eAddECGFromNum->setValue(slot);
      w.eEndNum->setFocus();
      QTest::keyClick(w.eEndNum, Qt::Key_Return);
      w.hide();
    };
    int changes = 1;
    for (;; ++changes) {
      slot = LastNumber(In()) + 1;
      const std::string name = "ПОЛОВИНА" + std::to_string(changes) + " П.П.";
      StoppedWriter writer(changes, [&](int n) {
        return ForkStore(n, [&] { return StoreNewInto(In(), name, static_cast<std::int16_t>(40 + changes)); });
      });
      if (!writer.Stopped()) {
        QCOMPARE(writer.ExitCode(), 0);
        break;  // the store makes fewer changes: every one has been tried
      }
      const QString at = QStringLiteral("after %1 changes").arg(changes);
      const auto before = veltrum::test_support::FolderBytes(Out());
      boxes.Answer(BoxResult::Ok);
      CancelTheWaitWhenShown(waiter, &w);
      copy();
      QVERIFY2(boxes.texts().size() == changes, qPrintable(at));
      QCOMPARE(boxes.texts().back(), QStringLiteral("ЭКГ № %1 не скопирована: Архив занят другой программой: "
                                                    "veltrum.lck (%2). Копирование остановлено.")
                                         .arg(slot)
                                         .arg(QString::fromStdString(In().string())));
      QVERIFY2(veltrum::test_support::FolderBytes(Out()) == before, qPrintable(at));
      WhenTheWaitIsShown(waiter, &w, [&] { writer.Continue(); });
      copy();
      QCOMPARE(writer.Resume(), 0);
      QVERIFY2(boxes.texts().size() == changes, qPrintable(at));
      QVERIFY2(SlotBytes(Out(), slot) == SlotBytes(In(), slot), qPrintable(at));
      QCOMPARE(NameOf(Out(), slot), QString::fromStdString(name));
    }
    SetLockWaiter(waiterBefore);
    QVERIFY2(changes > 3, "the store stopped after too few of its changes");
    QCOMPARE(boxes.pending(), 0);
  }

  void copyFileKeepsTheDate() {
    fs::create_directories(In());
    WriteText(In() / "a.dta", "bytes\r\n\x01");
    fs::last_write_time(In() / "a.dta", OldTime());
    WriteText(In() / "b.dta", "to be replaced by a longer or shorter text");
    QCOMPARE(CopyFileKeepDate(In() / "a.dta", In() / "b.dta"), 0);
    QCOMPARE(ReadText(In() / "b.dta"), std::string("bytes\r\n\x01"));
    QVERIFY(fs::last_write_time(In() / "b.dta") == fs::last_write_time(In() / "a.dta"));
    QVERIFY(CopyFileKeepDate(In() / "missing.dta", In() / "c.dta") != 0);
    QVERIFY(!fs::exists(In() / "c.dta"));
  }

  // The window: Esc steps back field by field, or closes.
  void escape_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");  // "closed" when the window closes
    QTest::newRow("out folder") << "eOutFolder" << "eInFolder";
    QTest::newRow("start") << "eStartNum" << "eOutFolder";
    QTest::newRow("append box") << "cbAddECGToEnd" << "eOutFolder";
    QTest::newRow("target number") << "eAddECGFromNum" << "eOutFolder";
    QTest::newRow("end") << "eEndNum" << "eStartNum";
    QTest::newRow("in folder") << "eInFolder" << "closed";
    QTest::newRow("copy button") << "BtnCopy" << "closed";
  }
  void escape() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    RecordingMessageBoxes boxes;
    TFCopyECG w(root_->Dir().string(), boxes);
    w.ShownNumber = [] { return 1; };
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.cbAddECGToEnd->setChecked(false);
    const std::map<QString, QWidget*> named = {
        {"eInFolder", w.eInFolder},         {"eOutFolder", w.eOutFolder}, {"cbAddECGToEnd", w.cbAddECGToEnd},
        {"eAddECGFromNum", w.eAddECGFromNum}, {"eStartNum", w.eStartNum}, {"eEndNum", w.eEndNum},
        {"BtnCopy", w.BtnCopy}};
    named.at(from)->setFocus();
    QCOMPARE(w.focusWidget(), named.at(from));
    QTest::keyClick(w.focusWidget(), Qt::Key_Escape);
    if (to == "closed") {
      QVERIFY(!w.isVisible());
    } else {
      QVERIFY(w.isVisible());
      QCOMPARE(w.focusWidget(), named.at(to));
    }
  }

  // The folder choice by keys, with the real folder dialog: Alt+Down in a folder edit opens it; Esc leaves
  // the edit as it was, Enter takes the folder the dialog shows, its count refreshed; after each the edit
  // has the keyboard again.
  void folderChoiceByKeys() {
    MarkedArchive(In(), 3, 100, {});
    RecordingMessageBoxes boxes;
    TFCopyECG w(root_->Dir().string(), boxes);
    w.ShownNumber = [] { return 1; };
    w.ShowNonModal();
    fs::create_directories(Out());
    w.eOutFolder->setText(QString::fromStdString(Out().string()));
    w.eOutFolder->setFocus();
    QVERIFY(HasKeyboard(&w, w.eOutFolder));
    const QString before = w.eOutFolder->text();
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
      QString title;
      bool dialogHadKeys = false;
      WhenModalShown([&, key = key](QWidget* m) {
        auto* d = qobject_cast<QFileDialog*>(m);
        QVERIFY(d != nullptr);
        title = d->windowTitle();
        d->setDirectory(QString::fromStdString(In().string()));  // what the dialog then shows and Enter takes
        dialogHadKeys = HasKeyboard(d);
        PressKey(key);
        if (d->isVisible()) d->reject();
      }, &w);
      QVERIFY(PressKey(Qt::Key_Down, Qt::AltModifier));
      QCOMPARE(title, QString("Выбрать путь куда копировать ЭКГ..."));
      QVERIFY(dialogHadKeys);
      QVERIFY(HasKeyboard(&w, w.eOutFolder));
      if (key == Qt::Key_Escape) QCOMPARE(w.eOutFolder->text(), before);
    }
    QCOMPARE(QDir(w.eOutFolder->text()), QDir(QString::fromStdString(In().string())));
    QCOMPARE(w.LblOutCount->text(), QString("3 записей"));
    QVERIFY(boxes.texts().isEmpty());
  }

  // The window's copy: a refusal shows its warning, corrects the field and focuses it; a copy moves the
  // focus to the start number with every control enabled again.
  void windowCopy() {
    MarkedArchive(In(), 3, 100, {});
    RecordingMessageBoxes boxes;
    TFCopyECG w(root_->Dir().string(), boxes);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.windowTitle(), QString("Копирование группы ЭКГ"));
    QCOMPARE(w.eOutFolder->text(), QString::fromStdString((root_->Dir() / "CopyECG").string()));
    QVERIFY(w.cbAddECGToEnd->isChecked() && !w.eAddECGFromNum->isEnabled());
    w.eInFolder->setText(QString::fromStdString(In().string()));
    w.eStartNum->setValue(2);
    QCOMPARE(w.eEndNum->value(), 2);  // the end follows the start
    w.eEndNum->setValue(9);
    boxes.Answer(BoxResult::Ok);
    w.eEndNum->setFocus();
    QTest::keyClick(w.eEndNum, Qt::Key_Return);
    QCOMPARE(boxes.texts(), QStringList{"Конечный номер не может превышать размер архива!"});
    QCOMPARE(w.eEndNum->value(), 3);
    QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.eEndNum));
    QVERIFY(!fs::exists(root_->Dir() / "CopyECG"));
    QVERIFY(w.CopyECG().Ok());
    QCOMPARE(ArchiveCount((root_->Dir() / "CopyECG").string()), 2);
    QCOMPARE(w.LblOutCount->text(), QString("2 записей"));
    QCOMPARE(w.LblInCount->text(), QString("3 записей"));
    QVERIFY(w.BtnCopy->isEnabled() && w.BtnClose->isEnabled() && !w.eAddECGFromNum->isEnabled());
    QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.eStartNum));
    QCOMPARE(boxes.pending(), 0);
  }
};

QTEST_MAIN(CopyECGTest)
#include "copy_ecg_test.moc"
