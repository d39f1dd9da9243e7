// The trace view's geometry without a screen: paper to pixels, samples shown and scrolling, the speed
// and gain limits, the vertical layout, the grid marks, the beat labels, the buttons and the measuring
// lines with their readout.
#include <QLocale>
#include <QTest>

#include <algorithm>
#include <set>

#include "ui/trace/trace_geometry.h"

using namespace veltrum;
using namespace veltrum::ui;

namespace {

const TScale kScales[] = {hs6_25, hs12_5, hs25, hs50, hs100};
const TECGGraphMode kModes[] = {gmFull, gmHalfLeft, gmHalfRight};

// Text of 7 pixels a character, 13 high: readout boxes 7 × length + 10 by 15.
QSize FixedTextSize(const QString& t) { return QSize(7 * static_cast<int>(t.size()), 13); }

LeadBlocks Blocks(std::vector<std::int16_t> min, std::vector<std::int16_t> max, std::int16_t avr) {
  LeadBlocks b;
  b.min = std::move(min);
  b.max = std::move(max);
  b.avr = avr;
  return b;
}

}  // namespace

class TraceGeometryTest : public QObject {
  Q_OBJECT

 private slots:
  void acrossThePaper() {
    QCOMPARE(CalcCentimetrWidth(1041, 20, gmFull), 40.0);
    QCOMPARE(CalcCentimetrWidth(1041, 20, gmHalfLeft), 81.6);
    QCOMPARE(CalcCentimetrWidth(521, 20, gmHalfRight), 40.0);
    QCOMPARE(TraceLeft(20, gmFull), 20);
    QCOMPARE(TraceLeft(20, gmHalfLeft), 20);
    QCOMPARE(TraceLeft(20, gmHalfRight), 0);
    QCOMPARE(RightBarWidth(20, gmHalfLeft), 0);
    QCOMPARE(RightBarWidth(20, gmHalfRight), 20);
    QCOMPARE(PixelsPerSample(40, hs25, 250), 0.4);
    QCOMPARE(PixelsPerSample(40, hs12_5, 125), 0.4);  // a 125 Hz long lead at half the speed
    QCOMPARE(PixelsPerUnit(40, vs2), 0.2);
    QCOMPARE(PixelsPerUnit(40, vs025), 1.6);
    QCOMPARE(ScaleF(hs6_25), 6.25);
    QCOMPARE(ScanningF(vs05), 0.5);
  }

  void samplesShownAndScrolling_data() {
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("scrollMax");
    QTest::addColumn<int>("firstAtMax");
    // A 5.2-second import fills 13 cm at 25 mm/s and needs no scroll bar.
    QTest::newRow("1300 at hs25 full") << int(hs25) << int(gmFull) << 1300 << 1300 << 0 << 0;
    QTest::newRow("1300 at hs50 half") << int(hs50) << int(gmHalfLeft) << 1300 << 625 << 135 << 675;
    // The last position shows the last N samples exactly.
    QTest::newRow("2500 at hs25 half") << int(hs25) << int(gmHalfRight) << 2500 << 1250 << 125 << 1250;
    QTest::newRow("2500 at hs50 full") << int(hs50) << int(gmFull) << 2500 << 1250 << 250 << 1250;
    QTest::newRow("2500 at hs100 full") << int(hs100) << int(gmFull) << 2500 << 625 << 750 << 1875;
    QTest::newRow("2500 at hs100 half") << int(hs100) << int(gmHalfLeft) << 2500 << 312 << 875 << 2188;
    QTest::newRow("2500 at hs12_5 half") << int(hs12_5) << int(gmHalfLeft) << 2500 << 2500 << 0 << 0;
    // The slow speeds' length 2 × L − 5000 mm runs past the data: f is held at L − N.
    QTest::newRow("2600 at hs12_5 half") << int(hs12_5) << int(gmHalfLeft) << 2600 << 2500 << 75 << 100;
  }
  void samplesShownAndScrolling() {
    QFETCH(int, scale);
    QFETCH(int, mode);
    QFETCH(int, length);
    QFETCH(int, samples);
    QFETCH(int, scrollMax);
    QFETCH(int, firstAtMax);
    const auto s = static_cast<TScale>(scale);
    const auto m = static_cast<TECGGraphMode>(mode);
    QCOMPARE(SamplesPerRow(s, m, length), samples);
    QCOMPARE(ScrollMaximum(s, m, length), scrollMax);
    QCOMPARE(FirstShownSample(scrollMax, s, samples, length), firstAtMax);
    QCOMPARE(FirstShownSample(0, s, samples, length), 0);
  }

