/*
 * Lays the body and an optional header out once, in the constructor, as two QTextDocuments
 * measured in pixels of the target device. Painting a page then only moves the painter past the
 * margins and header and draws one clipped strip of the body. RenderPage takes the same path
 * through a scaled painter, so a preview breaks lines and pages as the device does.
 */
#include "ui/document/paginator.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>

#include "ui/document/qt_document.h"

namespace veltrum::ui {
namespace {

std::unique_ptr<QTextDocument> LayOut(const RichDocument& doc, const StyleSheet& sheet, QPaintDevice& device,
                                      double width) {
  auto d = std::make_unique<QTextDocument>();
  RenderToQTextDocument(doc, sheet, *d);
  // The device has to be known before the width is set, because text and pictures are measured at
  // its resolution. The document's own margin is zero since PaintPage moves past the paper margins
  // itself.
  d->documentLayout()->setPaintDevice(&device);
  d->setDocumentMargin(0);
  d->setTextWidth(width);
  return d;
}

// The border a printer cannot print, as its page layout reports it (a PDF writer reports none).
MarginsMm UnprintableBorder(const QPaintDevice& device) {
  const auto* paged = dynamic_cast<const QPagedPaintDevice*>(&device);
  if (paged == nullptr) return {};
  QPageLayout layout = paged->pageLayout();
  layout.setUnits(QPageLayout::Millimeter);
  const QMarginsF m = layout.minimumMargins();
  return {m.left(), m.top(), m.right(), m.bottom()};
}

}  // namespace

Paginator::Paginator(const RichDocument& body, const StyleSheet& sheet, PageOrientation orientation,
                     const MarginsMm& wanted, QPaintDevice& device, const RichDocument* header)
    : dpi_(device.logicalDpiY()) {
  const MarginsMm margins = WithinPrintableArea(wanted, UnprintableBorder(device));
  const double dotsPerMmX = device.logicalDpiX() / 25.4;
  const double dotsPerMmY = device.logicalDpiY() / 25.4;
  paper_ = QSizeF(PaperWidthMm(orientation) * dotsPerMmX, PaperHeightMm(orientation) * dotsPerMmY);
  left_ = margins.left * dotsPerMmX;
  top_ = margins.top * dotsPerMmY;
  const double width = paper_.width() - left_ - margins.right * dotsPerMmX;
  double height = paper_.height() - top_ - margins.bottom * dotsPerMmY;
  if (header != nullptr && !header->IsEmpty()) {
    // The header has no page size, so its height is that of one unbroken column, and it must be
    // known before the body's page height is fixed.
    header_ = LayOut(*header, sheet, device, width);
    headerHeight_ = header_->size().height();
    height -= headerHeight_;
  }
  bodyPage_ = QSizeF(width, std::max(height, dotsPerMmY * 10));  // a header never leaves less than 1 cm
  body_ = LayOut(body, sheet, device, width);
  body_->setPageSize(bodyPage_);
}

Paginator::~Paginator() = default;

int Paginator::PageCount() const { return body_->pageCount(); }

void Paginator::PaintPage(int page, QPainter& painter) const {
  // A page number out of range paints nothing, so RenderPage then returns a blank white image.
  if (page < 1 || page > PageCount()) return;
  QAbstractTextDocumentLayout::PaintContext ctx;
  painter.save();
  painter.translate(left_, top_);
  if (header_) {
    ctx.clip = QRectF(QPointF(0, 0), header_->size());
    header_->documentLayout()->draw(&painter, ctx);
    painter.translate(0, headerHeight_);
  }
  // The body is one tall column of pages: with a page height of 1000, page 3 starts at y = 2000
  // and the painter moves up by that much.
  const double y = (page - 1) * bodyPage_.height();
  painter.setClipRect(QRectF(QPointF(0, 0), bodyPage_), Qt::IntersectClip);
  painter.translate(0, -y);
  // The layout draws every line that touches the clip; a line that starts where the next page starts
  // would land, clipped away but present, in this page's text.
  ctx.clip = QRectF(0, y + 0.5, bodyPage_.width(), bodyPage_.height() - 1);
  body_->documentLayout()->draw(&painter, ctx);
  painter.restore();
}

QImage Paginator::RenderPage(int page, double dpi) const {
  // A layout made at 600 dpi and shown at 150 dpi gets a scale of 0.25.
  const double scale = dpi / dpi_;
  QImage img(qRound(paper_.width() * scale), qRound(paper_.height() * scale), QImage::Format_RGB32);
  img.fill(Qt::white);
  const int dpm = qRound(dpi / 0.0254);
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(scale, scale);
  PaintPage(page, p);
  return img;
}

}  // namespace veltrum::ui
