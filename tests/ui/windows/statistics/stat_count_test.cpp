// The statistics report without a screen: the count over records by dates, gender, age and findings,
// the date and age box rules, the area table's layout and the report's texts (a statement's row included).
#include <QtTest>

#include <memory>

#include "archive/glob.h"
#include "platform/date_time.h"
#include "ui/windows/statistics/stat_count.h"
#include "ui/windows/statistics/stat_report.h"

using namespace veltrum;
using namespace veltrum::ui;

namespace {

TResults Set(std::initializer_list<int> codes) {
  TResults r;
  for (const int c : codes) r.set(static_cast<std::size_t>(c));
  return r;
}

/// Part 1 with group 3 holding statement 5, statement 6 without a group; an entry of part 8 and one of group 46.
std::vector<TRes> Findings() {
  return {{0, 0, 0, {}, 0},           {1, 0, 0, Set({5, 6}), 0}, {1, 3, 0, Set({5}), 0}, {1, 3, 5, Set({5}), 0},
          {1, 0, 6, Set({6}), 0},     {8, 0, 0, Set({5}), 0},    {2, 46, 0, Set({5}), 0}};
}

TStatistic Rec(int y, int m, int d, int birth, bool male, std::array<std::uint8_t, 10> codes = {}, int area = 0) {
  TStatistic s;
  s.ExamDate = static_cast<std::int32_t>(EncodeDate(y, m, d));
  s.BirthYear = static_cast<std::uint16_t>(birth);
  s.Gender = male;
  s.AreaCode = static_cast<std::uint8_t>(area);
  s.ResultCodes = codes;
  return s;
}

TStatFilter Year(int y) {
  TStatFilter f;
  f.D1 = EncodeDate(y, 1, 1);
  f.D2 = EncodeDate(y, 12, 31);
  f.TodayYear = 2026;
  return f;
}

}  // namespace

class StatCountTest : public QObject {
  Q_OBJECT

 private slots:
  void codesCountOccurrencesAndPatients() {
    const TStatCount c = CountStatistics({Rec(2009, 5, 5, 1950, true, {5, 5, 0})}, Year(2009), Findings());
    QCOMPARE(c.Total, 1);
    QCOMPARE(c.Occurrences[5], 2);
    QCOMPARE(c.Findings[3].Count, 2);  // the statement: occurrences
    QCOMPARE(c.Findings[1].Count, 2);  // the part: its set holds 5
    QCOMPARE(c.PartPatients[1], 1);
    QCOMPARE(c.GroupPatients[3], 1);
    QCOMPARE(c.Findings[4].Count, 0);
    QCOMPARE(c.FoundEntries, 5);  // part, group, statement and the two out-of-range entries
    // The part and group numbers outside 1..7 and 1..45 take no patients.
    QCOMPARE(c.PartPatients[7], 0);
    QCOMPARE(c.Areas[0], 1);
  }

  void genderAgeAndDateFilters_data() {
    QTest::addColumn<int>("gender");
    QTest::addColumn<int>("minAge");
    QTest::addColumn<int>("maxAge");
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("male");
    // Records: 2009 man born 1950 (76 today), 2009 woman born 1990 (36), 2010 man born 1950.
    QTest::newRow("any 2009") << 0 << 0 << 0 << 2009 << false << 2 << 1;
    QTest::newRow("male only") << 1 << 0 << 0 << 2009 << false << 1 << 1;
    QTest::newRow("female only") << 2 << 0 << 0 << 2009 << false << 1 << 0;
    QTest::newRow("born 1950 seen in 2010") << 0 << 70 << 80 << 2010 << false << 1 << 1;
    QTest::newRow("min 40 max 0") << 0 << 40 << 0 << 2009 << false << 1 << 1;
    QTest::newRow("max 40") << 0 << 0 << 40 << 2009 << false << 1 << 0;
    QTest::newRow("reversed dates") << 0 << 0 << 0 << 2009 << true << 0 << 0;
  }
  void genderAgeAndDateFilters() {
    QFETCH(int, gender);
    QFETCH(int, minAge);
    QFETCH(int, maxAge);
    QFETCH(int, year);
    QFETCH(bool, reversed);
    QFETCH(int, total);
    QFETCH(int, male);
    const std::vector<TStatistic> recs = {Rec(2009, 1, 1, 1950, true), Rec(2009, 12, 31, 1990, false),
                                          Rec(2010, 1, 1, 1950, true)};
    TStatFilter f = Year(year);
    f.Gender = static_cast<TStatGender>(gender);
    f.MinAge = minAge;
    f.MaxAge = maxAge;
    if (reversed) std::swap(f.D1, f.D2);
    const TStatCount c = CountStatistics(recs, f, Findings());
    QCOMPARE(c.Total, total);
    QCOMPARE(c.Male, male);
  }

