// Our RTF against a text written by hand, the page set-up words in their place, documents through RTF
// and back, and foreign or broken RTF read tolerantly.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

#include "sample_documents.h"
#include "ui/windows/program/about_form.h"
#include "ui/document/font_table.h"
#include "ui/document/rtf_reader.h"
#include "ui/document/rtf_writer.h"

using namespace veltrum::ui;
using veltrum::ui::testing::Dump;

// Lets a RichDocument be a column of the test data in roundTrip_data and be fetched again in
// roundTrip.
Q_DECLARE_METATYPE(veltrum::ui::RichDocument)

namespace {

// Kept to two text and two paragraph styles so that the expected RTF can be written out by hand.
// The place in the list is the style's number: text styles 0 and 1 appear there as \cs10 and
// \cs11, paragraph styles as \s0 and \s1. Size 11 becomes \fs22 (half points), and line spacing 80
// becomes \sl192, which is 80 % of 240.
StyleSheet SmallSheet() {
  StyleSheet s;
  s.textStyles = {{QStringLiteral("Normal text"), QStringLiteral("Courier New"), 11, false, false, Qt::black},
                  {QStringLiteral("Bold"), QStringLiteral("Arial"), 12, true, false, QColor(255, 0, 0)}};
  ParaStyle right;
  right.name = QStringLiteral("Right");
  right.alignment = ParaAlignment::Right;
  right.lineSpacing = 80;
  s.paraStyles = {ParaStyle{QStringLiteral("Paragraph Style")}, right};
  return s;
}

std::string Rtf(const char* s) { return std::string(s); }

// Pictures come back from RTF as rasters: compared by their size in millimetres.
RichDocument WithPictureSizes(RichDocument d) {
  // Works on its own copy. Each picture becomes a paragraph such as "picture 60.0 x 40.0 mm" that
  // keeps the style and page break, so these are still compared, while size differences that
  // vanish at one decimal are not. Both sides of a comparison must pass through here.
  for (auto& item : d.Items()) {
    if (const auto* p = std::get_if<Picture>(&item)) {
      Paragraph stand;
      stand.paraStyle = p->paraStyle;
      stand.pageBreakBefore = p->pageBreakBefore;
      stand.Append(QStringLiteral("picture %1 x %2 mm").arg(p->drawing->WidthMm(), 0, 'f', 1).arg(p->drawing->HeightMm(), 0, 'f', 1), 0);
      // The assignment destroys the picture that p points to, so all that is needed from it has to
      // be copied before this line.
      item = stand;
    }
  }
  return d;
}

}  // namespace

class RtfTest : public QObject {
  Q_OBJECT

