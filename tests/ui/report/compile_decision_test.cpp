// The report texts as (style, text) lists: measurement summary, printed report, tables.
#include <QLocale>
#include <QtTest>

#include <utility>
#include <vector>

#include "archive/glob.h"
#include "archive/pacient_info.h"
#include "archive/simulator_mark.h"
#include "archive/verification_passport.h"
#include "ui/report/compile_decision.h"
#include "ui/document/rtf_writer.h"

using namespace veltrum;
using namespace veltrum::ui;

namespace {

using Runs = std::vector<std::pair<int, QString>>;

// The runs of each paragraph; a table is one line {(-1, "table")}.
std::vector<Runs> Lines(const RichDocument& doc) {
  // An item that is not a paragraph becomes the marker line, so a picture would read as "table"
  // too. Comparing whole lists checks the number of paragraphs, the split into runs, the styles
  // and the texts at once.
  std::vector<Runs> out;
  for (const Item& item : doc.Items()) {
    Runs line;
    if (const auto* p = std::get_if<Paragraph>(&item)) {
      for (const Run& r : p->runs) line.emplace_back(r.style, r.text);
    } else {
      // No style has the number -1, so the marker cannot be taken for a run of text.
      line.emplace_back(-1, QStringLiteral("table"));
    }
    out.push_back(line);
  }
  return out;
}

// The bar stands between runs as well as between paragraphs, so a text searched for in the result
// must lie within one run.
QString Joined(const RichDocument& doc) { return doc.ItemTexts().join(QStringLiteral("|")); }

// A wrong index or an item that is not a paragraph throws, so the test stops instead of reading
// something else.
const Paragraph& Para(const RichDocument& doc, int i) { return std::get<Paragraph>(doc.Items().at(static_cast<std::size_t>(i))); }

// The whole text of the paragraph must be equal, leading blanks included; the first such paragraph
// counts. The result -1 must be checked before it is used as an index.
int IndexOf(const RichDocument& doc, const QString& text) {
  for (int i = 0; i < doc.ItemCount(); ++i)
    if (const auto* p = std::get_if<Paragraph>(&doc.Items()[static_cast<std::size_t>(i)]); p && p->PlainText() == text)
      return i;
  return -1;
}

// An examination with a healthy measurement.
struct Fixture {
  // Holds all the data that src points to. The pointers are set in the constructor, so a copied
  // Fixture would still point into the first one; each test makes its own. A test may change the
  // members after construction, and the report sees the change.
  TPacientInfo pacient;
  // Both records start zeroed. A zero counts as not measured in several places below, so a test
  // fills in just the values it wants printed.
  TMeasRec cur{}, prev{};
  DecisionList main{{Ansi("Ритм синусовый"), 1}, {Ansi("Норма"), 0}}, dynamics, recommendations;
  Tdia std{}, own{};
  std::vector<std::uint8_t> doctor;
  ReportSources src;

