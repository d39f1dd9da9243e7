#pragma once
// The P wave of one complex on the left flank polyline, left of the QRS onset that RecognizeQOnset has
// just placed: reference points 1 to 5 (P onset, extra hump, first apex of a biphasic P, P apex, P end),
// parameters 1, 2, 3 (P+, P-, P amplitudes), 17 (apex sharpness), 24 (P duration), 25 (PQ), shape codes
// 1 (P form) and 7 (notched P), and the rules that find a P-like wave to be part of the QRS (points 6 to
// 11 move then). Amplitudes in signal units, durations in samples, angles in degrees.
#include <cstdint>

namespace veltrum {

/// Recognises the P wave of cycle `cycle` of `row` (cycle 0 with row 0: the averaged complex) of `lead`,
/// going on from the vertex cursor RecognizeQOnset left: the parse of the P region, then the final
/// assembly with its corrections, form, amplitudes and onset/end refinement, and for a cycle one call of
/// CollectPWaves. Leaves D1 at the P onset, the base line anchored at the QRS onset, WorkSign = the P
/// polarity, PWideSearch for the right side; a rejected complex gets RecogFail[lead][cycle] := 1.
void RecognizePWave(std::int16_t& cursor, int row, int lead, int cycle);

/// The P-onset test at vertex v: may set point 1 := B[v], then re-anchors the base line at point 6,
/// recomputes the heights of points 1 to 6, may move the lead's QRS onset to the row's and may clear
/// PWideSearch. Does nothing once point 1 is set (it is the test for an onset still to be found).
void LeftFlankRules(int v, int lead);

/// The notched-P test between points 1 and 5 on AnalysisECG: shape code 7 := 5 when two humps more than
/// 5 samples apart stand out above the chord from onset to end.
void LeftApexSearch(int lead);

/// Lists the P-like waves left of the QRS onset of cycle `cycle` (never the averaged complex): may replace
/// the P wave by a clearer one (points 1 to 5, parameters 1, 2, 3, 24, 25), records a second, blocked P
/// wave (BlockedPPos, BlockedPAmp), leaves a wave at the previous cycle's end to that cycle as its U
/// wave, and sets shape code 9, the P sequence of the cycle (1 blocked P, 2 small waves, 3 marked waves,
/// 4 irregular, 5 regular or close waves).
void CollectPWaves(int row, int lead, int cycle);

}  // namespace veltrum
