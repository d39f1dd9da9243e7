#pragma once
// The debug log: diagnostic lines of the rule loader, the conclusion writers, the preparation and the
// analysis stages. The core keeps no text of its own; it hands each line to the attached pane (the
// stay-on-top window of the user interface, or a recorder in tests). Lines are taken only in the
// debug build and never during a batch run.
#include <string>

namespace veltrum {

/// Where the lines go: the window's text pane.
class DebugLinePane {
 public:
  virtual ~DebugLinePane() = default;
  virtual void Append(const std::string& line) = 0;
  virtual void Clear() = 0;
};

class TDebugLog {
 public:
  /// Activity is fixed at creation: the program takes IsDebugBuild().
  explicit TDebugLog(bool active);
  bool Active() const { return FActive; }
  /// Attaches the pane (null detaches); the caller keeps ownership. An active log empties it.
  void AttachPane(DebugLinePane* pane);
  /// Detaches `pane` when it is the one attached (a window going away).
  void DetachPane(const DebugLinePane* pane) {
    if (pane_ == pane) pane_ = nullptr;
  }
  /// Appends s (code page 1251) as one line; nothing without a pane, in a batch run
  /// (Glob().BatchMode) or when inactive. Never raises.
  void AddLine(const std::string& s);
  void ClearOnlyView();
  void ClearAll() { ClearOnlyView(); }

 private:
  bool FActive;
  DebugLinePane* pane_ = nullptr;
};

/// Where the window sits: the right half of the screen's bottom third.
struct DebugWindowRect {
  int left, top, width, height;
  friend bool operator==(const DebugWindowRect&, const DebugWindowRect&) = default;
};
DebugWindowRect DebugWindowPlacement(int screenWidth, int screenHeight);

/// The program's one debug log, created at first use with IsDebugBuild().
TDebugLog& FDebug();

}  // namespace veltrum
