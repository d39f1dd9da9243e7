// Printing to PDF: pages, paper, header on every page, page breaks, copies, grey scale, vector pictures,
// failures; the paginator's pages against the PDF and inside the printable area; the default printer when
// there is none.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTest>

#include "external_programs.h"
#include "page_margins.h"
#include "sample_documents.h"
#include "ui/document/page_drawing.h"
#include "ui/document/paginator.h"
#include "ui/document/print_service.h"

using namespace veltrum::ui;
using namespace veltrum::ui::testing;

namespace {

// Prints small documents made in memory to PDF through QtPrintService, then reads the result back
// with the poppler programs (page count, size, text, raster images) and compares it with fixed
// expectations. The helpers above the class build the documents and jobs and parse what pdfinfo
// says; the tests that write files do so in a Scratch folder of their own. Two tests also drive
// the Paginator directly, because the preview and the printed PDF have to agree on page breaks and
// margins. The last two ask a service for its metrics, or for a printer that does not exist,
// without producing output.
const QString kFirst = QStringLiteral("Первая страница отчёта");
const QString kSecond = QStringLiteral("Вторая страница начинается здесь");
const QString kHeader = QStringLiteral("Журнал регистрации ЭКГ с 01.12.2026 по 14.12.2026");

// Page 1 ends at a page break; page 2 overflows onto page 3.
RichDocument ThreePages() {
  RichDocument d;
  d.NewLine(kFirst, 1);
  for (int i = 1; i <= 5; ++i) d.NewLine(QStringLiteral("%1 Иванов И.И.            14/12/26 1950  М").arg(i, 6), 0);
  d.NewLine(kSecond, 2);
  // The break goes to the item added last, so this call has to stand between the kSecond line and
  // the 80 lines that follow it. Moved below the loop, it would split off the last numbered line
  // instead.
  d.PageBreakBeforeLast();
  for (int i = 1; i <= 80; ++i) d.NewLine(QStringLiteral("%1 Петрова А.А.           14/12/26 1961  Ж").arg(i, 6), 0);
  d.NewLine(QStringLiteral("Последняя строка"), 0);
  return d;
}

RichDocument Header() {
  RichDocument h;
  h.NewLine(QStringLiteral("\"Велтрум-12\""), 0);
  h.NewLine(kHeader, 0);
  h.NewLine(QString(70, QChar(0x2014)), 0);
  return h;
}

// The job holds the header as a bare pointer, so the document passed here has to live until Print
// returns. Callers keep it in a named local rather than passing a temporary.
PrintJob JournalJob(const RichDocument* header) {
  PrintJob job;
  job.title = QStringLiteral("Журнал регистрации");
  job.grayScale = true;
  job.margins = {5, 5, 5, 5};
  job.header = header;
  return job;
}

// Returns -1 when pdfinfo prints no page count, as for a file that is absent or unreadable, so a
// broken PDF can't match an expected number of pages.
int PageCountOf(const QString& pdf) {
  const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
  const auto m = re.match(PdfInfo(pdf));
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Page sizes in millimetres as pdfinfo gives them (in points).
QList<QSizeF> PageSizesMm(const QString& pdf, int pages) {
  QList<QSizeF> sizes;
  const QRegularExpression re(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
  auto it = re.globalMatch(PdfInfo(pdf, pages));
  while (it.hasNext()) {
    const auto m = it.next();
    // A point is 1/72 inch: A4 reported as 595 x 842 pts becomes 209.9 x 297.0 mm.
    sizes << QSizeF(m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72);
  }
  return sizes;
}

// Half a millimetre of tolerance covers sizes rounded to whole points, since one point is about
// 0.35 mm.
bool IsSize(const QSizeF& mm, double w, double h) { return std::abs(mm.width() - w) < 0.5 && std::abs(mm.height() - h) < 0.5; }

}  // namespace

class PrintTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs this before the tests and runs none of them if it fails, so a machine without the
  // four programs gives a failure rather than a silent skip.
  void initTestCase() {
    for (const char* p : {"pdfinfo", "pdftotext", "pdftoppm", "pdfimages"}) {
      QVERIFY2(HaveProgram(QString::fromLatin1(p)), "poppler-utils is not installed");
    }
  }

  void threePagesWithHeaderAndBreak() {
    Scratch s;
    const QString pdf = s.File(QStringLiteral("журнал.pdf"));
    const RichDocument header = Header();
    const auto service = QtPrintService::ToPdf(pdf);
    QCOMPARE(service->Print(ThreePages(), PrintStyleSheet(), JournalJob(&header)), PrintStatus::Printed);

    const QString info = PdfInfo(pdf, 3);
    QCOMPARE(PageCountOf(pdf), 3);
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Журнал регистрации\\n"))), qPrintable(info));
    const QList<QSizeF> sizes = PageSizesMm(pdf, 3);
    QCOMPARE(sizes.size(), 3);
    // PDF pages count from 1 and the list from 0, hence sizes[p - 1]. The header text is looked
    // for on all three pages, including page 3, which comes from overflow and not from an explicit
    // break.
    for (int p = 1; p <= 3; ++p) {
      QVERIFY2(IsSize(sizes[p - 1], 210, 297), qPrintable(info));
      const QString text = PdfText(pdf, p, p);
      QVERIFY2(text.contains(kHeader), qPrintable(QStringLiteral("page %1: ").arg(p) + text.left(300)));
    }
    const QString page1 = PdfText(pdf, 1, 1), page2 = PdfText(pdf, 2, 2), page3 = PdfText(pdf, 3, 3);
    QVERIFY(page1.contains(kFirst));
    QVERIFY(!page1.contains(kSecond));  // the break moves the paragraph and all after it
    QVERIFY(page1.contains(QStringLiteral("     5 Иванов")));
    QVERIFY(page2.contains(kSecond));
    // The header has to come before the body in the extracted text, not merely be somewhere on the
    // page.
    QVERIFY(page2.indexOf(kHeader) < page2.indexOf(kSecond));
    QVERIFY(page3.contains(QStringLiteral("Последняя строка")));
    // The PDF has to be the sole entry in the folder, so a temporary file left beside it under a
    // visible name fails the test.
    QCOMPARE(QDir(s.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList{QStringLiteral("журнал.pdf")});

    // The paginator lays the document out the same way for the preview.
    QPrinter reference(QPrinter::HighResolution);
    // The reference device gets the PDF format and the service's own resolution, because the
    // paginator measures against the device it is given; another resolution would change the page
    // size in dots checked below.
    reference.setOutputFormat(QPrinter::PdfFormat);
    reference.setResolution(QtPrintService::kPdfDpi);
    const Paginator pages(ThreePages(), PrintStyleSheet(), PageOrientation::Portrait, {5, 5, 5, 5}, reference, &header);
    QCOMPARE(pages.PageCount(), 3);
    // A4 at 600 dpi: 210 / 25.4 * 600 = 4960.6 and 297 / 25.4 * 600 = 7015.7 dots, with one dot
    // allowed for rounding.
    QVERIFY(std::abs(pages.PaperSize().width() - 4961) <= 1 && std::abs(pages.PaperSize().height() - 7016) <= 1);
    const QImage preview = pages.RenderPage(2, 50);
    // At 50 dpi the same sheet is 413.4 x 584.6 pixels, rounded to 413 x 585.
    QCOMPARE(preview.size(), QSize(413, 585));
    preview.save(s.File(QStringLiteral("preview-2.png")));
  }

  void copiesCollatedOrNot() {
    Scratch s;
    RichDocument two;
    two.NewLine(QStringLiteral("лист один"), 0);
    two.NewLine(QStringLiteral("лист два"), 0);
    two.PageBreakBeforeLast();
    for (const bool collate : {false, true}) {
      const QString pdf = s.File(collate ? QStringLiteral("collated.pdf") : QStringLiteral("uncollated.pdf"));
      PrintJob job;
      job.title = QStringLiteral("Велтрум-12. Направления");
      job.copies = 3;
      job.collate = collate;
      QCOMPARE(QtPrintService::ToPdf(pdf)->Print(two, PrintStyleSheet(), job), PrintStatus::Printed);
      QCOMPARE(PageCountOf(pdf), 6);
      QString order;
      // Reduces the PDF to one digit a page: '1' where the text has "один", '2' for anything else.
      // Two pages in three copies give 121212 when collated and 111222 when not.
      for (int p = 1; p <= 6; ++p) order += PdfText(pdf, p, p).contains(QStringLiteral("один")) ? '1' : '2';
      QCOMPARE(order, collate ? QStringLiteral("121212") : QStringLiteral("111222"));
    }
  }

  // Colours become grey on request; a picture stays vector in the PDF; landscape turns the paper.
  void greyScaleVectorPicturesLandscape() {
    Scratch s;
    StyleSheet sheet = PrintStyleSheet();
    // Style 0 is made red and large so that the heading leaves well over 50 coloured pixels even
    // at the 40 dpi used below. The change is made to a local sheet and doesn't reach the other
    // tests.
    sheet.textStyles[0].color = QColor(220, 0, 0);
    sheet.textStyles[0].size = 40;
    RichDocument d;
    d.NewLine(QStringLiteral("КРАСНЫЙ ТЕКСТ"), 0);
    d.AddPicture(SamplePicture(120, 60));
    for (const bool grey : {false, true}) {
      const QString pdf = s.File(grey ? QStringLiteral("grey.pdf") : QStringLiteral("colour.pdf"));
      PrintJob job;
      job.grayScale = grey;
      job.orientation = PageOrientation::Landscape;
      job.margins = {10, 10, 10, 10};
      QCOMPARE(QtPrintService::ToPdf(pdf)->Print(d, sheet, job), PrintStatus::Printed);
      // value(0) yields an invalid size when pdfinfo gave none, so the check fails instead of
      // reading past the end of an empty list.
      QVERIFY(IsSize(PageSizesMm(pdf, 1).value(0), 297, 210));
      const QImage page = PdfPage(pdf, 1, 40, s.File(grey ? QStringLiteral("grey") : QStringLiteral("colour")));
      // Landscape A4 at 40 dpi: 297 mm is 467.7 pixels and 210 mm is 330.7.
      QCOMPARE(page.size(), QSize(468, 331));
      int reddish = 0, dark = 0;
      // Scans the top quarter, 82 rows or about 52 mm, where the heading stands below its 10 mm
      // margin.
      for (int y = 0; y < page.height() / 4; ++y) {
        for (int x = 0; x < page.width(); ++x) {
          const QRgb c = page.pixel(x, y);
          // Pure heading red (220, 0, 0) passes both tests: red exceeds green by 220, and its grey
          // value is 75, below 160. Turned grey, it stays dark but has equal channels. The dark
          // count therefore proves that text was drawn in both runs, and the reddish count tells
          // them apart.
          if (qRed(c) > qGreen(c) + 60) ++reddish;
          if (qGray(c) < 160) ++dark;
        }
      }
      QVERIFY(dark > 50);
      QCOMPARE(reddish > 50, !grey);
      // pdfimages lists raster images after two header lines: a vector picture has none.
      const QStringList images = QString::fromUtf8(RunProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).out)
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
      QCOMPARE(images.size(), 2);
    }
  }

  // A link planted where the job's temporary file was once made ("<name>.tmp"): never written through;
  // the PDF takes its place and the file the link names keeps its bytes.
  void plantedLinkIsNotFollowed() {
    Scratch s;
    const QString pdf = s.File(QStringLiteral("отчёт.pdf")), victim = s.File(QStringLiteral("victim.txt"));
    {
      QFile v(victim);
      QVERIFY(v.open(QIODevice::WriteOnly));
      v.write("keep");
    }
    QVERIFY(QFile::link(victim, pdf + QStringLiteral(".tmp")));
    QCOMPARE(QtPrintService::ToPdf(pdf)->Print(ThreePages(), PrintStyleSheet(), PrintJob{}), PrintStatus::Printed);
    QFile v(victim);
    QVERIFY(v.open(QIODevice::ReadOnly));
    QCOMPARE(v.readAll(), QByteArray("keep"));
    QVERIFY(!QFileInfo(pdf).isSymLink());
    QCOMPARE(PageCountOf(pdf), 3);
  }

  void failuresAreReported() {
    Scratch s;
    // The parent folder is never created, so the output can't be opened, and the job must not
    // create the folder or the file on its own.
    const QString blocked = s.File(QStringLiteral("нет такой папки/отчёт.pdf"));
    QCOMPARE(QtPrintService::ToPdf(blocked)->Print(ThreePages(), PrintStyleSheet(), PrintJob{}),
             PrintStatus::CannotOpenOutput);
    QVERIFY(!QFile::exists(blocked));
    QVERIFY(!PrintStatusText(PrintStatus::CannotOpenOutput).isEmpty());

    // A file that cannot be replaced keeps its old content: here a folder stands at the place.
    QVERIFY(QDir(s.Path()).mkdir(QStringLiteral("занято.pdf")));
    // Here the parent folder exists and the obstacle is the target itself, which is reported as
    // Failed and not as CannotOpenOutput. The listing after it shows that the folder is still
    // there and no visible leftover joined it.
    QCOMPARE(QtPrintService::ToPdf(s.File(QStringLiteral("занято.pdf")))->Print(ThreePages(), PrintStyleSheet(), PrintJob{}),
             PrintStatus::Failed);
    QCOMPARE(QDir(s.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList{QStringLiteral("занято.pdf")});
  }

  // The paginator keeps every page inside the printable area: the margins asked for, widened on each side
  // to the border the device reports it cannot print and to at least 5 mm. A black picture larger than
  // the paper fills exactly the body of page 1, so its margins are the page's.
  void pagesStayInsideThePrintableArea_data() {
    QTest::addColumn<QMarginsF>("wanted");    // mm, left top right bottom
    QTest::addColumn<QMarginsF>("border");    // reported by the device, mm
    QTest::addColumn<QMarginsF>("expected");  // mm
    QTest::newRow("none asked, none reported") << QMarginsF() << QMarginsF() << QMarginsF(5, 5, 5, 5);
    QTest::newRow("the report's 2 mm at the sides") << QMarginsF(2, 0, 2, 0) << QMarginsF() << QMarginsF(5, 5, 5, 5);
    // Each side takes the largest of the margin asked for, the border and 5 mm: left max(2, 3, 5)
    // = 5, top max(0, 4.2, 5) = 5, right max(2, 8, 5) = 8, bottom max(0, 6.4, 5) = 6.4.
    QTest::newRow("a printer's border wider on two sides")
        << QMarginsF(2, 0, 2, 0) << QMarginsF(3, 4.2, 8, 6.4) << QMarginsF(5, 5, 8, 6.4);
    QTest::newRow("margins wider than the border") << QMarginsF(10, 10, 10, 10) << QMarginsF(6, 6, 6, 6)
                                                   << QMarginsF(10, 10, 10, 10);
  }
  void pagesStayInsideThePrintableArea() {
    QFETCH(QMarginsF, wanted);
    QFETCH(QMarginsF, border);
    QFETCH(QMarginsF, expected);
    // The writer serves as a device to measure against, so it writes to memory. The buffer is
    // declared first because it has to outlive the writer that points to it.
    QBuffer sink;
    QVERIFY(sink.open(QIODevice::WriteOnly));
    QPdfWriter device(&sink);
    device.setResolution(QtPrintService::kPdfDpi);
    // The last argument is the layout's minimum margins, which is how a device states the border
    // it can't print. The same values are passed as the margins themselves, since those may not be
    // smaller than the minimum.
    QVERIFY(device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, border,
                                             QPageLayout::Millimeter, border)));
    // At 600 units an inch the drawing is 254 x 338.7 mm, larger than A4 both ways, so it reaches
    // all four sides of the body.
    auto black = std::make_shared<PageDrawing>(6000, 8000, 600);
    QImage ink(4, 4, QImage::Format_RGB32);
    ink.fill(Qt::black);
    black->AddImage(QRectF(0, 0, 6000, 8000), ink);
    RichDocument d;
    d.AddPicture(black);
    const Paginator pages(d, PrintStyleSheet(), PageOrientation::Portrait,
                          {wanted.left(), wanted.top(), wanted.right(), wanted.bottom()}, device);
    constexpr int kDpi = 254;  // 0.1 mm a pixel
    const auto m = ContentMargins(pages.RenderPage(1, kDpi), kDpi);
    QVERIFY(m);
    const QString got = QStringLiteral("%1 %2 %3 %4").arg(m->left).arg(m->top).arg(m->right).arg(m->bottom);
    // The tolerance of 0.15 mm is a pixel and a half at this resolution; the message carries all
    // four margins whichever side fails.
    for (const auto& [measured, want] : {std::pair{m->left, expected.left()}, {m->top, expected.top()},
                                         {m->right, expected.right()}, {m->bottom, expected.bottom()}})
      QVERIFY2(std::abs(measured - want) <= 0.15, qPrintable(got));
  }

