#pragma once
// The cut-out signal Sig of stage 2: a 5:1 block-mean copy of AnalysisECG with -900 between the block
// centres (3, 8, 13, ...), smoothed between the complexes by the lead's noise, and the full-rate QRS
// span of every usable cycle (weighted by the noise), with its kinks and the samples just outside the
// span blanked. Samples behind SamplesPerRow (the averaged complexes) are never touched here.

namespace veltrum {

/// Step 3: every lead's Sig[1..SamplesPerRow] rebuilt from AnalysisECG; a trailing incomplete block
/// of samples 1..SamplesPerRow-1 is dropped.
void RebuildCutOutSignal();

/// The unblanked sample of Sig[lead] nearest to pos: pos, pos-1, pos+1, pos-2, ... each clipped to
/// 1..SamplesPerRow-1. A lead blanked over that whole range gives pos itself, clipped.
int NearestUnblanked(int lead, int pos);

/// Second pass of step 8: block centres between the complexes smoothed when Trem > 3; clears R of a
/// cycle without Qn.
void SmoothBetweenComplexes(int lead);

/// Third pass of step 8: MergeQrsPoints, then each usable QRS span copied into Sig at full rate.
void CopyQrsSpans(int lead);

}  // namespace veltrum
