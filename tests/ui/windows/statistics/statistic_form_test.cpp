// The statistics window over an archive of four examinations: the year list (a short file left out),
// the report with its tables, the age and date warnings, printing, and the rebuilds through the buttons
// with a fake analysis (the archive window's filter put aside and back, the controls enabled again and
// the old statistics whole after a failure).
#include <QtTest>

#include <filesystem>
#include <functional>

#include "archive/analysis_globals.h"
#include "archive/debug_log.h"
#include "archive/glob.h"
#include "archive/setup_keys.h"
#include "archive/stat_file.h"
#include "archive/veltrum_ecg_db.h"
#include "archive_folders.h"
#include "interpretation/conclusion/rule_base.h"
#include "platform/codepage.h"
#include "platform/record_file.h"
#include "other_program.h"
#include "recording_message_boxes.h"
#include "ui/windows/statistics/statistic_form.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;

namespace {

/// The analysis of the work window: code 100 + number; `failAt` deletes dan.dta so that the save fails.
class FakeECGWork : public TECGWorkWindow {
 public:
  explicit FakeECGWork(TVeltrumECG_DB& db) : db_(db) {}
  bool IsShown() const override { return false; }
  void CloseWindow() override {}
  void ShowAt(const TPlacement&) override {}
  int ShowModalAt(const TPlacement&) override { return 0; }
  // Only the result in Glob().CurZaklu is replaced, so storing it is left to the rebuild under
  // test. The hook runs before that, when the call is already counted, and so sees the state in
  // which the analysis was entered.
  void Processing() override {
    ++calls;
    if (onProcessing) onProcessing();
    const int n = db_.Pacient().PacientNum();
    if (n == failAt) fs::remove(ResolveInFolder(db_.DBPath(), "dan.dta"));
    Glob().CurZaklu = {};
    Glob().CurZaklu.zakl[1] = static_cast<std::uint8_t>(100 + n);
  }
  void AddStatInfo() override {}
  std::vector<std::string> ProtocolItemTexts(const std::vector<std::uint8_t>&) override { return {}; }
  int calls = 0;
  // Compared with the current examination number. The fixture numbers from 1, so the default 0
  // matches none and no save is made to fail.
  int failAt = 0;
  std::function<void()> onProcessing;

 private:
  TVeltrumECG_DB& db_;
};

// Answers every job with Printed and keeps just its settings, so a test can check how many jobs
// were sent and with what title and margins without a real printer.
class RecordingPrinter : public PrintService {
 public:
  PrintStatus Print(const RichDocument&, const StyleSheet&, const PrintJob& job) override {
    jobs.push_back(job);
    return PrintStatus::Printed;
  }
  PrinterMetrics Metrics(PageOrientation) const override { return {}; }
  std::vector<PrintJob> jobs;
};

// Member order matters here. Members are destroyed from the last to the first, so the form goes
// before the work window, progress window, archive window, rules, boxes and database it was set up
// with, and the temporary folder goes last. Put a new member that the form uses above `form`.
struct Fixture {
  TempRoot root;
  TVeltrumECG_DB db;
  RecordingMessageBoxes boxes;
  std::unique_ptr<RuleBase> rules = std::make_unique<RuleBase>();  // empty: no findings to name
  std::unique_ptr<TFKatalog> katalog;
  TFProgressControl progress;
  std::unique_ptr<FakeECGWork> work;
  std::unique_ptr<TFStatistic> form;
  fs::path Dir() const { return root / "a"; }

