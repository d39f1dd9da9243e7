#pragma once
// Steps of the stage-4 driver that hang on the shape codes, the QT and axis features and the AV
// conduction, one function per step; the driver calls them in its fixed order.

namespace veltrum {

/// Step 2: the averaged complexes measured (pass 0), or in verification mode the stage-3
/// representative cycle's columns 1..29 taken into TC (TP stays as the clearing left it).
void MeasureAvgComplexes();

/// Step 4, the blocked-P vote: per row and cycle, FindBlockedP in every P lead of the row that has no
/// blocked P yet (from cycle 2 on); RowBlockedP[row][cycle] := the position that most leads of the row
/// agree with (within 16 samples, also against a P hidden in the previous T), 0 when no lead agrees or
/// one lead agrees while more than one strong-P lead shows none.
void VoteBlockedP();

/// Step 5: ClassifyLeadShapes and AverageQT; a measured QT becomes the QT length QTNormSamples.
void ClassifyShapesAndQT();

/// Step 13, the AV-block candidates (only below 65 per minute): per row the non-conducted P waves
/// counted by CheckAVConduction from cycle 2 on; a row with enough of them raises complete AV block,
/// Mobitz II or Mobitz I by the RR irregularity and the PQ change, and adds its count to BlockedBeats.
void FindAVBlockCandidates();

/// Step 34: ComputeAxisQrs, ReclassifyTWave and ClassifyHeartRate.
void ComputeLateFeatures();

}  // namespace veltrum
