// Our RTF as another program reads it: LibreOffice converts a report to UTF-8 text, HTML and PDF (a private
// profile in the test's scratch folder). Skipped only when LibreOffice is not installed.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "external_programs.h"
#include "sample_documents.h"
#include "ui/document/rtf_writer.h"

using namespace veltrum::ui;
using namespace veltrum::ui::testing;

namespace {

// A file that cannot be opened gives an empty string, so a missing conversion shows up in the
// checks of the calling test rather than here.
QString ReadUtf8(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString s = QString::fromUtf8(f.readAll());
  // A byte order mark left in place would become part of the first line, and the whole-line
  // comparison in textInOrderByteForByte would miss that line.
  if (s.startsWith(QChar(0xFEFF))) s.remove(0, 1);
  return s;
}

// The texts a reader must find, in document order: every paragraph and every table cell.
QStringList TextsInOrder(const RichDocument& d) {
  // Pictures add nothing to the list. Cells are taken in their stored order, and an empty
  // paragraph gives an empty string, which the caller has to skip.
  QStringList texts;
  for (const auto& item : d.Items()) {
    if (const auto* p = std::get_if<Paragraph>(&item)) texts << p->PlainText();
    if (const auto* t = std::get_if<Table>(&item)) {
      for (const auto& cell : t->cells) {
        for (const auto& p : cell.paragraphs) texts << p.PlainText();
      }
    }
  }
  return texts;
}

// True when `text` stands inside an open <tag> of the HTML.
bool Inside(const QString& html, const QString& text, const QString& tag) {
  // Only the first occurrence of the text is judged: it is inside when the last opening tag before
  // it comes later than the last closing one. In "<b>1950</b>, год" the year has an opening tag at
  // 0 and no closing tag (-1), so it is inside; for ", год" the closing tag is the later one. The
  // tag is matched without attributes, and absent text gives false.
  const auto at = html.indexOf(text);
  if (at < 0) return false;
  const auto open = html.lastIndexOf(QStringLiteral("<%1>").arg(tag), at);
  const auto close = html.lastIndexOf(QStringLiteral("</%1>").arg(tag), at);
  return open >= 0 && open > close;
}

}  // namespace

class RtfLibreOfficeTest : public QObject {
  Q_OBJECT

 private:
  Scratch scratch_;
  QString report_, landscape_;

  // One conversion of some files into the scratch folder.
  void Convert(const QString& filter, const QStringList& files) {
    // With a profile of its own the run does not hand its job to a LibreOffice that is already
    // open, and it does not touch the user's settings.
    QStringList args = {QStringLiteral("-env:UserInstallation=file://") + scratch_.File(QStringLiteral("profile")),
                        QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"),
                        scratch_.File(QStringLiteral("out"))};
    args << files;
    const ProgramRun r = RunProgram(QStringLiteral("soffice"), args, 240000);
    // A failure here leaves only Convert, so initTestCase goes on to its next conversion; the
    // recorded failure still keeps the test functions from running.
    QVERIFY2(r.exitCode == 0, r.err.constData());
  }

 private slots:
  // All conversions are made once here, and the tests below only read their results from the "out"
  // folder. A skip at this point skips the whole class.
  void initTestCase() {
    if (!HaveProgram(QStringLiteral("soffice"))) QSKIP("LibreOffice (libreoffice-writer-nogui) is not installed");
    // Once LibreOffice is present, a missing pdfinfo is a failure and not a skip, because the PDF
    // test depends on it.
    QVERIFY(HaveProgram(QStringLiteral("pdfinfo")));
    report_ = scratch_.File(QStringLiteral("report.rtf"));
    landscape_ = scratch_.File(QStringLiteral("landscape.rtf"));
    QCOMPARE(SaveRtfFile(report_.toStdString(), SampleReport(), PrintStyleSheet(), PageOrientation::Portrait), 0);
    QCOMPARE(SaveRtfFile(landscape_.toStdString(), SampleReport(), PrintStyleSheet(), PageOrientation::Landscape), 0);
    // The part before the first colon is the extension of the result, hence out/report.txt; the
    // rest names the export filter and its encoding.
    Convert(QStringLiteral("txt:Text (encoded):UTF8"), {report_});
    Convert(QStringLiteral("html"), {report_});
    Convert(QStringLiteral("pdf"), {report_, landscape_});
  }

  void textInOrderByteForByte() {
    const QStringList lines = ReadUtf8(scratch_.File(QStringLiteral("out/report.txt"))).split(QLatin1Char('\n'));
    qsizetype at = 0;
    // The search resumes one line after the last hit, so texts in the wrong order fail and two
    // equal texts need two lines of their own. A whole line must be equal, so blanks within it
    // count too.
    for (const QString& expected : TextsInOrder(SampleReport())) {
      if (expected.isEmpty()) continue;
      const auto found = lines.indexOf(expected, at);
      QVERIFY2(found >= 0, qPrintable(QStringLiteral("not found in order: \"%1\"").arg(expected)));
      at = found + 1;
    }
  }

