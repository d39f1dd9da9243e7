/*
 * Shows one page of a Paginator at a time, scaled, inside a scroll area. SetPages, ZoomFullPage
 * and a resize in full-page mode lead to Relayout, which picks the scale and sizes the canvas,
 * while SetCurrentPage only repaints. The canvas holds no page state of its own: it reads the
 * pages, the page number and the scale from its owner at each paint.
 */
#include "ui/windows/print/print_preview_view.h"

#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "ui/document/paginator.h"

namespace veltrum::ui {

double FullPageScale(const QSizeF& paper, const QSize& viewport) {
  const double room = 2.0 * (kPreviewMargin + kPreviewPageBorder);
  // A 2000 x 3000 paper in a 618 x 918 viewport leaves 600 x 900 after 18 pixels of edges, so the
  // scale is 0.3.
  const double w = viewport.width() - room, h = viewport.height() - room;
  if (paper.width() <= 0 || paper.height() <= 0 || w <= 0 || h <= 0) return 0;
  return std::min(w / paper.width(), h / paper.height());
}

QRect PageRect(const QSizeF& paper, double scale) {
  const int edge = kPreviewMargin + kPreviewPageBorder;
  return QRect(edge, edge, qRound(paper.width() * scale), qRound(paper.height() * scale));
}

class TRVPrintPreview::Canvas : public QWidget {
 public:
  explicit Canvas(TRVPrintPreview& owner) : QWidget(&owner), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(128, 128, 128));
    const Paginator* pages = owner_.pages_;
    if (!pages || owner_.scale_ <= 0) return;
    const QRect page = PageRect(pages->PaperSize(), owner_.scale_);
    p.setPen(QPen(Qt::black, kPreviewPageBorder));
    // The outline falls just outside the page: for a page at 9, 9 it starts at 8, 8, so the white
    // fill below does not cover it.
    p.drawRect(page.adjusted(-1, -1, 0, 0));
    p.fillRect(page, Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The clip is set in canvas pixels; after the next two calls the painter works in the paper's
    // own units.
    p.setClipRect(page);
    p.translate(page.topLeft());
    p.scale(owner_.scale_, owner_.scale_);
    pages->PaintPage(owner_.page_, p);
  }

 private:
  TRVPrintPreview& owner_;
};

TRVPrintPreview::TRVPrintPreview(QWidget* parent) : QScrollArea(parent), canvas_(new Canvas(*this)) {
  setWidget(canvas_);
  setWidgetResizable(false);
  setAlignment(Qt::AlignCenter);
  setBackgroundRole(QPalette::Dark);
  verticalScrollBar()->setSingleStep(kPreviewWheelStep);
  horizontalScrollBar()->setSingleStep(kPreviewWheelStep);
}

void TRVPrintPreview::SetPages(const Paginator* pages) {
  pages_ = pages;
  page_ = 1;
  Relayout();
  emit PageChanged();
}

int TRVPrintPreview::PageCount() const { return pages_ ? pages_->PageCount() : 0; }

void TRVPrintPreview::SetCurrentPage(int page) {
  // std::clamp needs an upper bound not below the lower one, so without pages the range is 1 .. 1.
  page = std::clamp(page, 1, std::max(1, PageCount()));
  if (page == page_) return;
  page_ = page;
  canvas_->update();
  emit PageChanged();
}

void TRVPrintPreview::ZoomFullPage() {
  fullPage_ = true;
  Relayout();
}

void TRVPrintPreview::Relayout() {
  if (!pages_) {
    canvas_->resize(viewport()->size());
    canvas_->update();
    return;
  }
  if (fullPage_) scale_ = FullPageScale(pages_->PaperSize(), viewport()->size());
  const QRect page = PageRect(pages_->PaperSize(), scale_);
  const int edge = kPreviewMargin + kPreviewPageBorder;
  canvas_->resize(page.width() + 2 * edge, page.height() + 2 * edge);
  canvas_->update();
}

void TRVPrintPreview::wheelEvent(QWheelEvent* e) {
  // One notch (120 eighths of a degree) scrolls one step.
  const int steps = e->angleDelta().y() / 120;
  // A delta of 240 gives 2 steps and moves the view up 40 pixels.
  verticalScrollBar()->setValue(verticalScrollBar()->value() - steps * kPreviewWheelStep);
  e->accept();
}

void TRVPrintPreview::resizeEvent(QResizeEvent* e) {
  QScrollArea::resizeEvent(e);
  if (fullPage_) Relayout();
}

}  // namespace veltrum::ui