  void shownSamplesNeverPassTheData() {
    for (TScale s : kScales)
      for (TECGGraphMode m : kModes)
        for (int length : {0, 1, 799, 800, 1000, 1250, 1299, 1300, 1301, 2499, 2500, 2600, 5000}) {
          const int N = SamplesPerRow(s, m, length);
          const int max = ScrollMaximum(s, m, length);
          for (int pos : {0, max / 3, max / 2, max - 1, max}) {
            if (pos < 0) continue;
            const int f = FirstShownSample(pos, s, N, length);
            QVERIFY2(f >= 0 && f + N <= length,
                     qPrintable(QStringLiteral("speed %1 mode %2 length %3 position %4: f %5 N %6")
                                    .arg(ScaleF(s)).arg(int(m)).arg(length).arg(pos).arg(f).arg(N)));
          }
        }
  }

  void speedLimits() {
    struct Case {
      TScale asked;
      TECGGraphMode mode;
      int modeECG, frequency;
      TScale given;
    };
    const Case cases[] = {
        {hs6_25, gmFull, 0, 250, hs25},      {hs12_5, gmFull, 0, 250, hs25},     {hs50, gmFull, 0, 250, hs50},
        {hs6_25, gmHalfLeft, 0, 250, hs12_5}, {hs12_5, gmHalfRight, 0, 250, hs12_5}, {hs100, gmHalfLeft, 2, 250, hs100},
        // A long lead follows its data, whatever is asked.
        {hs100, gmFull, 1, 125, hs12_5},     {hs6_25, gmFull, 1, 250, hs25},     {hs100, gmHalfLeft, 1, 125, hs6_25},
        {hs25, gmHalfRight, 1, 250, hs12_5},
    };
    for (const Case& c : cases) QCOMPARE(LimitScale(c.asked, c.mode, c.modeECG, c.frequency), c.given);
  }

  void gainLimits() {
    struct Case {
      TScanning asked;
      int leads;
      TScanning given;
    };
    const Case cases[] = {{vs025, 12, vs1}, {vs05, 12, vs1}, {vs1, 12, vs1},   {vs4, 12, vs4},   {vs025, 6, vs05},
                          {vs05, 6, vs05},  {vs4, 1, vs2},   {vs025, 1, vs025}, {vs4, 3, vs4}, {vs025, 3, vs025}};
    for (const Case& c : cases) QCOMPARE(LimitScanning(c.asked, c.leads), c.given);
  }

  void blockExtremesAndMean() {
    std::vector<std::int16_t> s(120, 0);
    s[10] = 7;
    s[60] = -9;
    s[119] = 3;
    s[101] = -1;
    const LeadBlocks b = CalcBlockMinMax(s);
    QCOMPARE(b.max, (std::vector<std::int16_t>{7, 0, 3}));  // the last block holds 20 samples
    QCOMPARE(b.min, (std::vector<std::int16_t>{0, -9, -1}));
    QCOMPARE(int(b.avr), 0);  // 0 div 120
    QCOMPARE(int(CalcBlockMinMax({-3, -4}).avr), -3);  // -7 div 2, toward zero
    QCOMPARE(int(CalcBlockMinMax({}).avr), 0);
  }

  void leadOffsetsOfTwoSmallLeads() {
    const LeadBlocks a = Blocks({-5, -10}, {10, 20}, 0);
    const LeadBlocks b = Blocks({-1, -2}, {30, 5}, 1);
    // Block 0: 30 above a minimum of -5 needs 35; block 1: 5 above -10 needs 15.
    QCOMPARE(CalcLeadOffsets({&a, &b}), (std::vector<int>{20, 55, -2}));
    QCOMPARE(CalcLeadOffsets({&b}), (std::vector<int>{30, -2}));
    QVERIFY(CalcLeadOffsets({}).empty());
  }

