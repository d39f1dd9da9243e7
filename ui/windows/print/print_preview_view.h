#pragma once
// The preview control of the print preview: the pages of a Paginator (laid out at the print service's
// resolution) shown one at a time, scaled, on a grey field with a page border of 1 pixel; the wheel
// scrolls 20 pixels a step. The geometry is in pure functions.
#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <QSizeF>

namespace veltrum::ui {

class Paginator;

/// The wheel step of the preview in pixels.
constexpr int kPreviewWheelStep = 20;
/// The page border in pixels, and the grey margin around the page.
constexpr int kPreviewPageBorder = 1;
constexpr int kPreviewMargin = 8;

/// The scale (screen pixels per device pixel) that shows the whole page of `paper` (device pixels) in a
/// viewport, with the margin and border around it; 0 for an empty paper or viewport.
double FullPageScale(const QSizeF& paper, const QSize& viewport);
/// The rectangle of the page (inside its border) in a canvas of the page at `scale`.
QRect PageRect(const QSizeF& paper, double scale);

class TRVPrintPreview : public QScrollArea {
  Q_OBJECT

 public:
  explicit TRVPrintPreview(QWidget* parent = nullptr);

  /// The pages to show (null: none); goes to page 1. The paginator must outlive its use here.
  void SetPages(const Paginator* pages);
  int PageCount() const;
  int CurrentPage() const { return page_; }
  /// Goes to a page (clamped to 1 .. PageCount).
  void SetCurrentPage(int page);
  /// Zooms so the whole page is in view.
  void ZoomFullPage();
  double Scale() const { return scale_; }

 signals:
  void PageChanged();

 protected:
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  class Canvas;
  void Relayout();

  Canvas* canvas_;
  const Paginator* pages_ = nullptr;
  int page_ = 1;
  double scale_ = 0;
  bool fullPage_ = true;
};

}  // namespace veltrum::ui
