#pragma once
// Verification snapping: at the end of stage 4 in verification mode the measured values of a test
// signal that lie near the nominal band of their parameter, but outside it, are moved onto the nearer
// band edge, so that a module under verification reads nominal values. The moves are silent: the report
// shows the moved values.
//
// Parameters per lead (band tables NominalLow/NominalHigh, group 1 I..aVR, 2 aVL/aVF, 3 V1..V6):
//   every lead but aVR: TC columns 1, 4, 5, 6, 12, 14, 26 (P+, Q, R^, R", ST, T-, Q duration)
//   aVR:                TC columns 2, 5, 10, 11, 12, 13, 26 (P-, R^, S, ST-T, ST, T+, Q duration)
// Intervals of the whole ECG (NominalIntLow/NominalIntHigh): TC[0] columns 24, 25, 28, 29 (P, PQ, QRS, QT).
#include <array>

#include "archive/analysis_globals.h"

namespace veltrum {

constexpr std::array<int, 7> kSnapColumns{pmPPlus, pmQ, pmR1, pmR2, pmST, pmTMinus, pmQDur};
constexpr std::array<int, 7> kSnapColumnsAVR{pmPMinus, pmR1, pmS, pmSTT, pmST, pmTPlus, pmQDur};
constexpr std::array<int, 4> kSnapIntervals{pmPDur, pmPQ, pmQRS, pmQT};

/// Rewrites CurMeas.TC rows 0..12: per lead the ST from the T wave (0.28 T+ or -0.28 T-, the larger
/// of the two), the Q duration 0 without a Q, then every listed value near its band onto the band
/// edge (the lower edge tested first); then the four intervals of the ECG the same way.
void SnapToNominalBands();

}  // namespace veltrum