  void baselines() {
    // Two leads in a roomy image: the gap is held at D / 2 and the rest goes above, at most D / 2.
    // span = 55 - (-2) = 57 units = 11.4 px; d = (400 - 11 - 11.4) / 2 = 188.8 > 20.
    QCOMPARE(CalcBaselines({20, 55, -2}, 0, 400, 11, 0.2, 40), (std::vector<int>{35, 62}));
    // A tight image: d = (60 - 11 - 11.4) / 2 = 18.8 <= 20, no top margin.
    QCOMPARE(CalcBaselines({20, 55, -2}, 0, 60, 11, 0.2, 40), (std::vector<int>{15, 41}));
    // One lead that fits: the same rule.
    QCOMPARE(CalcBaselines({100, -100}, 0, 200, 11, 0.2, 40), (std::vector<int>{51}));
    // One lead taller than the area: shifted by its excursions about the mean.
    // d = (100 - 11 - 400) = -311; h = 2 * (1000 - 0) / (0 + 1000) = 2; 200 - 311 * 2/3 = -7.33 -> -7, + 11.
    QCOMPARE(CalcBaselines({1000, -1000}, 0, 100, 11, 0.2, 40), (std::vector<int>{4}));
    // Mean at the lowest value: no lower excursion, h / (h + 1) taken as 1: 200 - 311 + 11.
    QCOMPARE(CalcBaselines({1000, -1000}, -1000, 100, 11, 0.2, 40), (std::vector<int>{-100}));
    QVERIFY(CalcBaselines({}, 0, 100, 11, 0.2, 40).empty());
  }

  void gridMarks() {
    // D = 40: a millimetre is 4 pixels; 81 × 81 pixels hold the centimetre lines 0, 40 and 80.
    const GridMarks g = CalcGridMarks(81, 81, 40);
    std::set<std::pair<int, int>> dots;
    for (const QPointF& d : g.dots) dots.insert({qRound(d.x()), qRound(d.y())});
    for (int l : {0, 40, 80})
      for (int x = 0; x <= 80; x += 4) {
        const bool cross = x % 40 == 20;
        QCOMPARE(dots.count({x, l}) == 1, !cross);
        QCOMPARE(dots.count({l, x}) == 1, !cross);
      }
    QCOMPARE(dots.count({2, 0}), std::size_t{0});
    QCOMPARE(dots.count({4, 4}), std::size_t{0});  // nothing inside the squares
    const std::vector<QLine> expected = {QLine(20, -1, 20, 2), QLine(60, -1, 60, 2), QLine(20, 39, 20, 42),
                                         QLine(60, 39, 60, 42), QLine(20, 79, 20, 82), QLine(60, 79, 60, 82),
                                         QLine(-1, 20, 2, 20), QLine(-1, 60, 2, 60), QLine(39, 20, 42, 20),
                                         QLine(39, 60, 42, 60), QLine(79, 20, 82, 20), QLine(79, 60, 82, 60)};
    QCOMPARE(g.strokes, expected);
    QCOMPARE(GridBitmapWidth(40), 1040);
    QCOMPARE(GridBitmapWidth(40.01), 1041);
    QCOMPARE(GridOffset(20, 0, 40), 20);
    QCOMPARE(GridOffset(20, 137, 40), -8);  // 7 mm into the centimetre
  }

  void labelRows() {
    QCOMPARE(LabelRow(false, {1, 4, 12}), 1);
    QCOMPARE(LabelRow(true, {1, 2, 3, 7, 8, 9}), 1);
    QCOMPARE(LabelRow(true, {4, 5, 6, 10, 11, 12}), 2);
    QCOMPARE(LabelRow(true, {11}), 2);
    QCOMPARE(LabelRow(true, {2, 11}), 0);  // leads of both rows: no labels
  }

