#pragma once
// The printed page of the workstation: A4 in either orientation, margins in millimetres.
#include <algorithm>

namespace veltrum::ui {

enum class PageOrientation { Portrait, Landscape };

struct MarginsMm {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const MarginsMm&) const = default;
};

constexpr double kA4ShortMm = 210.0;
constexpr double kA4LongMm = 297.0;

/// The margins of the text pages (the journal, the statistics): inside the edge that office printers
/// cannot print (3 to 6 mm on common laser and ink-jet printers), with room to spare.
constexpr MarginsMm kPrintableMargins{10, 10, 10, 10};

/// The least distance of anything printed from the paper's edge: the border most office printers cannot
/// print is 3 to 5 mm, and a PDF or a printer that reports no border is kept as far in.
constexpr double kLeastPrintMarginMm = 5;

/// The margins a page is laid out with: the ones asked for, widened on each side to the printer's
/// unprintable border there and to at least kLeastPrintMarginMm, so the content stays inside the
/// printable area at its true size.
inline MarginsMm WithinPrintableArea(const MarginsMm& wanted, const MarginsMm& unprintable) {
  const auto side = [](double w, double u) { return std::max({w, u, kLeastPrintMarginMm}); };
  return {side(wanted.left, unprintable.left), side(wanted.top, unprintable.top),
          side(wanted.right, unprintable.right), side(wanted.bottom, unprintable.bottom)};
}

inline double PaperWidthMm(PageOrientation o) { return o == PageOrientation::Portrait ? kA4ShortMm : kA4LongMm; }
inline double PaperHeightMm(PageOrientation o) { return o == PageOrientation::Portrait ? kA4LongMm : kA4ShortMm; }

}  // namespace veltrum::ui
