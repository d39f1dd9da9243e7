#pragma once
// The rhythm classifier of stage 4: arrhythmia grade, Wenckebach sinoatrial block, RR regularity (with
// the re-evaluation of supraventricular extrasystoles in children), the leads with clear regular P
// waves, the scoring of every cycle and lead for atrial fibrillation, flutter and atrial tachycardia,
// pauses and slow rhythms (AV block), and the choice of the rhythm code Tp0[6] from the candidates.
// Intervals and positions in samples, amplitudes in mm, durations in s.

namespace veltrum {

/// Runs the classifier once per analysis, after the P-wave, PQ, migration and AV-conduction steps.
/// Writes Tp0[6], [9], [20], [34], TC[0] columns 24, 25, 36, 37, 38, RefPQ, PPAtrial, RRIrreg, Ar_w,
/// RR_, R_R, Css, Eks (code 1 cleared where it is part of a pattern), PClass and RhythmCand (entry 11
/// doubles as the counter of Wenckebach patterns).
void AnalyseFibrillation();

}  // namespace veltrum