  void labelTexts() {
    QCOMPARE(BeatLabelText(0, sCSS), QStringLiteral("-"));
    QCOMPARE(BeatLabelText(-4, sRR), QStringLiteral("-"));
    QCOMPARE(BeatLabelText(200, sCSS), QStringLiteral("75"));
    QCOMPARE(BeatLabelText(240, sCSS), QStringLiteral("62"));  // 62.5 to the even neighbour
    QCOMPARE(BeatLabelText(200, sRR), QStringLiteral("800"));
  }

  void labelPlaces() {
    BeatLabelRow row;
    row.cycles = 4;
    row.rr = {0, 200, 0, 250, 180};
    row.beat = {0, 260, 510, 760, 1300};
    auto width = [](const QString& t) { return 8 * static_cast<int>(t.size()); };
    // f = 250, N = 1000 at 0.4 px per sample from x0 = 20.
    const auto labels = CalcBeatLabels(row, sCSS, 250, 1000, 0.4, 20, 11, width);
    // 260: "75" is 16 px = 40 samples wide, 260 - 40 is not right of 250: left out. 1300 is past f + N.
    QCOMPARE(int(labels.size()), 2);
    QCOMPARE(labels[0].text, QStringLiteral("-"));
    QCOMPARE(labels[0].topLeft, QPoint(20 + 104 + 1 - 8, 10));  // right end 1 px right of sample 510
    QCOMPARE(labels[1].text, QStringLiteral("60"));
    QCOMPARE(labels[1].topLeft, QPoint(20 + 204 + 1 - 16, 10));
    QVERIFY(CalcBeatLabels(row, sNone, 250, 1000, 0.4, 20, 11, width).empty());
  }

  void speedLabel() {
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    QCOMPARE(SpeedLabel(hs6_25, ru), QStringLiteral("6,25 мм/сек"));
    QCOMPARE(SpeedLabel(hs12_5, ru), QStringLiteral("12,5 мм/сек"));
    QCOMPARE(SpeedLabel(hs25, ru), QStringLiteral("25 мм/сек"));
    QCOMPARE(SpeedLabel(hs100, ru), QStringLiteral("100 мм/сек"));
    QCOMPARE(SpeedLabel(hs12_5, QLocale::c()), QStringLiteral("12.5 мм/сек"));
  }

  void buttonPlaces() {
    const ControlPlaces c = CalcControlPlaces(40, vs2, 21, 14, 60, 70);
    QCOMPARE(c.incScanning, QRect(21, 1, 14, 14));
    QCOMPARE(c.decScanning, QRect(21, 15, 14, 14));
    QCOMPARE(c.changeScanning, QRect(35, 1, 14, 28));  // 3 mm + 1 = 13 < a; 1 mV + 1 = 21 < 2a
    QCOMPARE(c.pulseHeight, 20);
    QCOMPARE(c.decScale, QRect(21 + 14 + 14 + 4, 1, 14, 14));
    QCOMPARE(c.changeScale, QRect(67, 1, 76, 14));
    QCOMPARE(c.labelLeft, 8);
    QCOMPARE(c.incScale, QRect(143, 1, 14, 14));
    const ControlPlaces big = CalcControlPlaces(80, vs1, 21, 14, 60, 70);
    QCOMPARE(big.changeScanning, QRect(35, 1, 25, 81));  // 3 mm = 24 px, 1 mV = 80 px
    QCOMPARE(big.decScale.x(), 21 + 14 + 24 + 8);
    QCOMPARE(CalibrationPulse(4, 20),
             QPolygon({QPoint(0, 20), QPoint(4, 20), QPoint(4, 0), QPoint(8, 0), QPoint(8, 20), QPoint(12, 20)}));
    QCOMPARE(PlaquePolygon(QRect(0, 0, 10, 6)), QPolygon({QPoint(2, 0), QPoint(7, 0), QPoint(9, 2), QPoint(9, 3),
                                                          QPoint(7, 5), QPoint(2, 5), QPoint(0, 3), QPoint(0, 2)}));
  }

