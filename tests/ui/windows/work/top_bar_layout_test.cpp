// The work window's top bar on narrowing widths: one line while everything fits (the patient's labels
// taking the room left), then the patient's labels under the buttons, then the closing buttons beside
// them on the second line, then on a third; the closing buttons at the right edge on every line, and a
// block wider than the bar cut to it. The fits are checked at their exact boundaries.
#include <QtTest>

#include "ui/windows/work/top_bar_layout.h"

using namespace veltrum::ui;

namespace {

constexpr int kGap = 6;
const std::array<QSize, 3> kBlocks{QSize(700, 30), QSize(360, 20), QSize(430, 30)};  // left, patient, right

}  // namespace

class TopBarLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void plan_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QRect>("left");
    QTest::addColumn<QRect>("patient");
    QTest::addColumn<QRect>("right");
    QTest::addColumn<int>("height");
    QTest::newRow("one line") << 1600 << QRect(0, 0, 700, 30) << QRect(706, 0, 458, 30) << QRect(1170, 0, 430, 30) << 30;
    QTest::newRow("one line, just") << 1502 << QRect(0, 0, 700, 30) << QRect(706, 0, 360, 30) << QRect(1072, 0, 430, 30) << 30;
    QTest::newRow("the patient under the buttons") << 1501 << QRect(0, 0, 700, 30) << QRect(0, 36, 360, 20)
                                                   << QRect(1071, 0, 430, 30) << 56;
    QTest::newRow("the patient under the buttons, just") << 1136 << QRect(0, 0, 700, 30) << QRect(0, 36, 360, 20)
                                                         << QRect(706, 0, 430, 30) << 56;
    QTest::newRow("the closing buttons beside the patient") << 1135 << QRect(0, 0, 700, 30) << QRect(0, 36, 360, 30)
                                                            << QRect(705, 36, 430, 30) << 66;
    QTest::newRow("the closing buttons beside the patient, just") << 796 << QRect(0, 0, 700, 30) << QRect(0, 36, 360, 30)
                                                                  << QRect(366, 36, 430, 30) << 66;
    QTest::newRow("three lines") << 795 << QRect(0, 0, 700, 30) << QRect(0, 36, 360, 20) << QRect(365, 62, 430, 30) << 92;
    QTest::newRow("a block wider than the bar") << 600 << QRect(0, 0, 600, 30) << QRect(0, 36, 360, 20)
                                                << QRect(170, 62, 430, 30) << 92;
  }
  void plan() {
    QFETCH(int, width);
    QFETCH(QRect, left);
    QFETCH(QRect, patient);
    QFETCH(QRect, right);
    QFETCH(int, height);
    const TTopBarPlan p = PlanTopBar(kBlocks, width, kGap);
    QCOMPARE(p.blocks[tbLeft], left);
    QCOMPARE(p.blocks[tbPatient], patient);
    QCOMPARE(p.blocks[tbRight], right);
    QCOMPARE(p.height, height);
  }
};

QTEST_MAIN(TopBarLayoutTest)
#include "top_bar_layout_test.moc"
