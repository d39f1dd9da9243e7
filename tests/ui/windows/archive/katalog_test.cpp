// The archive window's decisions without a screen (row moves, the number check, the birth-year rule,
// the count label, the comparison filter kept and brought back, the findings menu on a small rule
// base), the registration journal's lines built from a catalogue of a written archive, and the two
// windows over the main database object: choosing in both modes, the count label, the journal window.
#include <QtTest>

#include <QScrollBar>

#include <cstdlib>

#include "archive/catalog_arr.h"
#include "archive/glob.h"
#include "archive/records.h"
#include "archive/setup_colors.h"
#include "archive/veltrum_ecg_db.h"
#include "archive_folders.h"
#include "archive/store_conflicts.h"
#include "other_program.h"
#include "platform/codepage.h"
#include "platform/date_time.h"
#include "platform/record_file.h"
#include "external_programs.h"
#include "lock_wait_driver.h"
#include "recording_message_boxes.h"
#include "tests/support/folder_bytes.h"
#include "tests/support/stopped_writer.h"
#include "tests/archive/file_faults.h"
#include "ui/document/print_folder.h"
#include "ui/windows/archive/katalog.h"
#include "ui/windows/archive/katalog_logic.h"
#include "ui/windows/archive/log_form.h"
#include "ui/windows/archive/log_format.h"
#include "ui/windows/archive/pacient_info_edit.h"
#include "user_keys.h"

using namespace veltrum;
using namespace veltrum::ui;
using namespace veltrum::ui::testing;
using veltrum::test_support::ForkStore;
using veltrum::test_support::StoppedWriter;

namespace {

std::string A(const char* utf8) { return codepage::Utf8ToAnsi1251(utf8); }
std::string Oem(const char* utf8) { return codepage::Utf8ToOem866(utf8); }

struct Exam {
  const char* name;  // UTF-8
  int year, month, day;
  int birthYY;
  bool male;
  const char* doctor;  // UTF-8
  std::vector<int> codes;
};

// dan.dta, kat.dta and dgncodes.dta of the examinations 1.. (the maker's archive gives the other files).
void WriteExams(const fs::path& dir, const std::vector<Exam>& exams) {
  std::vector<std::uint8_t> dan(exams.size() * Ishod::kSize), kat(exams.size() * katal::kSize),
      dgn(exams.size() * Zaklu::kSize);
  for (std::size_t i = 0; i < exams.size(); ++i) {
    const Exam& e = exams[i];
    Ishod r;
    r.FIO.Assign(Oem(e.name));
    r.Gr = static_cast<std::int16_t>(e.birthYY);
    r.POL.Assign(Oem(e.male ? "М" : "Ж"));
    r.wrac.Assign(Oem(e.doctor));
    r.Q.Assign(Oem("примечание"));
    r.Encode(dan.data() + i * Ishod::kSize);
    katal k;
    k.Godv = static_cast<std::uint8_t>(e.year % 100);
    k.Mesv = static_cast<std::uint8_t>(e.month);
    k.DenV = static_cast<std::uint8_t>(e.day);
    k.Encode(kat.data() + i * katal::kSize);
    Zaklu z;
    for (std::size_t c = 0; c < e.codes.size(); ++c) z.zakl[static_cast<int>(c) + 1] = static_cast<std::uint8_t>(e.codes[c]);
    z.Encode(dgn.data() + i * Zaklu::kSize);
  }
  QCOMPARE(RewriteFile(ResolveInFolder(dir, "dan.dta"), dan), 0);
  QCOMPARE(RewriteFile(ResolveInFolder(dir, "kat.dta"), kat), 0);
  QCOMPARE(RewriteFile(ResolveInFolder(dir, "dgncodes.dta"), dgn), 0);
}

const std::vector<Exam> kFive = {
    {"ИВАНОВ И.И.", 2024, 3, 1, 60, true, "ОРЛОВ", {3}},
    {"ПЕТРОВА А.А.", 2024, 3, 2, 75, false, "ЛЕБЕДЕВ", {4}},
    {"ИВАНОВ И.И.", 2024, 3, 2, 60, true, "ОРЛОВ", {3, 5}},
    {"СИДОРОВ С.С.", 2024, 3, 3, 81, true, "ОРЛОВ", {}},
    {"КУЗНЕЦОВА М.", 2024, 3, 5, 90, false, "ЛЕБЕДЕВ", {}},
};

TStoreFilter Filter(const TCatalogArr& c) { return StoreCatalogFilter(c, 0); }

// One statement record of the menu fixture.
void Statement(RuleBase& rb, int n, int part, int mark, const char* phrase, const char* shortText, int group) {
  StatementRec& s = rb.Statements[n];
  s.Num = static_cast<std::int16_t>(n);
  s.PhraseRu.Assign(A(phrase));
  s.ShortRu.Assign(A(shortText));
  s.PartOfReport = static_cast<std::int16_t>(part);
  s.Mark = static_cast<std::uint8_t>(mark);
  rb.StatementGroups.StatementGroup[n] = static_cast<std::int16_t>(group);
  rb.Statements.Count = std::max(rb.Statements.Count, n);
}

const TResultsMenuItem* Find(const std::vector<TResultsMenuItem>& items, const std::string& name) {
  for (const auto& it : items) {
    if (it.Name == name) return &it;
    if (const TResultsMenuItem* f = Find(it.Items, name)) return f;
  }
  return nullptr;
}

// The windows over the main database object of the five examinations; the rule base as given.
struct Windows {
  TVeltrumECG_DB db;
  RecordingMessageBoxes boxes;
  std::unique_ptr<RuleBase> rules = std::make_unique<RuleBase>();
  std::unique_ptr<TFKatalog> katalog;
  std::vector<TVeltrumWorkMode> modes;
  int programEnds = 0;
  explicit Windows(const fs::path& dir, std::unique_ptr<RuleBase> ruleBase = nullptr) {
    if (ruleBase) rules = std::move(ruleBase);
    db.SetDBPath(dir.string());
    SetMainDB(&db);
    katalog = std::make_unique<TFKatalog>(db, *rules, boxes);
    katalog->OnWorkMode = [this](TVeltrumWorkMode m) { modes.push_back(m); };
    katalog->OnEndProgram = [this] { ++programEnds; };
  }
  ~Windows() {
    katalog.reset();
    SetMainDB(nullptr);
  }
  // The window as the work-mode switch shows it, its list read first, active, the focus in the number edit.
  void Show() {
    katalog->ReadList();
    katalog->ShowAt({0, 0, 1100, 700});
    QApplication::setActiveWindow(katalog.get());
    QVERIFY(QTest::qWaitForWindowActive(katalog.get()));
    QVERIFY(katalog->ePacientNum->hasFocus());
  }
};

// Typing, one key a character (QTest::keyClicks sends Latin-1 only).
void Type(QWidget* w, const QString& text) {
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The action of the findings menu by name, in the menu the window shows.
QAction* MenuAction(QMenu* menu, const QString& name) {
  for (QAction* a : menu->findChildren<QAction*>())
    if (a->objectName() == name) return a;
  for (QMenu* sub : menu->findChildren<QMenu*>())
    for (QAction* a : sub->actions())
      if (a->objectName() == name) return a;
  return nullptr;
}

// The extent of the ink on a page picture (the paper is white).
QRect InkBox(const QImage& page) {
  int left = page.width(), top = page.height(), right = -1, bottom = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 160) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The list row of examination n (-1 when not listed).
int RowOf(const TFKatalog& k, int n) {
  for (int row = 0; row < k.RowCount(); ++row)
    if (k.RowNumber(row) == n) return row;
  return -1;
}

}  // namespace

class KatalogTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TempRoot> root_;
  std::unique_ptr<TCatalogArr> cat_;
  fs::path Dir() const { return *root_ / "dta"; }

