// Printed ECG pages: the geometry functions, lead packing over pages, scales, captions, beat labels and
// time-scale labels, read back from the page drawings.
#include <QtTest>

#include <algorithm>
#include <cmath>

#include "archive/glob.h"
#include "archive/pacient_info.h"
#include "ui/report/ecg_page_geometry.h"
#include "ui/report/ecg_pages.h"

using namespace veltrum;
using namespace veltrum::ui;

namespace {

// Must equal the 600 in both frames below, because expected pixel positions are computed from it:
// 600 / 25.4 is about 23.62 pixels per millimetre.
constexpr double kDpi = 600;
constexpr double kPxPerMm = kDpi / 25.4;
const PrinterFrame kPortrait{600, 600, 297, PageOrientation::Portrait};
const PrinterFrame kLandscape{600, 600, 210, PageOrientation::Landscape};

// A complex every `period` samples: a rise to `height` units for 20 samples, flat 0 elsewhere.
tarr Complexes(int height, int period = 250) {
  // Zero-filled first, so index 0 of leads and samples stays 0; the loops count from 1. With
  // period 250 the rises cover samples 100–119, 350–369 and so on.
  tarr t{};
  for (int l = 1; l <= 12; ++l)
    for (int i = 1; i <= 2700; ++i) t[l][i] = static_cast<std::int16_t>((i % period) >= 100 && (i % period) < 120 ? height : 0);
  return t;
}

struct Exam {
  TPacientInfo p;
  // The lead settings are changed in a local copy, so SetOO has to follow or the recording would
  // keep its old Strok1.
  explicit Exam(int height = 100, int channelsPerRow = 12) {
    p.SetT_With_Filter(Complexes(height));
    Otved o = p.OO();
    o.Strok1 = static_cast<std::int16_t>(channelsPerRow);
    p.SetOO(o);
    p.SetFIO(Ansi("Петров"));
  }
};

// The width of 0.25 mm, about 5.9 pixels at 600 dpi, is what tells a lead trace from grid lines
// and the calibration pulse. If the drawing code changes its trace pen, this has to change with
// it, or Traces finds nothing.
const double kTracePen = 0.25 * kPxPerMm;

// The pointers refer to commands inside the drawing, so they are valid only while the document
// that holds it lives unchanged. Drawing order is kept, which lets callers index traces by lead
// order.
std::vector<const PageDrawing::Polyline*> Traces(const PageDrawing& d) {
  std::vector<const PageDrawing::Polyline*> out;
  for (const auto& c : d.Commands())
    if (const auto* l = std::get_if<PageDrawing::Polyline>(&c); l && std::abs(l->pen.width - kTracePen) < 1e-9)
      out.push_back(l);
  return out;
}

// The start values lie beyond any real coordinate, so the first point replaces both. A line
// without points would give lo above hi.
std::pair<double, double> YRange(const PageDrawing::Polyline& l) {
  double lo = 1e18, hi = -1e18;
  for (const QPointF& p : l.points) {
    lo = std::min(lo, p.y());
    hi = std::max(hi, p.y());
  }
  return {lo, hi};
}

// Font and size together pick the kind of text: Courier New 12 for the caption and then the lead
// names, Courier New 10 for the time scale, Arial 8 for beat labels.
QStringList Texts(const PageDrawing& d, const QString& font, double size) {
  QStringList out;
  for (const auto& c : d.Commands())
    if (const auto* t = std::get_if<PageDrawing::Text>(&c); t && t->font.name == font && t->font.size == size)
      out << t->text;
  return out;
}

// Throws if the index is out of range or the item is not a picture, so a missing page fails the
// test instead of reading bad memory.
const PageDrawing& Page(const RichDocument& doc, int i) {
  return *std::get<Picture>(doc.Items().at(static_cast<std::size_t>(i))).drawing;
}

}  // namespace

class EcgPagesTest : public QObject {
  Q_OBJECT

