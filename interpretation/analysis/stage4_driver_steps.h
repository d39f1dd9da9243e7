#pragma once
// The stage-4 driver's own rules, one function per step (the procedures it calls between them have
// their own units). Amplitudes in mm, P amplitudes inside T in signal units, positions and intervals in
// samples.
#include <string>

namespace veltrum {

/// Step 3: the third lead whose complex code is 7 ("сглажен") refuses the ECG with "Трудно разобраться
/// с отв." (Russian conclusion) or "Hard understanding in ECG " followed by its name. True on refusal.
bool RefuseSmoothedComplexes();

/// Step 8: the P amplitudes of the 12 leads (PAmpTotal), atrial waves inside T added to trepet, and the
/// P amplitudes of the leads without frequent P inside T (PAmpSteady).
void EvaluateAtrialWavesInT();

/// Step 9: flutter, atrial tachycardia and fibrillation candidates from the leads' flutter codes and the
/// atrial-wave results.
void RaiseFlutterCandidates();

/// Step 10: a lead without reference P values takes its averaged complex's P+ and P-.
void FillLeadPMeans();

/// Step 29: WPW by short PQ in the normal cycles (Tp0[31] := 4).
void DetectShortPQWpw();

/// Step 30: under sinoatrial block, pauses explained by a blocked atrial extrasystole in the T wave of
/// the cycle before (RhythmCand[15], Tp0[6] := 15).
void DetectBlockedAtrialExtrasystoles();

/// The reference pause length of step 30: the mean over the cycles c >= 2 coded 1 or 5 with RR[r][c] >
/// R_R of the pair sums RR[r][c-1] + RR[r][c], rounded; 0 when the extrasystoles are not early
/// (Tp0[19] and Tp0[29] not 3) or no cycle qualifies.
int ExtrasystolePairLength();

/// Steps 31 and 32: escapes without a block become escapes of their kind; without any extrasystole flag
/// they are cleared; with one a rhythm code 1 ("Аритмия") becomes 0.
void ReviewEscapesAndArrhythmia();

/// Step 33: P waves in the middle of the RR at a fast rate (Tp0[6] := 3).
void DetectPAtHalfRR();

/// Step 36: the two trace lines of the whole-ECG values (UTF-8).
std::string AxisTraceLine();
std::string IntervalsTraceLine();

}  // namespace veltrum
