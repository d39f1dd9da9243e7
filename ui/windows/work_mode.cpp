/*
 * Gives work modes their names and computes window rectangles from the screen's measurements.
 */
#include "ui/windows/work_mode.h"

namespace veltrum::ui {

const char* WorkModeName(TVeltrumWorkMode m) {
  static constexpr const char* kNames[kWorkModeCount] = {
      "vwmMainMenu", "vwmRegCM",   "vwmRegCMRepeatReg", "vwmRegOrlix",   "vwmRegOrlix06",
      "vwmRegTele",  "vwmCatalog", "vwmECGWork",        "vwmRegTeleQOR", "vwmSingleECGWork"};
  // Names are looked up by ordinal, so kNames must keep the enum's order; ordinals from 10 up give
  // an empty string.
  return m < kWorkModeCount ? kNames[m] : "";
}

TPlacement PlaceUnderStrip(const TScreenArea& s) {
  return {0, kStripHeight, s.ScreenWidth, s.WorkAreaHeight - kStripHeight};
}

TPlacement PlaceOverWorkArea(const TScreenArea& s) { return {0, 0, s.ScreenWidth, s.WorkAreaHeight}; }

}  // namespace veltrum::ui
