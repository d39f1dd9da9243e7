#pragma once
// Shape codes of each lead's complex (CurMeas.TP) from the averaged complex, the representative cycle of
// stage 3 and the votes of the lead's usable cycles. Amplitudes are TC values in mm, durations in s.
//
// Codes written (TP column: values):
//   2 WPW: 0, 2                    3 R: 1 absent, 2 positive       4 S: 1 absent, 3 negative
//   5 T: 2 positive, 3 negative, 4 biphasic, 7 flat, 10 slightly negative
//   6 RS: 0, 5 double-humped, 6 notched                            8 complex: 7 flat, 8 QS, 9 RS, 11 Qr
//   9 atrial waves: 0, 3 marked, 5 flutter                         11 T sharpness: 1 sharp, 2 not sharp
//   12 ST: 0..5 (horizontal, up-sloping, down-sloping, humped up, humped down)
//   13 ST convexity: 1 flat, 2 convex down, 3 convex up            14 early repolarisation: 0, 2
//   15 T symmetry: 1 symmetric, 2 asymmetric
// Codes 1, 7 and 10 are the averaged complex's and stay as it left them.

namespace veltrum {

/// Early in stage 4: per lead of every row, merges the representative cycle into TC, votes the cycle
/// shape codes of the usable cycles (normal, main amplitude group, agreed QRS onset, recognised) and
/// classifies WPW, R, S, T, RS, complex, atrial-wave, repolarisation, ST and T-symmetry codes. In
/// verification mode the medoid values of the matching cycles are not written.
void ClassifyLeadShapes();

/// Late in stage 4, once the rhythm candidates are known: removes each lead's noise level (atrial waves
/// under fibrillation, flutter or atrial tachycardia, else half the tremor) from Q, ST, T- and T+ and
/// derives the T code again.
void ReclassifyTWave();

}  // namespace veltrum