  void metricsOfThePdf() {
    // The service is asked for metrics and never prints, so the relative file name doesn't matter.
    const auto pdf = QtPrintService::ToPdf(QStringLiteral("unused.pdf"));
    const auto portrait = pdf->Metrics(PageOrientation::Portrait);
    QVERIFY(portrait.available);
    QCOMPARE(portrait.dpiX, 600);
    QCOMPARE(portrait.dpiY, 600);
    QVERIFY(std::abs(portrait.pageHeightDots - 7016) <= 1);  // 297 mm (842 pt)
    // 210 mm is 4960.6 dots but 595 whole points are 4958.3, so a tolerance of 3 accepts a height
    // derived either way.
    const int landscape = pdf->Metrics(PageOrientation::Landscape).pageHeightDots;
    QVERIFY2(std::abs(landscape - 4961) <= 3, qPrintable(QString::number(landscape)));  // 210 mm (595 pt)
  }

  void defaultPrinterWhenThereIsNone() {
    // The test runs solely on machines without a default printer; elsewhere Print would put real
    // paper out.
    if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("a printer is installed: nothing is sent to it by a test");
    const auto service = QtPrintService::ToDefaultPrinter();
    QCOMPARE(service->Print(ThreePages(), PrintStyleSheet(), PrintJob{}), PrintStatus::NoPrinter);
    QVERIFY(!service->Metrics(PageOrientation::Portrait).available);
  }
};

QTEST_MAIN(PrintTest)
#include "print_test.moc"
