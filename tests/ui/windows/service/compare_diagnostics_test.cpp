// The compare-diagnostics batch: the lost/new line and the time text, four examinations with a fake
// analysis (analysed, refused, raising, not loaded: the earlier result file kept), the same file as
// previous and new (over the whole archive and over a part of it), a shorter previous file, the refusals
// through the dialog with their field and an untouched folder, an archive another program keeps, the
// reserved names, the new name cut to 20 with one examination, the dialog's defaults and run, and the
// report's printing.
#include <QtTest>

#include <map>
#include <memory>
#include <stdexcept>

#include "archive/analysis_globals.h"
#include "archive/blank_records.h"
#include "archive/slot_records.h"
#include "archive_folders.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/status.h"
#include "recording_message_boxes.h"
#include "store_while_shown_boxes.h"
#include "tests/support/foreign_lock.h"
#include "ui/windows/lock_wait.h"
#include "ui/windows/service/compare_diagnostics.h"
#include "ui/windows/service/compare_diagnostics_form.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;
using veltrum::test_support::ForeignLock;

Q_DECLARE_METATYPE(veltrum::ui::TCompareField)

namespace {

constexpr int kSize = 4;

std::string A(const char* utf8) { return codepage::Utf8ToAnsi1251(utf8); }

TResultCodes Codes(std::initializer_list<int> list) {
  TResultCodes c{};
  int i = 1;
  for (int v : list) c[i++] = static_cast<std::uint8_t>(v);
  return c;
}

Zaklu ZakluOf(std::initializer_list<int> list, std::uint8_t cito = 0) {
  Zaklu z;
  z.cito = cito;
  z.zakl = Codes(list);
  return z;
}

// A result file of the data folder with records 1.. as given.
void WriteResultFile(const fs::path& file, const std::vector<Zaklu>& records) {
  std::vector<std::uint8_t> bytes(records.size() * Zaklu::kSize);
  for (std::size_t i = 0; i < records.size(); ++i) records[i].Encode(bytes.data() + i * Zaklu::kSize);
  QCOMPARE(RewriteFile(file, bytes), 0);
}

std::vector<Zaklu> ReadResultFile(const fs::path& file) {
  std::vector<std::uint8_t> bytes;
  if (ReadWholeFile(file, bytes) != 0) return {};
  std::vector<Zaklu> out;
  for (std::size_t i = 0; i + Zaklu::kSize <= bytes.size(); i += Zaklu::kSize) out.push_back(Zaklu::Decode(&bytes[i]));
  return out;
}

std::string Name(int code) { return Numbered("N", code); }

// What the fake analysis does with each examination number.
struct Analysis {
  enum Kind { Codes, Refuse, Raise } kind = Codes;
  std::vector<int> codes;
};

class FakeECGWork : public TECGWorkWindow {
 public:
  std::map<int, Analysis> plan;
  std::vector<int> analysed;
  void Processing() override {
    AnalysisGlobals& g = Glob();
    const int n = MainDB()->Pacient().PacientNum();
    analysed.push_back(n);
    const Analysis a = plan.count(n) ? plan[n] : Analysis{};
    if (a.kind == Analysis::Raise) throw std::runtime_error("broken");
    g.AnalysisFailed = a.kind == Analysis::Refuse;
    g.AnIsh.Q.Assign(codepage::Utf8ToOem866(g.AnalysisFailed ? "Отказ" : "анализ"));
    g.CurZaklu = Zaklu{};
    if (g.AnalysisFailed) g.CurZaklu.cito = 4;
    int i = 1;
    for (int c : a.codes) g.CurZaklu.zakl[i++] = static_cast<std::uint8_t>(c);
  }
  void AddStatInfo() override {}
  std::vector<std::string> ProtocolItemTexts(const std::vector<std::uint8_t>&) override { return {}; }
  bool IsShown() const override { return false; }
  void CloseWindow() override {}
  void ShowAt(const TPlacement&) override {}
  int ShowModalAt(const TPlacement&) override { return 0; }
};

class FakePrinter : public PrintService {
 public:
  PrintStatus result = PrintStatus::Printed;
  QString title;
  QStringList lines;
  PrintStatus Print(const RichDocument& doc, const StyleSheet&, const PrintJob& job) override {
    title = job.title;
    for (const auto& item : doc.Items())
      if (const auto* p = std::get_if<Paragraph>(&item)) lines << p->PlainText();
    return result;
  }
  PrinterMetrics Metrics(PageOrientation) const override { return {}; }
};

}  // namespace

class CompareDiagnosticsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempRoot> root_;
  std::unique_ptr<TVeltrumECG_DB> db_;
  std::unique_ptr<RuleBase> rules_;
  FakeECGWork work_;
  std::unique_ptr<RecordingMessageBoxes> boxes_;
  std::vector<std::string> report_;
  std::vector<int> steps_;
  std::pair<int, int> range_{0, 0};
  int closed_ = 0;

  fs::path Dir() const { return *root_ / "DTA"; }

  TCompareDiagnosticsIo Io() {
    TCompareProgress progress{[this](int first, int last) { range_ = {first, last}; },
                              [this](int n) { steps_.push_back(n); }, [] {}};
    return {work_, *boxes_, [this] { ++closed_; }, progress,
            [this](const std::string& line) { report_.push_back(line); }, [this] { report_.clear(); }};
  }
  TCompareOutcome Run(const TCompareFields& f) {
    TCompareDiagnosticsIo io = Io();
    return CompareDiagnostics(*db_, *rules_, f, io);
  }
  TCompareFields Fields(const char* prev, const char* next, int first = 1, int last = kSize) {
    return {prev, next, QString::number(first), QString::number(last)};
  }
  // Stored codes and comment of an examination as the archive holds them.
  void Store(int n, const Zaklu& z) {
    TPacientInfo& p = db_->Pacient();
    p.SetPacientNum(n);
    p.SetComment(A("прежний"));
    p.FZaklu() = z;
    QCOMPARE(p.SaveInfo(true, true), 0);
  }
  std::pair<Zaklu, std::string> Stored(int n) {
    TPacientInfo p;
    p.SetDBPath(Dir().string());
    p.SetPacientNum(n);
    return {p.FZaklu(), codepage::Ansi1251ToUtf8(p.Comment())};
  }
  std::vector<std::string> Utf8Report() const {
    std::vector<std::string> out;
    for (const std::string& l : report_) out.push_back(codepage::Ansi1251ToUtf8(l));
    return out;
  }

 private slots:
  void init() {
    root_ = std::make_unique<TempRoot>();
    boxes_ = std::make_unique<RecordingMessageBoxes>();
    QVERIFY(MakeTestArchive(Dir(), kSize));
    db_ = std::make_unique<TVeltrumECG_DB>();
    db_->SetDBPath(Dir().string());
    SetMainDB(db_.get());
    // Every slot holds an examination (a name and a date).
    for (int n = 1; n <= kSize; ++n) {
      TPacientInfo& p = db_->Pacient();
      p.SetPacientNum(n);
      p.SetFIO(Numbered("PATIENT ", n));
      p.SetInputDate(EncodeDate(2026, 3, n));
      QCOMPARE(p.SaveInfo(true, true), 0);
    }
    rules_ = std::make_unique<RuleBase>();
    for (int c = 1; c <= 20; ++c) rules_->Statements[c].ShortRu.Assign(A("К") + std::to_string(c));
    rules_->Statements.Count = 20;
    work_.plan.clear();
    work_.analysed.clear();
    report_.clear();
    steps_.clear();
    closed_ = 0;
    Glob().BatchMode = false;
    Glob().ProcessMode = 3;
  }
  void cleanup() {
    QCOMPARE(boxes_->pending(), 0);
    SetMainDB(nullptr);
    db_.reset();
    root_.reset();
  }

  void changeLine_data() {
    QTest::addColumn<std::vector<int>>("before");
    QTest::addColumn<std::vector<int>>("after");
    QTest::addColumn<QString>("line");
    QTest::newRow("lost and new") << std::vector<int>{3, 5} << std::vector<int>{5, 7} << "12 ---  N3   +++  N7";
    QTest::newRow("only new") << std::vector<int>{} << std::vector<int>{7, 8} << "12   +++  N7 N8";
    QTest::newRow("only lost") << std::vector<int>{4, 9} << std::vector<int>{} << "12 ---  N4 N9";
    QTest::newRow("zeros skipped") << std::vector<int>{0, 3, 0} << std::vector<int>{0, 0, 3} << "";
    QTest::newRow("repeated codes") << std::vector<int>{6, 6} << std::vector<int>{2, 2} << "12 ---  N6 N6   +++  N2 N2";
    QTest::newRow("same codes in another order") << std::vector<int>{1, 2, 3} << std::vector<int>{3, 1, 2} << "";
  }
  void changeLine() {
    QFETCH(std::vector<int>, before);
    QFETCH(std::vector<int>, after);
    QFETCH(QString, line);
    auto codes = [](const std::vector<int>& v) {
      TResultCodes c{};
      for (std::size_t i = 0; i < v.size(); ++i) c[static_cast<int>(i) + 1] = static_cast<std::uint8_t>(v[i]);
      return c;
    };
    QCOMPARE(QString::fromStdString(DiagnosticChangeLine(12, codes(before), codes(after), Name)), line);
  }

  // 1 h 2 min 5.3 s: the hours are dropped and nothing is padded.
  void timeAndHeader() {
    QCOMPARE(BatchTimeText(((1 * 60 + 2) * 60 + 5) * 1000 + 300), std::string("2:5.300"));
    QCOMPARE(BatchTimeText(7 * 1000 + 5), std::string("0:7.5"));
    QCOMPARE(codepage::Ansi1251ToUtf8(CompareHeaderLine("res", 2, 30, "z", 1000)),
             std::string("    файл res  2-30   сравн. с z  1000"));
    QCOMPARE(StatementShortName(*rules_, 7), A("К7"));
    QCOMPARE(StatementShortName(*rules_, 255), std::string());  // past the table: no name, no trap
  }

  // Analysed, refused, raising, not loaded: what is stored, the report with each failure's cause, and the
  // earlier result file left whole, since the run had failures.
  void fourExaminations() {
    WriteResultFile(Dir() / "prev.dta", {ZakluOf({3, 5}), ZakluOf({9}), ZakluOf({11}), ZakluOf({4})});
    WriteResultFile(Dir() / "next.dta", {ZakluOf({1}), ZakluOf({2}), ZakluOf({3}), ZakluOf({4})});
    const std::vector<Zaklu> earlier = ReadResultFile(Dir() / "next.dta");
    for (int n = 1; n <= 4; ++n) Store(n, ZakluOf({9 + n}));
    fs::resize_file(ResolveInFolder(Dir(), files::kEkg2), 3 * kTarr3Size);  // examination 4's ECG cannot be read
    work_.plan = {{1, {Analysis::Codes, {5, 7}}}, {2, {Analysis::Refuse, {}}}, {3, {Analysis::Raise, {}}},
                  {4, {Analysis::Codes, {1}}}};
    const TCompareOutcome out = Run(Fields("prev", "next", 1, 4));
    QVERIFY(!out.Refused);
    QCOMPARE(out.Failed, 2);
    QVERIFY(!out.ResultWritten);
    QCOMPARE(closed_, 1);
    QVERIFY(Glob().BatchMode);
    QCOMPARE(Glob().ProcessMode, std::int16_t{3});
    QCOMPARE(Glob().BatchResultFile, ResolveInFolder(Dir(), "next.dta").string());
    QCOMPARE(range_, std::make_pair(1, 4));
    QCOMPARE(steps_, (std::vector<int>{1, 2, 3, 4}));
    QCOMPARE(work_.analysed, (std::vector<int>{1, 2, 3}));
    QCOMPARE(db_->Pacient4Di().PacientNum(), 0);

    QCOMPARE(ReadResultFile(Dir() / "next.dta"), earlier);
    for (const auto& e : fs::directory_iterator(Dir())) QVERIFY2(!e.path().string().ends_with(".tmp~"), e.path().c_str());
    QCOMPARE(Stored(1), std::make_pair(ZakluOf({5, 7}), std::string("анализ")));
    QCOMPARE(Stored(2), std::make_pair(ZakluOf({}, 4), std::string("отказ")));
    QCOMPARE(Stored(3), std::make_pair(ZakluOf({12}), std::string("прежний")));  // kept as they were
    QCOMPARE(Stored(4), std::make_pair(ZakluOf({13}), std::string("прежний")));

    const std::vector<std::string> lines = Utf8Report();
    QCOMPARE(lines.size(), std::size_t{6});
    QCOMPARE(lines[0], std::string("    файл next  1-4   сравн. с prev  4"));
    QCOMPARE(lines[1], std::string("1 ---  К3   +++  К7"));
    QCOMPARE(lines[2], std::string("Ошибка при обработке номера: 3 (broken)"));  // no line for the refused one
    QCOMPARE(lines[3], "Ошибка при обработке номера: 4 (" + status::Text(status::kReadError) + ")");
    QCOMPARE(lines[4], std::string("Файл результата next.dta оставлен прежним: номеров с ошибкой 2"));
    QVERIFY(QRegularExpression("^[0-9]+:[0-9]+\\.[0-9]+$").match(QString::fromStdString(lines[5])).hasMatch());
  }

  // The same name over a part of the archive: the records outside the range stay those of the earlier
  // run (a refused examination's record holds its urgency 4), so the next full run finds no change.
  void sameNameOverARangeKeepsTheOtherRecords() {
    WriteResultFile(Dir() / "z.dta", {ZakluOf({3, 5}), ZakluOf({8}), ZakluOf({9}), ZakluOf({4})});
    work_.plan = {{2, {Analysis::Codes, {8, 1}}}, {3, {Analysis::Refuse, {}}}};
    const TCompareOutcome out = Run(Fields("z", "z", 2, 3));
    QCOMPARE(out.Failed, 0);
    QVERIFY(out.ResultWritten);
    QCOMPARE(ReadResultFile(Dir() / "z.dta"),
             (std::vector<Zaklu>{ZakluOf({3, 5}), ZakluOf({8, 1}), ZakluOf({}, 4), ZakluOf({4})}));
    QCOMPARE(Utf8Report().at(1), std::string("2   +++  К1"));
    work_.plan = {{1, {Analysis::Codes, {3, 5}}}, {2, {Analysis::Codes, {8, 1}}}, {4, {Analysis::Codes, {4}}}};
    QVERIFY(!Run(Fields("z", "z")).Refused);
    QCOMPARE(report_.size(), std::size_t{2});  // the header and the time
  }

  // A slot that holds no examination (never stored, or put back empty by "Не сохранять") is neither
  // analysed nor stored into: every record of it stays blank, byte for byte, its record of the new file
  // stays as the run started it, and the report has no line for it.
  void emptySlotIsLeftAsItIs() {
    for (const ArchiveFileSize& f : ArchiveFiles()) {  // slot 3 as the maker leaves it
      std::vector<std::uint8_t> rec(f.size);
      BlankRecord(f.name, 3, rec);
      QCOMPARE(WriteRecord(ResolveInFolder(Dir(), f.name), 2, rec), 0);
    }
    const TSlotRecords empty = ReadSlotRecords(Dir(), 3);
    WriteResultFile(Dir() / "z.dta", {ZakluOf({1}), ZakluOf({2}), ZakluOf({3}), ZakluOf({4})});
    work_.plan = {{1, {Analysis::Codes, {1}}}, {2, {Analysis::Codes, {2}}}, {4, {Analysis::Refuse, {}}}};
    const TCompareOutcome out = Run(Fields("z", "next"));
    QCOMPARE(out.Failed, 0);
    QCOMPARE(work_.analysed, (std::vector<int>{1, 2, 4}));
    QCOMPARE(steps_, (std::vector<int>{1, 2, 3, 4}));
    QVERIFY(ReadSlotRecords(Dir(), 3).parts == empty.parts);
    QCOMPARE(ReadResultFile(Dir() / "next.dta"), (std::vector<Zaklu>{ZakluOf({1}), ZakluOf({2}), Zaklu{}, ZakluOf({}, 4)}));
    QCOMPARE(report_.size(), std::size_t{2});  // the header and the time
  }

  // Every name of a file the program keeps in the data folder, in any case; names that only look alike pass.
  void reservedNames() {
    for (const char* name : {"dan", "DAN2", "kat", "otv", "DgnCodes", "ekg2", "EKGD", "ekgp", "pos", "Pos_1", "pos_2",
                             "Travon", "travon", "TRAVON7", "d12", "D1", "stat2026", "STAT1999"})
      QVERIFY2(ArchiveFileName(name), name);
    for (const char* name : {"z", "dan3", "d", "stat", "travon_1", "posx", "result"})
      QVERIFY2(!ArchiveFileName(name), name);
  }

  // The same name for both: compared with the earlier run, then replaced by this one.
  void sameFileComparesThenReplaces() {
    WriteResultFile(Dir() / "z.dta", {ZakluOf({3, 5}), ZakluOf({8}), ZakluOf({}), ZakluOf({})});
    work_.plan = {{1, {Analysis::Codes, {5, 7}}}, {2, {Analysis::Codes, {8}}}};
    QVERIFY(!Run(Fields("z", "z")).Refused);
    const std::vector<std::string> lines = Utf8Report();
    QCOMPARE(lines.size(), std::size_t{3});
    QCOMPARE(lines[1], std::string("1 ---  К3   +++  К7"));
    QCOMPARE(ReadResultFile(Dir() / "z.dta"), (std::vector<Zaklu>{ZakluOf({5, 7}), ZakluOf({8}), ZakluOf({}), ZakluOf({})}));
    // A second run finds nothing new.
    QVERIFY(!Run(Fields("z", "z")).Refused);
    QCOMPARE(report_.size(), std::size_t{2});
  }

  // A link planted as "<name>.dta.tmp~", where the new file was once made, to a file outside the folder:
  // never written through; the new file gets the run's records and the other file keeps its bytes.
  void plantedLinkIsNotFollowed() {
    WriteResultFile(Dir() / "z.dta", {ZakluOf({3})});
    const fs::path victim = Dir().parent_path() / "victim.dta";
    WriteResultFile(victim, {ZakluOf({9})});
    fs::create_symlink(victim, Dir() / "next.dta.tmp~");
    work_.plan = {{1, {Analysis::Codes, {5}}}};
    QVERIFY(!Run(Fields("z", "next", 1, 1)).Refused);
    QCOMPARE(ReadResultFile(victim), std::vector<Zaklu>{ZakluOf({9})});
    QVERIFY(fs::is_regular_file(fs::symlink_status(Dir() / "next.dta")));
    QCOMPARE(ReadResultFile(Dir() / "next.dta")[0], ZakluOf({5}));
    fs::remove(victim);
  }

  // A shorter previous file: the examinations past its end compare with empty records.
  void shortPreviousFileReadsEmpty() {
    WriteResultFile(Dir() / "old.dta", {ZakluOf({2})});
    work_.plan = {{1, {Analysis::Codes, {2}}}, {2, {Analysis::Codes, {4}}}};
    QVERIFY(!Run(Fields("old", "new", 1, 2)).Refused);
    const std::vector<std::string> lines = Utf8Report();
    QCOMPARE(lines.size(), std::size_t{3});
    QCOMPARE(lines[0], std::string("    файл new  1-2   сравн. с old  1"));
    QCOMPARE(lines[1], std::string("2   +++  К4"));
  }

  // A new name of 25 characters: the file takes its first 20; first = last is one progress step.
  void newNameCutAndOneExamination() {
    WriteResultFile(Dir() / "z.dta", {});
    const QString name = QStringLiteral("abcdefghijklmnopqrstuvwxy");
    QVERIFY(!Run({"z", name, " 2 ", "2"}).Refused);
    QVERIFY(fs::exists(Dir() / "abcdefghijklmnopqrst.dta"));
    QCOMPARE(ReadResultFile(Dir() / "abcdefghijklmnopqrst.dta").size(), std::size_t{kSize});
    QCOMPARE(report_[0], CompareHeaderLine("abcdefghijklmnopqrst", 2, 2, "z", 0));
    QCOMPARE(steps_, std::vector<int>{2});
    QCOMPARE(range_, std::make_pair(2, 2));
  }

  void refusals_data() {
    QTest::addColumn<QString>("prev");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("message");
    QTest::addColumn<TCompareField>("focus");
    const QString size = QString::number(kSize), over = QString::number(kSize + 1);
    QTest::newRow("missing") << "missing" << "z" << "1" << size << " нет файла missing" << TCompareField::Prev;
    QTest::newRow("previous not plain") << "../z" << "z" << "1" << size << " недопустимое имя файла ../z"
                                        << TCompareField::Prev;
    QTest::newRow("archive file") << "z" << "dan" << "1" << size << " недопустимое имя файла dan" << TCompareField::New;
    QTest::newRow("archive file in another case") << "z" << "DGNCodes" << "1" << size
                                                  << " недопустимое имя файла DGNCodes" << TCompareField::New;
    QTest::newRow("conclusion file") << "z" << "D12" << "1" << size << " недопустимое имя файла D12"
                                     << TCompareField::New;
    QTest::newRow("consultation-export file") << "z" << "Travon" << "1" << size << " недопустимое имя файла Travon"
                                              << TCompareField::New;
    QTest::newRow("leaves the folder") << "z" << "../x" << "1" << size << " недопустимое имя файла ../x"
                                       << TCompareField::New;
    QTest::newRow("empty new") << "z" << "  " << "1" << size << " недопустимое имя файла   " << TCompareField::New;
    QTest::newRow("first not a number") << "z" << "r" << "abc" << size << " не число abc" << TCompareField::First;
    QTest::newRow("last not a number") << "z" << "r" << "1" << "x1" << " не число x1" << TCompareField::Last;
    QTest::newRow("first 0") << "z" << "r" << "0" << size << " диапазон 1.." + size << TCompareField::First;
    QTest::newRow("last past the archive") << "z" << "r" << "1" << over << " диапазон 1.." + size << TCompareField::First;
    QTest::newRow("first after last") << "z" << "r" << "3" << "2" << " диапазон 1.." + size << TCompareField::First;
  }
  // Through the dialog: the box, the field focused, the dialog open, no report, the folder as it was.
  void refusals() {
    QFETCH(QString, prev);
    QFETCH(QString, next);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, message);
    QFETCH(TCompareField, focus);
    WriteResultFile(Dir() / "z.dta", {ZakluOf({3}), ZakluOf({}), ZakluOf({}), ZakluOf({})});
    const auto before = Snapshot(Dir());
    TFProgressControl progress;
    TForm11 report(*boxes_);
    TForm3 dialog(*db_, *rules_, work_, progress, *boxes_);
    dialog.SetReport(&report);
    int reports = 0;
    dialog.ShowReport = [&reports] { ++reports; };
    dialog.PrepareCompare();
    dialog.ShowNonModal();
    dialog.Edit1->setText(prev);
    dialog.Edit2->setText(next);
    dialog.Edit3->setText(first);
    dialog.Edit4->setText(last);
    boxes_->Answer(BoxResult::Ok);
    dialog.Button1->click();
    QCOMPARE(boxes_->texts(), QStringList{message});
    QCOMPARE(dialog.focusWidget(), dialog.FieldEdit(focus));
    QVERIFY(dialog.isVisible());
    QCOMPARE(reports, 0);
    QVERIFY(work_.analysed.empty());
    QVERIFY(Snapshot(Dir()) == before);
  }

  // A refusal is told once the run has let the data folder's lock go: another program's store (the tool,
  // waiting a second at most for the lock) goes through while the box is open.
  void refusalKeepsNoStoreWaiting() {
    StoreWhileShownBoxes boxes(VELTRUM_TOOL_PATH, Dir());
    boxes.Answer(BoxResult::Ok);
    TCompareDiagnosticsIo io = Io();
    TCompareDiagnosticsIo withStore{io.ECGWork, boxes, io.CloseDialog, io.progress, io.AddLine, io.ClearReport};
    const int last = LastNumber(Dir());
    QVERIFY(CompareDiagnostics(*db_, *rules_, Fields("missing", "z"), withStore).Refused);
    QCOMPARE(boxes.texts(), QStringList{" нет файла missing"});
    QCOMPARE(boxes.stores, std::vector<int>{0});
    QCOMPARE(LastNumber(Dir()), last + 1);
  }

  // An archive another program keeps: the run waits once, and once that wait is cancelled (Esc on the wait
  // window) it is refused as a check is: one box, no examination analysed, nothing written.
  void busyArchiveRefusesTheRunOnce() {
    WriteResultFile(Dir() / "z.dta", std::vector<Zaklu>(kSize));
    const ForeignLock other(Dir());
    QVERIFY(other.Held());
    const auto before = Snapshot(Dir());
    TLockWaitWindow waiter;
    LockWaiter* previous = SetLockWaiter(&waiter);
    int waits = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      TFLockWait* w = waiter.Window();
      if (w == nullptr || !w->isVisible()) return;
      ++waits;
      QTest::keyClick(w, Qt::Key_Escape);
    });
    poll.start(20);
    boxes_->Answer(BoxResult::Ok);
    const TCompareOutcome out = Run(Fields("z", "r"));
    SetLockWaiter(previous);
    QVERIFY(out.Refused);
    QCOMPARE(waits, 1);
    QCOMPARE(boxes_->texts(), QStringList{QStringLiteral("Архив занят другой программой: veltrum.lck")});
    QVERIFY(work_.analysed.empty());
    QVERIFY(report_.empty());
    QVERIFY(Snapshot(Dir()) == before);
  }

  // The main menu's defaults, and a run through the dialog that ends in the report.
  void dialogRunsAndShowsTheReport() {
    WriteResultFile(Dir() / "z.dta", std::vector<Zaklu>(kSize));
    work_.plan = {{4, {Analysis::Codes, {6}}}};
    TFProgressControl progress;
    TForm11 report(*boxes_);
    TForm3 dialog(*db_, *rules_, work_, progress, *boxes_);
    dialog.SetReport(&report);
    QStringList shown;
    dialog.ShowReport = [&] { shown = QStringList(report.mmo->toPlainText().split('\n')); };
    dialog.PrepareCompare();
    QCOMPARE(dialog.Fields().Prev, QString("z"));
    QCOMPARE(dialog.Fields().New, QString("z"));
    QCOMPARE(dialog.Fields().First, QString("1"));
    QCOMPARE(dialog.Fields().Last, QString::number(kSize));
    dialog.ShowNonModal();
    dialog.Button1->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[1], QString("4   +++  К6"));
    QCOMPARE(progress.ProgressBar->minimum(), 1);
    QCOMPARE(progress.ProgressBar->maximum(), kSize);
    QCOMPARE(progress.LblCount->text(), QString::number(kSize));
  }

  // "Печать": the memo's lines with the title " "; a failure is told.
  void printing() {
    TForm11 report(*boxes_);
    report.AddLine(A("    файл z"));
    report.AddLine("1   +++ ");
    FakePrinter printer;
    QCOMPARE(report.Print(&printer), PrintStatus::Printed);
    QCOMPARE(printer.title, QString(" "));
    QCOMPARE(printer.lines, (QStringList{"    файл z", "1   +++ "}));
    printer.result = PrintStatus::NoPrinter;
    boxes_->Answer(BoxResult::Ok);
    QCOMPARE(report.Print(&printer), PrintStatus::NoPrinter);
    QCOMPARE(boxes_->texts(), QStringList{PrintStatusText(PrintStatus::NoPrinter)});
  }
};

QTEST_MAIN(CompareDiagnosticsTest)
#include "compare_diagnostics_test.moc"
