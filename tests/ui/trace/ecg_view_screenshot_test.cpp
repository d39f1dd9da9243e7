// The trace view's picture of a real ECG (record 1 of the annotated set) by pixel facts: at an image
// width of 1041 in gmFull with caption bars of 20 a centimetre is 40 pixels, so the grid's marks fall on
// whole pixels. Checked in the default and the alternative colours: the grid (centimetre lines 40 px
// apart, a dot every 4 px along them, a cross stroke mid-centimetre), the calibration pulse (20 px at
// 2 mV/cm, 40 px at 1 mV/cm, in the text colour), the traces only between the caption bars.
#include <QTest>

#include <memory>

#include "archive/setup_colors.h"
#include "archive/veltrum_ecg_db.h"
#include "external_programs.h"
#include "tests/support/shared_records.h"
#include "ui/trace/ecg_view.h"
#include "ui/trace/trace_painting.h"

using namespace veltrum;
using namespace veltrum::ui;
using veltrum::ui::testing::RunProgram;
using veltrum::ui::testing::Scratch;

namespace {

constexpr int kWidth = 1041, kHeight = 600, kBar = 20;
constexpr int kRightBar = kWidth - kBar;  // first column of the right caption bar

struct Look {
  bool alternative = false;
  TScanning gain = vs2;
  std::uint16_t leads = kAllLeadsMask;
  bool buttons = true;
};

// A grid pixel of the area at u pixels right of its left edge: dots on the centimetre lines every
// millimetre, a stroke across each line at the middle of each centimetre.
bool OnGrid(int u, int y) {
  const int cu = u % 40, cy = y % 40;
  if (cy == 0 && u % 4 == 0 && cu != 20) return true;
  if (cu == 0 && y % 4 == 0 && cy != 20) return true;
  if (cu == 20 && (cy == 39 || cy <= 2)) return true;
  if (cy == 20 && (cu == 39 || cu <= 2)) return true;
  return false;
}

// The rows of column x in colour c.
std::vector<int> RowsOf(const QImage& img, int x, const QColor& c) {
  std::vector<int> rows;
  for (int y = 0; y < img.height(); ++y)
    if (img.pixelColor(x, y) == c) rows.push_back(y);
  return rows;
}

}  // namespace

class EcgViewScreenshotTest : public QObject {
  Q_OBJECT

 private:
  Scratch scratch_;
  std::unique_ptr<TVeltrumECG_DB> db_;

  QImage Render(const Look& look) {
    SetupColors() = look.alternative ? AlternativeColors() : DefaultColors();
    TFrECGView view;
    view.resize(kWidth, kHeight + TFrECGView::kScrollStripHeight);
    view.show();
    view.Init();
    view.SetActive(false);
    view.SetECGGraphMode(gmFull);
    view.GetNeedDataFromPacient(db_->Pacient(), 1);
    view.SetScale(hs25);
    view.SetVisibleLeadsSet(look.leads);
    view.SetScanning(look.gain);
    view.SetShowScaleButtons(look.buttons);
    view.SetActive(true);
    if (view.DotsPerCentimeter() != 40.0) qFatal("the image is not 1041 pixels wide");
    const QImage img = view.Snapshot();
    img.save(scratch_.File(QStringLiteral("record1_%1_%2_%3.png")
                               .arg(look.alternative ? "alt" : "default")
                               .arg(int(look.gain))
                               .arg(look.leads)));
    return img;
  }

 private slots:
  void initTestCase() {
    if (const std::string missing = veltrum::test_support::MissingShared({"ludb/1.hea"}); !missing.empty()) QSKIP(missing.c_str());
    const QString dir = scratch_.File(QStringLiteral("DTA"));
    const QString hea = QString::fromStdString(veltrum::test_support::SharedFile("ludb/1.hea").string());
    QCOMPARE(RunProgram(QStringLiteral(VELTRUM_TOOL_PATH), {"make-archive", dir, "--size", "3"}).exitCode, 0);
    QCOMPARE(RunProgram(QStringLiteral(VELTRUM_TOOL_PATH), {"import-wfdb", dir, hea, "--name", "LUDB"}).exitCode, 0);
    db_ = std::make_unique<TVeltrumECG_DB>();
    db_->SetDBPath(dir.toStdString());
    db_->Pacient().SetAutoLoadInfo(false);
    db_->Pacient().SetPacientNum(1);
    QCOMPARE(db_->Pacient().LoadInfo(true), 0);
  }
  void cleanupTestCase() { SetupColors() = DefaultColors(); }

