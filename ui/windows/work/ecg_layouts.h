#pragma once
// The ECG work window's layouts, without a screen: the mode numbers, where the three trace frames go on
// the panel pnlECG, the six-lead toggle and the layout page's speed and gain kept in ecg.ini.
//
//   mode  button            FrMainECG                 FrDinECG                    FrLongECG
//   0     "Макет"           910, left half            7280, right half            one lead, bottom
//   1     "12 отв"          all twelve, full panel    -                           -
//   2     "6 отв"           six leads (SixLeadsMask)  -                           -
//   3     "1 отв"           the dialog's one lead     -                           -
//   4     "Выбор"           the dialog's leads        -                           -
//   5     "Пробы"           all twelve, left half     the test recording          -
//   6     "В дин."          all twelve, left half     the comparison ECG          -
//   7     "Дл.отв"          all twelve, left half     the long lead               -
#include <QRect>

#include <cstdint>

#include "archive/glob.h"

namespace veltrum::ui {

enum TECGWorkMode : int {
  ewMaket = 0,
  ewAllLeads = 1,
  ewSixLeads = 2,
  ewOneLead = 3,
  ewCustomLeads = 4,
  ewTests = 5,
  ewDin = 6,
  ewLongLead = 7,
};

/// Lead masks of the layouts (bit n = lead n).
inline constexpr std::uint16_t kLeftColumnMask = 910;    ///< I, II, III, V1, V2, V3
inline constexpr std::uint16_t kRightColumnMask = 7280;  ///< aVR, aVL, aVF, V4, V5, V6
inline constexpr std::uint16_t kLimbLeadsMask = 126;     ///< I .. aVF
inline constexpr std::uint16_t kChestLeadsMask = 8064;   ///< V1 .. V6
inline constexpr std::uint16_t kLeadIMask = 2;
inline constexpr std::uint16_t kLeadIIMask = 4;
inline constexpr std::uint16_t kTestLeadsMask = 14;      ///< the three channels of a test recording

/// The frames' rectangles in pnlECG; an empty rectangle for a frame the mode hides.
struct TECGFrameRects {
  QRect main;
  QRect din;
  QRect longLead;
  bool operator==(const TECGFrameRects&) const = default;
};

/// Where the frames of `mode` go on a W × H panel. `longPxPerCm`: the long frame's pixels per centimetre
/// at the panel's full width; its height is twice that, raised to a whole pixel, plus the scroll strip.
TECGFrameRects ArrangeECGFrames(int mode, int W, int H, double longPxPerCm);

/// The six-lead layout's next lead group after the one shown (`shown`). On a 12-channel ECG the limb
/// leads and the chest leads alternate; on two rows of six channels the two columns do.
std::uint16_t SixLeadsMask(bool twelveChannels, std::uint16_t shown);

/// The layout page's speed and gain in ecg.ini (ECGViewSettings, MainECGScale / MainECGScanning, the
/// ordinals 0..4; anything else reads as 2).
TScale ReadMainECGScale();
TScanning ReadMainECGScanning();
void WriteMainECGScale(TScale s);
void WriteMainECGScanning(TScanning g);

}  // namespace veltrum::ui
