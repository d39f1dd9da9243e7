#pragma once
// The printed page of the workstation: A4 in either orientation, margins in millimetres.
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

inline double PaperWidthMm(PageOrientation o) { return o == PageOrientation::Portrait ? kA4ShortMm : kA4LongMm; }
inline double PaperHeightMm(PageOrientation o) { return o == PageOrientation::Portrait ? kA4LongMm : kA4ShortMm; }

}  // namespace veltrum::ui
