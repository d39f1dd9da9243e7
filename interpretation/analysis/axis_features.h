#pragma once
// Whole-ECG values of CurMeas: the QT of the ECG, and late in stage 4 the QRS width of the ECG, the
// electrical axis and position, the transition zone, low voltage, alternans, the systolic index, the
// heart rates, the Sokolow index and the findings taken from the passport. Amplitudes are TC values in
// mm, durations in s, angles in whole degrees.
//
// Net QRS amplitude of a lead: R - max(S, Q); QRS amplitude: R + max(S, Q, S').
//
// Axis classes (Tp0[2], AxisNames): 8 SI-SII-SIII (S of at least 0.02 s, deeper than 1.4 mm and than
// 2 mm or half the R in I, II and III); else by the angle: >= 120 -> 1 (2 when aVR is net negative),
// 91..119 -> 3 (2 when I is net negative), 70..90 -> 3, 31..69 -> 4, 0..30 -> 5, -29..-1 -> 6,
// below -29 -> 7; between -44 and -21 lead II decides between 6 and 7 (the angle then reads -30).

namespace veltrum {

/// QT of the ECG: per lead with a T above 1 mm, the cycles' QT counted from the row's agreed QRS
/// onset; the leads whose QT values agree within 5 samples are averaged, weighted by their T size.
/// Sets AvgIntervalSec (0.001 s; 0 when no lead qualifies) and TC[0][29].
void AverageQT();

/// The late whole-ECG values and the passport findings, in the order they depend on each other (the
/// rhythm code Tp0[6] is read as the rhythm choice left it).
void ComputeAxisQrs();

}  // namespace veltrum