  void OpenFive() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), static_cast<int>(kFive.size()), error), kMakeArchiveOk);
    WriteExams(Dir(), kFive);
    cat_ = std::make_unique<TCatalogArr>();
    cat_->SetDBPath(Dir().string());
    cat_->SetActive(true);
    QCOMPARE(cat_->ActualListSize(), 5);
  }
  std::vector<int> Listed() const {
    std::vector<int> r;
    for (int i = 0; i < cat_->ActualListSize(); ++i) r.push_back(cat_->GetRecIndex(i) + 1);
    return r;
  }
  static TDateTime Day(int y, int m, int d) { return EncodeDate(y, m, d); }

 private slots:
  void init() {
    root_ = std::make_unique<TempRoot>();
    setenv("XDG_CONFIG_HOME", (*root_ / "config").c_str(), 1);
  }
  void cleanup() {
    cat_.reset();
    root_.reset();
  }

  // 10 rows, a page of 4: the wraps at both ends and the moves between them.
  void rowMovesWrap() {
    struct Case {
      int row;
      TListKey key;
      int expected;
    } cases[] = {
        {0, TListKey::Up, 9},       {5, TListKey::Up, 4},       {9, TListKey::Down, 0},
        {8, TListKey::Down, 9},     {2, TListKey::PageUp, 9},   {3, TListKey::PageUp, 9},
        {4, TListKey::PageUp, 0},   {9, TListKey::PageUp, 5},   {6, TListKey::PageDown, 0},
        {5, TListKey::PageDown, 0}, {4, TListKey::PageDown, 8}, {0, TListKey::PageDown, 4},
    };
    for (const Case& c : cases) {
      QVERIFY2(MoveListRow(c.row, c.key, 10, 4) == c.expected,
               qPrintable(QString("row %1 key %2").arg(c.row).arg(static_cast<int>(c.key))));
    }
    QCOMPARE(MoveListRow(0, TListKey::Down, 0, 4), -1);
  }

  void columnsAndFont() {
    // 1280 - 200 - 24 = 1056: 200 * 1056 / 883 = 239.18..
    QCOMPARE(KatalogColumnWidth(200, 1280, 200), 239);
    QCOMPARE(KatalogColumnWidth(50, 1280, 200), 59);
    QCOMPARE(KatalogFontSize(1024), 8);
    QCOMPARE(KatalogFontSize(1025), 9);
  }

  void pacientNumberIsChecked() {
    std::int32_t n = 7;
    for (const char* bad : {"0", "11", "abc", "", "-1", "5x"}) {
      QVERIFY2(!ParsePacientNum(bad, 10, n), bad);
      QCOMPARE(n, 7);
    }
    QVERIFY(ParsePacientNum(" 10 ", 10, n));
    QCOMPARE(n, 10);
    QCOMPARE(PacientNumRangeText(10), std::string("Номер пациента должен быть от 1 до 10"));
  }

  // The two-digit year follows the one rule of the system, not a pivot of 15.
  void birthYearRule() {
    struct Case {
      const char* text;
      TBirthYearInput::Kind kind;
      int year;
    } cases[] = {
        {"", TBirthYearInput::NoFilter, -1},     {"  ", TBirthYearInput::NoFilter, -1},
        {"14", TBirthYearInput::Year, 2014},     {"15", TBirthYearInput::Year, 2015},
        {"26", TBirthYearInput::Year, 2026},     {"27", TBirthYearInput::Year, 1927},
        {"1870", TBirthYearInput::BadYear, -1},  {"2101", TBirthYearInput::BadYear, -1},
        {"1880", TBirthYearInput::Year, 1880},   {"19x", TBirthYearInput::NotNumber, -1},
    };
    for (const Case& c : cases) {
      const TBirthYearInput r = ParseBirthYearEdit(c.text, 2026);
      QVERIFY2(r.kind == c.kind && r.year == c.year, c.text);
    }
  }

  void foundLabel() {
    QCOMPARE(FoundLabelText(5, 3), std::string("Список пациентов. Найдено записей - 5 (точно совпало 3) "));
    QCOMPARE(FoundLabelText(5, 5), std::string("Список пациентов. Найдено записей - 5"));
    QCOMPARE(FoundLabelText(0, 0), std::string("Список пациентов. Найдено записей - 0"));
  }

  // The comparison choice filters for the patient and keeps area, doctor, start date and findings;
  // leaving it brings every value back.
  void comparisonRoundTrip() {
    OpenFive();
    cat_->SetFIO(A("ИВАНОВ"));
    cat_->SetDates(Day(2024, 3, 1), Day(2024, 3, 4));
    cat_->SetMaxErrors(3);
    cat_->SetDoctor(A("ОРЛОВ"));
    TResults findings;
    findings.set(3);
    cat_->SetResults(findings);
    const TStoreFilter before = StoreCatalogFilter(*cat_, 3);

    TPacientInfo p;
    p.SetDBPath(Dir().string());
    p.SetPacientNum(3);
    SetComparisonFilter(*cat_, p);
    QVERIFY(cat_->DinMode());
    QCOMPARE(cat_->FIO(), A("ИВАНОВ И.И."));
    QCOMPARE(cat_->BirthYear(), 1960);
    QCOMPARE(cat_->Gender(), fgMale);
    QCOMPARE(cat_->UpToThatDate(), Day(2024, 3, 2));
    QCOMPARE(cat_->ExcludePacienNum(), 3);
    QCOMPARE(cat_->MaxErrors(), std::uint8_t(1));
    QCOMPARE(cat_->FromThisDate(), Day(2024, 3, 1));
    QCOMPARE(cat_->Doctor(), A("ОРЛОВ"));
    QCOMPARE(cat_->Results(), findings);
    QCOMPARE(Listed(), std::vector<int>{1});

    RestoreCatalogFilter(*cat_, before);
    QVERIFY(StoreCatalogFilter(*cat_, 3) == before);
    QVERIFY(!cat_->DinMode());
    QCOMPARE(cat_->ExcludePacienNum(), -1);
    QCOMPARE(Listed(), (std::vector<int>{1, 3}));
  }

  // Statements 1..6 of parts 1 and 2: 6 a dynamics statement (flag 2); part 1 has the ungrouped 1 and 2
  // and group 1 (members 3, 4); part 2 only statement 5; parts 3..6 nothing.
  void findingsMenu() {
    auto rb = std::make_unique<RuleBase>();
    Statement(*rb, 1, 1, 0, "Синусовый ритм", "", 0);
    Statement(*rb, 2, 1, 0, "Брадикардия", "", 0);
    Statement(*rb, 3, 1, 0, "Экстрасистолия", "ЭС", 1);
    Statement(*rb, 4, 1, 0, "Тахикардия", "", 1);
    Statement(*rb, 5, 2, 0, "Блокада", "", 0);
    Statement(*rb, 6, 1, 2, "Динамика", "", 0);
    rb->StatementGroups.GroupNames[1].Assign(A("Аритмии"));
    rb->StatementGroups.GroupMembers[1][1] = 3;
    rb->StatementGroups.GroupMembers[1][2] = 4;
    for (int k = 1; k <= 6; ++k) rb->StatementGroups.PrintOrder[k] = static_cast<std::int16_t>(k);

    TResults registered;
    for (int c : {1, 2, 3, 5, 6}) registered.set(c);
    const TResultsMenu m = BuildResultsMenu(*rb, registered);

    QCOMPARE(m.Items.size(), std::size_t(7));
    QCOMPARE(m.Items[0].Name, std::string("miPartAll"));
    QVERIFY(m.Res[0].RC.none());
    QCOMPARE(ResultsLabel(m, m.Items[0], nullptr), A("Все"));

    // Part 1: "<все>", 1, 2 and the group; flag 2 is left out everywhere.
    const TResultsMenuItem& part1 = m.Items[1];
    QCOMPARE(part1.Caption, A("Нарушения ритма"));
    QCOMPARE(part1.Items.size(), std::size_t(4));
    QCOMPARE(part1.Items[0].Name, std::string("miGroupsAll1"));
    QCOMPARE(part1.Items[1].Caption, A("Синусовый ритм"));
    TResults part1Set;
    for (int c : {1, 2, 3}) part1Set.set(c);
    QCOMPARE(m.Res[static_cast<std::size_t>(part1.Res)].RC, part1Set);
    QCOMPARE(ResultsLabel(m, part1.Items[0], &part1), A("Нарушения ритма"));
    // The group with one registered member is pruned to a plain item filtering for it.
    const TResultsMenuItem& group = part1.Items[3];
    QCOMPARE(group.Caption, A("Аритмии"));
    QVERIFY(group.Items.empty());
    TResults only3;
    only3.set(3);
    QCOMPARE(m.Res[static_cast<std::size_t>(group.Res)].RC, only3);
    QVERIFY(Find(m.Items, "miGroupsAll1") != nullptr);

    // Part 2 with one registered statement: a plain item labelled with the part's name.
    const TResultsMenuItem& part2 = m.Items[2];
    QVERIFY(part2.Items.empty());
    TResults only5;
    only5.set(5);
    QCOMPARE(m.Res[static_cast<std::size_t>(part2.Res)].RC, only5);
    QCOMPARE(ResultsLabel(m, part2, nullptr), A("Нарушения проводимости"));

    // A part without any statement in the rule base is listed and filters for everything.
    QCOMPARE(m.Items[6].Caption, A("Прочее"));
    QVERIFY(m.Items[6].Items.empty());
    QVERIFY(m.Res[static_cast<std::size_t>(m.Items[6].Res)].RC.none());
    const TResultsChoice nothingOfIt = ResultsChoice(m, *rb, m.Items[6], nullptr);
    QVERIFY(nothingOfIt.filter.none());
    QCOMPARE(nothingOfIt.label, A("Все"));
    // A registered statement: its record and label.
    const TResultsChoice five = ResultsChoice(m, *rb, part2, nullptr);
    QCOMPARE(five.filter, only5);
    QCOMPARE(five.label, A("Нарушения проводимости"));

    // A part or group whose statements are all missing from the archive filters like its entries: for
    // them, so nothing is found, under its own name; "<все>" stands for its part.
    TResults onlyRhythm;
    for (int c : {1, 2}) onlyRhythm.set(c);
    const TResultsMenu bare = BuildResultsMenu(*rb, onlyRhythm);
    const TResultsMenuItem& bareGroup = bare.Items[1].Items[3];
    QCOMPARE(bareGroup.Caption, A("Аритмии"));
    QVERIFY(bare.Res[static_cast<std::size_t>(bareGroup.Res)].RC.none());
    TResults members;
    for (int c : {3, 4}) members.set(c);
    const TResultsChoice groupChoice = ResultsChoice(bare, *rb, bareGroup, &bare.Items[1]);
    QCOMPARE(groupChoice.filter, members);
    QCOMPARE(groupChoice.label, A("Аритмии"));
    const TResultsChoice part = ResultsChoice(bare, *rb, bare.Items[2], nullptr);
    QCOMPARE(part.filter, only5);
    QCOMPARE(part.label, A("Нарушения проводимости"));
    // Part 4 with two groups, nothing of them registered: "<все>" and both groups stay.
    Statement(*rb, 7, 4, 0, "Депрессия ST", "", 2);
    Statement(*rb, 8, 4, 0, "Подъём ST", "", 3);
    rb->StatementGroups.GroupMembers[2][1] = 7;
    rb->StatementGroups.GroupMembers[3][1] = 8;
    for (int k = 7; k <= 8; ++k) rb->StatementGroups.PrintOrder[k] = static_cast<std::int16_t>(k);
    const TResultsMenu twoGroups = BuildResultsMenu(*rb, onlyRhythm);
    const TResultsMenuItem& part4 = twoGroups.Items[4];
    QCOMPARE(part4.Items.size(), std::size_t(3));
    TResults st;
    for (int c : {7, 8}) st.set(c);
    const TResultsChoice all4 = ResultsChoice(twoGroups, *rb, part4.Items[0], &part4);
    QCOMPARE(all4.filter, st);
    QCOMPARE(all4.label, A("Нарушения реполяризации"));

    // With both members registered the group keeps "<все>" and its members, the short text in brackets.
    registered.set(4);
    const TResultsMenu m2 = BuildResultsMenu(*rb, registered);
    const TResultsMenuItem& g2 = m2.Items[1].Items[3];
    QCOMPARE(g2.Items.size(), std::size_t(3));
    QCOMPARE(g2.Items[0].Name.rfind("miResAll", 0), std::size_t(0));
    QCOMPARE(g2.Items[1].Caption, A("Экстрасистолия (ЭС)"));
    QCOMPARE(g2.Items[2].Caption, A("Тахикардия"));
    QCOMPARE(ResultsLabel(m2, g2.Items[0], &g2), A("Аритмии"));
    QCOMPARE(ResultsLabel(m2, g2.Items[1], &g2), A("Экстрасистолия (ЭС)"));
  }

  void journalFormats() {
    // Widths 6, (15,) 20, 8, 4, 3, 24 with one blank between; "Дата  " right-aligned in 8.
    const std::string tail = std::string(1, ' ') + A("  Дата   г.р. Пол Коментаpий") + std::string(14, ' ');
    QCOMPARE(JournalHeading(false), A("     № Фамилия") + std::string(13, ' ') + tail);
    QCOMPARE(JournalHeading(true),
             A("     № № полиса") + std::string(8, ' ') + A("Фамилия") + std::string(13, ' ') + tail);
    const std::string twenty = A("АБВГДЕЖЗИКЛМНОПРСТУФ");
    QCOMPARE(twenty.size(), std::size_t(20));
    TJournalRow r{1, "123", twenty, EncodeDate(2024, 3, 5), 1960, true, A("примечание")};
    QCOMPARE(JournalRowLine(r, false), "     1 " + twenty + " 05.03.24 1960 " + A(" М ") + " " + A("примечание") +
                                           std::string(14, ' '));
    r.Male = false;
    QCOMPARE(JournalRowLine(r, true), "     1 123             " + twenty + " 05.03.24 1960 " + A(" Ж ") + " " +
                                          A("примечание") + std::string(14, ' '));
    QCOMPARE(JournalRule(), std::string(70, '\x97'));
    QCOMPARE(FormatShortDateYY(EncodeDate(1999, 12, 31)), std::string("31.12.99"));
  }

  // 5 examinations on days 1, 2, 2, 3 and 5: the range is inclusive; the browser's filter is as before.
  void journalFromTheCatalogue() {
    OpenFive();
    cat_->SetFIO(A("ПЕТРОВ"));
    cat_->SetMaxErrors(2);
    const TStoreFilter before = Filter(*cat_);
    const TJournalHeader h{A("ВЕЛЬТ 1.0"), A("Больница"), false};

    TJournal j = PrepareJournal(*cat_, Day(2024, 3, 2), Day(2024, 3, 3), h);
    QCOMPARE(j.Rows, 3);
    QCOMPARE(j.Header.size(), std::size_t(5));
    QCOMPARE(j.Header[0], "\"" + A("ВЕЛЬТ 1.0") + "\"");
    QCOMPARE(j.Header[2], A("Журнал регистрации ЭКГ с 02.03.24 по 03.03.24"));
    QCOMPARE(j.Header[4], JournalRule());
    QCOMPARE(j.List.size(), std::size_t(4));
    QCOMPARE(j.List[0].substr(0, 7), std::string("     2 "));
    QCOMPARE(j.List.back(), JournalRule());
    QVERIFY(Filter(*cat_) == before);

    j = PrepareJournal(*cat_, Day(2024, 3, 1), Day(2024, 3, 5), h);
    QCOMPARE(j.Rows, 5);
    QCOMPARE(j.List[0].substr(0, 7), std::string("     1 "));

    j = PrepareJournal(*cat_, Day(2024, 3, 4), Day(2024, 3, 2), h);
    QCOMPARE(j.Rows, 0);
    QCOMPARE(j.Header.size(), std::size_t(5));
    QCOMPARE(j.List, std::vector<std::string>{JournalRule()});

    // The doctor filter the browser left narrows the journal.
    cat_->SetDoctor(A("ОРЛОВ"));
    j = PrepareJournal(*cat_, Day(2024, 3, 1), Day(2024, 3, 5), h);
    QCOMPARE(j.Rows, 3);
    QCOMPARE(cat_->Doctor(), A("ОРЛОВ"));
    QCOMPARE(cat_->FIO(), A("ПЕТРОВ"));
    QCOMPARE(cat_->MaxErrors(), std::uint8_t(2));
  }

  void choosingChecksTheNumber() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), 5, error), kMakeArchiveOk);
    WriteExams(Dir(), kFive);
    Windows w(Dir());
    QCOMPARE(w.katalog->RowCount(), 5);
    w.db.Pacient().SetPacientNum(4);
    for (const char* bad : {"0", "6", "abc"}) {
      w.katalog->ePacientNum->setText(bad);
      w.boxes.Answer(BoxResult::Ok);
      w.katalog->Choose();
      QCOMPARE(w.boxes.shown().back().text, QString("Номер пациента должен быть от 1 до 5"));
      QCOMPARE(w.db.Pacient().PacientNum(), 4);
    }
    QVERIFY(w.modes.empty());
    w.db.Pacient4Di().SetPacientNum(5);
    w.katalog->ePacientNum->setText("2");
    w.katalog->Choose();
    QCOMPARE(w.db.Pacient().PacientNum(), 2);
    QCOMPARE(w.db.Pacient4Di().PacientNum(), 0);
    QCOMPARE(w.modes, std::vector<TVeltrumWorkMode>{vwmECGWork});
    QCOMPARE(w.katalog->PacientNum(), 2);

    // Comparison mode: only the comparison ECG is chosen, the window ends with OK; leaving it brings
    // the normal filter back.
    w.katalog->Cat.SetDoctor(A("ОРЛОВ"));
    const TStoreFilter normal = Filter(w.katalog->Cat);
    w.db.Pacient().SetPacientNum(3);
    w.katalog->SetDinMode(true);
    QVERIFY(!w.katalog->PnlFilter->isVisibleTo(w.katalog.get()));
    QCOMPARE(w.katalog->BtnCancel->text(), QString("Без динамики"));
    QCOMPARE(w.katalog->RowCount(), 1);
    QCOMPARE(w.katalog->RowNumber(0), 1);
    w.katalog->ePacientNum->setText("1");
    w.katalog->Choose();
    QCOMPARE(w.db.Pacient4Di().PacientNum(), 1);
    QCOMPARE(w.db.Pacient().PacientNum(), 3);
    QCOMPARE(w.katalog->result(), int(QDialog::Accepted));
    QCOMPARE(w.modes.size(), std::size_t(1));
    w.katalog->SetDinMode(false);
    QVERIFY(Filter(w.katalog->Cat) == normal);
    QCOMPARE(w.katalog->BtnCancel->text(), QString("Возврат в меню"));
  }

  void countLabelAndEmptyResult() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), 5, error), kMakeArchiveOk);
    WriteExams(Dir(), kFive);
    Windows w(Dir());
    w.katalog->Cat.SetMaxErrors(1);
    w.katalog->Cat.SetFIO(A("ИВАНОВ И.К."));  // 1 and 3 with one mismatch each
    QCOMPARE(w.katalog->LblCount->text(), QString("Список пациентов. Найдено записей - 2 (точно совпало 0) "));
    QCOMPARE(w.katalog->windowTitle(), w.katalog->LblCount->text());
    QVERIFY(w.katalog->SelectedRow() >= 0);
    const QColor limited(ColorRed(SetupColors()[kLimitedMatching]), ColorGreen(SetupColors()[kLimitedMatching]),
                         ColorBlue(SetupColors()[kLimitedMatching]));
    QCOMPARE(w.katalog->Model->data(w.katalog->Model->index(0, 1), Qt::ForegroundRole).value<QColor>(), limited);
    w.katalog->Cat.SetFIO(A("ЯКОВЛЕВ"));
    QCOMPARE(w.katalog->LblCount->text(), QString("Список пациентов. Найдено записей - 0"));
    QCOMPARE(w.katalog->SelectedRow(), -1);
    QVERIFY(!w.katalog->eBirthYear->isEnabled());
  }

  // The window shown again counts what the folder holds now: another program stored a second
  // examination meanwhile (the title kept the count it read first). So does the journal shown again,
  // not as the archive window read the list before: a third one stored while the journal was closed.
  void countAfterAnotherProgramStored() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), 10, error), kMakeArchiveOk);
    QCOMPARE(StoreNewElsewhere(Dir(), "ПЕРВЫЙ П.П."), 0);
    Windows w(Dir());
    w.db.LastNum().Load();
    w.Show();
    QCOMPARE(w.katalog->LblCount->text(), QString("Список пациентов. Найдено записей - 1"));
    QCOMPARE(StoreNewElsewhere(Dir(), "НОВЫЙ Н.Н."), 0);
    w.katalog->hide();
    w.Show();
    QCOMPARE(w.katalog->LblCount->text(), QString("Список пациентов. Найдено записей - 2"));
    QCOMPARE(w.katalog->windowTitle(), w.katalog->LblCount->text());
    QCOMPARE(w.katalog->Model->CellText(RowOf(*w.katalog, 2), 1), QString("НОВЫЙ Н.Н."));

    TFLog log(w.db, *w.katalog, &w.boxes);
    log.show();
    log.eStartDate->setDate(QDate(2026, 5, 1));
    log.eEndDate->setDate(QDate(2026, 5, 31));
    QCOMPARE(log.Journal().Rows, 2);
    log.hide();
    QCOMPARE(StoreNewElsewhere(Dir(), "ТРЕТИЙ Т.Т."), 0);
    log.show();
    QCOMPARE(log.Journal().Rows, 3);
    QVERIFY(log.rvLog->toPlainText().contains("ТРЕТИЙ Т.Т."));
    QVERIFY(w.boxes.texts().isEmpty());
  }

  // A filter that finds nothing leaves the number box empty, and "Выбрать" (a click, or Enter in the box)
  // then does nothing; the next filter that finds someone fills the box again.
  void emptyResultLeavesNothingToChoose() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), 5, error), kMakeArchiveOk);
    WriteExams(Dir(), kFive);
    Windows w(Dir());
    w.Show();
    Type(w.katalog->eFIO, "ЯКОВЛЕВ");
    QCOMPARE(w.katalog->RowCount(), 0);
    QCOMPARE(w.katalog->ePacientNum->text(), QString());
    QTest::mouseClick(w.katalog->BtnChoose, Qt::LeftButton);
    w.katalog->ePacientNum->setFocus();
    QTest::keyClick(w.katalog->ePacientNum, Qt::Key_Return);
    QVERIFY(w.boxes.texts().isEmpty());
    QVERIFY(w.modes.empty());
    w.katalog->eFIO->setFocus();
    w.katalog->eFIO->selectAll();
    QTest::keyClick(w.katalog->eFIO, Qt::Key_Backspace);
    Type(w.katalog->eFIO, "ПЕТРОВА");
    QCOMPARE(w.katalog->RowCount(), 1);
    QCOMPARE(w.katalog->ePacientNum->text(), QString::number(w.katalog->RowNumber(0)));
  }

  // The journal window lists the day range of its edits, is built again on every showing, and leaves the
  // browser's filter as it was.
  void journalWindow() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), 5, error), kMakeArchiveOk);
    WriteExams(Dir(), kFive);
    Windows w(Dir());
    w.katalog->Cat.SetFIO(A("ПЕТРОВА"));
    const TStoreFilter before = Filter(w.katalog->Cat);
    TFLog log(w.db, *w.katalog, &w.boxes);
    QCOMPARE(log.windowTitle(), QString("Журнал регистрации"));
    QVERIFY(log.rvHeader->toPlainText().isEmpty());
    log.show();
    QVERIFY(log.rvHeader->toPlainText().contains("Журнал регистрации ЭКГ с "));
    // It opens at a size that shows every column: nothing of the headings or the rows lies beyond the views.
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    QCOMPARE(log.rvHeader->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(log.rvLog->horizontalScrollBar()->maximum(), 0);
    log.eStartDate->setDate(QDate(2024, 3, 1));
    log.eEndDate->setDate(QDate(2024, 3, 2));
    QCOMPARE(log.Journal().Rows, 3);
    QVERIFY(log.rvHeader->toPlainText().contains("Журнал регистрации ЭКГ с 01.03.24 по 02.03.24"));
    QCOMPARE(log.rvLog->toPlainText().count('\n'), 3);
    QVERIFY(Filter(w.katalog->Cat) == before);
    QCOMPARE(w.katalog->RowCount(), 1);
  }

  // Enter chooses once, and only in the number edit and the list; Enter in a filter edit does nothing.
  void enterChoosesOnceWhereItChooses() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), 5, error), kMakeArchiveOk);
    WriteExams(Dir(), kFive);
    Windows w(Dir());
    w.Show();
    w.katalog->ePacientNum->setText("9");
    w.boxes.Answer(BoxResult::Ok);
    QTest::keyClick(w.katalog->ePacientNum, Qt::Key_Return);
    QCOMPARE(w.boxes.texts(), QStringList{"Номер пациента должен быть от 1 до 5"});
    QVERIFY(w.modes.empty());
    w.katalog->ePacientNum->setText("2");
    QTest::keyClick(w.katalog->ePacientNum, Qt::Key_Enter);
    QCOMPARE(w.modes, std::vector<TVeltrumWorkMode>{vwmECGWork});
    QCOMPARE(w.db.Pacient().PacientNum(), 2);
    QCOMPARE(w.boxes.texts().size(), 1);

    Type(w.katalog->eFIO, "ИВАНОВ");
    QCOMPARE(w.katalog->RowCount(), 2);
    for (QWidget* edit : std::initializer_list<QWidget*>{w.katalog->eFIO, w.katalog->eDoctor->lineEdit(),
                                                         w.katalog->eArea->lineEdit(), w.katalog->eStartDate,
                                                         w.katalog->eEndDate, w.katalog->eGender, w.katalog->eMaxErrs}) {
      edit->setFocus();
      QTest::keyClick(edit, Qt::Key_Return);
      QVERIFY2(w.modes.size() == 1, qPrintable(edit->metaObject()->className()));
    }
    QCOMPARE(w.boxes.texts().size(), 1);

    // The list: the row chosen with the arrows, then Enter, once.
    w.katalog->List->setFocus();
    w.katalog->SelectRow(0);
    QTest::keyClick(w.katalog->List, Qt::Key_Down);
    QCOMPARE(w.katalog->ePacientNum->text(), QString("3"));
    QTest::keyClick(w.katalog->List, Qt::Key_Return);
    QCOMPARE(w.modes, (std::vector<TVeltrumWorkMode>{vwmECGWork, vwmECGWork}));
    QCOMPARE(w.db.Pacient().PacientNum(), 3);
    QCOMPARE(w.boxes.texts().size(), 1);
  }

  // The keys of the window in the normal mode, in the archive mode and in the comparison mode.
  void keysInEachMode() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), 5, error), kMakeArchiveOk);
    WriteExams(Dir(), kFive);
    SetLastNumber(Dir(), 4);
    Windows w(Dir());
    w.db.LastNum().Load();
    w.Show();
    QWidget* edit = w.katalog->ePacientNum;
    struct Move {
      int key;
      int from;
      int to;
    } moves[] = {{Qt::Key_Down, 0, 1}, {Qt::Key_Up, 0, 4}, {Qt::Key_Down, 4, 0},
                 {Qt::Key_PageUp, 1, 4}, {Qt::Key_PageDown, 4, 0}};
    for (const Move& m : moves) {
      w.katalog->SelectRow(m.from);
      QTest::keyClick(edit, static_cast<Qt::Key>(m.key));
      QCOMPARE(w.katalog->SelectedRow(), m.to);
      QCOMPARE(w.katalog->ePacientNum->text(), QString::number(w.katalog->RowNumber(m.to)));
    }
    QVERIFY(w.modes.empty());

    Type(w.katalog->eFIO, "ПЕТРОВА");
    QCOMPARE(w.katalog->RowCount(), 1);
    QTest::keyClick(w.katalog->eFIO, Qt::Key_F8);
    QCOMPARE(w.katalog->RowCount(), 5);
    QVERIFY(w.katalog->eFIO->text().isEmpty());

    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F9);  // the last number, chosen
    QCOMPARE(w.modes, std::vector<TVeltrumWorkMode>{vwmECGWork});
    QCOMPARE(w.db.Pacient().PacientNum(), 4);
    w.katalog->ePacientNum->setText("5");
    QTest::keyClick(edit, Qt::Key_F12);
    QCOMPARE(w.db.Pacient().PacientNum(), 5);
    QCOMPARE(w.modes.size(), std::size_t(2));

    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(w.modes.back(), vwmMainMenu);
    Startup().ArchiveMode = true;
    QTest::keyClick(edit, Qt::Key_Escape);
    Startup().ArchiveMode = false;
    QCOMPARE(w.programEnds, 1);
    QCOMPARE(w.modes.size(), std::size_t(3));

    // Comparison mode: the keys move and choose the comparison ECG only; Esc closes with Cancel.
    w.db.Pacient().SetPacientNum(3);
    w.katalog->SetDinMode(true);
    QCOMPARE(w.katalog->RowCount(), 1);
    w.katalog->ShowAt({0, 0, 1100, 700});
    w.katalog->ePacientNum->setText("1");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(w.katalog->result(), int(QDialog::Accepted));
    QCOMPARE(w.db.Pacient4Di().PacientNum(), 1);
    w.katalog->ShowAt({0, 0, 1100, 700});
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(w.katalog->result(), int(QDialog::Rejected));
    QVERIFY(!w.katalog->isVisible());
    QCOMPARE(w.db.Pacient().PacientNum(), 3);
    QCOMPARE(w.modes.size(), std::size_t(3));
    QVERIFY(w.boxes.texts().isEmpty());
  }

  // By keys: Tab goes from the number edit through the buttons into the list and leaves it at once for
  // the search panel, each of whose fields it reaches in order (the birth year, which the window keeps
  // disabled, is passed over), then round to the number edit; Shift+Tab goes back. "Выбрать нарушение"
  // opened by Space, "Гипертрофии" (nothing of it in the archive) chosen by the arrows and Enter finds
  // nothing under its name; the reset button brings every row back.
  void tabAndTheFindingsByKeys() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), 5, error), kMakeArchiveOk);
    WriteExams(Dir(), kFive);
    auto rb = std::make_unique<RuleBase>();
    Statement(*rb, 3, 1, 0, "Синусовый ритм", "", 0);
    Statement(*rb, 9, 5, 0, "Гипертрофия левого желудочка", "ГЛЖ", 0);
    Statement(*rb, 10, 5, 0, "Гипертрофия правого желудочка", "ГПЖ", 0);
    for (int k : {3, 9, 10}) rb->StatementGroups.PrintOrder[k] = static_cast<std::int16_t>(k);
    Windows w(Dir(), std::move(rb));
    w.Show();
    TFKatalog& k = *w.katalog;
    QVERIFY(HasKeyboard(&k, k.ePacientNum));
    const std::vector<QWidget*> order = {k.BtnChoose, nullptr /* "Последний - F9" */, k.BtnCancel, k.List,
                                         k.BtnClear, k.eFIO, k.eGender, k.eDoctor, k.eArea, k.eStartDate,
                                         k.eEndDate, k.BtnResults, k.BtnResetResults, k.eMaxErrs, k.BtnCopy,
                                         k.BtnEdit, k.BtnMakeLast, k.ePacientNum};
    for (QWidget* next : order) {
      QVERIFY(PressKey(Qt::Key_Tab));
      if (next != nullptr) QCOMPARE(QApplication::focusWidget(), next);
    }
    for (QWidget* back : {k.BtnMakeLast, k.BtnEdit}) {
      QVERIFY(PressKey(Qt::Key_Backtab, Qt::ShiftModifier));
      QCOMPARE(QApplication::focusWidget(), back);
    }

    k.BtnResults->setFocus(Qt::TabFocusReason);
    bool chosen = false;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu != nullptr);
      for (int i = 0; i < 10 && (menu->activeAction() == nullptr || menu->activeAction()->text() != "Гипертрофии"); ++i)
        QTest::keyClick(menu, Qt::Key_Down);
      chosen = menu->activeAction() != nullptr && menu->activeAction()->text() == "Гипертрофии";
      QTest::keyClick(menu, chosen ? Qt::Key_Return : Qt::Key_Escape);
    });
    QVERIFY(PressKey(Qt::Key_Space));
    QVERIFY(chosen);
    QCOMPARE(k.RowCount(), 0);
    QCOMPARE(k.stResult->text(), QString("Гипертрофии"));
    QCOMPARE(k.LblCount->text(), QString("Список пациентов. Найдено записей - 0"));
    // The offscreen platform activates a menu as a window of its own and leaves it so once closed; under X
    // the window keeps the keyboard while its menu is open.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) QApplication::setActiveWindow(&k);
    QVERIFY(HasKeyboard(&k, k.BtnResults));
    QVERIFY(PressKey(Qt::Key_Tab));
    QCOMPARE(QApplication::focusWidget(), k.BtnResetResults);
    QVERIFY(PressKey(Qt::Key_Space));
    QCOMPARE(k.RowCount(), 5);
    QCOMPARE(k.stResult->text(), QString("Все"));
    QVERIFY(w.boxes.texts().isEmpty());
  }

  // "Сделать последним": a save the disk refuses is told, and pos.dta stays as it was; a save that
  // succeeds makes the row's number the last one.
  void makeLastWithAFailingSave() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), 5, error), kMakeArchiveOk);
    WriteExams(Dir(), kFive);
    SetLastNumber(Dir(), 4);
    Windows w(Dir());
    w.db.LastNum().Load();
    w.Show();
    w.katalog->SelectRow(1);
    const auto before = Snapshot(Dir());
    w.boxes.Answer(BoxResult::Yes);  // examinations 3 and 4 stay after it: asked
    w.boxes.Answer(BoxResult::Ok);
    {
      const veltrum::testing::FileSizeLimit full(0);
      QTest::mouseClick(w.katalog->BtnMakeLast, Qt::LeftButton);
    }
    QCOMPARE(w.boxes.texts().size(), 2);
    QVERIFY2(w.boxes.texts()[1].startsWith("Ошибка"), qPrintable(w.boxes.texts()[1]));
    QCOMPARE(Snapshot(Dir()), before);
    QCOMPARE(w.db.LastNum().Num(), 4);
    QCOMPARE(w.katalog->Cat.DBLastNum(), 4);

    w.boxes.Answer(BoxResult::Yes);
    QTest::mouseClick(w.katalog->BtnMakeLast, Qt::LeftButton);
    QCOMPARE(LastNumber(Dir()), 2);
    QCOMPARE(w.katalog->Cat.DBLastNum(), 2);
    QCOMPARE(w.boxes.texts().size(), 3);
  }

  // "Сделать последним" over examinations stored after the row chosen asks first: No writes nothing. When
  // another program stored since the list was shown (the full ring's next number, 1), pos.dta read before
  // the question shows it: nothing is asked and the number is not set over it: pos.dta and every examination stay as that program left them, byte for byte, the user is
  // told, and the list shows what the archive holds now. Without one, the row becomes the last.
  void makeLastAsksAndKeepsWhatAnotherProgramStored() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), 5, error), kMakeArchiveOk);
    WriteExams(Dir(), kFive);
    SetLastNumber(Dir(), 5);
    Windows w(Dir());
    w.db.LastNum().Load();
    w.Show();
    const QString question = QString::fromStdString(HidesExaminationsQuestion(5, 3));
    w.katalog->SelectRow(2);  // examination 3
    const auto before = veltrum::test_support::FolderBytes(Dir());
    w.boxes.Answer(BoxResult::No);
    QTest::mouseClick(w.katalog->BtnMakeLast, Qt::LeftButton);
    QCOMPARE(w.boxes.texts(), QStringList{question});
    QCOMPARE(veltrum::test_support::FolderBytes(Dir()), before);
    QCOMPARE(w.katalog->Cat.DBLastNum(), 5);

    QCOMPARE(StoreNewElsewhere(Dir(), "НОВЫЙ Н.Н."), 0);
    const auto stored = veltrum::test_support::FolderBytes(Dir());
    w.boxes.Answer(BoxResult::Ok);
    QTest::mouseClick(w.katalog->BtnMakeLast, Qt::LeftButton);  // read from disk before it asks anything
    QCOMPARE(w.boxes.texts(), (QStringList{question, QString::fromStdString(LastNumChangedText(1))}));
    QCOMPARE(w.boxes.shown().back().kind, BoxKind::Warning);
    QCOMPARE(veltrum::test_support::ChangedFiles(stored, veltrum::test_support::FolderBytes(Dir())),
             std::set<std::string>{});
    QCOMPARE(w.db.LastNum().Num(), 1);
    QCOMPARE(w.katalog->Cat.DBLastNum(), 1);
    QCOMPARE(w.katalog->Model->CellText(0, 1), QString("НОВЫЙ Н.Н."));

    w.katalog->SelectRow(2);
    QTest::mouseClick(w.katalog->BtnMakeLast, Qt::LeftButton);
    QCOMPARE(w.boxes.texts().size(), 2);
    QCOMPARE(LastNumber(Dir()), 3);
    QCOMPARE(w.katalog->Cat.DBLastNum(), 3);
  }

  // The archive list and the work window's load never show a store half made. A full ring of 5;
  // another program stores a new examination into the next slot and is stopped after each of its changes
  // in turn, the lock held and the slot half written. The window shown again reads its list and waits
  // ("Архив занят"): Esc there keeps the list as it was before the store, and the user is told the archive
  // is busy. The slot chosen meanwhile waits too: Esc gives "ЭКГ № N не открыта" and no work window; with
  // the writer let go during the wait the work window opens on the new examination whole (its name and
  // its ECG). Afterwards the list shows it.
  void readersNeverShowAStoreHalfMade() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), 5, error), kMakeArchiveOk);
    WriteExams(Dir(), kFive);
    SetLastNumber(Dir(), 5);
    RecordingMessageSink messages;
    MessageSink* sinkBefore = SetMessages(&messages);
    TLockWaitWindow waiter;
    LockWaiter* waiterBefore = SetLockWaiter(&waiter);
    Windows w(Dir());
    w.db.LastNum().Load();
    w.Show();
    int attempts = 0, refused = 0, whole = 0;
    for (int changes = 1;; ++changes) {
      const std::string name = "ПОЛУ" + std::to_string(changes) + " П.П.";
      const auto level = static_cast<std::int16_t>(40 + changes);
      const int slot = LastNumber(Dir()) % 5 + 1;
      const QString before = w.katalog->Model->CellText(RowOf(*w.katalog, slot), 1);
      StoppedWriter writer(changes, [&](int n) { return ForkStore(n, [&] { return StoreNewInto(Dir(), name, level); }); });
      if (!writer.Stopped()) {
        QCOMPARE(writer.ExitCode(), 0);
        QVERIFY2(changes > 2, "the store stopped after none of its changes");
        break;  // the store makes fewer changes: every one has been tried
      }
      const QString at = QStringLiteral("after %1 changes").arg(changes);
      // The list read again while the store is under way: waits, Esc, the list as before, told.
      messages.shown.clear();
      w.katalog->hide();
      CancelTheWaitWhenShown(waiter, w.katalog.get());
      w.Show();
      ++attempts;
      QVERIFY2(w.katalog->Model->CellText(RowOf(*w.katalog, slot), 1) == before, qPrintable(at));
      QCOMPARE(messages.shown.size(), std::size_t{1});
      QVERIFY2(messages.shown[0].text.find(A("Архив занят другой программой")) != std::string::npos, qPrintable(at));
      ++refused;
      // The slot chosen: waits, Esc, not opened, told.
      w.katalog->ePacientNum->setText(QString::number(slot));
      w.boxes.Answer(BoxResult::Ok);
      CancelTheWaitWhenShown(waiter, w.katalog.get());
      QTest::mouseClick(w.katalog->BtnChoose, Qt::LeftButton);
      ++attempts;
      QVERIFY2(w.modes.empty(), qPrintable(at));
      QCOMPARE(w.boxes.texts().back(), QStringLiteral("ЭКГ № %1 не открыта: Архив занят другой программой").arg(slot));
      QVERIFY(w.db.Pacient().FIO() != A(name.c_str()));
      ++refused;
      // Chosen again, the writer let go during the wait: the new examination, whole.
      WhenTheWaitIsShown(waiter, w.katalog.get(), [&] { writer.Continue(); });
      QTest::mouseClick(w.katalog->BtnChoose, Qt::LeftButton);
      ++attempts;
      QCOMPARE(writer.Resume(), 0);
      QCOMPARE(w.modes, std::vector<TVeltrumWorkMode>{vwmECGWork});
      w.modes.clear();
      QCOMPARE(w.db.Pacient().PacientNum(), slot);
      QCOMPARE(w.db.Pacient().FIO(), A(name.c_str()));
      QCOMPARE(int(w.db.Pacient().T_WithOut_Filter()[1][1]), int(level));
      ++whole;
      w.katalog->hide();
      w.Show();
      QCOMPARE(w.katalog->Model->CellText(RowOf(*w.katalog, slot), 1), QString::fromStdString(name));
    }
    qInfo("archive list and work window's load during a stopped store: %d attempts, %d refused busy and told, "
          "%d waited and read the store whole, 0 half written",
          attempts, refused, whole);
    SetLockWaiter(waiterBefore);
    SetMessages(sinkBefore);
  }

  // "Изменить данные": the dialog over the selected row's examination; a four-digit birth year typed
  // there is stored as that year and shown in the list.
  void changeDataOfTheSelectedRow() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), 5, error), kMakeArchiveOk);
    WriteExams(Dir(), kFive);
    Windows w(Dir());
    TFPacientInfoEdit dialog(w.db, w.boxes);
    dialog.SetCatalog(w.katalog.get());
    w.katalog->PacientDialog = &dialog;
    w.Show();
    w.katalog->SelectRow(3);  // examination 4, СИДОРОВ, 1981
    bool typed = false;
    QTimer::singleShot(0, &dialog, [&] {
      QVERIFY(dialog.isVisible());
      QCOMPARE(dialog.PIEdit->EditFIO->text(), QString("СИДОРОВ С.С."));
      dialog.PIEdit->EditBirthYear->selectAll();
      QTest::keyClicks(dialog.PIEdit->EditBirthYear, "1975");
      typed = true;
      QTest::mouseClick(dialog.BtnSave, Qt::LeftButton);
    });
    QTest::mouseClick(w.katalog->BtnEdit, Qt::LeftButton);
    QVERIFY(typed);
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(w.katalog->PacientNum(), 4);
    QCOMPARE(w.katalog->SelectedRow(), 3);
    QCOMPARE(w.katalog->Model->CellText(3, 3), QString("1975"));
    TPacientInfo again;
    again.SetDBPath(Dir().string());
    again.SetPacientNum(4);
    QCOMPARE(int(again.BirthYear()), 1975);
    QVERIFY(w.boxes.texts().isEmpty());
  }

  // A finding of an examination stored while the program runs is offered the next time the window is
  // shown, and filters for it.
  void findingsMenuAfterAStore() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), 5, error), kMakeArchiveOk);
    WriteExams(Dir(), kFive);
    auto rb = std::make_unique<RuleBase>();
    Statement(*rb, 3, 1, 0, "Синусовый ритм", "", 0);
    Statement(*rb, 7, 2, 0, "Блокада", "", 0);
    for (int k = 1; k <= 7; ++k) rb->StatementGroups.PrintOrder[k] = static_cast<std::int16_t>(k);
    Windows w(Dir(), std::move(rb));
    w.Show();
    // The menu button's caption is shown whole beside the reset button.
    QVERIFY(w.katalog->BtnResults->width() >= w.katalog->BtnResults->sizeHint().width());
    QAction* part2 = MenuAction(w.katalog->pmResult, "miPart2");
    QVERIFY(part2 != nullptr);
    part2->trigger();
    QCOMPARE(w.katalog->RowCount(), 0);  // nothing of part 2 in the archive: nothing found
    QCOMPARE(w.katalog->stResult->text(), QString("Нарушения проводимости"));

    // The work window stores examination 5 with statement 7 and refreshes its row.
    Zaklu z;
    z.zakl[1] = 7;
    std::vector<std::uint8_t> rec(Zaklu::kSize);
    z.Encode(rec.data());
    QCOMPARE(WriteRecord(ResolveInFolder(Dir(), "dgncodes.dta"), 4, rec), 0);
    w.katalog->LoadOnePacientRec(5);
    w.katalog->hide();
    w.Show();
    part2 = MenuAction(w.katalog->pmResult, "miPart2");
    QVERIFY(part2 != nullptr);
    part2->trigger();
    QCOMPARE(w.katalog->RowCount(), 1);
    QCOMPARE(w.katalog->RowNumber(0), 5);
    QCOMPARE(w.katalog->stResult->text(), QString("Нарушения проводимости"));
  }

  // The verification's examination (no birth year) shows no year in the list nor in the journal; a
  // patient born in 2000 keeps it.
  void verificationHasNoBirthYear() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), 2, error), kMakeArchiveOk);
    WriteExams(Dir(), {{"ПОВЕРКА КМ №17", 2026, 3, 1, 0, true, "", {}}, {"ИВАНОВ", 2026, 3, 1, 0, true, "", {}}});
    Windows w(Dir());
    QCOMPARE(w.katalog->Model->CellText(0, 1), QString("ПОВЕРКА КМ №17"));
    QCOMPARE(w.katalog->Model->CellText(0, 3), QString());
    QCOMPARE(w.katalog->Model->CellText(1, 3), QString("2000"));
    const TJournal j = PrepareJournal(w.katalog->Cat, Day(2026, 3, 1), Day(2026, 3, 1), {A("В"), A("О"), false});
    QCOMPARE(j.List[0].substr(7 + 21 + 9, 5), std::string("     "));
    QCOMPARE(j.List[1].substr(7 + 21 + 9, 5), std::string("2000 "));
  }

  // The journal window: Enter in its dates prints nothing; F1 prints, and a failure is told. Printed, the
  // caption of about 86 characters wraps inside the page, and every line keeps the printable margin.
  void journalKeysAndPrintedPage() {
    std::string error;
    QCOMPARE(MakeArchive(Dir(), 5, error), kMakeArchiveOk);
    WriteExams(Dir(), kFive);
    Windows w(Dir());
    const std::string caption = Startup().ShortCaption;
    Startup().ShortCaption = A("Велтрум-12 (версия 1.0.2026). Электрокардиографическая система покоя 12 отведений Велтрум");
    QVERIFY(Startup().ShortCaption.size() > 80);
    TFLog log(w.db, *w.katalog, &w.boxes);
    log.show();
    QApplication::setActiveWindow(&log);
    QVERIFY(QTest::qWaitForWindowActive(&log));
    log.eStartDate->setDate(QDate(2024, 3, 1));
    log.eEndDate->setDate(QDate(2024, 3, 5));
    veltrum::ui::testing::Scratch s;
    qputenv(kPrintFolderVariable, s.Path().toUtf8());
    for (QDateEdit* e : {log.eStartDate, log.eEndDate}) {
      e->setFocus();
      QTest::keyClick(e, Qt::Key_Return);
      QTest::keyClick(e, Qt::Key_Enter);
    }
    QVERIFY(w.boxes.texts().isEmpty());
    QVERIFY(!QFile::exists(s.File("print-001.pdf")));

    QTest::keyClick(log.eStartDate, Qt::Key_F1);
    const QString pdf = s.File("print-001.pdf");
    QVERIFY(QFile::exists(pdf));
    QVERIFY(w.boxes.texts().isEmpty());
    const QString text = veltrum::ui::testing::PdfText(pdf, 1, 1).simplified();
    QVERIFY2(text.contains("покоя 12 отведений Велтрум\""), qPrintable(text.left(300)));
    QVERIFY(text.contains("КУЗНЕЦОВА М."));
    veltrum::ui::testing::RunProgram("pdftoppm", {"-r", "50", "-png", "-singlefile", pdf, s.File("page")});
    const QImage page(s.File("page.png"));
    QVERIFY(!page.isNull());
    const QRect ink = InkBox(page);
    const double mm = page.width() / 210.0;
    QVERIFY2(ink.left() >= 9.5 * mm && ink.top() >= 9.5 * mm && ink.right() <= page.width() - 9.5 * mm,
             qPrintable(QString("%1 %2 %3").arg(ink.left()).arg(ink.top()).arg(ink.right())));

    // A printer that cannot be opened: the error is told.
    qputenv(kPrintFolderVariable, s.File("page.png/inside").toUtf8());
    w.boxes.Answer(BoxResult::Ok);
    QTest::keyClick(log.eEndDate, Qt::Key_F1);
    QCOMPARE(w.boxes.texts(), QStringList{PrintStatusText(PrintStatus::CannotOpenOutput)});
    qunsetenv(kPrintFolderVariable);
    Startup().ShortCaption = caption;
  }
};

QTEST_MAIN(KatalogTest)
#include "katalog_test.moc"
