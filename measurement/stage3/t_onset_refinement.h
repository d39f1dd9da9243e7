#pragma once
// The T onset (point 15) and the ST kink (point 14), placed by following the signal back from the T
// apex in steps of 5 samples, and a P wave hidden in the ST-T (HiddenPApex, HiddenPOnset, HiddenPAmp of
// RefRules()): a peaked bump on the T apex, a notch before the T upslope, a hump in the ST, a peaked
// wave between the T apex and the T end, or a second hump after the apex.

namespace veltrum {

/// Runs once per complex from RecognizeSTT once the T phases are settled (point 16 set): resets points
/// 14 and 15 and places them again; may take the first T phase for the ST segment and swap the phases
/// (points 14, 16, 17, their heights and WorkSign). `row` 0 and `cycle` 0 for the averaged complex.
void RefineTOnset(int row, int lead, int cycle);

}  // namespace veltrum