  Fixture() {
    pacient.SetFIO(Ansi("Иванов И.И."));
    // The year is stored as two digits. With the examination in 2026 it is printed as 1960 and the
    // age as 66.
    pacient.SetBirthYear(60);
    pacient.SetInputDate(EncodeDate(2026, 12, 14));
    pacient.SetSex(sMale);
    pacient.SetConstitution(1);
    // Row 0 holds the values for the whole recording, and rows 1 to 12 those of the leads.
    // Durations are in seconds.
    auto& tc = cur.TC[0];
    tc[pmHR] = 72;
    tc[pmHRMin] = 65;
    tc[pmHRMax] = 80;
    tc[pmAxis] = 45;
    tc[pmSokolow] = 25.5;
    tc[pmPQ] = 0.16;
    tc[pmPDur] = 0.1;
    tc[pmQRS] = 0.09;
    tc[pmQT] = 0.38;
    tc[pmSysIndex] = 42;
    cur.Tp0[ftAxis] = 4;
    // The diagnosis names are stored in the OEM code page, unlike the other texts here, so they
    // are converted on the way in and the report has to convert them back.
    std.texdia[7].Assign(AnsiToOemStr(Ansi("Инфаркт")));
    // The trailing blanks are deliberate: the diagnosis line must print "ИБС" without them.
    std.texdia[3].Assign(AnsiToOemStr(Ansi("ИБС  ")));
    own.texdia[1].Assign(AnsiToOemStr(Ansi("Своя")));
    src.pacient = &pacient;
    src.doctorDecision = &doctor;
    src.cur = &cur;
    src.prev = &prev;
    src.spNorm = 0.405;
    src.longCaption = Ansi("ВЕЛТРУМ-1.0");
    src.ownerOrganization = Ansi("Поликлиника 1");
    src.mainConclusion = &main;
    src.dynamics = &dynamics;
    src.recommendations = &recommendations;
    src.stdDiagns = &std;
    src.ownDiagns = &own;
  }
};

QString T(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

class CompileDecisionTest : public QObject {
  Q_OBJECT

 private slots:
  // Fixes the locale so that the results do not depend on the machine. It also makes the decimal
  // sign a real test: Russian uses a comma, yet the report must print "25.5".
  void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }

  void summaryOnItsOwnLines() {
    Fixture f;
    RichDocument doc;
    // The three flags are, in order, the compact form, the mention of the norm, and the
    // highlighting of values outside their bands.
    WriteMeasurementSummary(doc, f.src, false, false, false);
    // Labels are in style 0 and values in style 1. The word after the axis angle comes from
    // Tp0[ftAxis], not from the 45 degrees.
    const std::vector<Runs> want = {
        {{0, T("ЧСС=")}, {1, T("72")}, {0, T(" уд/мин")}},
        {{0, T("Эл.ось ")}, {1, T("45°-нормальная")}},
        {{0, T("Соколов = ")}, {1, T("25.5")}},
        {{0, T("PQ = ")}, {1, T("0.160")}, {0, T("с  ")}},
        {{0, T("P  = ")}, {1, T("0.100")}, {0, T("с  ")}},
        {{0, T("QRS= ")}, {1, T("0.090")}, {0, T("с  ")}},
        {{0, T("QT = ")}, {1, T("0.380")}, {0, T("с  ")}},
        {{0, T("СП = ")}, {1, T("42")}, {0, T("%(")}, {1, T("0.405")}, {0, T(")")}},
    };
    QCOMPARE(Lines(doc), want);
  }

  void summaryCompactWithAndWithoutNorm() {
    Fixture f;
    // Once the smallest and largest PQ are set, they follow the mean: 0.160-0.140-0.180.
    f.cur.TC[0][pmPQMin] = 0.14;
    f.cur.TC[0][pmPQMax] = 0.18;
    RichDocument compact;
    WriteMeasurementSummary(compact, f.src, true, false, false);
    const std::vector<Runs> want = {
        {{0, T("ЧСС=")}, {1, T("72")}, {0, T(" уд/мин  Эл.ось ")}, {1, T("45°-нормальная")}, {0, T("  Соколов=")},
         {1, T("25.5")}},
        {{0, T("PQ=")}, {1, T("0.160")}, {0, T("-")}, {1, T("0.140")}, {0, T("-")}, {1, T("0.180")},
         {0, T("с  P=")}, {1, T("0.100")}, {0, T("с  QRS=")}, {1, T("0.090")}, {0, T("с  QT=")}, {1, T("0.380")},
         {0, T("с  СП=")}, {1, T("42")}, {0, T("%(")}, {1, T("0.405")}, {0, T(")")}},
    };
    QCOMPARE(Lines(compact), want);
    // With the norm: the items on their own lines again, P after PQ on its line, the norm word.
    RichDocument withNorm;
    WriteMeasurementSummary(withNorm, f.src, true, true, false);
    QCOMPARE(Joined(withNorm), T("ЧСС=|72| уд/мин|Эл.ось |45°-нормальная|Соколов = |25.5|PQ = |0.160|-|0.140|-|"
                                  "0.180|с  P=|0.100|с  |QRS= |0.090|с  |QT = |0.380|с  СП=|42|%(норма |0.405|)"));
    // Rate, axis and Sokolow have a line each, then come PQ with P, QRS, and QT with СП: six in
    // all, although the compact flag is set.
    QCOMPARE(withNorm.ItemCount(), 6);
  }

  void summaryOfPacemakerAndRateRange() {
    Fixture f;
    // This diagnosis value reduces the summary to the heart rate alone; axis, intervals and index
    // are left out.
    f.cur.Tp0[ftDiagnosis2] = 21;
    RichDocument pacemaker;
    WriteMeasurementSummary(pacemaker, f.src, false, false, true);
    QCOMPARE(Lines(pacemaker), (std::vector<Runs>{{{0, T("ЧСС=")}, {1, T("72")}, {0, T(" уд/мин")}}}));
    // With this rhythm the rate is printed as the range from pmHRMin to pmHRMax instead of the
    // mean of 72. While the diagnosis value stays set, the range is one run in style 1, even with
    // highlighting on.
    f.cur.Tp0[ftRhythm] = 3;
    RichDocument range;
    WriteMeasurementSummary(range, f.src, false, false, true);
    QCOMPARE(Lines(range), (std::vector<Runs>{{{0, T("ЧСС=")}, {1, T("65-80")}, {0, T(" уд/мин")}}}));
    // Without that diagnosis the range is split into runs, so that its two ends can be highlighted
    // separately, and the other lines return.
    f.cur.Tp0[ftDiagnosis2] = 0;
    RichDocument highlighted;  // both ends outside 43..47, the dash in style 1
    WriteMeasurementSummary(highlighted, f.src, false, false, true);
    QCOMPARE(Lines(highlighted).at(0), (Runs{{0, T("ЧСС=")}, {8, T("65")}, {1, T("-")}, {8, T("80")}, {0, T(" уд/мин")}}));
    QVERIFY(highlighted.ItemCount() > 1);
  }

  void summaryHighlightsOutsideTheBands_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("style");
    // A heart rate of 43 still lies inside the band, and 48 lies outside. Each of the other
    // quantities likewise has one value on either side, which shows where the style changes from 1
    // to 8.
    QTest::newRow("hr 45") << int(pmHR) << 45.0 << T("ЧСС=") << 1;
    QTest::newRow("hr 48") << int(pmHR) << 48.0 << T("ЧСС=") << 8;
    QTest::newRow("hr 43") << int(pmHR) << 43.0 << T("ЧСС=") << 1;
    QTest::newRow("qrs 0.120") << int(pmQRS) << 0.120 << T("QRS= ") << 8;
    QTest::newRow("qrs 0.100") << int(pmQRS) << 0.100 << T("QRS= ") << 1;
    QTest::newRow("pq 0.150") << int(pmPQ) << 0.150 << T("PQ = ") << 8;
    QTest::newRow("pq 0.160") << int(pmPQ) << 0.160 << T("PQ = ") << 1;
    QTest::newRow("p 0.143") << int(pmPDur) << 0.143 << T("P  = ") << 8;
    QTest::newRow("p 0.130") << int(pmPDur) << 0.130 << T("P  = ") << 1;
    QTest::newRow("qt 0.47") << int(pmQT) << 0.47 << T("QT = ") << 8;
    QTest::newRow("qt 0.50") << int(pmQT) << 0.50 << T("QT = ") << 1;
  }
  void summaryHighlightsOutsideTheBands() {
    QFETCH(int, column);
    QFETCH(double, value);
    QFETCH(QString, label);
    QFETCH(int, style);
    // With highlighting off the same value must come out in style 1, so a style 8 can only be due
    // to the flag.
    for (bool highlight : {true, false}) {
      Fixture f;
      // A fresh fixture with one value replaced keeps the other lines of the summary out of the
      // result.
      f.cur.TC[0][column] = value;
      RichDocument doc;
      WriteMeasurementSummary(doc, f.src, false, false, highlight);
      bool found = false;
      for (const Runs& line : Lines(doc))
        if (line.front().second == label) {
          // Run 0 is the label and run 1 the value whose style is tested.
          QCOMPARE(line.at(1).first, highlight ? style : 1);
          found = true;
        }
      // Without this check a renamed label would let the loop pass with nothing compared.
      QVERIFY(found);
    }
  }

