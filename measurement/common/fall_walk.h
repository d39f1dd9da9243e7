#pragma once
// The two walks that every fall detector of the analysis starts with: from a fall found between a top
// and a bottom position, climb the top to the apex and settle the bottom into the trough.
// x is any callable giving the sample at a 1-based position.

namespace veltrum {

/// Climbs while the next sample is not lower, never past lastSample; a 2-sample notch before the
/// bottom is stepped over and the climb goes on.
template <typename Sample>
void ClimbToTop(const Sample& x, int& top, int bottom, int lastSample) {
  for (;;) {
    while (top < lastSample && x(top + 1) >= x(top)) ++top;
    if (top + 2 <= bottom && x(top + 2) >= x(top)) {
      top += 2;
      continue;
    }
    return;
  }
}

/// Moves the bottom back while the sample before it is not higher, never before sample 1; a 2-sample
/// notch after the top is stepped over.
template <typename Sample>
void SettleBottom(const Sample& x, int top, int& bottom) {
  for (;;) {
    while (bottom > 1 && x(bottom - 1) <= x(bottom)) --bottom;
    if (bottom - 2 >= top && x(bottom - 2) <= x(bottom)) {
      bottom -= 2;
      continue;
    }
    return;
  }
}

}  // namespace veltrum
