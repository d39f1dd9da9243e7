#pragma once
// Small drawing steps of the trace view: the display colours as Qt colours, the lightened and
// darkened button fills, anti-aliased points at sub-pixel places, the plaque and the label shadow.
#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

namespace veltrum::ui {

/// SetupColors[index] (0x00BBGGRR) as an opaque colour; the bits above the blue byte are ignored.
QColor SetupColor(int index);
/// Each of red, green and blue plus 128 (at most 255), or minus 128 (at least 0).
QColor Lightened128(const QColor& c);
QColor Darkened128(const QColor& c);

/// An anti-aliased point at (x, y), pixel (i, j) standing at whole coordinates: the colour is spread
/// over the up to four pixels around the place by their nearness. Places outside the image are skipped.
void BlendPointF(QImage& image, double x, double y, const QColor& color);

/// The plaque octagon inside r, filled and outlined (either colour may be transparent).
void DrawPlaque(QPainter& p, const QRect& r, const QColor& fill, const QColor& outline);

/// One pass of the label shadow's 5 × 5 kernel (1 4 6 4 1 / 4 16 40 16 4 / 6 40 80 40 6 /
/// 4 16 40 16 4 / 1 4 6 4 1) / 256 over a premultiplied image; channels are limited to 255, since the
/// kernel's weights add up to more than 256.
void BlurShadowPass(QImage& image);

}  // namespace veltrum::ui
