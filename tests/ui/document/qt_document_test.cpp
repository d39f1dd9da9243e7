// The rich-text model through QTextDocument and back, edits made in the QTextDocument, pictures laid out
// at their true size, and the item texts of a conclusion.
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

#include "sample_documents.h"
#include "ui/document/qt_document.h"

using namespace veltrum::ui;
using veltrum::ui::testing::Dump;

// Checks the conversion of a RichDocument into a QTextDocument and back, and the RichDocument
// builder itself. The helpers build documents around awkward cases, and roundTrip sends them
// through RenderToQTextDocument and FromQTextDocument, expecting an equal document. The other
// tests look at one side at a time: the formats, merged cells and picture sizes Qt ends up with,
// or what comes back after an edit. Both directions have to use the same style sheet. The metatype
// declaration lets QtTest carry a RichDocument in a data column, and it has to stand outside any
// namespace.
Q_DECLARE_METATYPE(veltrum::ui::RichDocument)

namespace {

RichDocument AllWorkStyles() {
  RichDocument d;
  for (int s = 0; s <= 8; ++s) d.NewLine(QStringLiteral("Стиль %1: ЧСС=").arg(s), s, s % 7);
  // These runs join the paragraph of style 8, so the last paragraph mixes three styles: 8, 1 and
  // 0.
  d.Then(QStringLiteral("72"), 1);
  d.Then(QStringLiteral(" уд/мин"), 0);
  return d;
}

RichDocument PageBreakAndLines() {
  RichDocument d;
  d.NewLine(QStringLiteral("Первая страница"), 0);
  d.NewLine(QString(), 2);  // an empty line keeps its style
  d.NewLine(QStringLiteral("  ОПИСАНИЕ"), 2, 2);
  // Marks the heading just added; it has to come before the next NewLine, or the break would land
  // on another paragraph.
  d.PageBreakBeforeLast();
  d.NewLine(QStringLiteral("строка 1\nстрока 2"), 3);  // a line break inside the paragraph
  d.AddBreak();
  d.NewLine(QStringLiteral("после черты"), 0);
  return d;
}

// A QTextDocument keeps a text block before and after a table even when the document has none
// there. With tables at both ends, the way back must not turn those blocks into extra paragraphs.
RichDocument TablesAtBothEnds() {
  RichDocument d;
  Table small(2, 2);
  small.SetCell(0, 0, QStringLiteral("a"), 4, 5);
  small.SetCell(1, 1, QStringLiteral("b"), 5, 6);
  small.cellSpacing = 2;
  small.borderColor = QColor(0, 255, 255);
  small.background = QColor(0, 51, 102);
  d.AddTable(small);
  d.NewLine(QStringLiteral("между"), 0);
  Table big = testing::ParamTable();
  // Here the page break belongs to the table itself, not to a paragraph as in PageBreakAndLines.
  big.pageBreakBefore = true;
  d.AddTable(big);
  return d;
}

RichDocument PictureAndBorders() {
  RichDocument d;
  // Two neighbouring paragraphs share format 3 and the third doesn't, so the round trip has to
  // keep the first two separate and end the frame after them.
  d.NewLine(QStringLiteral("в рамке 1"), 0, 3);
  d.NewLine(QStringLiteral("в рамке 2"), 1, 3);
  d.NewLine(QStringLiteral("без рамки"), 0, 0);
  d.AddPicture(testing::SamplePicture(50, 20), 1);
  d.AddPicture(testing::SamplePicture(190, 120));
  // The item added last is a picture, so this covers a page break carried by a picture.
  d.PageBreakBeforeLast();
  return d;
}

}  // namespace

class QtDocumentTest : public QObject {
  Q_OBJECT

