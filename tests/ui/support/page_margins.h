#pragma once
// The margins of a printed page as measured on a picture of it: how far the content (any pixel darker than
// the paper, anti-aliased edges included) lies from each edge of the paper, in millimetres.
#include <QImage>

#include <optional>

namespace veltrum::ui::testing {

struct PageMarginsMm {
  double left = 0, top = 0, right = 0, bottom = 0;
};

/// The content's margins on `page`, a whole sheet pictured at `dpi` (a pixel is content when its grey
/// level is below `paper`); nothing for a blank page. A margin is a whole number of pixels: its error is
/// under one pixel.
std::optional<PageMarginsMm> ContentMargins(const QImage& page, double dpi, int paper = 250);

/// The smallest of the four.
double Least(const PageMarginsMm& m);

}  // namespace veltrum::ui::testing
