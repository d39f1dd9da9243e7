// Every kind of printed page keeps its content inside the printable area: each page of each print kind,
// written to a PDF and pictured by pdftoppm, has at least 5 mm of bare paper on every side. The
// examination is a recording of the simulated module (its test recordings and long lead included), so
// every report kind has pages; the cards, the journal, the statistics report and the compare-diagnostics
// report are the other kinds.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <fstream>

#include "external_programs.h"
#include "page_margins.h"
#include "platform/codepage.h"
#include "recording_message_boxes.h"
#include "ui/document/print_service.h"
#include "ui/windows/service/compare_diagnostics_form.h"

using namespace veltrum::ui;
using namespace veltrum::ui::testing;

namespace {

constexpr double kLeastMarginMm = 5;  // inside the unprintable border of office printers (3 to 5 mm)
constexpr int kDpi = 127;              // 0.2 mm a pixel
constexpr double kPixelMm = 25.4 / kDpi;

int PageCountOf(const QString& pdf) {
  const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(PdfInfo(pdf));
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

}  // namespace

class PrintMarginsTest : public QObject {
  Q_OBJECT

 private:
  Scratch scratch_;
  QString archive_;

  ProgramRun Tool(const QStringList& args) { return RunProgram(QStringLiteral(VELTRUM_TOOL_PATH), args, 300000); }

  // Every page of the PDF has content, and none of it nearer an edge than 5 mm (less one pixel of the
  // picture).
  void CheckPages(const QString& pdf, const QString& what) {
    const int pages = PageCountOf(pdf);
    QVERIFY2(pages >= 1, qPrintable(what));
    for (int page = 1; page <= pages; ++page) {
      const QString where = QStringLiteral("%1, page %2 of %3").arg(what).arg(page).arg(pages);
      const QImage img = PdfPage(pdf, page, kDpi, scratch_.File(QStringLiteral("page")), true);
      QVERIFY2(!img.isNull(), qPrintable(where));
      const auto m = ContentMargins(img, kDpi);
      QVERIFY2(m, qPrintable(where + QStringLiteral(": blank")));
      QVERIFY2(Least(*m) >= kLeastMarginMm - kPixelMm,
               qPrintable(QStringLiteral("%1: margins %2 %3 %4 %5 mm (left top right bottom)")
                              .arg(where)
                              .arg(m->left, 0, 'f', 1)
                              .arg(m->top, 0, 'f', 1)
                              .arg(m->right, 0, 'f', 1)
                              .arg(m->bottom, 0, 'f', 1)));
    }
  }

 private slots:
  void initTestCase() {
    if (!HaveProgram(QStringLiteral("pdftoppm"))) QSKIP("poppler-utils is not installed");
    archive_ = scratch_.File(QStringLiteral("archive"));
    const QString script = scratch_.File(QStringLiteral("module.json"));
    std::ofstream(script.toStdString()) << "{}";
    QCOMPARE(Tool({"make-archive", archive_, "--size", "3"}).exitCode, 0);
    const auto recorded = Tool({"record", archive_, "--fio", "ИВАНОВ И.И.", "--birth-year", "58", "--sex", "M",
                                "--sim", script});
    QVERIFY2(recorded.exitCode == 0, recorded.err.constData());
  }

  // The tool's runs, each writing one PDF (or one a kind, listed under "reports").
  void toolPrintsStayInside_data() {
    QTest::addColumn<QStringList>("args");
    const QStringList kinds{"--kind", "0", "--kind", "1", "--kind", "2", "--kind", "3", "--kind", "4"};
    QTest::newRow("report kinds, portrait") << (QStringList{"report", "1"} << kinds << "--kind" << "5" << "--kind" << "6");
    QTest::newRow("report kinds, landscape") << (QStringList{"report", "1", "--landscape"} << kinds);
    QTest::newRow("report kinds, 50 mm/s") << QStringList{"report", "1", "--speed", "50", "--kind", "0", "--kind", "2"};
    QTest::newRow("album") << QStringList{"report", "1", "--album", "--kind", "1"};
    QTest::newRow("default report") << QStringList{"report", "1"};
    QTest::newRow("referral cards") << QStringList{"cards", "--pages", "1"};
    QTest::newRow("journal") << QStringList{"journal", "--from", "2000-01-01", "--to", "2099-12-31"};
    QTest::newRow("statistics") << QStringList{"stats", "--add", "1"};
  }
  void toolPrintsStayInside() {
    QFETCH(QStringList, args);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString pdf = scratch_.File(QString(tag).replace(QRegularExpression(QStringLiteral("\\W")), QStringLiteral("_")) +
                                      QStringLiteral(".pdf"));
    args.insert(1, archive_);
    args << "--pdf" << pdf;
    const ProgramRun run = Tool(args);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QJsonArray reports = QJsonDocument::fromJson(run.out).object().value(QStringLiteral("reports")).toArray();
    if (reports.isEmpty()) {
      CheckPages(pdf, tag);
      return;
    }
    for (const QJsonValue& r : reports) {
      CheckPages(r[QStringLiteral("pdf")].toString(), QStringLiteral("kind %1").arg(r[QStringLiteral("kind")].toInt()));
      if (QTest::currentTestFailed()) return;
    }
  }

  // The compare-diagnostics report asks for no margins at all: its two pages still keep off the edges.
  void compareReportStaysInside() {
    RecordingMessageBoxes boxes;
    TForm11 form(boxes);
    for (int i = 1; i <= 120; ++i)
      form.AddLine(veltrum::codepage::Utf8ToAnsi1251(
          QStringLiteral("%1  было: 1.2.1 Синусовый ритм   стало: 1.2.3 Синусовая тахикардия").arg(i, 5).toStdString()));
    const QString pdf = scratch_.File(QStringLiteral("compare.pdf"));
    QCOMPARE(form.Print(QtPrintService::ToPdf(pdf).get()), PrintStatus::Printed);
    QVERIFY(PageCountOf(pdf) >= 2);
    CheckPages(pdf, QStringLiteral("compare report"));
  }
};

QTEST_MAIN(PrintMarginsTest)
#include "print_margins_test.moc"