  void htmlHasMergesStylesAndThePicture() {
    // The HTML breaks long lines wherever a blank stands.
    const QString html = ReadUtf8(scratch_.File(QStringLiteral("out/report.html"))).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    QVERIFY(!html.isEmpty());
    // The part (?:(?!</td>).)* cannot step over a closing </td>, so the span and the text must
    // belong to the same cell.
    const QRegularExpression span9(QStringLiteral("<td[^>]*colspan=\"9\"[^>]*>(?:(?!</td>).)*АМПЛИТУДЫ \\(мм 10 мм/мВ \\)"),
                                   QRegularExpression::DotMatchesEverythingOption);
    QVERIFY(span9.match(html).hasMatch());
    const QRegularExpression rows2(QStringLiteral("<td[^>]*rowspan=\"2\"[^>]*>(?:(?!</td>).)*Отв\\."),
                                   QRegularExpression::DotMatchesEverythingOption);
    QVERIFY(rows2.match(html).hasMatch());

    // Bold and italic are tested both ways, present and absent: the text in style 3, for instance,
    // must stand in <i> but not in <b>.
    QVERIFY(Inside(html, QStringLiteral("1950"), QStringLiteral("b")));                      // style 1
    QVERIFY(!Inside(html, QStringLiteral(", год рожд."), QStringLiteral("b")));              // style 0
    QVERIFY(Inside(html, QStringLiteral("КОМПЬЮТЕРНОЕ ЗАКЛЮЧЕНИЕ"), QStringLiteral("b")));   // style 2
    QVERIFY(Inside(html, QStringLiteral("КОМПЬЮТЕРНОЕ ЗАКЛЮЧЕНИЕ"), QStringLiteral("i")));
    QVERIFY(Inside(html, QStringLiteral("Скрининг:"), QStringLiteral("i")));                 // style 3
    QVERIFY(!Inside(html, QStringLiteral("Скрининг:"), QStringLiteral("b")));
    QVERIFY(!Inside(html, QStringLiteral("Ритм синусовый"), QStringLiteral("i")));

    // The picture at its size: HTML gives it in pixels of 96 per inch.
    const QRegularExpression img(QStringLiteral("<img[^>]*width=\"(\\d+)\"[^>]*height=\"(\\d+)\""));
    const auto m = img.match(html);
    QVERIFY(m.hasMatch());
    // A width of 60 mm is 226.8 pixels, so a whole 227 gives 60.06 mm; the tolerance of 0.5 mm
    // leaves room for such rounding.
    const double widthMm = m.captured(1).toDouble() * 25.4 / 96, heightMm = m.captured(2).toDouble() * 25.4 / 96;
    QVERIFY2(std::abs(widthMm - 60) <= 0.5 && std::abs(heightMm - 40) <= 0.5,
             qPrintable(QStringLiteral("%1 x %2 mm").arg(widthMm).arg(heightMm)));
  }

  void pdfPagesInBothOrientations_data() {
    QTest::addColumn<QString>("pdf");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::newRow("portrait") << "out/report.pdf" << 210.0 << 297.0;
    QTest::newRow("landscape") << "out/landscape.pdf" << 297.0 << 210.0;
  }
  void pdfPagesInBothOrientations() {
    QFETCH(QString, pdf);
    QFETCH(double, width);
    QFETCH(double, height);
    const QString info = PdfInfo(scratch_.File(pdf), 2);
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))), qPrintable(info));  // the page break
    // pdfinfo reports page sizes in points, 72 to the inch: 595 x 842 points come to about 209.9 x
    // 297.0 mm.
    const QRegularExpression size(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    auto it = size.globalMatch(info);
    int pages = 0;
    while (it.hasNext()) {
      const auto m = it.next();
      QVERIFY(std::abs(m.captured(1).toDouble() * 25.4 / 72 - width) < 0.5);
      QVERIFY(std::abs(m.captured(2).toDouble() * 25.4 / 72 - height) < 0.5);
      ++pages;
    }
    // Without this count the loop would pass when the pattern matched nothing.
    QCOMPARE(pages, 2);
    // The second page starts with the paragraph after the break.
    QVERIFY(PdfText(scratch_.File(pdf), 2, 2).trimmed().startsWith(QStringLiteral("Вторая страница")));
  }
};

QTEST_MAIN(RtfLibreOfficeTest)
#include "rtf_libreoffice_test.moc"
