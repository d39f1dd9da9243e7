/*
 * Finds the bounding box of the pixels darker than the paper and converts its distance from each
 * edge to millimetres.
 */
#include "page_margins.h"

#include <algorithm>

namespace veltrum::ui::testing {

std::optional<PageMarginsMm> ContentMargins(const QImage& page, double dpi, int paper) {
  const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
  // The limits start inverted, so the first content pixel sets all four; right stays -1 on a blank
  // page.
  int left = grey.width(), right = -1, top = grey.height(), bottom = -1;
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x) {
      if (row[x] >= paper) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  const double mmPerPixel = 25.4 / dpi;
  // With width 100 and right 89, 10 blank columns remain: 1 mm at 254 dpi.
  return PageMarginsMm{left * mmPerPixel, top * mmPerPixel, (grey.width() - 1 - right) * mmPerPixel,
                       (grey.height() - 1 - bottom) * mmPerPixel};
}

double Least(const PageMarginsMm& m) { return std::min({m.left, m.top, m.right, m.bottom}); }

}  // namespace veltrum::ui::testing