  // The loop below fills examinations 1 to 4 whatever the size, so archiveSize must be at least 4.
  // A larger value leaves free numbers for a test that stores another examination.
  explicit Fixture(int archiveSize = 4) {
    if (!MakeTestArchive(Dir(), archiveSize)) qFatal("no archive");
    db.SetDBPath(Dir().string());
    SetMainDB(&db);
    SetKeyByIndex(5, 1);
    SetKeyByIndex(6, 1);
    const char* areas[] = {"СЕВЕР", "ЮГ", "ЦЕНТР", "ЮГ"};
    const char* doctors[] = {"ОРЛОВ", "ЛЕБЕДЕВ", "ОРЛОВ", "ОРЛОВ"};
    // The four examinations fall on 10 January to 10 April 2009, with findings 11 to 14. Numbers 1
    // and 3 are men, 2 and 4 women. One area and one doctor repeat, which leaves three areas and
    // two doctors. The tests below rely on these counts.
    for (int n = 1; n <= 4; ++n) {
      TPacientInfo& p = db.Pacient();
      p.SetPacientNum(n);
      p.SetFIO("PATIENT " + std::to_string(n));
      p.SetInputDate(EncodeDate(2009, n, 10));
      p.SetBirthYear(50);
      p.SetSex(n % 2 == 1 ? sMale : sFemale);
      p.SetArea(Ansi(areas[n - 1]));
      p.SetDoctor(Ansi(doctors[n - 1]));
      p.FZaklu().zakl[1] = static_cast<std::uint8_t>(10 + n);
      QCOMPARE(p.SaveInfo(false, false), 0);
      QCOMPARE(veltrum::AddStatInfo(Dir(), StatEntryOf(p)), 0);
    }
    katalog = std::make_unique<TFKatalog>(db, *rules, boxes);
    work = std::make_unique<FakeECGWork>(db);
    form = std::make_unique<TFStatistic>(db, *katalog, *rules, progress, boxes);
    form->SetECGWork(work.get());
  }
  // Runs before any member is destroyed, so the global pointer is cleared while db still exists
  // and never points at a dead database.
  ~Fixture() { SetMainDB(nullptr); }
  std::vector<std::uint8_t> Bytes(const char* name) const {
    std::vector<std::uint8_t> b;
    ReadWholeFile(ResolveInFolder(Dir(), name), b);
    return b;
  }
  // Counts tables in the report document itself rather than in the Memo, where a table can't be
  // told from other text so directly.
  int Tables() const {
    int n = 0;
    for (const Item& it : form->Report().Items()) n += std::holds_alternative<Table>(it) ? 1 : 0;
    return n;
  }
};

}  // namespace

// Each test builds its own Fixture and so its own folder, which keeps the files of one test out of
// the next. Glob(), FDebug() and the main database pointer are shared by the whole process, so
// whatever a test attaches there must be taken off again.
class StatisticFormTest : public QObject {
  Q_OBJECT

 private slots:
  void showListsTheYearsAndBuildsTheReport() {
    Fixture f;
    // A file shorter than its header names no year.
    QCOMPARE(RewriteFile(f.Dir() / "stat2001.dta", std::vector<std::uint8_t>(100, 0)), 0);
    f.form->FormShow();
    QCOMPARE(f.form->windowTitle(), QString("Статистика"));
    QCOMPARE(f.form->cbStatYears->count(), 1);
    QCOMPARE(f.form->cbStatYears->currentText(), QString("2009"));
    QCOMPARE(f.form->eEndMonth->value(), 12);
    QCOMPARE(f.form->eEndDay->value(), 31);
    QVERIFY(f.form->cbAreaStat->isEnabled() && f.form->cbAreaStat->isChecked());
    // One record for each examination the fixture added. The area list also has four entries, but
    // for another reason: three distinct names and the entry for all.
    QCOMPARE(f.form->LoadedRecordCount(), std::int64_t{4});
    QCOMPARE(f.form->Areas().size(), std::size_t{4});  // "<все>" and three areas
    QCOMPARE(QString::fromStdString(codepage::Ansi1251ToUtf8(f.form->Areas()[1].first)), QString("СЕВЕР"));
    QCOMPARE(f.Tables(), 2);  // areas and doctors; no findings in an empty rule base
    QVERIFY(f.form->Memo->toPlainText().contains("Всего проведено обследований: 4"));
    QVERIFY(f.boxes.shown().empty());
  }

