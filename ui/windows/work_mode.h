#pragma once
// The work modes of the workstation and where their windows go on the screen.
//
//   under the strip:        left 0, top 92, width = screen width, height = work-area height - 92
//   over the work area:     left 0, top 0,  width = screen width, height = work-area height (covers the strip)
#include <cstdint>

namespace veltrum::ui {

/// The modes in their stored order (ordinals 0..9).
enum TVeltrumWorkMode : std::uint8_t {
  vwmMainMenu,        ///< main menu under the strip
  vwmRegCM,           ///< recording window, new examination
  vwmRegCMRepeatReg,  ///< recording window, the current examination again
  vwmRegOrlix,        ///< Orlix-03 import
  vwmRegOrlix06,      ///< Orlix-06 import
  vwmRegTele,         ///< telephone ECG
  vwmCatalog,         ///< archive window over the work area
  vwmECGWork,         ///< ECG work window over the work area
  vwmRegTeleQOR,      ///< tele-ECG job run (no window of its own)
  vwmSingleECGWork,   ///< single-ECG work run
};
inline constexpr int kWorkModeCount = 10;

/// The mode's name as in the code ("vwmCatalog").
const char* WorkModeName(TVeltrumWorkMode m);

/// Height of the caption strip along the top of the screen, in pixels.
inline constexpr int kStripHeight = 92;

struct TScreenArea {
  int ScreenWidth = 0;
  int WorkAreaHeight = 0;  ///< the screen's height without the task bar
};

struct TPlacement {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  friend bool operator==(const TPlacement&, const TPlacement&) = default;
};

TPlacement PlaceUnderStrip(const TScreenArea& s);
TPlacement PlaceOverWorkArea(const TScreenArea& s);

}  // namespace veltrum::ui