 private slots:
  void geometryTables() {
    QCOMPARE(SamplesPerColumn(false, false), 2000);
    QCOMPARE(SamplesPerColumn(true, false), 2500);
    QCOMPARE(SamplesPerColumn(false, true), 1000);
    QCOMPARE(SamplesPerColumn(true, true), 1400);
    // Widths agree with the sample counts at 0.1 mm a sample: 2000 samples take 200 mm, and two
    // columns of 1400 take 280 mm.
    QCOMPARE(PageWidthMm(false, false), 200.0);
    QCOMPARE(PageWidthMm(true, false), 250.0);
    QCOMPARE(PageWidthMm(true, true), 280.0);
    QCOMPARE(UsableHeightMm(297, true), 297 - 8.5 - 30);
    QCOMPARE(UsableHeightMm(210, false), 210 - 4.5 - 30);
    // A window of 2000 samples read from the end skips the first 500, so it ends at sample 2500.
    QCOMPARE(WindowStart(2000, true), 500);
    QCOMPARE(WindowStart(2000, false), 0);
    QCOMPARE(PixelsPerSample(600, 25), 600 / 25.4 * 0.1);
    QCOMPARE(PixelsPerUnit(600, 0), 600 / 25.4 / 10);
    QCOMPARE(PixelsPerUnit(600, 1), 600 / 25.4 / 20);
    QCOMPARE(PixelsPerUnit(600, 2), 600 / 25.4 / 5);
    // An unknown gain option falls back to option 0.
    QCOMPARE(PixelsPerUnit(600, 7), PixelsPerUnit(600, 0));
    QCOMPARE(GridPenWidth(300), 2);
    // The step lies just above 300 dpi, so both sides of the limit are checked.
    QCOMPARE(GridPenWidth(301), 4);
    QCOMPARE(GridPenWidth(600), 4);
    QCOMPARE(GridPenWidth(1200), 6);
    QCOMPARE(BeatLabelText(0, 1), QStringLiteral("-"));
    // A sample lasts 4 ms: 200 samples are 800 ms in mode 1, and 60000 / 800 = 75 beats a minute
    // in mode 2. A zero interval gives a dash, not a division by zero.
    QCOMPARE(BeatLabelText(200, 1), QStringLiteral("800"));
    QCOMPARE(BeatLabelText(200, 2), QStringLiteral("75"));
    QCOMPARE(BeatLabelText(240, 2), QStringLiteral("62"));  // 62.5 to the even neighbour
  }

  void captionSearch() {
    // The largest 4-sample fall between start + 50 and start + 400, gap samples skipped.
    const auto signal = [](int i) { return i == 300 ? 500 : i == 304 ? -900 : i == 200 ? 90 : 0; };
    // From 300 to 304 the raw difference would be 1400, far above 90, so counting the gap value
    // -900 as signal would return 300.
    QCOMPARE(FindCaptionFall(signal, 0), 200);  // 304 is a gap; the fall at 204 (90 → 0) counts
    // With nothing but gap samples there is no fall to find, and -1 reports that.
    QCOMPARE(FindCaptionFall([](int) { return -900; }, 0), -1);
    // When neither row has a fall, both captions go to sample 150.
    QCOMPARE(CaptionSamplesOf(-1, -1).row1, 150);
    QCOMPARE(CaptionSamplesOf(-1, -1).row2, 150);
    QCOMPARE(CaptionSamplesOf(100, 60).row1, 110);
    QCOMPARE(CaptionSamplesOf(100, 60).row2, 60);
    // Row 2 keeps its own 60 in the case above, but with 40 it takes the 110 of row 1.
    QCOMPARE(CaptionSamplesOf(100, 40).row2, 110);
  }