  void summaryWithoutPqLeavesOutPqAndP() {
    Fixture f;
    // P is left out together with PQ, although its own duration of 0.1 is still set.
    f.cur.TC[0][pmPQ] = 0;
    RichDocument doc;
    WriteMeasurementSummary(doc, f.src, false, false, false);
    const QString all = Joined(doc);
    QVERIFY(!all.contains(T("PQ")));
    QVERIFY(!all.contains(T("P  = ")));
    QVERIFY(all.contains(T("QRS= ")));
  }

  void captionLine() {
    Fixture f;
    RichDocument doc;
    WriteReportCaption(doc, f.src);
    // The 16 blanks after the closing quote belong to the line and are part of the comparison.
    QCOMPARE(Lines(doc), (std::vector<Runs>{{{5, T("\"ВЕЛТРУМ-1.0\"") + QString(16, u' ')}}}));
    QCOMPARE(Para(doc, 0).paraStyle, 4);
  }

  void fullPassport() {
    Fixture f;
    f.pacient.SetArea(Ansi("5"));
    f.pacient.SetADS(120);
    f.pacient.SetADD(80);
    f.pacient.SetMedicamentCode(2);
    f.pacient.SetPolicyNum(Ansi("123"));
    RichDocument doc;
    // Of the five flags, the third chooses the album, the fourth leaves out the conclusion, and
    // the fifth prints the doctor's conclusion instead of the computer's.
    WriteReport(doc, f.src, PrintStyleSheet(), true, true, false, false, false);
    const std::vector<Runs> lines = Lines(doc);
    QCOMPARE(lines.at(0), (Runs{{1, T("Поликлиника 1   участок:5")}, {0, T("   14.12.2026")}}));
    // The full report starts on a new page; in the album the break comes later, before the
    // description.
    QVERIFY(Para(doc, 0).pageBreakBefore);
    // The age follows from the examination date and the birth year, 2026 - 1960 = 66, and not from
    // today's date, so the test does not go stale.
    QCOMPARE(lines.at(1), (Runs{{1, T("№0 Иванов И.И.")}, {0, T(", год рожд.")}, {1, T("1960")}, {0, T(", возр.")},
                                {1, T("66")}, {0, T(", пол:")}, {1, T("М")}}));
    QCOMPARE(lines.at(2), (Runs{{0, T("№ полиса: ")}, {1, T("123 .      ")}}));
    // Only the labels and the blood pressure are compared in this line; the names printed for the
    // constitution and the medicine are not.
    QCOMPARE(lines.at(3).at(0), (std::pair<int, QString>{0, T("конституция: ")}));
    QCOMPARE(lines.at(3).at(2), (std::pair<int, QString>{0, T("   АД:")}));
    QCOMPARE(lines.at(3).at(3), (std::pair<int, QString>{1, T("120/80")}));
    QCOMPARE(lines.at(3).at(4), (std::pair<int, QString>{0, T("   принимает: ")}));
    // With no diagnosis code set, the line gets this substitute text with its leading blank.
    QCOMPARE(lines.at(4), (Runs{{0, T("Диагноз(ы): ")}, {1, T(" обследование")}}));
    // Description (compact), then the computer conclusion under its heading of 25 blanks.
    QCOMPARE(lines.at(5).at(0).second, T("ЧСС="));
    const int heading = IndexOf(doc, QString(25, u' ') + T("КОМПЬЮТЕРНОЕ ЗАКЛЮЧЕНИЕ"));
    QVERIFY(heading > 0);
    QCOMPARE(Para(doc, heading).paraStyle, 2);
    QCOMPARE(Para(doc, heading).runs.at(0).style, 0);
    // An empty paragraph separates the heading from the description above it.
    QCOMPARE(Para(doc, heading - 1).PlainText(), QString());
    // The entries of the main list follow the heading one to a paragraph, in list order and in the
    // style stored with them.
    QCOMPARE(lines.at(static_cast<std::size_t>(heading + 1)), (Runs{{1, T("Ритм синусовый")}}));
    QCOMPARE(lines.at(static_cast<std::size_t>(heading + 2)), (Runs{{0, T("Норма")}}));
    // The empty lists of dynamics and recommendations leave no trace, neither a heading nor a
    // blank line.
    QCOMPARE(doc.ItemCount(), heading + 3);
  }

