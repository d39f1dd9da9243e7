#pragma once
// The repolarisation and the measures of one complex on the right flank polyline, going on from the J
// point that RecognizeSJ left: the ST kink, T onset, the T phases, T end, U apex and U end (points 14 to
// 20) with the T measures (parameters 13, 14, 18, 21, 29), then the QRS waves that count and the QRS and
// ST measures (parameters 4 to 12, 19, 20, 22, 23, 26 to 28; shape codes 2, 3, 4, 6, 12, 14).
// Amplitudes in signal units, durations in samples, angles in degrees.
#include <cstdint>

namespace veltrum {

/// Recognises the ST-T and measures cycle `cycle` of `row` (row 0 with cycle 0: the averaged complex)
/// of `lead`, from the vertex cursor RecognizeSJ left. Reads the context's ExpTOnset and ExpTEnd,
/// QTNormSamples, Trem, Asin, the infarction codes of AnIsh and of the compared examination; calls
/// RefineTOnset. Leaves WorkSign = the polarity of the first T phase and the base line of the
/// repolarisation (the chord from the QRS onset to the T end region) in Flank(). Never rejects.
void RecognizeSTT(std::int16_t& cursor, int row, int lead, int cycle);

/// T asymmetry, parameter 21: the slope of the leg from point k2 to k3 minus that of the leg from k1 to
/// k2 (legs of 15 samples or more measured 5 samples in from their outer end); nothing unless the three
/// points differ and lie in order.
void SegmentRules(int lead, int k1, int k2, int k3);

/// Width of the R wave at half its height on AnalysisECG, parameter 23 (0 without an R wave).
void RightFlankMeasures(int lead);

}  // namespace veltrum