  void dateBoxRules() {
    TStatDateBoxes b;
    b.Year = 2024;
    b.StartMonth = 2;
    StartMonthChanged(b);
    QCOMPARE(b.StartDayMax, 29);  // leap February
    QCOMPARE(b.StartDay, 1);
    b.Year = 2023;
    b.EndMonth = 2;
    EndMonthChanged(b);
    QCOMPARE(b.EndDayMax, 28);
    QCOMPARE(b.EndDay, 28);  // the end day is the last of its month
    b.EndMonth = 13;
    EndMonthChanged(b);
    QCOMPARE(b.EndMonth, 12);
    QCOMPARE(b.EndDay, 31);
    b.StartMonth = 12;
    b.StartDay = 20;
    b.EndDay = 10;
    EndDayChanged(b);  // same month, end day lowered below the start day: the start follows
    QCOMPARE(b.StartDay, 10);
    b.StartDay = 25;
    StartDayChanged(b);
    QCOMPARE(b.EndDay, 25);
    b.StartMonth = 5;
    b.EndMonth = 3;
    EndMonthChanged(b);  // an end month before the start month pulls it back
    QCOMPARE(b.StartMonth, 3);
    QCOMPARE(StatReportDate(2023, 2, 30), EncodeDate(2023, 2, 28));
    QCOMPARE(StatReportDate(2023, 0, 0), EncodeDate(2023, 1, 1));
  }

  void ageBoxRules() {
    TStatAgeBoxes b{40, 0, 0};
    MaxAgeChanged(b);
    QCOMPARE(b.Max, 0);  // blank stays blank
    b.Max = 7;  // typed into the empty box while a minimum is set: starts from the minimum
    MaxAgeChanged(b);
    QCOMPARE(b.Max, 40);
    b.Max = 30;  // later changes are taken as typed
    MaxAgeChanged(b);
    QCOMPARE(b.Max, 30);
  }

  void areaTableLayout() {
    TStatNameList names = StatNameList({"", "G", "B", "F", "A", "E", "C", "D"});
    QCOMPARE(names.front().second, 8);  // "<все>" with the first empty slot
    QCOMPARE(QString::fromStdString(names[1].first), QString("A"));
    std::array<int, 256> counts{};
    for (int s = 1; s <= 7; ++s) counts[static_cast<std::size_t>(s)] = s;
    counts[0] = 9;
    const Table t = StatNamesTable("Из них по участкам:", "Участок", names, counts);
    QCOMPARE(t.rows, 3 + 2);  // 8 entries: q = 3
    QCOMPARE(t.cols, 9);
    QCOMPARE(t.Cell(2, 1).paragraphs.at(0).PlainText(), QString(" A"));
    QCOMPARE(t.Cell(4, 1).paragraphs.at(0).PlainText(), QString(" C"));  // entry 2: last row of group 1
    QCOMPARE(t.Cell(2, 4).paragraphs.at(0).PlainText(), QString(" D"));  // entry 3: top of group 2
    QCOMPARE(t.Cell(3, 7).paragraphs.at(0).PlainText(), QString(" <не задан>"));
    QVERIFY(t.Cell(3, 6).paragraphs.empty());  // no number for "not set"
    QCOMPARE(t.Cell(3, 8).paragraphs.at(0).PlainText(), QString("9"));
    QCOMPARE(t.Cell(2, 0).background, QColor(224, 224, 224));  // entry 0
    QVERIFY(!t.Cell(3, 0).background.isValid());                // entry 1
    QCOMPARE(t.Cell(0, 0).background, QColor(192, 192, 192));
    QVERIFY(t.Cell(2, 2).borders.right && !t.Cell(2, 1).borders.right);
    QVERIFY(!t.Cell(2, 0).borders.bottom && t.Cell(4, 0).borders.bottom);
    QCOMPARE(t.columnWidths.at(0), 5.0);
    QCOMPARE(t.columnWidths.at(2), 8.0);
  }