  void meterLinePlaces() {
    // Image 1041 × 600, area from 20 to 1021.
    QCOMPARE(MeterLineEdge(smAmplitude, 1, -1, 1041, 600, 20, 20), 200);
    QCOMPARE(MeterLineEdge(smAmplitude, 2, -1, 1041, 600, 20, 20), 400);
    QCOMPARE(MeterLineEdge(smAmplitude, 1, 0, 1041, 600, 20, 20), -1);
    QCOMPARE(MeterLineEdge(smAmplitude, 2, 900, 1041, 600, 20, 20), 598);
    QCOMPARE(MeterLineEdge(smLength, 1, -1, 1041, 600, 20, 20), 20 + 1001 / 3);
    QCOMPARE(MeterLineEdge(smLength, 2, -1, 1041, 600, 20, 20), 20 + 2002 / 3);
    QCOMPARE(MeterLineEdge(smLength, 1, 3, 1041, 600, 20, 20), 19);
    QCOMPARE(MeterLineEdge(smLength, 1, 5000, 1041, 600, 20, 20), 1019);
    QCOMPARE(MeterLineEdge(smLength, 1, 5000, 1041, 600, 20, 0), 1039);  // half left: no right bar
  }

  void draggingLines() {
    const LineBounds b = MeterLineBounds(smAmplitude, 1041, 600, 20, 20);
    MeterLinesState s;
    s.edge[0] = 200;
    s.edge[1] = 400;
    // Unlinked: the line follows the pointer minus 1 within the bounds; the slot keeps the pointer.
    MeterLinesState u = DragMeterLine(s, 1, 250, false, b);
    QCOMPARE(u.edge[0], 249);
    QCOMPARE(u.pos[0], 250);
    QCOMPARE(u.edge[1], 400);
    u = DragMeterLine(s, 1, -50, false, b);
    QCOMPARE(u.edge[0], -1);
    QCOMPARE(u.pos[0], -50);
    // Linked: both move by the same amount and stop together at an edge, keeping their distance.
    MeterLinesState l = DragMeterLine(s, 1, 150, true, b);
    QCOMPARE(l.edge[0], 149);
    QCOMPARE(l.edge[1], 349);
    QCOMPARE(l.pos[1], 350);
    l = DragMeterLine(s, 1, 2000, true, b);  // line 2 reaches the bottom first
    QCOMPARE(l.edge[1], 598);
    QCOMPARE(l.edge[0], 398);
    l = DragMeterLine(s, 2, -2000, true, b);  // line 1 reaches the top first
    QCOMPARE(l.edge[0], -1);
    QCOMPARE(l.edge[1], 199);
  }

  void readout_data() {
    QTest::addColumn<int>("meter");
    QTest::addColumn<int>("p1");
    QTest::addColumn<int>("p2");
    QTest::addColumn<int>("scanning");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("box");
    // Amplitude: 15 px high boxes; 10 px apart puts the box above the upper line, or below the lower one
    // near the image top.
    QTest::newRow("amplitude above") << int(smAmplitude) << 110 << 100 << int(vs2) << int(hs25)
                                     << QStringLiteral("0,50 мв") << QRect(270, 75, 59, 15);
    QTest::newRow("amplitude below") << int(smAmplitude) << 20 << 30 << int(vs2) << int(hs25)
                                     << QStringLiteral("0,50 мв") << QRect(270, 40, 59, 15);
    QTest::newRow("amplitude between") << int(smAmplitude) << 100 << 200 << int(vs2) << int(hs25)
                                       << QStringLiteral("5,00 мв") << QRect(270, 142, 59, 15);
    QTest::newRow("amplitude 3 decimals") << int(smAmplitude) << 100 << 200 << int(vs05) << int(hs25)
                                          << QStringLiteral("1,250 мв") << QRect(267, 142, 66, 15);
    // Length: right of the right line, left of the left one near the area's edge, or between.
    QTest::newRow("length right") << int(smLength) << 100 << 140 << int(vs2) << int(hs25)
                                  << QStringLiteral("0,40 сек") << QRect(150, 292, 66, 15);
    QTest::newRow("length left") << int(smLength) << 990 << 950 << int(vs2) << int(hs25)
                                 << QStringLiteral("0,40 сек") << QRect(950 - 66 - 10, 292, 66, 15);
    QTest::newRow("length between") << int(smLength) << 100 << 300 << int(vs2) << int(hs50)
                                    << QStringLiteral("1,000 сек") << QRect(164, 292, 73, 15);
  }
  void readout() {
    QFETCH(int, meter);
    QFETCH(int, p1);
    QFETCH(int, p2);
    QFETCH(int, scanning);
    QFETCH(int, scale);
    QFETCH(QString, text);
    QFETCH(QRect, box);
    MeterReadoutInput in;
    in.meter = static_cast<TShowMeter>(meter);
    in.p1 = p1;
    in.p2 = p2;
    in.pointer = QPoint(300, 300);
    in.D = 40;
    in.scanning = static_cast<TScanning>(scanning);
    in.scale = static_cast<TScale>(scale);
    in.areaRight = 1021;
    in.imageHeight = 700;
    in.locale = QLocale(QLocale::Russian, QLocale::Russia);
    const MeterReadout r = CalcMeterReadout(in, FixedTextSize);
    QCOMPARE(r.text, text);
    QCOMPARE(r.box, box);
  }

