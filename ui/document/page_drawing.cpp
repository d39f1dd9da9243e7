/*
 * Records lines, text and images in call order and replays them through a visitor onto a painter,
 * so later commands cover earlier ones. Text is measured and drawn with the font from ResolveFont,
 * so widths taken during layout fit the replay. ToImage is a replay onto a white raster.
 */
#include "ui/document/page_drawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

#include "ui/document/font_table.h"

namespace veltrum::ui {

void PageDrawing::AddPolyline(std::vector<QPointF> points, const DrawPen& pen) {
  // A single point makes no line, so it is dropped rather than stored.
  if (points.size() < 2) return;
  commands_.emplace_back(Polyline{std::move(points), pen});
}

void PageDrawing::AddText(QPointF at, const QString& text, const DrawFont& font, const QColor& color) {
  if (text.isEmpty()) return;
  commands_.emplace_back(Text{at, text, font, color});
}

void PageDrawing::AddImage(const QRectF& target, const QImage& image) {
  if (image.isNull()) return;
  commands_.emplace_back(Image{target, image});
}

QFont PageDrawing::ResolveFont(const DrawFont& font) const {
  return MakeFontForDpi(font.name, font.size, font.bold, font.italic, dpi_);
}

double PageDrawing::TextWidth(const QString& text, const DrawFont& font) const {
  return QFontMetricsF(ResolveFont(font)).horizontalAdvance(text);
}

double PageDrawing::TextHeight(const DrawFont& font) const { return QFontMetricsF(ResolveFont(font)).height(); }

namespace {

struct ReplayCommand {
  QPainter& p;
  const PageDrawing& d;

  void operator()(const PageDrawing::Polyline& c) const {
    QPen pen(c.pen.color, c.pen.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF(QList<QPointF>(c.points.begin(), c.points.end())));
  }
  void operator()(const PageDrawing::Text& c) const {
    const QFont f = d.ResolveFont(c.font);
    p.setFont(f);
    p.setPen(c.color);
    // drawText takes the baseline, while `at` is the top of the cell, so the ascent is added.
    p.drawText(QPointF(c.at.x(), c.at.y() + QFontMetricsF(f).ascent()), c.text);
  }
  void operator()(const PageDrawing::Image& c) const { p.drawImage(c.target, c.image); }
};

}  // namespace

void PageDrawing::Replay(QPainter& painter, const QRectF& target) const {
  // A default-constructed drawing has zero size and would divide by zero in the scale below.
  if (width_ <= 0 || height_ <= 0) return;
  painter.save();
  painter.translate(target.topLeft());
  painter.scale(target.width() / width_, target.height() / height_);
  // Set after the scale, the clip is in drawing pixels; intersecting keeps a clip the caller
  // already set.
  painter.setClipRect(QRectF(0, 0, width_, height_), Qt::IntersectClip);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  for (const auto& c : commands_) std::visit(ReplayCommand{painter, *this}, c);
  painter.restore();
}

QImage PageDrawing::ToImage(double dpi) const {
  // The drawing's own resolution cancels out: 4960 pixels at 600 dpi are about 210 mm, which gives
  // 1240 pixels at 150 dpi.
  const int w = std::max(1, qRound(WidthMm() * dpi / 25.4));
  const int h = std::max(1, qRound(HeightMm() * dpi / 25.4));
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(Qt::white);
  const int dpm = qRound(dpi / 0.0254);
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  QPainter p(&img);
  Replay(p, QRectF(0, 0, w, h));
  return img;
}

}  // namespace veltrum::ui
