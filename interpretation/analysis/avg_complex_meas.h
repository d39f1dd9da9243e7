#pragma once
// Measurement of the averaged complexes: each lead's averaged complex is placed behind the recording
// (samples 2501..2700 of AnalysisECG), cut out into Sig and delineated by the stage-3 recognisers as
// cycle 0; its 29 parameters and 15 shape codes go into the lead's row of the measurement record.
// Units written into TC: 1..14 in mm, 15..21 as recognised (degrees), 22..29 in seconds.

namespace veltrum {

/// Samples of the recording and of the buffer that holds the averaged complexes behind it.
constexpr int kRecordSamples = 2500;
constexpr int kComplexBufferSamples = 2700;

/// Pass 0 measures every lead's whole complex (TC[lead][1..29], TP[lead][1..15]); any other pass runs
/// on the complexes rebuilt by the P-wave analysis and only reconciles the P side: P amplitudes, PQ, P
/// duration, P sharpness and P form of a lead whose new PQ lies within 0.03 s of the reference PQ.
/// Leaves AvgComplexPass set and SamplesPerRow at 2700. A lead whose complex cannot be delineated gets
/// RecogFail[lead][0] := 1 and keeps its TC/TP row; a lead already marked so is skipped (its Sig tail
/// stays blanked). The recognition context is set for every complex from the agreed offsets Op1..Op20
/// (stage-3 pass 2), never taken from what stage 3 left.
void MeasureAvgComplex(int pass);

}  // namespace veltrum
