// The printed report of kinds 1 and 4 (the other kinds through the print preview's tests): what comes in which order, the rhythm strips, the album's settings.
#include <QtTest>

#include "archive/glob.h"
#include "archive/pacient_info.h"
#include "platform/date_time.h"
#include "ui/report/report_composer.h"

using namespace veltrum;
using namespace veltrum::ui;

namespace {

// The PDF target's metrics (nothing is printed).
const QtPrintService& Pdf() {
  // Built on the first call and kept until the program ends, so every test that composes shares
  // one service and the returned reference stays valid.
  static const auto service = QtPrintService::ToPdf(QDir::temp().filePath(QStringLiteral("never_written.pdf")));
  return *service;
}

// One examination with everything a report reads. src holds pointers into this same object, so an
// Exam must stay where it was built: a copy's src would still point at the first one's members.
struct Exam {
  TPacientInfo p;
  TMeasRec cur{}, prev{};
  DecisionList main{{Ansi("Ритм синусовый"), 1}};
  DecisionList none;
  Tdia diagns{};
  ReportSources src;
  explicit Exam(int channelsPerRow, bool orlix = false) {
    // OO() is copied into a local, so the two changed fields reach the patient only through SetOO.
    Otved o = p.OO();
    o.Strok1 = static_cast<std::int16_t>(channelsPerRow);
    o.ecg_type = orlix ? 1 : 0;
    p.SetOO(o);
    p.SetFIO(Ansi("Сидоров"));
    src.pacient = &p;
    src.cur = &cur;
    src.prev = &prev;
    src.longCaption = Ansi("ВЕЛТРУМ");
    src.mainConclusion = &main;
    src.dynamics = &none;
    src.recommendations = &none;
    // Standard and own diagnoses share one zeroed Tdia, so neither list can bring text of its own
    // into the report.
    src.stdDiagns = &diagns;
    src.ownDiagns = &diagns;
  }
  ComposedReport Compose(int kind, const ReportOptions& o) { return ComposeReport(kind, p, src, BeatRows{}, o, Pdf()); }
};

// Null when item i is of another kind. An index outside the document, a negative one included,
// makes at() throw, which fails the test.
const Paragraph* ParaAt(const RichDocument& doc, int i) {
  return std::get_if<Paragraph>(&doc.Items().at(static_cast<std::size_t>(i)));
}

int Pictures(const RichDocument& doc) {
  int n = 0;
  for (const Item& item : doc.Items()) n += std::holds_alternative<Picture>(item) ? 1 : 0;
  return n;
}

// Texts come in the order they were drawn, which lets the tests pick them by position. Comparing
// size with == is exact here because 10 and 12 have exact double values.
QStringList CourierTexts(const PageDrawing& d, double size) {
  QStringList out;
  for (const auto& c : d.Commands())
    if (const auto* t = std::get_if<PageDrawing::Text>(&c); t && t->font.name == QStringLiteral("Courier New") && t->font.size == size)
      out << t->text;
  return out;
}

}  // namespace

class ReportComposerTest : public QObject {
  Q_OBJECT