  // The first readout, before the pointer has moved over the image, is drawn for the pointer at (0, 0);
  // at the image's edges the box stays whole inside it.
  void readoutStaysInsideTheImage() {
    MeterReadoutInput in;
    in.p1 = 100;
    in.p2 = 300;
    in.D = 40;
    in.areaRight = 1021;
    in.imageHeight = 700;
    in.locale = QLocale::c();
    in.meter = smLength;
    QCOMPARE(CalcMeterReadout(in, FixedTextSize).box.top(), 0);
    in.pointer = QPoint(0, 699);
    QCOMPARE(CalcMeterReadout(in, FixedTextSize).box.bottom(), 699);
    in.meter = smAmplitude;
    in.pointer = QPoint(0, 0);
    QCOMPARE(CalcMeterReadout(in, FixedTextSize).box.left(), 0);
  }

  void readoutArrows() {
    MeterReadoutInput in;
    in.meter = smAmplitude;
    in.p1 = 100;
    in.p2 = 110;
    in.pointer = QPoint(300, 105);
    in.D = 40;
    in.imageHeight = 700;
    in.locale = QLocale::c();
    // Box outside: heads at both lines from outside, one shaft from 10 px beyond the one to 10 beyond the other.
    MeterReadout r = CalcMeterReadout(in, FixedTextSize);
    QCOMPARE(r.arrowLayer, QPoint(296, 0));  // box left + w / 2 - 3
    QCOMPARE(r.arrows.size(), std::size_t{3});
    QCOMPARE(r.arrows[0], QPolygon({QPoint(0, 96), QPoint(3, 99), QPoint(7, 95)}));
    QCOMPARE(r.arrows[1], QPolygon({QPoint(0, 114), QPoint(3, 111), QPoint(7, 115)}));
    QCOMPARE(r.arrows[2], QPolygon({QPoint(3, 90), QPoint(3, 120)}));
    // Box between: a head at each line pointing at it and a shaft from its tip to the box.
    in.meter = smLength;
    in.p2 = 300;
    r = CalcMeterReadout(in, FixedTextSize);
    QCOMPARE(r.arrows.size(), std::size_t{4});
    QCOMPARE(r.arrows[0], QPolygon({QPoint(104, 0), QPoint(101, 3), QPoint(105, 7)}));
    QCOMPARE(r.arrows[1], QPolygon({QPoint(101, 3), QPoint(r.box.left(), 3)}));
    QCOMPARE(r.arrows[3], QPolygon({QPoint(299, 3), QPoint(r.box.right() + 1, 3)}));
    QCOMPARE(r.box, QRect(167, 98, 66, 15));
    QCOMPARE(r.arrowLayer, QPoint(0, 102));  // box top + h / 2 - 3 = 102.5, to the even neighbour
  }
};

QTEST_MAIN(TraceGeometryTest)
#include "trace_geometry_test.moc"