  void gridOfCentimetresAndMillimetres_data() {
    QTest::addColumn<bool>("alternative");
    QTest::newRow("default colours") << false;
    QTest::newRow("alternative colours") << true;
  }
  void gridOfCentimetresAndMillimetres() {
    QFETCH(bool, alternative);
    const QImage img = Render({alternative, vs2, 0, false});  // no lead shown, no buttons: the grid alone
    const QColor grid = SetupColor(kECGGridColor), background = SetupColor(kBackgroundColor);
    int gridPixels = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = kBar; x < kRightBar; ++x) {
        const QColor c = img.pixelColor(x, y);
        const bool expected = OnGrid(x - kBar, y);
        if (c != (expected ? grid : background))
          QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3").arg(x).arg(y).arg(c.name())));
        gridPixels += expected;
      }
    QVERIFY(gridPixels > 7000);  // 15 lines of 250 dots and 25 of 150, and the strokes
  }

  void calibrationPulse_data() {
    QTest::addColumn<bool>("alternative");
    QTest::addColumn<int>("gain");
    QTest::addColumn<int>("height");
    QTest::newRow("2 mV/cm") << false << int(vs2) << 20;
    QTest::newRow("1 mV/cm") << false << int(vs1) << 40;
    QTest::newRow("2 mV/cm, alternative") << true << int(vs2) << 20;
    QTest::newRow("1 mV/cm, alternative") << true << int(vs1) << 40;
  }
  void calibrationPulse() {
    QFETCH(bool, alternative);
    QFETCH(int, gain);
    QFETCH(int, height);
    const QImage img = Render({alternative, static_cast<TScanning>(gain), kAllLeadsMask, true});
    const QColor text = SetupColor(kECGTextColor);
    const int a = QFontMetrics(TFrECGView().ECG_Image()->font()).height() + 1;
    const int left = kBar + 1 + a;  // the pulse's layer, right of the gain buttons
    // The rise and the fall, 1 mm (4 px) apart, run from the top row 1 down to the baseline.
    for (int x : {left + 4, left + 8}) {
      const std::vector<int> rows = RowsOf(img, x, text);
      QVERIFY(!rows.empty());
      QCOMPARE(rows.front(), 1);
      QCOMPARE(rows.back() - rows.front(), height);
      QCOMPARE(int(rows.size()), height + 1);
    }
    // 1 mm of baseline before the rise, 1 mm of top between rise and fall.
    QCOMPARE(RowsOf(img, left + 2, text), (std::vector<int>{1 + height}));
    QCOMPARE(RowsOf(img, left + 6, text), (std::vector<int>{1}));
  }

  void tracesOnlyBetweenTheBars_data() {
    QTest::addColumn<bool>("alternative");
    QTest::newRow("default colours") << false;
    QTest::newRow("alternative colours") << true;
  }
  void tracesOnlyBetweenTheBars() {
    QFETCH(bool, alternative);
    const QImage img = Render({alternative, vs2, kAllLeadsMask, false});
    const QColor trace = SetupColor(kECGGraphicColor), background = SetupColor(kBackgroundColor);
    // A pixel on the way from the background to the trace colour (an anti-aliased trace edge).
    auto traceTinted = [&](const QColor& c) {
      const double w = trace.red() != background.red()
                           ? double(c.red() - background.red()) / (trace.red() - background.red())
                           : double(c.green() - background.green()) / (trace.green() - background.green());
      if (w < 0.2 || w > 1) return false;
      auto near = [w](int got, int from, int to) { return std::abs(got - (from + (to - from) * w)) <= 4; };
      return near(c.green(), background.green(), trace.green()) && near(c.blue(), background.blue(), trace.blue()) &&
             near(c.red(), background.red(), trace.red());
    };
    // The grid's colour can sit on the way from the background to the trace (grey between white and
    // black in the alternative colours); grid pixels are drawn whole, so that colour is skipped.
    const QColor grid = SetupColor(kECGGridColor);
    int inArea = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const QColor c = img.pixelColor(x, y);
        const bool inBars = x < kBar - 1 || x > kRightBar;  // within 1 px of the area
        // The bars' frame (the grid colour at half strength) is grey as well.
        const bool frame = inBars && (x == 0 || x == kWidth - 1 || y == 0 || y == kHeight - 1);
        const bool tinted = c == trace || (c != grid && !frame && traceTinted(c));
        if (!tinted) continue;
        if (inBars) QFAIL(qPrintable(QStringLiteral("trace colour %3 in a bar at (%1, %2)").arg(x).arg(y).arg(c.name())));
        ++inArea;
      }
    QVERIFY2(inArea > 2000, qPrintable(QString::number(inArea)));
  }
};

QTEST_MAIN(EcgViewScreenshotTest)
#include "ecg_view_screenshot_test.moc"