 private slots:
  void roundTrip_data() {
    QTest::addColumn<RichDocument>("doc");
    QTest::addColumn<bool>("workSheet");
    QTest::newRow("styles 0..8") << AllWorkStyles() << true;
    QTest::newRow("page break, empty line, line break, break line") << PageBreakAndLines() << false;
    QTest::newRow("14 x 11 table with merges") << [] {
      RichDocument d;
      d.NewLine(QStringLiteral("№12"), 1);
      d.AddTable(testing::ParamTable());
      d.NewLine(QStringLiteral("Э.позиц:"), 0);
      return d;
    }() << false;
    QTest::newRow("tables first and last") << TablesAtBothEnds() << true;
    QTest::newRow("pictures and framed paragraphs") << PictureAndBorders() << false;
    QTest::newRow("sample report") << testing::SampleReport() << false;
    // A QTextDocument holds at least one block even when empty; converting it back must give no
    // items rather than one empty paragraph.
    QTest::newRow("empty") << RichDocument() << false;
  }
  void roundTrip() {
    QFETCH(RichDocument, doc);
    QFETCH(bool, workSheet);
    const StyleSheet sheet = workSheet ? WorkStyleSheet() : PrintStyleSheet();
    QTextDocument qt;
    RenderToQTextDocument(doc, sheet, qt);
    const RichDocument back = FromQTextDocument(qt, sheet);
    // The dumps are compared first because a mismatch then prints readable text; the equality
    // check after it also covers the contents of pictures.
    QCOMPARE(Dump(back), Dump(doc));
    QVERIFY(back == doc);  // pictures compared command by command
  }