 private slots:
  // Compares the writer's output as a whole and then reads it back. A change in the order of
  // words, in blanks or in line ends fails here even when the RTF would look the same to a reader.
  void smallDocumentAsWrittenByHand() {
    RichDocument d;
    d.NewLine(QStringLiteral("Ритм {ЧСС}"), 0);
    // Continues the same paragraph: the expected text has one \pard with two groups, one for each
    // run.
    d.Then(QStringLiteral(" ≥ 60\\"), 1);
    // An empty paragraph has no text to put in a group, so its text style is written straight into
    // the paragraph; that way the style survives the reading back.
    d.NewLine(QString(), 1, 1);
    // The line feed stays inside the paragraph and is written as \line, not as \par.
    d.NewLine(QStringLiteral("вторая\nстрока"), 0);
    // Puts \page ahead of the \pard of the paragraph just added.
    d.PageBreakBeforeLast();
    d.AddBreak();
    Table t(2, 2);
    // With a border width of 0 the expected rows carry no \clbrdr words, only merge marks and cell
    // edges.
    t.borderWidth = 0;
    t.SetCell(0, 0, QStringLiteral("ЧСС"), 0);
    // The covered cell is still written: \clmgf opens the merge, \clmrg continues it, and an empty
    // \cell keeps the number of cells equal to the number of \cellx edges.
    t.Merge(0, 0, 1, 2);
    t.SetCell(1, 0, QStringLiteral("a"), 0);
    t.SetCell(1, 1, QStringLiteral("b"), 1, 1);
    d.AddTable(t);

    const std::string expected = Rtf(
        "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\uc1\n"
        "{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset204 Courier New;}{\\f1\\fswiss\\fprq2\\fcharset204 Arial;}}\n"
        "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\n"
        "{\\stylesheet\n"
        "{\\s0\\ql Paragraph Style;}\n"
        "{\\s1\\qr\\sl192\\slmult1 Right;}\n"
        "{\\*\\cs10\\f0\\fs22\\cf1 Normal text;}\n"
        "{\\*\\cs11\\f1\\fs24\\b\\cf2 Bold;}\n"
        "}\n"
        "\\paperw11907\\paperh16840\\margl323\\margr386\\margt357\\margb295\n"
        "\\pard\\plain\\s0\\ql {\\cs10\\f0\\fs22\\cf1 \\'d0\\'e8\\'f2\\'ec \\{\\'d7\\'d1\\'d1\\}}"
        "{\\cs11\\f1\\fs24\\b\\cf2  \\u8805? 60\\\\}\\par\n"
        "\\pard\\plain\\s1\\qr\\sl192\\slmult1 \\cs11\\f1\\fs24\\b\\cf2 \\par\n"
        "\\page\n"
        "\\pard\\plain\\s0\\ql {\\cs10\\f0\\fs22\\cf1 \\'e2\\'f2\\'ee\\'f0\\'e0\\'ff\\line \\'f1\\'f2\\'f0\\'ee\\'ea\\'e0}\\par\n"
        "\\pard\\plain\\s0\\brdrb\\brdrs\\brdrw15\\brdrcf1\\fs8\\par\n"
        "\\trowd\\trgaph30\\trleft-30\n"
        "\\clmgf\\cellx330\n"
        "\\clmrg\\cellx690\n"
        "\\pard\\plain\\intbl\\s0\\ql {\\cs10\\f0\\fs22\\cf1 \\'d7\\'d1\\'d1}\\cell\n"
        "\\pard\\plain\\intbl\\s0 \\cell\n"
        "\\row\n"
        "\\trowd\\trgaph30\\trleft-30\n"
        "\\cellx330\n"
        "\\cellx690\n"
        "\\pard\\plain\\intbl\\s0\\ql {\\cs10\\f0\\fs22\\cf1 a}\\cell\n"
        "\\pard\\plain\\intbl\\s1\\qr\\sl192\\slmult1 {\\cs11\\f1\\fs24\\b\\cf2 b}\\cell\n"
        "\\row\n"
        "\\pard\\plain\n"
        "}\n");
    const std::string written = WriteRtf(d, SmallSheet(), PageOrientation::Portrait);
    // Latin-1 maps each byte to one character, so nothing is lost, and QCOMPARE can print both
    // strings when they differ.
    QCOMPARE(QString::fromLatin1(written.c_str()), QString::fromLatin1(expected.c_str()));

    const RtfReadResult back = ReadRtf(written, SmallSheet());
    QVERIFY(back.isRtf);
    QCOMPARE(Dump(back.document), Dump(d));
    // The reader must know all that the writer produced here; a word or group added to the writer
    // alone would be listed as skipped.
    QVERIFY(back.skipped.isEmpty());
  }

