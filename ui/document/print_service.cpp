#include "ui/document/print_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <optional>

#include "platform/record_file.h"
#include "ui/document/print_folder.h"
#include "ui/document/paginator.h"

namespace veltrum::ui {

QString PrintStatusText(PrintStatus status) {
  switch (status) {
    case PrintStatus::Printed: return QStringLiteral("Документ напечатан");
    case PrintStatus::NoPrinter: return QStringLiteral("Принтер не установлен. Печать невозможна");
    case PrintStatus::CannotOpenOutput: return QStringLiteral("Не удалось начать печать: принтер или файл недоступен");
    case PrintStatus::Failed: return QStringLiteral("Ошибка при печати. Документ напечатан не полностью");
  }
  return {};
}

std::unique_ptr<QtPrintService> QtPrintService::ToDefaultPrinter() {
  return std::unique_ptr<QtPrintService>(new QtPrintService(QString(), PrintFolder()));
}

std::unique_ptr<QtPrintService> QtPrintService::ToPdf(const QString& pdfPath) {
  return std::unique_ptr<QtPrintService>(new QtPrintService(pdfPath));
}

std::unique_ptr<QPrinter> QtPrintService::MakePrinter(PageOrientation orientation, const QString& file) const {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (file.isEmpty()) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) return nullptr;
    printer->setPrinterName(info.printerName());
  } else {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setResolution(kPdfDpi);
  }
  printer->setPageSize(QPageSize(QPageSize::A4));
  printer->setPageOrientation(orientation == PageOrientation::Portrait ? QPageLayout::Portrait
                                                                       : QPageLayout::Landscape);
  printer->setFullPage(true);  // the paginator places the margins itself
  return printer;
}

PrinterMetrics QtPrintService::Metrics(PageOrientation orientation) const {
  // A PDF printer opens its file only when painting starts: the name here is never written.
  const QString file = folder_.isEmpty() ? pdfPath_ : QDir(folder_).filePath(QStringLiteral("metrics.pdf"));
  const auto printer = MakePrinter(orientation, file);
  if (!printer) return {};
  PrinterMetrics m;
  m.dpiX = printer->logicalDpiX();
  m.dpiY = printer->logicalDpiY();
  m.pageHeightDots = qRound(printer->paperRect(QPrinter::DevicePixel).height());
  m.available = true;
  return m;
}

namespace {

// The PDF writer does not report a failed write (a full disk): the file it left is complete only when
// its last bytes hold the end-of-file marker.
bool PdfComplete(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() < 8) return false;
  constexpr qint64 kTail = 64;
  if (!f.seek(std::max<qint64>(0, f.size() - kTail))) return false;
  return f.read(kTail).trimmed().endsWith("%%EOF");
}

}  // namespace

PrintStatus QtPrintService::Print(const RichDocument& doc, const StyleSheet& sheet, const PrintJob& job) {
  // A PDF is written into a temporary file beside its place, made new before the printer opens it by
  // name, and renamed over it when complete, so a failed job leaves the old file, if any, as it was.
  const QString pdf = folder_.isEmpty() ? pdfPath_ : NextPrintFile(folder_);
  std::optional<TTempFile> partial;
  if (!pdf.isEmpty()) {
    partial.emplace(pdf.toStdString());
    if (partial->Status() != 0) return PrintStatus::CannotOpenOutput;
  }
  const auto printer = MakePrinter(job.orientation, partial ? QString::fromStdString(partial->Path().string()) : QString());
  if (!printer) return PrintStatus::NoPrinter;
  const PrintStatus s = Paint(*printer, doc, sheet, job);
  if (!partial) return s;
  if (s == PrintStatus::Printed && PdfComplete(QString::fromStdString(partial->Path().string())) && partial->Commit() == 0)
    return s;
  return s == PrintStatus::Printed ? PrintStatus::Failed : s;
}

PrintStatus QtPrintService::Paint(QPrinter& printer, const RichDocument& doc, const StyleSheet& sheet,
                                  const PrintJob& job) {
  printer.setDocName(job.title);
  printer.setColorMode(job.grayScale ? QPrinter::GrayScale : QPrinter::Color);
  const int copies = std::max(1, job.copies);
  // A PDF has no copy count of its own: the copies are painted.
  const bool deviceCopies = printer.supportsMultipleCopies();
  if (deviceCopies) {
    printer.setCopyCount(copies);
    printer.setCollateCopies(job.collate);
  }
  const Paginator pages(doc, sheet, job.orientation, job.margins, printer, job.header);
  QPainter painter;
  if (!painter.begin(&printer)) return PrintStatus::CannotOpenOutput;
  const int n = pages.PageCount();
  const int paintedCopies = deviceCopies ? 1 : copies;
  const int outer = job.collate ? paintedCopies : 1;
  const int inner = job.collate ? 1 : paintedCopies;
  bool first = true;
  for (int c = 0; c < outer; ++c) {
    for (int p = 1; p <= n; ++p) {
      for (int k = 0; k < inner; ++k) {
        if (!first && !printer.newPage()) {
          painter.end();
          return PrintStatus::Failed;
        }
        first = false;
        pages.PaintPage(p, painter);
      }
    }
  }
  const bool ended = painter.end();
  return (ended && printer.printerState() != QPrinter::Error) ? PrintStatus::Printed : PrintStatus::Failed;
}

}  // namespace veltrum::ui
