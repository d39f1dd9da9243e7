/*
 * Computes, without touching a widget, the rectangles of the three trace frames for a layout mode
 * and the next lead mask of the six-lead toggle. It also keeps the layout page's speed and gain as
 * ordinals in one ini section. A read goes through a range check, so a missing or foreign value
 * becomes the default; a write stores the enum's ordinal as it is.
 */
#include "ui/windows/work/ecg_layouts.h"

#include <cmath>

#include "platform/ini_profile.h"
#include "ui/trace/ecg_view.h"

namespace veltrum::ui {

namespace {

constexpr const char* kSection = "ECGViewSettings";
constexpr int kDefaultOrdinal = 2;

int ReadOrdinal(const char* key) {
  const int v = ReadProfileInt(EcgIniPath(), kSection, key, kDefaultOrdinal);
  return v >= 0 && v <= 4 ? v : kDefaultOrdinal;
}

}  // namespace

TECGFrameRects ArrangeECGFrames(int mode, int W, int H, double longPxPerCm) {
  TECGFrameRects r;
  // The halves leave two pixels between them: W = 1000 gives half = 499, main on columns 0..498
  // and din on 501..999.
  const int half = W / 2 - 1;
  if (mode == ewMaket) {
    const int h = static_cast<int>(std::ceil(longPxPerCm * 2)) + TFrECGView::kScrollStripHeight;
    r.longLead = QRect(0, H - h, W, h);
    r.main = QRect(0, 0, half, H - h - 2);
    r.din = QRect(W / 2 + 1, 0, half, H - h - 2);
  } else if (mode >= ewAllLeads && mode <= ewCustomLeads) {
    r.main = QRect(0, 0, W, H);
  } else {
    r.main = QRect(0, 0, half, H);
    r.din = QRect(W / 2 + 1, 0, half, H);
  }
  return r;
}

std::uint16_t SixLeadsMask(bool twelveChannels, std::uint16_t shown) {
  if (twelveChannels) return shown == kLimbLeadsMask ? kChestLeadsMask : kLimbLeadsMask;
  return shown == kLeftColumnMask ? kRightColumnMask : kLeftColumnMask;
}

TScale ReadMainECGScale() { return static_cast<TScale>(ReadOrdinal("MainECGScale")); }
TScanning ReadMainECGScanning() { return static_cast<TScanning>(ReadOrdinal("MainECGScanning")); }
void WriteMainECGScale(TScale s) { WriteProfileInt(EcgIniPath(), kSection, "MainECGScale", static_cast<int>(s)); }
void WriteMainECGScanning(TScanning g) {
  WriteProfileInt(EcgIniPath(), kSection, "MainECGScanning", static_cast<int>(g));
}

}  // namespace veltrum::ui