  // The numbers are twips, 1440 to the inch: 11907 is about 210 mm and 16840 about 297 mm.
  // Landscape swaps the two, has margins of its own and adds \lndscpsxn.
  void pageSetupWordsFollowTheTables_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QString>("words");
    QTest::newRow("portrait") << int(PageOrientation::Portrait)
                              << "\\paperw11907\\paperh16840\\margl323\\margr386\\margt357\\margb295";
    QTest::newRow("landscape") << int(PageOrientation::Landscape)
                               << "\\paperw16840\\paperh11907\\margl363\\margr363\\margt323\\margb386\\lndscpsxn";
  }
  void pageSetupWordsFollowTheTables() {
    QFETCH(int, orientation);
    QFETCH(QString, words);
    const auto o = PageOrientation(orientation);
    QCOMPARE(QString::fromLatin1(RtfPageSetupWords(o)), words);
    const QString rtf = QString::fromLatin1(WriteRtf(testing::SampleReport(), PrintStyleSheet(), o).c_str());
    // The words must come after the three tables and before the first paragraph. If they are
    // absent, the position is -1 and the first comparison fails.
    const auto at = rtf.indexOf(words);
    QVERIFY(at > rtf.indexOf(QStringLiteral("{\\fonttbl")));
    QVERIFY(at > rtf.indexOf(QStringLiteral("{\\colortbl")));
    QVERIFY(at > rtf.indexOf(QStringLiteral("{\\stylesheet")));
    QVERIFY(at < rtf.indexOf(QStringLiteral("\\pard")));
    QCOMPARE(rtf.count(words), 1);
    // The doctor's conclusion stream carries no page set-up.
    QVERIFY(!QString::fromLatin1(WriteRtf(testing::SampleReport(), PrintStyleSheet()).c_str()).contains(QStringLiteral("\\paperw")));
  }

  void roundTrip_data() {
    QTest::addColumn<RichDocument>("doc");
    QTest::addColumn<bool>("workSheet");
    RichDocument styles;
    // Text styles 0 to 8 are paired with paragraph styles 0 to 6, so 7 and 8 start again at 0 and
    // 1. These numbers exist only in the work sheet, hence the workSheet column.
    for (int s = 0; s <= 8; ++s) styles.NewLine(QStringLiteral("Стиль %1 — ЧСС=72 уд/мин, ось 60°").arg(s), s, s % 7);
    QTest::newRow("work styles 0..8") << styles << true;
    QTest::newRow("sample report") << testing::SampleReport() << false;
    RichDocument merges;
    // The merges and single cells fill the 4 x 3 grid exactly: three cells on the left, four on
    // the right, three at the bottom, and (2,1) and (2,2) on their own. A merge lost or shifted on
    // the way changes the dump.
    Table t(4, 3);
    t.SetCell(0, 0, QStringLiteral("слева, три строки"), 1);
    t.Merge(0, 0, 3, 1);
    t.SetCell(0, 1, QStringLiteral("справа, два на два"), 2, 1);
    t.Merge(0, 1, 2, 2);
    t.SetCell(3, 0, QStringLiteral("внизу"), 3);
    t.Merge(3, 0, 1, 3);
    t.SetCell(2, 2, QStringLiteral("один"), 0, 4);
    // Two paragraphs with different styles in one cell show that the end of a paragraph is kept
    // apart from the end of the cell.
    t.Cell(2, 1).paragraphs = {Paragraph{{{QStringLiteral("два"), 0}}, 0, false}, Paragraph{{{QStringLiteral("абзаца"), 1}}, 1, false}};
    merges.AddTable(t);
    merges.PageBreakBeforeLast();
    QTest::newRow("vertical and horizontal merges") << merges << false;
    RichDocument beyond;
    beyond.NewLine(QStringLiteral("Ω ≤ 5 ‰ 😀 中"), 0);  // outside code page 1251, one beyond the 16-bit plane
    QTest::newRow("characters beyond 1251") << beyond << false;
  }
  void roundTrip() {
    QFETCH(RichDocument, doc);
    QFETCH(bool, workSheet);
    const StyleSheet sheet = workSheet ? WorkStyleSheet() : PrintStyleSheet();
    // Writer and reader get the same sheet because a document stores styles as numbers, which mean
    // something only together with their sheet.
    const RtfReadResult back = ReadRtf(WriteRtf(doc, sheet, PageOrientation::Landscape), sheet);
    QCOMPARE(Dump(WithPictureSizes(back.document)), Dump(WithPictureSizes(doc)));
    QVERIFY(back.skipped.isEmpty());
  }

  // The file name has Cyrillic letters, blanks and a number sign, so the path must reach the file
  // system undamaged from its UTF-8 form.
  void savedFileIsComplete() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("№12 14.12.2026 макет.rtf"));
    QCOMPARE(SaveRtfFile(path.toStdString(), testing::SampleReport(), PrintStyleSheet(), PageOrientation::Portrait), 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("{\\rtf1"));
    // Trimmed because a line end follows the closing brace; a file cut short would not end in that
    // brace.
    QVERIFY(bytes.trimmed().endsWith('}'));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary file left behind
    // A folder that does not exist must be reported through a non-zero result.
    QVERIFY(SaveRtfFile(dir.filePath(QStringLiteral("нет/такой/папки.rtf")).toStdString(), testing::SampleReport(),
                        PrintStyleSheet()) != 0);
  }

  // A file of another writer: Russian text in several encodings, a header, an info group, a field, a table
  // in another writer's form, pictures we cannot read and ignorable groups.
  // A text shown as written: each look of the file becomes a style of the result's sheet, a look the
  // sheet has keeps its style, and past the bound the nearest style serves.
  void ownLooksAddStylesToTheSheet() {
    // Four paragraphs with three looks: Arial 16 bold, Arial 11, Courier New 11, and Arial 16 bold
    // once more. The sizes are in half points, so \fs32 is 16.
    const char* text =
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
        "\\pard\\qc\\f0\\b\\fs32 Title\\b0\\par\\pard\\f0\\fs22 Body\\par\\pard\\f1\\fs22 Mono\\par"
        "\\pard\\f0\\fs32\\b Again\\par}";
    const StyleSheet sheet = PrintStyleSheet();
    const int base = static_cast<int>(sheet.textStyles.size());
    const RtfReadResult r = ReadRtf(text, sheet, RtfLooks::Own);
    // Only two looks are new. They go to the end of the sheet in order of appearance, so the
    // sheet's own numbers stay valid: the title gets base, the body base + 1, and the last
    // paragraph shares the title's style.
    QCOMPARE(int(r.sheet.textStyles.size()), base + 2);
    const auto style = [&r](std::size_t item) { return std::get<Paragraph>(r.document.Items().at(item)).runs.at(0).style; };
    QCOMPARE(style(0), base);
    QCOMPARE(style(1), base + 1);
    QCOMPARE(style(2), 0);  // Courier New 11: the sheet's own "Normal text"
    QCOMPARE(style(3), base);
    const TextStyle& title = r.sheet.Text(base);
    QCOMPARE(title.fontName, QStringLiteral("Arial"));
    QCOMPARE(title.size, 16.0);
    QVERIFY(title.bold);
    QCOMPARE(r.sheet.Text(base + 1).size, 11.0);
    QVERIFY(!r.sheet.Text(base + 1).bold);

    // Without RtfLooks::Own the same text leaves the sheet unchanged, and its runs take styles
    // already in it.
    const RtfReadResult fixed = ReadRtf(text, sheet);
    QCOMPARE(fixed.sheet, sheet);
    for (std::size_t i = 0; i < 4; ++i) QVERIFY(std::get<Paragraph>(fixed.document.Items().at(i)).runs.at(0).style < base);

    std::string many = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
    // Each paragraph has a size of its own, from \fs102 (51 pt) upwards, so there are five more
    // looks than the bound allows.
    for (int k = 1; k <= kRtfMaxOwnLooks + 5; ++k) many += "\\pard\\fs" + std::to_string(100 + 2 * k) + " x\\par";
    many += "}";
    const RtfReadResult bounded = ReadRtf(many, sheet, RtfLooks::Own);
    QCOMPARE(int(bounded.sheet.textStyles.size()), base + kRtfMaxOwnLooks);
    // The bound limits styles, not text: the paragraphs beyond it are still in the document.
    QCOMPARE(bounded.document.ItemCount(), kRtfMaxOwnLooks + 5);
  }

  // The about box shows the INFO text in its own fonts and sizes: the bold title at 16 pt, the line under
  // it at 11, the rest at 10, all in Arial's stand-in (no longer the report's one monospace size).
  void aboutBoxKeepsTheLooksOfItsText() {
    TFAbout about;
    QList<std::pair<double, bool>> looks;
    const QTextDocument* d = about.RichView->document();
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
      // Blank lines only space the text and say nothing about its looks, so they do not count
      // among the five.
      if (b.text().trimmed().isEmpty()) continue;
      // Only the first fragment is examined, so a change of look later in a line is not noticed
      // here.
      const QTextCharFormat f = b.begin().fragment().charFormat();
      QCOMPARE(f.font().family(), SubstituteFamily(QStringLiteral("Arial")));
      looks << std::make_pair(f.fontPointSize(), f.fontWeight() >= QFont::Bold);
    }
    QCOMPARE(looks.size(), 5);
    QCOMPARE(looks.at(0), std::make_pair(16.0, true));
    QCOMPARE(looks.at(1), std::make_pair(11.0, false));
    for (qsizetype i = 2; i < looks.size(); ++i) QCOMPARE(looks.at(i), std::make_pair(10.0, false));
    // The mask removes the vertical flags, which an alignment value may also hold.
    QCOMPARE(int(d->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask), int(Qt::AlignHCenter));
  }

  void foreignRtfKeepsItsText() {
    // The order of this text matters for the expectations below: heading, body, two pictures, a
    // table of two rows, an unknown group and word, and a page break. The fonts differ in
    // character set, 204 for f0 and 0 for f1, which decides how \'hh bytes are read.
    const char* foreign =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\froman\\fcharset204 Times New Roman;}"
        "{\\f1\\fswiss\\fcharset0 Arial{\\*\\panose 020b0604020202020204};}}"
        "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}"
        "{\\stylesheet{\\s0 Normal;}{\\s1\\qc heading 1;}{\\*\\cs10 Default Paragraph Font;}}"
        "{\\*\\generator Some Writer 1.0;}{\\info{\\title \\'cf\\'f0\\'ee\\'f2\\'ee\\'ea\\'ee\\'eb}{\\author X}}"
        "{\\header \\pard\\plain Колонтитул\\par}"
        "\\paperw11906\\paperh16838\\margl1701\\sectd"
        "\\pard\\plain\\s1\\qc\\f0\\fs32\\b \\'c7\\'e0\\'ea\\'eb\\'fe\\'f7\\'e5\\'ed\\'e8\\'e5\\par"
        "\\pard\\plain\\f0\\fs22 \\'d0\\'e8\\'f2\\'ec {\\i \\'f1\\'e8\\'ed\\'f3\\'f1\\'ee\\'e2\\'fb\\'e9}, "
        "\\uc1\\u1095?\\u1089?\\u1089? 72{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\~\\emdash\\'a0{\\f1 caf\\'e9}\\par"
        "{\\*\\shppict{\\pict\\emfblip 0102}}{\\nonshppict{\\pict\\wmetafile8 0304}}"
        "\\trowd\\cellx2000\\cellx6000\\pard\\intbl A1\\cell B1\\cell\\row"
        "\\trowd\\cellx6000\\pard\\intbl AB2\\cell\\row"
        "\\pard {\\*\\unknowngroup hidden {nested} text}{\\unknownword kept}\\page after the page\\par}";
    const RtfReadResult r = ReadRtf(foreign, PrintStyleSheet());
    QVERIFY(r.isRtf);
    const RichDocument& d = r.document;
    // Heading, body, table, "kept" and "after the page". The header, the info group and the
    // unreadable pictures add no items.
    QCOMPARE(d.ItemCount(), 5);
    const auto& heading = std::get<Paragraph>(d.Items()[0]);
    QCOMPARE(heading.PlainText(), QStringLiteral("Заключение"));
    QCOMPARE(heading.paraStyle, 1);  // centred
    QCOMPARE(heading.runs[0].style, 1);  // bold
    const auto& body = std::get<Paragraph>(d.Items()[1]);
    QCOMPARE(body.PlainText(), QStringLiteral("Ритм синусовый, чсс 721\u00A0\u2014\u00A0café"));
    QCOMPARE(body.runs[1].text, QStringLiteral("синусовый"));
    QCOMPARE(body.runs[1].style, 3);  // italic
    const auto& table = std::get<Table>(d.Items()[2]);
    // The cell edges of both rows form one grid, 2000 and 6000, so there are two columns. The only
    // cell of the second row reaches 6000 and therefore covers both.
    QCOMPARE(table.rows, 2);
    QCOMPARE(table.cols, 2);
    QCOMPARE(table.Cell(0, 1).paragraphs.at(0).PlainText(), QStringLiteral("B1"));
    QCOMPARE(table.Cell(1, 0).paragraphs.at(0).PlainText(), QStringLiteral("AB2"));
    QCOMPARE(table.merges, std::vector<CellMerge>({{1, 0, 1, 2}}));  // a wider cell spans the grid
    const auto& before = std::get<Paragraph>(d.Items()[3]);
    // The group marked \* is dropped with its nested text, while an unknown word in an ordinary
    // group loses only the word. \page ends the paragraph even without a \par before it.
    QCOMPARE(before.PlainText(), QStringLiteral("kept"));  // the text before the break stays on its page
    QVERIFY(!before.pageBreakBefore);
    const auto& after = std::get<Paragraph>(d.Items()[4]);
    QCOMPARE(after.PlainText(), QStringLiteral("after the page"));
    QVERIFY(after.pageBreakBefore);
    // What was left out must be named in the result, so that a caller can tell a lossy reading
    // from a full one.
    for (const char* s : {"group \\header", "group \\info", "group \\generator", "picture \\emfblip",
                          "group \\nonshppict", "group \\unknowngroup", "group \\panose"}) {
      QVERIFY2(r.skipped.contains(QString::fromLatin1(s)), s);
    }
  }

  // The fuzzer's seeds and any input it once broke on (kept under fuzz/crashes/rtf) read without a fault.
  void fuzzCorpusReads() {
    // Guards against a wrong folder, which would make the loop below pass with nothing read. The
    // crash folder has no such minimum.
    QVERIFY(QDir(QStringLiteral(VELTRUM_RTF_CORPUS)).entryList(QDir::Files).size() >= 4);
    for (const QDir& folder : {QDir(QStringLiteral(VELTRUM_RTF_CORPUS)), QDir(QStringLiteral(VELTRUM_RTF_CRASHES))}) {
      for (const QString& name : folder.entryList(QDir::Files)) {
        QFile f(folder.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The length is passed explicitly because the bytes may contain zeros, at which a plain C
        // string would end.
        const RtfReadResult r = ReadRtf(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), PrintStyleSheet());
        // Only names ending in .rtf must give a document with content; for the others it is enough
        // that the call returns.
        if (name.endsWith(QStringLiteral(".rtf"))) QVERIFY2(r.isRtf && !r.document.IsEmpty(), qPrintable(name));
      }
    }
  }

  void brokenInputIsBounded() {
    // Deep nesting: the groups beyond the bound are dropped whole; what follows them is read.
    std::string deep = "{\\rtf1 before";
    // The braces balance, so after the dropped part the reader is back in the outer group and "
    // after" joins the same paragraph.
    deep.append(100000, '{').append("lost").append(100000, '}');
    deep += " after\\par}";
    const RtfReadResult r = ReadRtf(deep, PrintStyleSheet());
    QCOMPARE(std::get<Paragraph>(r.document.Items().at(0)).PlainText(), QStringLiteral("before after"));
    QVERIFY(r.skipped.contains(QStringLiteral("groups nested deeper than %1").arg(kRtfMaxDepth)));

    // Unbalanced and cut short, numbers out of range, a \bin past the end: text kept, no crash.
    const RtfReadResult cut = ReadRtf("{\\rtf1 }}}a\\fs99999999999 b\\u-3913?\\'z\\bin999999 xyz", PrintStyleSheet());
    QCOMPARE(std::get<Paragraph>(cut.document.Items().at(0)).PlainText(), QStringLiteral("ab\uF0B7z"));
    // Cell edges at the ends of the number range: the table is read, its text kept.
    const RtfReadResult wide = ReadRtf("{\\rtf1\\trowd\\cellx-2147483648\\cellx2147483647 a\\cell b\\cell\\row}", PrintStyleSheet());
    // The distance between these two edges is 4294967295 and does not fit a 32-bit int, so widths
    // cannot be computed in that type. The layout of the grid is left open; only the text of the
    // cells is compared.
    const auto& wideTable = std::get<Table>(wide.document.Items().at(0));
    QString cellTexts;
    for (const TableCell& c : wideTable.cells) {
      for (const Paragraph& p : c.paragraphs) cellTexts += p.PlainText();
    }
    QCOMPARE(cellTexts, QStringLiteral("ab"));
    // Input that is not RTF is reported through isRtf, and empty input gives an empty document, so
    // neither case needs a check before the call.
    QVERIFY(!ReadRtf("plain text", PrintStyleSheet()).isRtf);
    QVERIFY(ReadRtf("", PrintStyleSheet()).document.IsEmpty());
  }
};

QTEST_MAIN(RtfTest)
#include "rtf_test.moc"