  void reportTexts() {
    TStatReportInput in;
    in.LongCaption = Ansi("ВЕЛТРУМ");
    in.YearText = "2009";
    in.Filter = Year(2009);
    in.Filter.MinAge = 40;
    in.Areas = StatNameList({"", "X"});
    in.Doctors = StatNameList({"", "P", "Q"});
    std::vector<TStatistic> recs = {Rec(2009, 1, 1, 1950, true, {5}, 1), Rec(2009, 2, 2, 1950, false, {6}, 1)};
    recs[0].DoctorCode = 1;
    recs[1].DoctorCode = 2;
    in.Count = CountStatistics(recs, in.Filter, Findings());
    const RichDocument doc = StatReportDocument(in);
    const QStringList lines = doc.ItemTexts();
    QCOMPARE(lines.at(0), QString("\"ВЕЛТРУМ\"") + QString(16, ' '));
    QVERIFY(lines.contains("Статистика за "));
    QVERIFY(lines.contains(" год (c 01.01.2009 по 31.12.2009)."));
    QVERIFY(lines.contains("Возростная группа : от "));  // one run with the " от " of the same style
    QVERIFY(lines.contains(" • Пациентов женского пола: "));
    int tables = 0;
    for (const Item& it : doc.Items()) tables += std::holds_alternative<Table>(it) ? 1 : 0;
    QCOMPARE(tables, 2);  // one area: no area table; two doctors and the findings
    const Table& f = std::get<Table>(doc.Items().back());
    QCOMPARE(f.Cell(2, 1).paragraphs.at(0).PlainText(), QString("Нарушения ритма"));
    QCOMPARE(f.Cell(2, 4).paragraphs.at(0).PlainText(), QString("100.00"));
    QCOMPARE(f.Cell(4, 3).paragraphs.at(0).PlainText(), QString("50.00"));  // statement 5: 1 of 2 part patients
    QVERIFY(!f.Cell(2, 0).borders.bottom);
    // A statement's row: its text, and its qualifier in brackets only when it has one (never its short name).
    auto rules = std::make_unique<RuleBase>();
    rules->Statements.Count = 6;
    rules->Statements[5].PhraseRu.Assign(Ansi("Ритм синусовый"));
    rules->Statements[5].ShortRu.Assign(Ansi("СР"));
    rules->Statements[6].PhraseRu.Assign(Ansi("Гипертрофия левого желудочка"));
    rules->Statements[6].ShortRu.Assign(Ansi("ГЛЖ"));
    rules->Statements[6].Qualifier.Assign(Ansi("по вольтажу"));
    in.Rules = rules.get();
    const RichDocument namedDoc = StatReportDocument(in);
    const Table& named = std::get<Table>(namedDoc.Items().back());
    QCOMPARE(named.Cell(4, 1).paragraphs.at(0).PlainText(), QString(" Ритм синусовый"));
    QCOMPARE(named.Cell(5, 1).paragraphs.at(0).PlainText(), QString(" Гипертрофия левого желудочка (по вольтажу)"));
    QCOMPARE(StatPercentText(1, 3), std::string("33.33"));
    QCOMPARE(StatPercentText(2, 3), std::string("66.67"));
    QCOMPARE(StatPercentText(1, 8), std::string("12.50"));
    QCOMPARE(StatPercentText(0, 0), std::string("0.00"));
    QCOMPARE(StatPrintQuestion(3), QString("Напечатать статистический отчет? (3)"));
    QCOMPARE(StatPrintJob().title, QString("Велтрум-12. Статистика"));
    QVERIFY(StatPrintJob().grayScale);
  }
};

QTEST_MAIN(StatCountTest)
#include "stat_count_test.moc"