 private slots:
  void kindOneInOrder() {
    Exam e(12, true);
    const ComposedReport r = e.Compose(kReportWithConclusion, ReportOptions{});
    const RichDocument& doc = r.doc;
    QCOMPARE(r.orientation, PageOrientation::Portrait);
    // Item 0 is the caption paragraph; items 1 and 2 are the ECG page and the rhythm strip,
    // matching the two entries of ecgPages below.
    QCOMPARE(ParaAt(doc, 0)->runs.at(0).style, 5);
    QCOMPARE(ParaAt(doc, 0)->paraStyle, 4);
    QVERIFY(std::holds_alternative<Picture>(doc.Items().at(1)));
    QVERIFY(std::holds_alternative<Picture>(doc.Items().at(2)));
    QCOMPARE(Pictures(doc), 2);
    QCOMPARE(r.ecgPages.size(), std::size_t{2});
    QCOMPARE(r.ecgPages[0].samples, 1000);
    QCOMPARE(r.ecgPages[1].leads[0], std::vector<int>{kLeadII});
    // The strip: no header, drawn from the end of the record (Orlix), so its seconds start at 3.
    const PageDrawing& strip = *std::get<Picture>(doc.Items().at(2)).drawing;
    QCOMPARE(CourierTexts(strip, 10).mid(0, 2), (QStringList{QStringLiteral("сек"), QStringLiteral("3")}));
    QVERIFY(!CourierTexts(strip, 12).join(QString()).contains(QStringLiteral("Сидоров")));  // only the caption
    // Then the report, ending with the signature line, right-aligned in style 0.
    QVERIFY(ParaAt(doc, 4)->PlainText().startsWith(QStringLiteral("№0 Сидоров")));
    const Paragraph* last = ParaAt(doc, doc.ItemCount() - 1);
    // The spaces after the line are part of the expected text; trimming them in the composer would
    // fail this comparison.
    QCOMPARE(last->PlainText(), QStringLiteral("Подпись врача______________________         "));
    QCOMPARE(last->runs.at(0).style, 0);
    QCOMPARE(last->paraStyle, 4);
    // The fixture's only decision comes right before the signature.
    QCOMPARE(ParaAt(doc, doc.ItemCount() - 2)->PlainText(), QStringLiteral("Ритм синусовый"));
  }

  void sixChannelRecordingAddsTheAvlStrip() {
    Exam e(6);
    const ComposedReport r = e.Compose(kReportWithConclusion, ReportOptions{});
    // One entry more than with 12 channels, where the strip of II is the last.
    QCOMPARE(r.ecgPages.size(), std::size_t{3});
    QCOMPARE(r.ecgPages[2].leads[0], std::vector<int>{kLeadAVL});
    // Not drawn from the end: the strip's seconds start at 1.
    const PageDrawing& strip = *std::get<Picture>(r.doc.Items().at(2)).drawing;
    QCOMPARE(CourierTexts(strip, 10).at(1), QStringLiteral("1"));
  }

  void fiftyMillimetresAllLeadsInOneColumn() {
    Exam e(12);
    ReportOptions o;
    o.speed25 = false;
    o.gainOption = 2;
    const ComposedReport r = e.Compose(kReportWithConclusion, o);
    QCOMPARE(r.ecgPages.front().leads[0].front(), kLeadI);
    QVERIFY(r.ecgPages.front().leads[1].empty());
    // The single column holds 2000 samples, as many as two columns of 1000 at 25 mm/s.
    QCOMPARE(r.ecgPages.front().samples, 2000);
    std::size_t leads = 0;
    // The last entry is the rhythm strip, whose lead is already on the pages: counting it would
    // give 13 instead of 12. Writing i + 1 < size() also keeps an empty list from wrapping below
    // zero.
    for (std::size_t i = 0; i + 1 < r.ecgPages.size(); ++i) leads += r.ecgPages[i].leads[0].size();
    QCOMPARE(leads, std::size_t{12});
    QVERIFY(CourierTexts(*std::get<Picture>(r.doc.Items().at(1)).drawing, 12).at(0).startsWith(QStringLiteral("1 mV  50 мм/с")));
  }

