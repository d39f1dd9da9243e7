#pragma once
// Stage-4 refinement of the cycles' ectopy codes (Eks): the ST-T deviation of one cycle, the comparison
// of a wide cycle with the averaged complex or another cycle, the transient bundle-branch block and WPW
// cycles, the aberrantly conducted supraventricular beats and the supraventricular and ventricular runs.
//
// Ectopy codes of a cycle:
//   0 normal               1 supraventricular extrasystole   2 cycle of a supraventricular episode
//   3 artefact             4 ventricular extrasystole        5 aberrant supraventricular beat
//   6 cycle of a ventricular or atrial episode               7, 8, 9 single transient right block,
//                                                            left block, WPW
// Amplitudes of C3/TC in mm, of the signal in sample units; positions in samples; PQ in s. Only the 30
// cycles the per-cycle tables hold are examined.
#include <cstdint>

namespace veltrum {

/// Cycles 1..n of row r that the per-cycle tables hold (at most 30).
int EctopyCycles(int row);

/// Ectopy().SegDev := the ST-T deviation of lead L in cycle c against the straight line from the QRS
/// onset to the end of the repolarisation (QRS end + QT, inside the record, before the next QRS): the
/// largest rise and dip of the 3-sample mean, their swing when both are marked, else the larger one with
/// its sign; 0 when the lead has no QRS end or is not usable, and never 0 otherwise (0 becomes 1).
void SegmentDeviation(int row, int lead, int cycle);

/// Compares cycle c of a row with the averaged complex (reference 0) or with cycle `reference` of the
/// row, lead by lead: R, S and ST-T grades (Ectopy().GradeR/GradeS/GradeST), the sum of their sizes
/// (grade), the leads that differ and the leads that are alike.
void CompareQrsWithTemplate(int row, int cycle, int reference, std::int16_t& grade, std::int16_t& differ,
                            std::int16_t& same);

/// 1 when the cycle's QRS swing, R and S heights and QRS widths resemble the lead means, 0 when enough
/// leads (chest leads among them) differ.
std::int16_t CountDifferingLeads(int row, int cycle);

/// Non-premature wide cycles (code 4) with a bundle-branch or WPW pattern become 7, 8 or 9, all such
/// codes are unified to the most frequent one, and Ekstr tells whether a code 4 is left (2) or not (0).
void ReclassifyTransientBlocks();

/// Wide cycles (code 4) preceded by a deformed T or showing a P wave at a normal PQ become aberrant (5);
/// AbEctopy := 2 then. With flag false, aberrant cycles too like the row's first ventricular one go
/// back to 4 and AbReverted is raised.
void DetectAberrancy(bool flag);

/// The longest run of supraventricular (1) and aberrant (5) cycles of each row; from 3 cycles on its
/// rate goes to TC[0][35], an episode candidate is raised (fibrillation 4, supraventricular 3, aberrant
/// 5) and its cycles become 2.
void FindSupraventricularEpisode();

/// Runs of more than 2 wide cycles (codes 4..9): the rate (second-shortest interval) into TC[0][35],
/// an escape mark, the episode state (5 aberrant, 6 ventricular, 7/8/9 block or WPW) into EpisodeCand
/// and the run's codes.
void FindVentricularEpisode();

namespace ectopy {

/// The escape test of a cycle: c > 1, the previous cycle no artefact, RR before it above 1.2 R_R and,
/// for cycle 2, above 1.7 R_R.
bool LateBeat(int row, int c);

/// Cycle c is alike the reference of the last comparison: differ <= LeadsPerRow / 4 and
/// grade < LeadsPerRow - 1.
bool Alike(int grade, int differ);

/// Cycle c compared with RefCyc1 and, when not alike and RefCyc2 is set, with RefCyc2 (RefSegDev holding
/// their deviations) is alike one of them.
bool AlikeReferenceCycles(int row, int c);

/// RefSegDev of the row's leads := the segment deviation of cycle c1, then (c2 > 0) the rounded mean
/// with cycle c2's where that is not 0.
void SetReferenceDeviation(int row, int c1, int c2);

/// A flutter or fibrillation candidate (RhythmCand 3, 9, 12 or 13) is raised.
bool FlutterOrFibrillation();

}  // namespace ectopy
}  // namespace veltrum