  void formatsShowTheStyles() {
    QTextDocument qt;
    RenderToQTextDocument(PageBreakAndLines(), PrintStyleSheet(), qt);
    // The plain text has one character for each document position, so an index found in it can be
    // passed straight to findBlock.
    const QTextBlock heading = qt.findBlock(qt.toPlainText().indexOf(QStringLiteral("ОПИСАНИЕ")));
    QVERIFY(heading.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    const QTextCharFormat cf = heading.begin().fragment().charFormat();
    QVERIFY(cf.fontWeight() >= QFont::Bold);
    QVERIFY(cf.fontItalic());
    QCOMPARE(cf.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Mono"));
    QCOMPARE(cf.fontPointSize(), 11.0);

    QTextDocument work;
    RenderToQTextDocument(AllWorkStyles(), WorkStyleSheet(), work);
    const QTextBlock grid = work.findBlock(work.toPlainText().indexOf(QStringLiteral("Стиль 6")));
    QVERIFY(grid.blockFormat().nonBreakableLines());
    // The alignment value may also hold vertical flags; the mask leaves the horizontal part for
    // the comparison.
    QCOMPARE(grid.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(grid.blockFormat().lineHeight(), 80.0);
    QCOMPARE(grid.begin().fragment().charFormat().foreground().color(), QColor(255, 255, 255));
  }

  void tableKeepsMergesInQt() {
    RichDocument d;
    d.AddTable(testing::ParamTable());
    QTextDocument qt;
    RenderToQTextDocument(d, PrintStyleSheet(), qt);
    QTextTable* t = nullptr;
    // The root frame's iterator gives a null frame for ordinary blocks, and the cast then gives
    // null too, so the loop passes over text and stops at the first table.
    for (auto it = qt.rootFrame()->begin(); !it.atEnd() && t == nullptr; ++it) t = qobject_cast<QTextTable*>(it.currentFrame());
    QVERIFY(t != nullptr);
    QCOMPARE(t->rows(), 14);
    QCOMPARE(t->columns(), 11);
    // The merged cell covers columns 1 to 9 of the first row, leaving columns 0 and 10 outside it.
    QCOMPARE(t->cellAt(0, 1).columnSpan(), 9);
    QCOMPARE(t->cellAt(0, 0).rowSpan(), 2);
    // Qt returns the covering cell for a covered position, so asking for row 1 gives a cell that
    // starts in row 0.
    QCOMPARE(t->cellAt(1, 0).row(), 0);  // covered by "Отв."
    QVERIFY(t->format().borderCollapse());
  }

  // Text typed into the view takes the style at the caret; text pasted from elsewhere has no style number
  // and takes the nearest style.
  void editedDocumentConvertsBack() {
    const StyleSheet sheet = PrintStyleSheet();
    RichDocument d;
    d.NewLine(QStringLiteral("Ритм синусовый"), 1);
    QTextDocument qt;
    RenderToQTextDocument(d, sheet, qt);
    QTextCursor c(&qt);
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(", правильный"));  // the caret's format: style 1
    c.insertBlock();
    QTextCharFormat pasted;
    pasted.setFontFamilies({QStringLiteral("Times New Roman")});
    pasted.setFontPointSize(14);
    pasted.setFontItalic(true);
    c.insertText(QStringLiteral("вставлено"), pasted);

    const RichDocument back = FromQTextDocument(qt, sheet);
    QCOMPARE(back.ItemCount(), 2);
    const auto& first = std::get<Paragraph>(back.Items()[0]);
    // The typed text has the same style as the text before it, so both come back as a single run
    // and not as two.
    QCOMPARE(first.runs.size(), std::size_t(1));
    QCOMPARE(first.runs[0].text, QStringLiteral("Ритм синусовый, правильный"));
    QCOMPARE(first.runs[0].style, 1);
    const auto& second = std::get<Paragraph>(back.Items()[1]);
    QCOMPARE(second.runs.back().text, QStringLiteral("вставлено"));
    QCOMPARE(second.runs.back().style, 3);  // italic
  }

  // A picture takes its size in millimetres at the resolution of the device the document is laid out for.
  void pictureLaidOutAtTrueSize() {
    RichDocument d;
    d.AddPicture(testing::SamplePicture(60, 40));
    QImage device(10, 10, QImage::Format_RGB32);
    // 300 dpi in dots per metre: 300 / 0.0254 = 11811. The image is never drawn on; it just lends
    // its resolution to the layout.
    device.setDotsPerMeterX(qRound(300 / 0.0254));
    device.setDotsPerMeterY(qRound(300 / 0.0254));
    QTextDocument qt;
    RenderToQTextDocument(d, PrintStyleSheet(), qt);
    qt.documentLayout()->setPaintDevice(&device);
    qt.setDocumentMargin(0);
    // 3000 pixels is far more than the 709 that 60 mm take at 300 dpi, so the width can't force
    // the picture to shrink.
    qt.setTextWidth(3000);
    const QRectF block = qt.documentLayout()->blockBoundingRect(qt.begin());
    // 40 mm at 300 dpi is 472 pixels, and 40 are allowed for line spacing. Laid out at 96 dpi the
    // block would be about 151 high and fail.
    QVERIFY2(std::abs(block.height() - 40 / 25.4 * 300) < 40, qPrintable(QString::number(block.height())));

    // Drawn: the trace and the frame appear where the picture stands.
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QTextDocument screen;
      RenderToQTextDocument(d, PrintStyleSheet(), screen);
      screen.setDocumentMargin(0);
      // The painter is destroyed at the end of the block, before the pixels of the image are read.
      QPainter p(&img);
      screen.drawContents(&p);
    }
    // No device is set for this document, so 96 dpi is expected: 227 x 151 pixels. The middle
    // column must meet some dark ink, and a point 20 pixels past the right edge must stay white.
    const int w = qRound(60 / 25.4 * 96), h = qRound(40 / 25.4 * 96);
    int dark = 0;
    for (int y = 0; y < h; ++y) dark += qGray(img.pixel(w / 2, y)) < 100 ? 1 : 0;
    QVERIFY(dark > 0);
    QVERIFY(qGray(img.pixel(w + 20, h / 2)) > 250);  // nothing right of the picture
  }

  void itemTextsListEveryRun() {
    RichDocument d;
    d.NewLine(QStringLiteral("Ритм синусовый, "), 0);
    d.Then(QStringLiteral("ЧСС"), 1);
    d.Then(QStringLiteral(" 70"), 0);
    d.NewLine(QString(), 0);
    d.AddBreak();
    d.NewLine(QStringLiteral("две\nстроки"), 0);
    // Six entries: one for each of the three runs, an empty one for the empty paragraph, another
    // for the break line, and the last paragraph with its line break turned into a space.
    const QStringList expected = {QStringLiteral("Ритм синусовый, "), QStringLiteral("ЧСС"), QStringLiteral(" 70"),
                                  QString(), QString(), QStringLiteral("две строки")};
    QCOMPARE(d.ItemTexts(), expected);
  }

  void builderMergesRunsOfOneStyle() {
    RichDocument d;
    d.Then(QStringLiteral("ЧСС="), 0);  // "then" with no paragraph yet starts one
    d.Then(QStringLiteral("6"), 1);
    d.Then(QStringLiteral("0"), 1);
    // An empty text adds no run even though its style differs from the one before, so two runs
    // remain: "ЧСС=" in style 0 and "60" in style 1, joined from "6" and "0".
    d.Then(QString(), 0);
    const auto& p = std::get<Paragraph>(d.Items()[0]);
    QCOMPARE(p.runs.size(), std::size_t(2));
    QCOMPARE(p.runs[1].text, QStringLiteral("60"));
    RichDocument other;
    other.NewLine(QStringLiteral("добавлено"), 2);
    d.Append(other);
    QCOMPARE(d.ItemCount(), 2);
    QCOMPARE(std::get<Paragraph>(d.Items()[1]).runs[0].style, 2);
  }
};

QTEST_MAIN(QtDocumentTest)
#include "qt_document_test.moc"