  void albumImposesItsSettings() {
    Exam e(12);
    // Speed and decisionNotPrinted are set against what the album prints, so the checks below can
    // pass only if the album overrides them. Landscape isn't requested here either.
    ReportOptions o;
    o.album = true;
    o.speed25 = false;
    o.gainOption = 1;
    o.decisionNotPrinted = true;
    const ComposedReport r = e.Compose(kReportWithConclusion, o);
    QCOMPARE(r.orientation, PageOrientation::Landscape);
    QCOMPARE(r.ecgPages.front().samples, 1400);  // landscape, two columns at 25 mm/s
    const QString header = CourierTexts(*std::get<Picture>(r.doc.Items().at(1)).drawing, 12).at(0);
    // The comma follows the speed directly, so the surname given by the fixture must not appear in
    // the album's header.
    QVERIFY(header.startsWith(QStringLiteral("1 mV  25 мм/с  , г.р.")));
    // The album ends with the comment heading where the ordinary report has its signature.
    QCOMPARE(ParaAt(r.doc, r.doc.ItemCount() - 1)->PlainText(), QStringLiteral("  КОММЕНТАРИЙ"));
    QVERIFY(r.doc.ItemTexts().join(QString()).contains(QStringLiteral("КОМПЬЮТЕРНОЕ ЗАКЛЮЧЕНИЕ")));  // printed after all
    QVERIFY(!r.doc.ItemTexts().join(QString()).contains(QStringLiteral("Подпись")));
  }

  // The page header's date is dd.mm.yyyy whatever the locale (the C locale wrote "16 Dec 2026").
  void headerDateIgnoresTheLocale() {
    // A default-constructed QLocale copies the current default, so it has to be taken before
    // setDefault replaces that for the whole process.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    Exam e(12);
    e.p.SetInputDate(EncodeDate(2026, 12, 16));
    const ComposedReport r = e.Compose(kReportWithConclusion, ReportOptions{});
    const QString header = CourierTexts(*std::get<Picture>(r.doc.Items().at(1)).drawing, 12).at(0);
    // The birth year is read back from the patient because the fixture sets none.
    QVERIFY2(header.contains(QStringLiteral(", г.р.") + QString::number(e.p.BirthYear()) + QStringLiteral("   16.12.2026")),
             qPrintable(header));
    QLocale::setDefault(before);
  }

  void printerPreparedForTheOrientation() {
    const PrinterFrame portrait = PreparePrinter(Pdf(), PageOrientation::Portrait);
    QCOMPARE(portrait.dpiX, 600);
    // 842 pt is 297.04 mm and 595 pt is 209.90 mm, so A4 in whole points misses the nominal size
    // by up to 0.1 mm; the tolerance of 0.2 covers that.
    QVERIFY(std::abs(portrait.pageHeightMm - 297) < 0.2);
    const double landscape = PreparePrinter(Pdf(), PageOrientation::Landscape).pageHeightMm;
    QVERIFY2(std::abs(landscape - 210) < 0.2, qPrintable(QString::number(landscape)));  // Qt's A4: 595 x 842 pt
    // This reads the frame left by the latest PreparePrinter call, so landscape has to be the one
    // prepared last.
    QVERIFY(std::abs(PrinterPageHeightMm() - 210) < 0.2);  // installed for the pages
  }

  void kindFourIsTheTable() {
    Exam e(12);
    const ComposedReport r = e.Compose(kReportTable, ReportOptions{});
    QCOMPARE(Pictures(r.doc), 0);
    QVERIFY(r.ecgPages.empty());
    QCOMPARE(ParaAt(r.doc, 0)->runs.at(0).style, 5);
    // Two spaces follow the number here, but one in the report of kind 1.
    QVERIFY(ParaAt(r.doc, 1)->PlainText().startsWith(QStringLiteral("№0  Сидоров")));
    QCOMPARE(std::get<Table>(r.doc.Items().at(2)).rows, 14);
    QVERIFY(!r.doc.ItemTexts().join(QString()).contains(QStringLiteral("Подпись")));
    // The values just below and just above the valid kinds give an empty document rather than an
    // error.
    for (const int outside : {-1, kReportKindCount}) QVERIFY(e.Compose(outside, ReportOptions{}).doc.IsEmpty());
  }
};

// Supplies main(), which runs the private slots in the order they are declared.
QTEST_MAIN(ReportComposerTest)
#include "report_composer_test.moc"
