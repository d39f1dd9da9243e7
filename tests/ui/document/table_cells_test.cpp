// Tables with column shares, a background per cell and the sides of each cell that are drawn: kept
// through QTextDocument and back, and written by the RTF writer.
#include <QtTest>
#include <QTextDocument>
#include <QTextTable>

#include <regex>
#include <string>

#include "ui/document/qt_document.h"
#include "ui/document/rtf_writer.h"
#include "ui/document/style_sheet.h"

using namespace veltrum::ui;

namespace {

Table Sample() {
  Table t(2, 3);
  t.columnWidths = {10, 0, 30};
  t.SetCell(0, 0, "a", 0);
  t.SetCell(1, 2, "b", 0);
  t.Cell(0, 1).background = QColor(224, 224, 224);
  t.Cell(1, 0).borders = {true, false, false, true};
  return t;
}

}  // namespace

class TableCellsTest : public QObject {
  Q_OBJECT

 private slots:
  void keptThroughQTextDocument() {
    RichDocument doc;
    doc.AddTable(Sample());
    const StyleSheet sheet = PrintStyleSheet();
    QTextDocument qt;
    RenderToQTextDocument(doc, sheet, qt);
    QTextTable* table = nullptr;
    for (QTextFrame* f : qt.rootFrame()->childFrames()) table = table ? table : qobject_cast<QTextTable*>(f);
    QVERIFY(table);
    const auto widths = table->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 3);
    QCOMPARE(widths[0], QTextLength(QTextLength::PercentageLength, 10));
    QCOMPARE(widths[1].type(), QTextLength::VariableLength);
    const QTextTableCellFormat side = table->cellAt(1, 0).format().toTableCellFormat();
    QCOMPARE(side.topBorderStyle(), QTextFrameFormat::BorderStyle_None);
    QCOMPARE(side.leftBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
    QCOMPARE(table->cellAt(0, 1).format().background().color(), QColor(224, 224, 224));
    const RichDocument back = FromQTextDocument(qt, sheet);
    QCOMPARE(std::get<Table>(back.Items().at(0)), Sample());
  }

  void writtenAsRtf() {
    RichDocument doc;
    doc.AddTable(Sample());
    const std::string rtf = WriteRtf(doc, PrintStyleSheet(), PageOrientation::Portrait);
    // Row 2, cell 1: left and bottom only.
    const auto row2 = rtf.substr(rtf.rfind("\\trowd"));
    const auto cell1 = row2.substr(0, row2.find("\\cellx"));
    QVERIFY(cell1.find("\\clbrdrl") != std::string::npos);
    QVERIFY(cell1.find("\\clbrdrb") != std::string::npos);
    QVERIFY(cell1.find("\\clbrdrt") == std::string::npos);
    QVERIFY(cell1.find("\\clbrdrr") == std::string::npos);
    QVERIFY(rtf.find("\\red224\\green224\\blue224") != std::string::npos);
    QVERIFY(rtf.find("\\clcbpat") != std::string::npos);
    // The shares of the text width: 10 % and 30 %, the automatic column the rest; the last edge is the width.
    std::string rest = rtf.substr(rtf.find("\\trowd"));
    std::vector<int> edges;
    const std::regex cellx("\\\\cellx(-?[0-9]+)");
    for (std::sregex_iterator it(rest.begin(), rest.end(), cellx), end; it != end && edges.size() < 3; ++it)
      edges.push_back(std::stoi((*it)[1]));
    QCOMPARE(edges.size(), std::size_t{3});
    const double whole = edges[2];
    QVERIFY(qAbs(edges[0] / whole - 0.1) < 0.02);
    QVERIFY(qAbs(edges[1] / whole - 0.7) < 0.02);
    QVERIFY(whole > 10000);  // the text width of a portrait page
  }
};

QTEST_MAIN(TableCellsTest)
#include "table_cells_test.moc"
