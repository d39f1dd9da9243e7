/*
 * Hands diagnostic lines to a borrowed pane, which must be detached before it is destroyed because
 * only a raw pointer is kept.
 */
#include "archive/debug_log.h"

#include "archive/analysis_globals.h"
#include "archive/glob.h"

namespace veltrum {

TDebugLog::TDebugLog(bool active) : FActive(active) {}

void TDebugLog::AttachPane(DebugLinePane* pane) {
  pane_ = pane;
  if (FActive) ClearOnlyView();
}

void TDebugLog::AddLine(const std::string& s) {
  if (pane_ == nullptr || Glob().BatchMode || !FActive) return;
  try {
    pane_->Append(s);
  } catch (...) {
    // A failing pane must never disturb the analysis that traces into it.
  }
}

void TDebugLog::ClearOnlyView() {
  if (pane_ == nullptr) return;
  try {
    pane_->Clear();
  } catch (...) {
  }
}

DebugWindowRect DebugWindowPlacement(int screenWidth, int screenHeight) {
  // A 1920 x 1080 screen gives left 960, top 720, width 960, height 360. Top is derived from the
  // rounded height, so the window always reaches the bottom edge.
  const int height = screenHeight / 3;
  const int left = screenWidth / 2;
  return {left, screenHeight - height, left, height};
}

TDebugLog& FDebug() {
  static TDebugLog log(IsDebugBuild());
  return log;
}

}  // namespace veltrum
