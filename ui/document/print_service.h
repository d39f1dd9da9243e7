#pragma once
// Printing of rich-text documents behind one interface: to the system's default printer or to a PDF file
// (600 dpi, A4: the values the drawing code assumes when there is no printer). A failure returns its
// status; nothing is reported as printed that was not.
#include <QString>

#include <memory>

#include "archive/glob.h"
#include "ui/document/page_setup.h"
#include "ui/document/rich_document.h"
#include "ui/document/style_sheet.h"

class QPrinter;

namespace veltrum::ui {

struct PrintJob {
  QString title;          ///< the job's name in the printer queue, the PDF's title
  int copies = 1;
  bool collate = false;   ///< copies one after the other (else each page that many times)
  bool grayScale = false;
  PageOrientation orientation = PageOrientation::Portrait;
  MarginsMm margins;
  const RichDocument* header = nullptr;  ///< printed at the top of every page, in the document's sheet
};

enum class PrintStatus {
  Printed,
  NoPrinter,         ///< no default printer is installed
  CannotOpenOutput,  ///< the printer or the file could not be opened
  Failed,            ///< the job broke off
};

/// Russian text of a status for the user.
QString PrintStatusText(PrintStatus status);

class PrintService {
 public:
  virtual ~PrintService() = default;
  virtual PrintStatus Print(const RichDocument& doc, const StyleSheet& sheet, const PrintJob& job) = 0;
  /// Resolution and page height of the target in an orientation, for drawings made in printer pixels;
  /// not available when there is no printer.
  virtual PrinterMetrics Metrics(PageOrientation orientation) const = 0;
};

/// The print service on Qt: a PDF file when `pdfPath` is given, else the default printer (or the next
/// file of the print folder, when one is set: ui/document/print_folder.h).
class QtPrintService : public PrintService {
 public:
  static constexpr int kPdfDpi = 600;

  static std::unique_ptr<QtPrintService> ToDefaultPrinter();
  static std::unique_ptr<QtPrintService> ToPdf(const QString& pdfPath);

  PrintStatus Print(const RichDocument& doc, const StyleSheet& sheet, const PrintJob& job) override;
  PrinterMetrics Metrics(PageOrientation orientation) const override;

 private:
  explicit QtPrintService(QString pdfPath, QString folder = QString())
      : pdfPath_(std::move(pdfPath)), folder_(std::move(folder)) {}
  /// A printer set up for the target (a PDF into `file`) and an A4 page; null when there is no printer.
  std::unique_ptr<QPrinter> MakePrinter(PageOrientation orientation, const QString& file) const;
  static PrintStatus Paint(QPrinter& printer, const RichDocument& doc, const StyleSheet& sheet, const PrintJob& job);

  QString pdfPath_;
  QString folder_;  ///< the print folder standing in for the default printer; empty: the real one
};

}  // namespace veltrum::ui