  // The findings are counted with the rule base over what the archive holds at the count: a finding of
  // an examination stored after the archive window was made (and not shown since) is counted too.
  void findingsOfAnExaminationStoredSinceAreCounted() {
    Fixture f;
    const char* phrases[] = {"Синусовый ритм", "Брадикардия", "Тахикардия", "Блокада", "Экстрасистолия"};
    // Code 11 goes to print position 1 and code 15 to position 5. Statements is indexed by the
    // code itself, so Count has to end at the highest code, 15, and not at the five statements
    // filled in.
    for (int code = 11; code <= 15; ++code) {
      StatementRec& st = f.rules->Statements[code];
      st.Num = static_cast<std::int16_t>(code);
      st.PhraseRu.Assign(Ansi(phrases[code - 11]));
      st.PartOfReport = 1;
      f.rules->StatementGroups.PrintOrder[code - 10] = static_cast<std::int16_t>(code);
      f.rules->Statements.Count = code;
    }
    // The form was built on the old archive window, so it must go before that window is replaced.
    // The new form gets no SetECGWork call, which is enough here because this test presses no
    // rebuild button.
    f.form.reset();
    f.katalog = std::make_unique<TFKatalog>(f.db, *f.rules, f.boxes);
    f.form = std::make_unique<TFStatistic>(f.db, *f.katalog, *f.rules, f.progress, f.boxes);
    TPacientInfo& p = f.db.Pacient();
    p.SetPacientNum(4);
    p.FZaklu().zakl[2] = 15;
    QCOMPARE(p.SaveInfo(false, false), 0);
    // This adds a second record for examination 4, now with findings 14 and 15, so the statistics
    // file holds five records for four examinations.
    QCOMPARE(veltrum::AddStatInfo(f.Dir(), StatEntryOf(p)), 0);
    f.katalog->LoadOnePacientRec(4);  // as every window does after a save
    f.form->FormShow();
    const QString text = f.form->Memo->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Брадикардия")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Экстрасистолия")), qPrintable(text));
  }

  // F12 counts every finding of the statistics file, whoever stored it: another program stores
  // examination 1 again with findings 16 and 17 (its finding 11 is gone from the archive, its statistics
  // record stays) after the archive window was made; the report lists all six findings of the file.
  void findingsAnotherProgramStoredAreCounted() {
    Fixture f;
    const char* phrases[] = {"Синусовый ритм", "Брадикардия", "Тахикардия", "Блокада", "Гипертрофия", "Отклонение оси"};
    const int codes[] = {11, 12, 13, 14, 16, 17};
    // The codes must stay in rising order: the last pass sets Count, which has to end at 17 to
    // cover them all. Code 15 is a gap, and the print positions still run from 1 to 6 without one.
    for (int i = 0; i < 6; ++i) {
      StatementRec& st = f.rules->Statements[codes[i]];
      st.Num = static_cast<std::int16_t>(codes[i]);
      st.PhraseRu.Assign(Ansi(phrases[i]));
      st.PartOfReport = 1;
      f.rules->StatementGroups.PrintOrder[i + 1] = static_cast<std::int16_t>(codes[i]);
      f.rules->Statements.Count = codes[i];
    }
    f.form.reset();
    f.katalog = std::make_unique<TFKatalog>(f.db, *f.rules, f.boxes);
    f.form = std::make_unique<TFStatistic>(f.db, *f.katalog, *f.rules, f.progress, f.boxes);
    const fs::path dir = f.Dir();
    // The other side opens the folder through its own database object and touches nothing of f.db.
    // A failed SaveInfo returns at once, before a statistics record is added, and its status fails
    // the comparison with 0.
    QCOMPARE(InOtherProgram([&dir] {
               TVeltrumECG_DB other;
               other.SetDBPath(dir.string());
               TPacientInfo& p = other.Pacient();
               p.SetPacientNum(1);
               p.FZaklu() = Zaklu{};
               p.FZaklu().zakl[1] = 16;
               p.FZaklu().zakl[2] = 17;
               if (const int s = p.SaveInfo(false, false)) return s;
               return veltrum::AddStatInfo(dir, StatEntryOf(p));
             }),
             0);
    f.form->show();
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    // Showing the window may already have filled the Memo. Emptying it proves that the text
    // checked below comes from F12. The total is 5: the four fixture records and the second one
    // for examination 1.
    f.form->Memo->clear();
    QTest::keyClick(f.form.get(), Qt::Key_F12);
    const QString text = f.form->Memo->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("Всего проведено обследований: 5")), qPrintable(text));
    for (const char* phrase : phrases) QVERIFY2(text.contains(QString::fromUtf8(phrase)), phrase);
  }

  void ageAndDateWarnings() {
    Fixture f;
    f.form->FormShow();
    f.form->eMinAge->setValue(40);
    f.form->eMaxAge->setValue(50);  // into an empty box: starts from the minimum
    QCOMPARE(f.form->eMaxAge->value(), 40);
    f.form->eMaxAge->setValue(30);
    // Answers are queued before the call that opens the box. A minimum of 40 against a maximum of
    // 30 brings up the warning.
    f.boxes.Answer(BoxResult::Ok);
    f.form->MakeReport();
    QCOMPARE(f.boxes.texts(), QStringList{"Минимальный возраст не может превышать максимальный!"});
    f.form->eMaxAge->setValue(0);
    f.form->eMinAge->setValue(0);
    f.form->eStartMonth->setValue(6);
    f.form->eEndMonth->setValue(6);
    f.form->eStartDay->setValue(20);
    f.form->eEndDay->setValue(10);  // the start day follows down: no reversed span from the boxes
    QCOMPARE(f.form->eStartDay->value(), 10);
    // The end month change put the end day on 30, then lowering it to 10 pulled the start from 20
    // to 10. The span is the single day 10 June 2009, and the examinations end on 10 April, so the
    // report is built with a total of 0.
    f.form->MakeReport();
    QVERIFY(f.form->Memo->toPlainText().contains("Всего проведено обследований: 0"));
  }

  void printAsksWithThePageCount() {
    Fixture f;
    f.form->FormShow();
    RecordingPrinter printer;
    f.boxes.Answer(BoxResult::Yes);
    f.form->aPrintExecute(&printer);
    QCOMPARE(f.boxes.texts(), QStringList{"Напечатать статистический отчет? (1)"});
    QCOMPARE(printer.jobs.size(), std::size_t{1});
    QCOMPARE(printer.jobs[0].title, QString("Велтрум-12. Статистика"));
    QCOMPARE(printer.jobs[0].margins, (MarginsMm{10, 10, 10, 10}));  // inside every printer's unprintable edge
    // After a No the job count must still be 1, the job from the first call.
    f.boxes.Answer(BoxResult::No);
    f.form->aPrintExecute(&printer);
    QCOMPARE(printer.jobs.size(), std::size_t{1});
  }

  void rebuildFromTheArchiveWalksTheWholeArchiveOfAFilteredWindow() {
    Fixture f;
    f.form->FormShow();
    // The filter leaves the two women in the list. A rebuild that walked the filtered list would
    // write two records, where the size check below expects four.
    f.katalog->Cat.SetGender(fgFemale);
    QCOMPARE(f.katalog->Cat.ActualListSize(), 2);
    const auto dan = f.Bytes("dan.dta");
    f.boxes.Answer(BoxResult::Yes);
    f.boxes.Answer(BoxResult::Yes);
    f.form->BtnReload->click();
    QCOMPARE(f.boxes.shown().at(0).text,
             QString("Вы выбрали режим сброса статистики!\rВ этом режиме будут стерта вся накопленная статистика\r"
                     "и заново обработаны все ЭКГ хранящиеся в архиве!\rВы уверены что хотите произвести сброс "
                     "статистики?"));
    QCOMPARE(f.boxes.shown().at(1).kind, BoxKind::Warning);
    // This rebuild takes the findings already stored in the archive: no analysis runs and dan.dta
    // keeps its bytes. BtnReset is the one that analyses again.
    QCOMPARE(f.work->calls, 0);
    // Each record adds 19 bytes to a fixed 7210, so four records give 7286.
    QCOMPARE(GetFileSize64(f.Dir() / "stat2009.dta"), std::int64_t{7210 + 4 * 19});
    QCOMPARE(f.Bytes("dan.dta"), dan);
    QCOMPARE(f.katalog->Cat.Gender(), fgFemale);
    QCOMPARE(f.katalog->Cat.ActualListSize(), 2);
    QVERIFY(f.form->BtnReset->isEnabled() && f.form->aPrint->isEnabled());
  }

  // Both rebuilds walk the archive as the folder holds it when they start: another program stored a fifth
  // examination of 2009 after the archive window had read its list, and the rebuilt year counts it.
  void rebuildCountsWhatAnotherProgramStoredAfterTheListWasRead_data() {
    QTest::addColumn<bool>("wholeArchive");
    QTest::newRow("the whole archive") << true;
    QTest::newRow("one year") << false;
  }
  void rebuildCountsWhatAnotherProgramStoredAfterTheListWasRead() {
    QFETCH(bool, wholeArchive);
    Fixture f(6);
    // A new examination takes the number after the last one, so 4 makes the other program's
    // examination number 5. The number is written to the folder, so it has to be loaded into f.db
    // before ReadList can give a list of four.
    SetLastNumber(f.Dir(), 4);
    f.db.LastNum().Load();
    f.katalog->ReadList();
    QCOMPARE(f.katalog->Cat.ActualListSize(), 4);
    const fs::path dir = f.Dir();
    QCOMPARE(InOtherProgram([&dir] {
               TVeltrumECG_DB other;
               other.SetDBPath(dir.string());
               PassportInput p;
               p.name = "PATIENT 5";
               p.birthYear = 1950;
               // The date lies in 2009 so that the one-year rebuild must count it as well.
               p.inputDate = EncodeDate(2009, 6, 10);
               int number = 0;
               return StoreNewExamination(other, LevelECG(40), p, number);
             }),
             0);
    f.form->FormShow();
    f.boxes.Answer(BoxResult::Yes);
    f.boxes.Answer(BoxResult::Yes);
    (wholeArchive ? f.form->BtnReload : f.form->BtnReloadByYear)->click();
    QCOMPARE(f.boxes.shown().size(), std::size_t{2});
    // Five records give 7305 bytes. A rebuild from the list read earlier would stop at four, 7286.
    QCOMPARE(GetFileSize64(f.Dir() / "stat2009.dta"), std::int64_t{7210 + 5 * 19});
    QCOMPARE(f.katalog->Cat.ActualListSize(), 5);
  }

  void refusedQuestionRunsNothing() {
    Fixture f;
    f.form->FormShow();
    // Both questions must be accepted. The first names the year and gets a Yes, the second warns
    // of the long run and gets the No, so the refusal comes at the last point before work starts.
    f.boxes.Answer(BoxResult::Yes);
    f.boxes.Answer(BoxResult::No);
    f.form->BtnResetByYear->click();
    QCOMPARE(f.boxes.shown().at(1).text,
             QString("ВНИМАНИЕ!\rОбработка  может занять\rдлительное время - до нескольких часов!!!\rВы уверены что "
                     "хотите произвести сброс статистики?"));
    QVERIFY(f.boxes.shown().at(0).text.contains("статистика за 2009 год\r"));
    QCOMPARE(f.work->calls, 0);
  }

  void failedSaveEndsTheRebuildWithTheOldStatisticsWhole() {
    Fixture f;
    f.form->FormShow();
    f.katalog->Cat.SetFIO("PATIENT 3");
    const auto before = f.Bytes("stat2009.dta");
    f.work->failAt = 2;
    f.boxes.Answer(BoxResult::Yes);
    f.boxes.Answer(BoxResult::Yes);
    f.boxes.Answer(BoxResult::Ok);  // the error box
    f.form->BtnReset->click();
    // Examination 1 passes, the save of examination 2 fails, and 3 and 4 are never analysed.
    QCOMPARE(f.work->calls, 2);
    QCOMPARE(f.boxes.shown().size(), std::size_t{3});
    QCOMPARE(f.boxes.shown().at(2).kind, BoxKind::Error);
    QCOMPARE(f.Bytes("stat2009.dta"), before);
    QVERIFY(!fs::exists(f.Dir() / "statnew.tmp~"));
    QVERIFY(!f.progress.isVisible());
    QVERIFY(f.form->BtnReset->isEnabled() && f.form->BtnCancel->isEnabled() && f.form->aCalcStat->isEnabled());
    QCOMPARE(QString::fromStdString(f.katalog->Cat.FIO()), QString("PATIENT 3"));
    // The batch flags must be cleared on the failure path too, or later work in the same process
    // would still run as part of a batch.
    QVERIFY(!Glob().BatchMode);
    QVERIFY(!f.db.Pacient().GroupeLoad());
  }

  // The debug window's view is emptied before each examination is analysed again.
  void rebuildClearsTheDebugViewBeforeEachAnalysis() {
    struct CountingPane : DebugLinePane {
      void Append(const std::string&) override {}
      void Clear() override { ++clears; }
      int clears = 0;
    } pane;
    Fixture f;
    f.form->FormShow();
    FDebug().AttachPane(&pane);
    // Taken after AttachPane, so a clear made while attaching isn't counted. The expected 1, 2, 3,
    // 4 then means exactly one clear before each of the four analyses.
    const int before = pane.clears;
    std::vector<int> clearsSeen;
    f.work->onProcessing = [&] { clearsSeen.push_back(pane.clears - before); };
    f.boxes.Answer(BoxResult::Yes);
    f.boxes.Answer(BoxResult::Yes);
    f.form->BtnReset->click();
    // The pane is a local object and FDebug() outlives it, so it must be detached before the test
    // returns.
    FDebug().DetachPane(&pane);
    QCOMPARE(clearsSeen, (std::vector<int>{1, 2, 3, 4}));
  }

  void addStatInfoAppendsToTheYearOfTheExamination() {
    Fixture f;
    TStatExam e;
    e.ExamDate = EncodeDate(2011, 7, 7);
    e.BirthYear = 1960;
    e.Gender = true;
    e.Area = Ansi("север");
    e.ResultCodes[1] = 42;
    f.form->AddStatInfo(e);
    std::vector<TStatistic> r;
    QCOMPARE(ReadStatRecords(f.Dir() / "stat2011.dta", r), 0);
    QCOMPARE(r.size(), std::size_t{1});
    // The examination's codes start at index 1 and the record's at index 0, so code 42 moves down
    // one place.
    QCOMPARE(int(r[0].ResultCodes[0]), 42);
    // The area is stored as a number. It must not be 0, which the report counts as no area set.
    QCOMPARE(int(r[0].AreaCode), 1);
  }
};

// Supplies main() with the QApplication that the windows need. The .moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(StatisticFormTest)
#include "statistic_form_test.moc"
