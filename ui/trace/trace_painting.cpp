/*
 * BlendPointF and BlurShadowPass work straight on a QImage's scan lines, read as 32-bit QRgb,
 * while DrawPlaque goes through a QPainter. The colour helpers only compute values. No state is
 * kept between calls, so the order of calls matters only through the picture itself: a second blur
 * pass spreads the result of the first.
 */
#include "ui/trace/trace_painting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "archive/setup_colors.h"
#include "ui/trace/trace_geometry.h"

namespace veltrum::ui {

// The index goes to the table without a check here, so the caller must keep it in range.
QColor SetupColor(int index) {
  const TColor c = SetupColors()[index];
  return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

QColor Lightened128(const QColor& c) {
  return QColor(std::min(255, c.red() + 128), std::min(255, c.green() + 128), std::min(255, c.blue() + 128));
}

QColor Darkened128(const QColor& c) {
  return QColor(std::max(0, c.red() - 128), std::max(0, c.green() - 128), std::max(0, c.blue() - 128));
}

namespace {

// Blends colour c at coverage w (0..1) over pixel (x, y) of a 32-bit image.
void BlendPixel(QImage& image, int x, int y, const QColor& c, double w) {
  // This test lets BlendPointF pass neighbours beyond the image edge. A zero weight leaves the
  // pixel wholly untouched, its alpha included.
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height() || w <= 0) return;
  QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
  const QRgb old = line[x];
  auto mix = [w](int from, int to) { return static_cast<int>(std::lround(from + (to - from) * w)); };
  // qRgb sets alpha to 255, so a blended pixel ends up opaque. A channel going from 200 to 100 at
  // w = 0.25 becomes 175.
  line[x] = qRgb(mix(qRed(old), c.red()), mix(qGreen(old), c.green()), mix(qBlue(old), c.blue()));
}

}  // namespace

void BlendPointF(QImage& image, double x, double y, const QColor& color) {
  // Floor, not a cast, keeps places just left of or above the image right: x = -0.25 gives pixel
  // -1 with ax = 0.75, so column 0 still gets its three quarters.
  const double fx = std::floor(x), fy = std::floor(y);
  const double ax = x - fx, ay = y - fy;
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  // The four weights add up to 1. For (2.25, 3.5) they are 0.375 at (2, 3), 0.125 at (3, 3), 0.375
  // at (2, 4) and 0.125 at (3, 4).
  BlendPixel(image, ix, iy, color, (1 - ax) * (1 - ay));
  BlendPixel(image, ix + 1, iy, color, ax * (1 - ay));
  BlendPixel(image, ix, iy + 1, color, (1 - ax) * ay);
  BlendPixel(image, ix + 1, iy + 1, color, ax * ay);
}

void DrawPlaque(QPainter& p, const QRect& r, const QColor& fill, const QColor& outline) {
  const QPolygon octagon = PlaquePolygon(r);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPolygon(octagon);
  p.setBrush(Qt::NoBrush);
  // Width 0 is Qt's cosmetic pen, one pixel wide whatever the painter's scale.
  p.setPen(QPen(outline, 0));
  p.drawPolygon(octagon);
  p.restore();
}

void BlurShadowPass(QImage& image) {
  static constexpr int kKernel[5][5] = {{1, 4, 6, 4, 1},
                                        {4, 16, 40, 16, 4},
                                        {6, 40, 80, 40, 6},
                                        {4, 16, 40, 16, 4},
                                        {1, 4, 6, 4, 1}};
  const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The result goes into a new buffer, so src keeps the unblurred pixels that later neighbours
  // still need. The caller's image changes to this format.
  image = QImage(src.size(), QImage::Format_ARGB32_Premultiplied);
  const int w = src.width(), h = src.height();
  for (int y = 0; y < h; ++y) {
    QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      int sum[4] = {0, 0, 0, 0};
      for (int j = -2; j <= 2; ++j) {
        // Neighbours outside the image add nothing, as if transparent, so the borders come out
        // weaker.
        if (y + j < 0 || y + j >= h) continue;
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y + j));
        for (int i = -2; i <= 2; ++i) {
          if (x + i < 0 || x + i >= w) continue;
          const int k = kKernel[j + 2][i + 2];
          const QRgb v = in[x + i];
          sum[0] += k * qAlpha(v);
          sum[1] += k * qRed(v);
          sum[2] += k * qGreen(v);
          sum[3] += k * qBlue(v);
        }
      }
      // The weights add up to 364, so an even alpha of 100 becomes 142 away from the borders, and
      // 255 would become 362 without the limit.
      const int a = std::min(255, sum[0] / 256);
      // Premultiplied colour never exceeds its alpha.
      auto ch = [a](int s) { return std::min(a, s / 256); };
      out[x] = qRgba(ch(sum[1]), ch(sum[2]), ch(sum[3]), a);
    }
  }
}

}  // namespace veltrum::ui