  // An examination of a simulated device: the mark after the sex, in the full report and in the album.
  void simulatorMarkInThePassport() {
    Fixture f;
    // The mark goes into the passport itself, so the report needs no flag for it.
    MarkSimulated(f.pacient);
    const std::pair<int, QString> mark{8, T("   Имитатор")};
    RichDocument full;
    WriteReport(full, f.src, PrintStyleSheet(), true, true, false, false, false);
    QCOMPARE(Lines(full).at(1), (Runs{{1, T("№0 Иванов И.И.")}, {0, T(", год рожд.")}, {1, T("1960")},
                                      {0, T(", возр.")}, {1, T("66")}, {0, T(", пол:")}, {1, T("М")}, mark}));
    RichDocument album;
    WriteReport(album, f.src, PrintStyleSheet(), true, true, true, false, false);
    // Runs 0 to 6 are the number, then label and value of birth year, age and sex, so the mark is
    // run 7, directly after the sex and before the constitution.
    QCOMPARE(Lines(album).at(0).at(7), mark);
  }

  // The passport's date is dd.mm.yyyy whatever the locale (the C locale wrote "14 Dec 2026").
  void passportDateIgnoresTheLocale() {
    // Keeps the default that initTestCase set, so that it can be put back for the tests that
    // follow.
    const QLocale before;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
      QLocale::setDefault(locale);
      Fixture f;
      RichDocument doc;
      WriteReport(doc, f.src, PrintStyleSheet(), true, true, false, false, false);
      QCOMPARE(Lines(doc).at(0).at(1), (std::pair<int, QString>{0, T("   14.12.2026")}));
    }
    QLocale::setDefault(before);
  }

  void album() {
    Fixture f;
    f.pacient.SetADS(130);
    f.pacient.SetADD(85);
    f.dynamics = {{Ansi("Без динамики"), 0}};
    RichDocument doc;
    WriteReport(doc, f.src, PrintStyleSheet(), true, true, true, false, false);
    // The album is printed without the patient's name; the line then starts with the number alone.
    QVERIFY(!Joined(doc).contains(T("Иванов")));
    const std::vector<Runs> lines = Lines(doc);
    QCOMPARE(lines.at(0), (Runs{{1, T("№0")}, {0, T(", год рожд.")}, {1, T("1960")}, {0, T(", возр.")}, {1, T("66")},
                                {0, T(", пол:")}, {1, T("М")}, {0, T(" Конституция: ")}, {1, T("Гиперстеник")},
                                {0, T("   АД:")}, {1, T("130/85")}}));
    QVERIFY(!Para(doc, 0).pageBreakBefore);
    const int description = IndexOf(doc, T("  ОПИСАНИЕ"));
    // Only two paragraphs of passport data come before the description.
    QCOMPARE(description, 2);
    QVERIFY(Para(doc, description).pageBreakBefore);
    QCOMPARE(Para(doc, description).paraStyle, 2);
    // In the album the headings are in text style 2 with two blanks in front, whereas the full
    // report has 25 blanks in style 0.
    QCOMPARE(Para(doc, description).runs.at(0).style, 2);
    QCOMPARE(Para(doc, description + 1).PlainText(), T("ЧСС=72 уд/мин"));  // with the norm: own lines
    const int heading = IndexOf(doc, T("  КОМПЬЮТЕРНОЕ ЗАКЛЮЧЕНИЕ"));
    QVERIFY(heading > description);
    QCOMPARE(Para(doc, heading).runs.at(0).style, 2);
    const int dyn = IndexOf(doc, T("Без динамики"));
    // An empty paragraph separates the dynamics from the main conclusion.
    QCOMPARE(Para(doc, dyn - 1).PlainText(), QString());
    // The album ends with this heading and nothing below it, again after an empty paragraph.
    QCOMPARE(Para(doc, doc.ItemCount() - 1).PlainText(), T("  КОММЕНТАРИЙ"));
    QCOMPARE(Para(doc, doc.ItemCount() - 1).paraStyle, 2);
    QCOMPARE(Para(doc, doc.ItemCount() - 2).PlainText(), QString());
  }

  void diagnosisText_data() {
    QTest::addColumn<int>("code1");
    QTest::addColumn<int>("code2");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("text");
    QTest::newRow("both 0") << 0 << 0 << 0 << T(" обследование");
    // Two equal codes print their name once. The days are added only for code 7 and only when they
    // are not 0. Code 23 lies past the standard list and reaches entry 1 of the own list.
    QTest::newRow("code 1 = code 2") << 3 << 3 << 0 << T("ИБС");
    QTest::newRow("code 7 with 10 days") << 7 << 0 << 10 << T("Инфаркт (10 дней)");
    QTest::newRow("code 7 without days") << 7 << 0 << 0 << T("Инфаркт");
    QTest::newRow("two codes") << 3 << 7 << 10 << T("ИБС, Инфаркт (10 дней)");
    QTest::newRow("only code 2") << 0 << 23 << 0 << T("Своя");
    // Entries 5 and 6 exist but hold no name, and the result is then the same as with no code at
    // all.
    QTest::newRow("empty names") << 5 << 6 << 0 << T(" обследование");
  }
  void diagnosisText() {
    QFETCH(int, code1);
    QFETCH(int, code2);
    QFETCH(int, days);
    QFETCH(QString, text);
    Fixture f;
    f.pacient.SetDiagnosCode1(static_cast<std::int16_t>(code1));
    f.pacient.SetDiagnosCode2(static_cast<std::int16_t>(code2));
    f.pacient.SetDaysAfterInfarct(static_cast<std::int16_t>(days));
    RichDocument doc;
    WriteReport(doc, f.src, PrintStyleSheet(), true, false, false, true, false);
    // The whole paragraph has to match, so anything printed after the diagnosis would fail. The
    // substitute text begins with a blank of its own, so two blanks follow the colon there.
    const int i = IndexOf(doc, T("Диагноз(ы): ") + text);
    QVERIFY2(i >= 0, qPrintable(Joined(doc)));
  }

  void entryOutsideItsTableDropsTheRestOfItsGroup() {
    Fixture f;
    f.pacient.SetDiagnosCode1(45);  // beyond the own list
    f.pacient.SetMedicamentCode(9);
    RichDocument doc;
    WriteReport(doc, f.src, PrintStyleSheet(), true, false, false, true, false);
    // IndexOf compares the full paragraph, so finding the bare label proves that no name followed
    // it.
    QVERIFY(IndexOf(doc, T("Диагноз(ы): ")) >= 0);  // the label was written, the name was not
    QVERIFY(Joined(doc).contains(T("ЧСС=")));       // the report goes on
  }

  void screeningLine() {
    Fixture f;
    // The value alone prints nothing; the line appears only once src.screening is set as well.
    f.src.cito = 4;
    RichDocument off;
    WriteReport(off, f.src, PrintStyleSheet(), true, false, false, false, false);
    QVERIFY(!Joined(off).contains(T("Скрининг")));
    f.src.screening = true;
    RichDocument on;
    WriteReport(on, f.src, PrintStyleSheet(), true, false, false, false, false);
    const std::vector<Runs> lines = Lines(on);
    // The advice is the last line of the report and has an empty paragraph before it.
    QCOMPARE(lines.back(), (Runs{{3, T("Скрининг: ")}, {2, T("Показать врачу ")}}));
    QCOMPARE(lines.at(lines.size() - 2), (Runs{{0, QString()}}));
  }

  void doctorsConclusionFromItsStream() {
    Fixture f;
    RichDocument doctor;
    doctor.NewLine(T("Врач: норма"), 1);
    doctor.NewLine(T("Повторить через год"), 3);
    // Written without an orientation, so the stream has no page set-up words, as a stored
    // conclusion should.
    const std::string rtf = WriteRtf(doctor, PrintStyleSheet());
    // src already points to this vector, so filling it now is enough for the report to find the
    // text.
    f.doctor.assign(rtf.begin(), rtf.end());
    RichDocument doc;
    WriteReport(doc, f.src, PrintStyleSheet(), true, false, false, false, true);
    const int heading = IndexOf(doc, QString(25, u' ') + T("ВРАЧЕБНОЕ ЗАКЛЮЧЕНИЕ"));
    QVERIFY(heading > 0);
    const std::vector<Runs> lines = Lines(doc);
    // Texts and styles come through the RTF unchanged and stand under the doctor's heading in
    // their order.
    QCOMPARE(lines.at(static_cast<std::size_t>(heading + 1)), (Runs{{1, T("Врач: норма")}}));
    QCOMPARE(lines.at(static_cast<std::size_t>(heading + 2)), (Runs{{3, T("Повторить через год")}}));
    // The doctor's conclusion replaces the computer's; the two are not printed together.
    QVERIFY(!Joined(doc).contains(T("Ритм синусовый")));
    // Left out altogether.
    RichDocument none;
    // With both flags set, leaving out wins: neither the heading nor the text is printed.
    WriteReport(none, f.src, PrintStyleSheet(), true, false, false, true, true);
    QVERIFY(!Joined(none).contains(T("ЗАКЛЮЧЕНИЕ")));
    QVERIFY(!Joined(none).contains(T("Врач: норма")));
  }

  // The patient's line of the report and of the table prints what the passport holds, and no label
  // without its value: a verification has no birth year and so no age (its two digits 0 are not 2000), a
  // passport without a sex letter no sex; a patient born in 2000 (the same two digits) prints all three.
  void passportLinePrintsWhatItHolds() {
    // Report and table have separate expectations because their blanks differ: the report has "№0
    // " and ", пол:", the table "№0  " and ", пол: ".
    struct Case {
      const char* what;
      bool verification, sexLetter;
      Runs report, table;
    } cases[] = {
        {"verification", true, true,
         {{1, T("№0 ПОВЕРКА КМ №17")}, {0, T(", пол:")}, {1, T("М")}},
         {{1, T("№0  ПОВЕРКА КМ №17")}, {0, T(", пол: ")}, {1, T("М")}}},
        {"verification without a sex letter", true, false, {{1, T("№0 ПОВЕРКА КМ №17")}}, {{1, T("№0  ПОВЕРКА КМ №17")}}},
        {"patient born in 2000", false, true,
         {{1, T("№0 Иванов И.И.")}, {0, T(", год рожд.")}, {1, T("2000")}, {0, T(", возр.")}, {1, T("26")},
          {0, T(", пол:")}, {1, T("М")}},
         {{1, T("№0  Иванов И.И.")}, {0, T(", год рожд. ")}, {1, T("2000")}, {0, T(", возр. ")}, {1, T("26")},
          {0, T(", пол: ")}, {1, T("М")}}},
    };
    for (const Case& c : cases) {
      Fixture f;
      // Clearing removes the sex letter that the fixture has set. It has to come before the
      // setters below, or it would wipe their values too.
      if (!c.sexLetter) f.pacient.ClearAll();
      f.pacient.SetInputDate(EncodeDate(2026, 12, 14));
      f.pacient.SetFIO(c.verification ? VerificationFIO("17") : Ansi("Иванов И.И."));
      // All cases store the same 0, so it is the name that tells a verification, which prints no
      // year or age, from a patient born in 2000, who is 26 in 2026.
      f.pacient.SetBirthYear(0);
      RichDocument report, table;
      WriteReport(report, f.src, PrintStyleSheet(), true, false, false, false, false);
      // The first flag asks for the album form and the third for the earlier ECG in place of the
      // current one.
      WriteParamTable(table, f.src, PrintStyleSheet(), false, true, false);
      for (const auto& [doc, expected] : {std::pair{&report, &c.report}, std::pair{&table, &c.table}}) {
        Runs line;  // the patient's line
        for (const Runs& l : Lines(*doc))
          if (!l.empty() && l.front().second.startsWith(T("№0"))) line = l;
        QVERIFY2(line == *expected, c.what);
      }
    }
  }

  void printedTable() {
    Fixture f;
    // 1.25 has an exact binary form, so it is a true half and is printed as 1.2, not 1.3.
    f.cur.TC[1][pmPPlus] = 1.25;   // "%6.1f" rounds the half to even
    // Stored in seconds and printed in milliseconds: 0.0305 becomes 30.5 and is shown as 30.
    f.cur.TC[1][pmQDur] = 0.0305;  // ms, "%6.0f"
    f.cur.TC[3][pmTMinus] = -2.04;
    f.cur.TC[12][pmST] = 0.5;
    f.cur.Tp0[ftElectricalPosition] = 1;
    f.cur.Tp0[ftTransitionZone] = 3;
    RichDocument doc;
    WriteParamTable(doc, f.src, PrintStyleSheet(), false, true, false);
    QCOMPARE(Lines(doc).at(0), (Runs{{1, T("№0  Иванов И.И.")}, {0, T(", год рожд. ")}, {1, T("1960")},
                                     {0, T(", возр. ")}, {1, T("66")}, {0, T(", пол: ")}, {1, T("М")}}));
    // Item 0 is the patient's line and item 2 the line with the electrical position.
    const Table& t = std::get<Table>(doc.Items().at(1));
    // Two heading rows and twelve leads; one column for the lead name, nine for amplitudes and one
    // for the duration.
    QCOMPARE(t.rows, 14);
    QCOMPARE(t.cols, 11);
    // The lead heading runs down over both heading rows, and the heading for amplitudes spans the
    // nine columns beneath it.
    QCOMPARE(t.merges, (std::vector<CellMerge>{{0, 0, 2, 1}, {0, 1, 1, 9}}));
    QCOMPARE(t.cellSpacing, -1);
    // A cell without a value has no paragraph at all, so this must be checked before the first one
    // is read.
    const auto text = [&](int r, int c) {
      const TableCell& cell = t.Cell(r, c);
      return cell.paragraphs.empty() ? QString() : cell.paragraphs[0].PlainText();
    };
    QCOMPARE(text(0, 0), T("Отв."));
    QCOMPARE(text(0, 1), T("АМПЛИТУДЫ (мм 10 мм/мВ )"));
    QCOMPARE(text(0, 10), T("ДЛИТ(мс)"));
    // "Q" occurs twice: third as an amplitude and last as a duration.
    const QStringList names = {T("P+"), T("P-"), T("Q"), T("R^"), T("R\""), T("S"), T("ST"), T("T+"), T("T-"), T("Q")};
    for (int k = 1; k <= 10; ++k) QCOMPARE(text(1, k), names[k - 1]);
    QCOMPARE(text(2, 0), T("I"));
    QCOMPARE(text(13, 0), T("V6"));
    // A lead stands in the row one below its own number, since the heading takes rows 0 and 1:
    // lead 1 in row 2, lead 3 in row 4, lead 12 in row 13. Numbers are padded to six characters.
    QCOMPARE(text(2, 1), T("   1.2"));
    QCOMPARE(text(2, 10), T("    30"));
    QCOMPARE(text(4, 9), T("  -2.0"));
    QCOMPARE(text(13, 7), T("   0.5"));
    QCOMPARE(text(2, 2), QString());  // zero: empty
    QVERIFY(t.Cell(2, 2).paragraphs.empty());
    QCOMPARE(t.Cell(2, 1).paragraphs[0].paraStyle, 4);
    QCOMPARE(t.Cell(1, 1).paragraphs[0].paraStyle, 1);
    QCOMPARE(Lines(doc).at(2), (Runs{{0, T("Э.позиц:")}, {1, T("промежут.")}, {0, T("        Перех.Зона:V")}, {1, T("3")}}));
    // The album drops the surname; verification mode the position line; the earlier ECG is read when asked.
    f.src.verificationMode = true;
    f.prev.TC[5][pmR1] = 7.0;
    RichDocument album;
    WriteParamTable(album, f.src, PrintStyleSheet(), true, true, true);
    QCOMPARE(Lines(album).at(0).at(0).second, T("№0"));
    // Just the patient's line and the table; verification mode has removed the position line.
    QCOMPARE(album.ItemCount(), 2);
    const Table& earlier = std::get<Table>(album.Items().at(1));
    QCOMPARE(earlier.Cell(6, 4).paragraphs.at(0).PlainText(), T("   7.0"));
    // The current ECG still holds 1.25 in this place, so an empty cell shows that the numbers come
    // from the earlier one.
    QVERIFY(earlier.Cell(2, 1).paragraphs.empty());
  }

  void screenGridHighlights() {
    Fixture f;
    for (int lead = 1; lead <= 12; ++lead) {
      // One value for all leads, so that differences in style can only come from the norms of the
      // lead.
      f.cur.TC[lead][pmR1] = 30;   // above every R norm
      f.cur.TC[lead][pmS] = 30;    // above aVR's S norm only; no norm elsewhere
      f.cur.TC[lead][pmQDur] = 0.040;
    }
    f.cur.TC[kLeadI][pmPMinus] = -0.1;  // no norm for P- in group 1
    f.cur.TC[kLeadAVR][pmPMinus] = -2.3;  // |v| inside 2.0..2.7
    RichDocument doc;
    // The last flag switches the highlighting on; the second call below is the same without it.
    WriteParamGrid(doc, f.src, WorkStyleSheet(), false, true);
    const Table& t = std::get<Table>(doc.Items().at(0));
    // One heading row and six leads. The 22 columns are two halves of 11, with leads 1 to 6 on the
    // left and 7 to 12 on the right, starting at column 11.
    QCOMPARE(t.rows, 7);
    QCOMPARE(t.cols, 22);
    // The heading "Q  мс" covers two columns in each half, the amplitude of Q and its duration.
    QCOMPARE(t.merges, (std::vector<CellMerge>{{0, 3, 1, 2}, {0, 14, 1, 2}}));
    // Throws when the cell has no paragraph, so it may only be used where a value or heading is
    // expected.
    const auto cell = [&](int r, int c) -> const Paragraph& { return t.Cell(r, c).paragraphs.at(0); };
    QCOMPARE(cell(0, 0).PlainText(), T("Отв."));
    QCOMPARE(cell(0, 11).PlainText(), T("Отв."));
    QCOMPARE(cell(0, 3).PlainText(), T("Q  мс"));
    QCOMPARE(cell(0, 5).PlainText(), T("R^"));
    QCOMPARE(cell(0, 0).runs[0].style, 4);
    QCOMPARE(cell(0, 0).paraStyle, 5);
    QCOMPARE(cell(1, 0).PlainText(), T("I"));
    QCOMPARE(cell(1, 0).runs[0].style, 6);
    QCOMPARE(cell(6, 11).PlainText(), T("V6"));
    QCOMPARE(cell(1, 4).PlainText(), T("40"));    // Q duration in ms, fixed 6.0
    QCOMPARE(cell(1, 5).PlainText(), T("30.0"));  // fixed 6.1
    const auto style = [&](int lead, int k) {
      // Lead 8, for example, is in row 2 of the right half, so its column k is 11 + k.
      const int row = lead <= 6 ? lead : lead - 6;
      return cell(row, (lead <= 6 ? 0 : 11) + k).runs[0].style;
    };
    for (int lead = 1; lead <= 12; ++lead) {
      // Style 7 marks a value outside its norm and style 5 an ordinary one. Lead III stays in
      // style 5 in all three comparisons of this loop, even where its group has a norm.
      QCOMPARE(style(lead, 5), lead == kLeadIII ? 5 : 7);                          // R^: every group has a norm
      QCOMPARE(style(lead, 7), lead == kLeadAVR ? 7 : 5);                          // S: a norm for aVR only
      QCOMPARE(style(lead, 4), GridLeadGroup(lead) <= 2 && lead != kLeadIII ? 7 : 5);  // Q duration 40 > 32 ms
    }
    QCOMPARE(style(kLeadI, 2), 5);    // a zero norm is never tested
    QCOMPARE(style(kLeadAVR, 2), 5);  // inside its norm by absolute value
    RichDocument plain;
    WriteParamGrid(plain, f.src, WorkStyleSheet(), false, false);
    // With the flag off, the same values must give no highlighted run. Cells without a value may
    // have no run, so that is tested first.
    for (const TableCell& c : std::get<Table>(plain.Items().at(0)).cells)
      for (const Paragraph& p : c.paragraphs) QVERIFY(p.runs.empty() || p.runs[0].style != 7);
  }
};

QTEST_MAIN(CompileDecisionTest)
#include "compile_decision_test.moc"