  void timeScaleLabels_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("two");
    QTest::addColumn<bool>("fromEnd");
    QTest::addColumn<bool>("doubled");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("firstSample");
    QTest::newRow("portrait one column") << 200.0 << false << false << false
                                         << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} << 250;
    // The 500 skipped samples are two seconds, so the label at window sample 250 reads 3.
    QTest::newRow("portrait from the end") << 200.0 << false << true << false
                                           << QStringList{"3", "4", "5", "6", "7", "8", "9"} << 250;
    QTest::newRow("two columns") << 200.0 << true << false << false
                                 << QStringList{"1", "1", "2", "2", "3", "3", "4", "4"} << 250;
    // 250 mm holds 2500 samples, so nothing is skipped and the labels start at 1 even from the
    // end.
    QTest::newRow("landscape from the end") << 250.0 << false << true << false
                                            << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"} << 250;
    // Doubling changes the text only: labels stay 250 samples apart, but each step now counts two
    // seconds.
    QTest::newRow("long lead of a minute") << 250.0 << false << false << true
                                           << QStringList{"2", "4", "6", "8", "10", "12", "14", "16", "18", "20"} << 250;
  }
  void timeScaleLabels() {
    QFETCH(double, width);
    QFETCH(bool, two);
    QFETCH(bool, fromEnd);
    QFETCH(bool, doubled);
    QFETCH(QStringList, texts);
    QFETCH(int, firstSample);
    const auto labels = TimeScaleLabels(width, two, fromEnd, 1000, doubled);
    QStringList got;
    for (const TimeLabel& l : labels) got << l.text;
    QCOMPARE(got, texts);
    // front() is safe here because a failed QCOMPARE leaves the function, so an empty list never
    // gets past the comparison above.
    QCOMPARE(labels.front().sample, firstSample);
    // Labels of the two columns alternate, so the second entry is the first label of column 2,
    // shifted by the 1000 passed in.
    if (two) QCOMPARE(labels.at(1).sample, 1000 + firstSample);
  }

  void defaultSetsGiveTwoColumnsOfFourSeconds() {
    Exam e;
    RichDocument doc;
    // Both lead masks are 0, which selects the default lead sets checked below.
    const auto pages = AddEcgPages(doc, e.p, BeatRows{}, 0, 0, EcgPageOptions{}, kPortrait);
    QCOMPARE(pages.size(), std::size_t{1});
    QCOMPARE(pages[0].leads[0], (std::vector<int>{1, 2, 3, 7, 8, 9}));
    QCOMPARE(pages[0].leads[1], (std::vector<int>{4, 5, 6, 10, 11, 12}));
    QCOMPARE(pages[0].samples, 1000);
    const PageDrawing& d = Page(doc, 0);
    QCOMPARE(d.Width(), static_cast<int>(std::lround(200 * kPxPerMm)));
    const auto traces = Traces(d);
    QCOMPARE(traces.size(), std::size_t{12});
    // Column 1 from x = 0, column 2 from 1000 samples on; 999 points each.
    const double pps = PixelsPerSample(600, 25);
    QCOMPARE(traces[0]->points.size(), std::size_t{999});
    QCOMPARE(traces[0]->points.front().x(), 0.0);
    QCOMPARE(traces[6]->points.front().x(), 1001 * pps);
    // Lead names in the order drawn.
    QCOMPARE(Texts(d, "Courier New", 12).mid(1),
             (QStringList{"I", "II", "III", "V1", "V2", "V3", "AVR", "AVL", "AVF", "V4", "V5", "V6"}));
  }

  void tallComplexesCarryLeadsToTheNextPage() {
    Exam e(600);  // 6 mV complexes: 6 cm each plus the gap
    RichDocument doc;
    EcgPageOptions o;
    o.speed = 50;
    const auto pages = AddEcgPages(doc, e.p, BeatRows{}, kAllLeadsMask, 0, o, kPortrait);
    QVERIFY(pages.size() >= 2);
    QCOMPARE(doc.ItemCount(), static_cast<int>(pages.size()));
    std::vector<int> all;
    for (const EcgPageInfo& p : pages) {
      QCOMPARE(p.samples, 2000);
      QVERIFY(p.leads[1].empty());
      QVERIFY(!p.leads[0].empty());
      all.insert(all.end(), p.leads[0].begin(), p.leads[0].end());
      // The page index comes from the address of p, so the loop must bind by reference; a copy
      // would give a meaningless difference.
      const double heightMm = Page(doc, static_cast<int>(&p - pages.data())).HeightMm();
      QVERIFY(heightMm <= 8.5 + UsableHeightMm(297, true) + 0.1);
    }
    // Joining the pages in order shows that no lead is lost, repeated or moved at a page break.
    QCOMPARE(all, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // A lead taller than the whole page is drawn anyway, one a page, and the loop ends.
    Exam huge(3000);
    RichDocument doc2;
    // Bit n of a mask stands for lead n, so 6 is leads 1 and 2. Each is 300 mm tall against 258.5
    // mm usable, hence two pages.
    QCOMPARE(AddEcgPages(doc2, huge.p, BeatRows{}, 6, 0, o, kPortrait).size(), std::size_t{2});
  }

  void gainOptionsScaleTheTrace_data() {
    QTest::addColumn<int>("option");
    QTest::addColumn<double>("mm");
    QTest::newRow("1 mV = 1 cm") << 0 << 10.0;
    QTest::newRow("1 mV = 0.5 cm") << 1 << 5.0;
    QTest::newRow("1 mV = 2 cm") << 2 << 20.0;
  }
  void gainOptionsScaleTheTrace() {
    QFETCH(int, option);
    QFETCH(double, mm);
    Exam e(100);
    RichDocument doc;
    EcgPageOptions o;
    o.gainOption = option;
    AddEcgPages(doc, e.p, BeatRows{}, 2, 0, o, kPortrait);
    // Mask 2 draws lead 1 alone. Its trace runs from 0 to 100 units, which is 1 mV, so the range
    // is the gain itself: option 1 gives 100 / 20 = 5 mm.
    const auto [lo, hi] = YRange(*Traces(Page(doc, 0)).at(0));
    QCOMPARE(hi - lo, mm * kPxPerMm);
  }

  void beatLabelsOnlyForColumnsOfOneRow() {
    Exam e(100, 6);
    BeatRows beats;
    // Three cycles a row need four positions, which is why k runs to 4: the labels sit at entries
    // 2 to 4 of x6.
    beats.cikl = {0, 3, 3};
    for (int r = 1; r <= 2; ++r)
      for (int k = 1; k <= 4; ++k) {
        beats.rr[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] = 250;
        beats.x6[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)] = static_cast<int>(k * 250);
      }
    EcgPageOptions o;
    o.hrRrMode = kRrLabels;
    RichDocument rowsApart, mixed;
    // 910 sets bits 1, 2, 3, 7, 8, 9 and 7280 sets bits 4, 5, 6, 10, 11, 12. Each column shows two
    // labels of 250 × 4 = 1000 ms, four in all.
    AddEcgPages(rowsApart, e.p, beats, 910, 7280, o, kPortrait);  // row-1 leads left, row-2 leads right
    // Anchors 500, 750 and 1000: the last lies at the column's end and is left out.
    QCOMPARE(Texts(Page(rowsApart, 0), "Arial", 8), (QStringList{"1000", "1000", "1000", "1000"}));
    // These leads belong to different rows with separate beats, so a shared column gets no labels.
    AddEcgPages(mixed, e.p, beats, 2 | 16, 0, o, kPortrait);  // I and aVR
    QVERIFY(Texts(Page(mixed, 0), "Arial", 8).isEmpty());
    o.hrRrMode = kHrLabels;
    RichDocument hr;
    AddEcgPages(hr, e.p, beats, 910, 0, o, kPortrait);
    QCOMPARE(Texts(Page(hr, 0), "Arial", 8), (QStringList{"60", "60", "60"}));  // one column of 2000 samples
  }

  void longLeadOfAMinuteLabelsEverySecondSecond() {
    Exam e;
    e.p.SetLongLeadType(1);
    e.p.SetLongLeadReg(2);
    RichDocument doc;
    const EcgPageInfo info = AddLongLeadPage(doc, e.p, true, false, kLandscape);
    QCOMPARE(info.leads[0], (std::vector<int>{1, 2, 3}));
    QCOMPARE(info.samples, 2500);
    const QStringList labels = Texts(Page(doc, 0), "Courier New", 10);
    QCOMPARE(labels.mid(0, 4), (QStringList{QStringLiteral("сек"), "2", "4", "6"}));
    QVERIFY(Texts(Page(doc, 0), "Courier New", 12).at(0).endsWith(QStringLiteral(" Длит. II 1 мин")));
  }

  void testPageReadsOnlyItsThreeRows() {
    Exam e;
    e.p.SetLongLeadType(2);  // nine long-lead rows, but the test recordings keep three
    // Each row has its own level, 10, 20 or 30, so a trace read from the wrong row would show in
    // its height.
    for (int r = 1; r <= 3; ++r)
      for (int i = 1; i <= 1250; ++i) e.p.FTestECG()[r][i] = static_cast<std::int16_t>(r * 10);
    RichDocument doc;
    const EcgPageInfo info = AddTestEcgPage(doc, e.p, true, true, kPortrait);
    QCOMPARE(info.leads[0], (std::vector<int>{1, 2, 3}));
    QCOMPARE(info.samples, 2000);
    const auto traces = Traces(Page(doc, 0));
    QCOMPARE(traces.size(), std::size_t{3});
    // Past sample 1250 the rows read the zero pad: the trace returns to its baseline.
    const double pps = PixelsPerSample(600, 50);
    const auto& pts = traces[2]->points;
    QCOMPARE(pts.at(1248).x(), 1248 * pps);
    // y grows downwards, so the filled part at 30 units lies 30 × 2.362, about 70.9 pixels, above
    // the baseline seen at point 1400.
    QCOMPARE(pts.at(1248).y() + 30 * PixelsPerUnit(600, 0), pts.at(1400).y());
    QVERIFY(!Texts(Page(doc, 0), "Courier New", 12).at(0).contains(QStringLiteral("Петров")));  // album
  }

  void calibrationPulseAndGridPens() {
    Exam e;
    RichDocument doc;
    AddEcgPages(doc, e.p, BeatRows{}, 2, 0, EcgPageOptions{}, kPortrait);
    const PageDrawing& d = Page(doc, 0);
    // The pulse is expected as the last command drawn; anything added after it on the page would
    // break this lookup.
    const auto* pulse = std::get_if<PageDrawing::Polyline>(&d.Commands().back());
    QVERIFY(pulse);
    QCOMPARE(pulse->points.size(), std::size_t{6});
    const double top = 5 * kPxPerMm;
    QCOMPARE(pulse->points[2], QPointF(kPxPerMm, top));
    // Point 0 is on the baseline and point 2 on the top, so the pulse is 10 mm high, 1 mV at the
    // default gain.
    QCOMPARE(pulse->points[0].y() - top, 10 * kPxPerMm);
    QCOMPARE(pulse->points[5].x(), 3 * kPxPerMm);
    // Vertical grid lines: black every 25 mm at 25 mm/s.
    int black = 0, vertical = 0;
    // Pen width 4 is GridPenWidth(600), and two points with equal x make a vertical line; traces
    // and the pulse do not pass this filter.
    for (const auto& c : d.Commands())
      if (const auto* l = std::get_if<PageDrawing::Polyline>(&c); l && l->pen.width == 4 && l->points.size() == 2 &&
                                                                  l->points[0].x() == l->points[1].x()) {
        ++vertical;
        if (l->pen.color == QColor(Qt::black)) {
          // Rounding to whole millimetres first removes the pixel conversion error, which would
          // otherwise leave a remainder near 0 or 25.
          QCOMPARE(std::fmod(std::round(l->points[0].x() / kPxPerMm), 25.0), 0.0);
          ++black;
        }
      }
    // One line for each millimetre from 0 to 200, both edges included; the black ones at 0, 25, up
    // to 200 make nine.
    QCOMPARE(vertical, 201);
    QCOMPARE(black, 9);
  }
};

QTEST_MAIN(EcgPagesTest)
#include "ecg_pages_test.moc"
