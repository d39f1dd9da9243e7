#pragma once
// Splits a rich-text document into A4 pages laid out for one device (a printer, a PDF) and paints any
// page: the optional header document at the top of every page, the body's share of the page below it.
// The body honours the page breaks of its items; lines are never cut between two pages. Every page keeps
// its content inside the printer's printable area, whatever margins the document asks for.
#include <QImage>
#include <QSizeF>

#include <memory>

#include "ui/document/page_setup.h"
#include "ui/document/rich_document.h"
#include "ui/document/style_sheet.h"

class QPaintDevice;
class QPainter;
class QTextDocument;

namespace veltrum::ui {

class Paginator {
 public:
  /// Lays out `body` (and `header`, both in `sheet`) for pages of `device`, whose resolution the layout
  /// uses, inside the margins asked for as widened to the device's printable area (WithinPrintableArea,
  /// with the border a printer reports). The documents are copied; `device` must outlive the paginator.
  Paginator(const RichDocument& body, const StyleSheet& sheet, PageOrientation orientation, const MarginsMm& wanted,
            QPaintDevice& device, const RichDocument* header = nullptr);
  ~Paginator();
  Paginator(const Paginator&) = delete;
  Paginator& operator=(const Paginator&) = delete;

  int PageCount() const;
  /// The paper in pixels of the device.
  QSizeF PaperSize() const { return paper_; }
  double Dpi() const { return dpi_; }

  /// Paints page `page` (1 .. PageCount) with the paper's top-left corner at the painter's origin, in
  /// pixels of the device.
  void PaintPage(int page, QPainter& painter) const;

  /// Page `page` on white at `dpi` (a preview, a check by eye).
  QImage RenderPage(int page, double dpi) const;

 private:
  std::unique_ptr<QTextDocument> body_;
  std::unique_ptr<QTextDocument> header_;
  QSizeF paper_;
  double dpi_ = 0;
  double left_ = 0, top_ = 0, headerHeight_ = 0;
  QSizeF bodyPage_;
};

}  // namespace veltrum::ui
