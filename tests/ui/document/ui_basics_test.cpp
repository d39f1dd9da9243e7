// The font table, the minimise sign, the two style sheets and the nearest-style choice.
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "ui/document/font_table.h"
#include "ui/document/style_sheet.h"

using namespace veltrum::ui;

class UiBasicsTest : public QObject {
  Q_OBJECT

 private slots:
  void fontTableDrawsWithInstalledFamilies() {
    int n = 0;
    const FontSubstitute* table = FontTable(n);
    // Pins the length of the table, so a row added to it must be added here on purpose.
    QCOMPARE(n, 5);
    for (int i = 0; i < n; ++i) {
      const QString named = QString::fromLatin1(table[i].named);
      // This font is drawn by our own code, so there is no installed family to compare with.
      if (IsDrawnSymbolFont(named)) {
        QCOMPARE(named, QStringLiteral("Webdings"));
        continue;
      }
      // QFontInfo tells which font is really used, not which one was asked for, so the check fails
      // when the substitute family is not installed on the machine.
      const QFontInfo info(MakeFont(named, 11));
      QCOMPARE(info.family(), QString::fromLatin1(table[i].family));
    }
    // The lookup ignores case. On the next line a serif font is replaced by a sans one, which is
    // expected here.
    QCOMPARE(SubstituteFamily(QStringLiteral("courier new")), QStringLiteral("Liberation Mono"));
    QCOMPARE(SubstituteFamily(QStringLiteral("Times New Roman")), QStringLiteral("Liberation Sans"));
  }

  void fontForDpiIsSizedInDevicePixels() {
    // The pixel size is points times dpi divided by 72: 12 * 600 / 72 = 100. It does not depend on
    // the resolution of the screen.
    const QFont f = MakeFontForDpi(QStringLiteral("Courier New"), 12, true, false, 600);
    QCOMPARE(f.pixelSize(), 100);  // 12 pt at 600 dpi
    QVERIFY(f.bold());
  }

  void minimiseSignIsABarAtTheBottom() {
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      // The inner block ends the painter before the pixels are read, so the drawing is finished by
      // then.
      QPainter p(&img);
      DrawMinimiseSign(p, QRectF(0, 0, 40, 40), Qt::black);
    }
    // A threshold instead of pure black allows for smoothed edges.
    auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
    QVERIFY(dark(20, 31));
    QVERIFY(dark(10, 31));
    QVERIFY(!dark(20, 20));  // nothing in the middle: not a square or a cross
    QVERIFY(!dark(2, 31));   // the bar leaves the sides free
  }

  void sheetsHoldTheirStyles() {
    // Documents refer to styles by number, so a style's place in the list is as binding as its
    // look. Names are compared exactly as spelled, "RigthForGrid" included.
    const StyleSheet work = WorkStyleSheet();
    QCOMPARE(int(work.textStyles.size()), 9);
    QCOMPARE(int(work.paraStyles.size()), 7);
    QCOMPARE(work.textStyles[7].name, QStringLiteral("sErrForGrid"));
    QCOMPARE(work.textStyles[7].size, 8.0);
    QVERIFY(work.textStyles[7].bold);
    QCOMPARE(work.textStyles[7].color, QColor(Qt::red));
    QCOMPARE(work.paraStyles[6].name, QStringLiteral("RigthForGrid"));
    QVERIFY(work.paraStyles[6].noWrap);
    QCOMPARE(work.paraStyles[2].nextStyle, 0);
    QCOMPARE(work.paraStyles[0].lineSpacing, 80);

    const StyleSheet print = PrintStyleSheet();
    QCOMPARE(int(print.textStyles.size()), 6);
    QCOMPARE(int(print.paraStyles.size()), 5);
    QVERIFY(print.textStyles[2].bold && print.textStyles[2].italic);
    QCOMPARE(print.textStyles[5].fontName, QStringLiteral("Arial"));
    QCOMPARE(print.textStyles[5].size, 6.0);
    QVERIFY(print.paraStyles[3].border);
    QCOMPARE(print.paraStyles[3].alignment, ParaAlignment::Justify);
    // A number the sheet lacks reads as style 0.
    QCOMPARE(print.Text(42).name, QStringLiteral("Normal text"));
  }

  // Bold and italic weigh more than font and size: bold Times New Roman 14 still gets style 1,
  // although font and size both differ from the plain report text. Among the upright, light looks,
  // size and font decide, so 12 gives 4 and Arial 6 gives 5.
  void nearestStyle_data() {
    QTest::addColumn<QString>("font");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << "Courier New" << 11.0 << false << false << 0;
    QTest::newRow("bold") << "Times New Roman" << 14.0 << true << false << 1;
    QTest::newRow("bold italic") << "Courier New" << 11.0 << true << true << 2;
    QTest::newRow("italic") << "Arial" << 10.0 << false << true << 3;
    QTest::newRow("large") << "Courier New" << 12.0 << false << false << 4;
    QTest::newRow("small sans") << "Arial" << 6.0 << false << false << 5;
  }
  void nearestStyle() {
    QFETCH(QString, font);
    QFETCH(double, size);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(int, expected);
    TextStyle look{QString(), font, size, bold, italic, Qt::black};
    QCOMPARE(NearestTextStyle(PrintStyleSheet(), look), expected);
  }

  void nearestParagraphStyle() {
    ParaStyle look;
    look.alignment = ParaAlignment::Right;
    look.noWrap = true;
    QCOMPARE(NearestParaStyle(WorkStyleSheet(), look), 6);
    // The same look is used again, so noWrap has to be reset, or it would take part in the second
    // choice as well.
    look.alignment = ParaAlignment::Justify;
    look.noWrap = false;
    look.border = true;
    QCOMPARE(NearestParaStyle(PrintStyleSheet(), look), 3);
  }
};

QTEST_MAIN(UiBasicsTest)
#include "ui_basics_test.moc"
