#pragma once
// The thirteen display colours of the workstation (the archive list, the trace view, the conclusion
// views), kept as the settings file stores them: 32-bit colour values 0x00BBGGRR (red in the low
// byte). They are loaded once when the settings are set up and read by the windows at each drawing.
//
//   index  key                     default          alternative
//    1     BackgroundColor         (0, 51, 102)     (255, 255, 255)
//    2     KatalogListColor        (0, 255, 255)    (0, 0, 0)
//    3     LastRegistredColor      (255, 255, 0)    (121, 0, 0)
//    4     LimitedMatching         (128, 128, 128)  (128, 128, 128)
//    5     ECGGridColor            (192, 192, 192)  (128, 128, 128)
//    6     ECGGraphicColor         (255, 255, 128)  (0, 0, 0)
//    7     ECGTextColor            (255, 255, 255)  (0, 0, 64)
//    8     ECGMeterLineColor       (0, 255, 0)      (200, 100, 0)
//    9     DecisionBasicColor      (0, 255, 255)    (0, 0, 0)
//   10     DecisionDetail1Color    (255, 255, 0)    (0, 0, 128)
//   11     DecisionDetail2Color    (255, 255, 255)  (0, 64, 0)
//   12     CSS_RRLabelColorOnECG   (255, 255, 128)  (128, 0, 0)
//   13     ShadowColor             (0, 0, 0)        (255, 255, 255)
#include <cstdint>
#include <filesystem>

#include "platform/checked_array.h"

namespace veltrum {

/// A colour value as the settings file stores it: 0x00BBGGRR. Negative values are the system
/// colours of the original platform.
using TColor = std::int32_t;

constexpr TColor RGBColor(int r, int g, int b) {
  return static_cast<TColor>((static_cast<std::uint32_t>(b & 255) << 16) | (static_cast<std::uint32_t>(g & 255) << 8) |
                             static_cast<std::uint32_t>(r & 255));
}
constexpr int ColorRed(TColor c) { return c & 255; }
constexpr int ColorGreen(TColor c) { return (c >> 8) & 255; }
constexpr int ColorBlue(TColor c) { return (c >> 16) & 255; }

/// Indexes of the colour table.
enum SetupColorIndex {
  kBackgroundColor = 1,
  kKatalogListColor,
  kLastRegistredColor,
  kLimitedMatching,
  kECGGridColor,
  kECGGraphicColor,
  kECGTextColor,
  kECGMeterLineColor,
  kDecisionBasicColor,
  kDecisionDetail1Color,
  kDecisionDetail2Color,
  kCSS_RRLabelColorOnECG,
  kShadowColor,
};
constexpr int kSetupColorCount = 13;

using TSetupColors = CheckedArray<TColor, 1, kSetupColorCount>;

/// The light-on-dark scheme the program starts with.
const TSetupColors& DefaultColors();
/// The dark-on-light scheme the settings dialog offers instead.
const TSetupColors& AlternativeColors();
/// The ecg.ini key (section Options) of each colour.
const CheckedArray<const char*, 1, kSetupColorCount>& ColorKeyNames();

/// The colours the windows draw with (one table for the whole program).
TSetupColors& SetupColors();

/// SetupColors[i] := Options/ColorKeyNames[i] of the settings file, DefaultColors[i] when the key is
/// missing or not a number. A negative value (a system colour of the original platform, which has no
/// counterpart here) reads as the default as well.
void LoadSetupColors(const std::filesystem::path& iniFile);

}  // namespace veltrum
