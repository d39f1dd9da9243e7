#pragma once
// What the stage-3 driver sets for the recognition of one complex: the row's expectations of the cycle
// (the recognition context) and the base line of the left flank. Positions are samples of the row.
namespace veltrum {

/// The recognition context of cycle `cycle` of row `row` for the pass in RecogCtx().Stage3Pass: the
/// row's QRS onset (X6 in pass 1, RowPt6 in pass 2), ExpJ := onset + 40 and no other expectation; in
/// pass 2, for a normal cycle (Eks 0), the P-search limit from the previous cycle's T end (when its P
/// wave was confirmed) or from Op1, at least 5 and at least that T end, and the expected J, T onset,
/// T end and U end from Op13, Op15, Op18, Op20, each at most SamplesPerRow - 3.
void SetCycleContext(int row, int cycle);

/// The base line of the left flank of cycle `cycle` (from 2 on for the previous cycle's terms) of `lead`
/// once Flank().BaseX and Flank().D1 are set (D1 < BaseX): D1Orig := D1; D2 := the unblanked sample
/// nearest the cycle's T end; BaseY, ValD1, ValD2 on Sig; BaseSlope from D1 to BaseX, or from the
/// previous cycle's agreed QRS onset on AnalysisECG when the cycle's P wave starts steeply; OnsetStep :=
/// BaseY - ValD1 when the anchor stands more than 12 units above both window ends, else 0; and B0, the
/// base-line angle in the direction of the left walk.
void SetLeftFlankBase(int row, int lead, int cycle);

/// The base line of the right flank of cycle `cycle` (0 = averaged complex) of `lead` once the left
/// side is recognised: BaseY, ValD1, ValD2 on Sig at BaseX, D1, D2; BaseSlope from BaseX to D2 (else from
/// D1 to BaseX, else 0), replaced by the isoline slope uiz when that is flatter by more than 0.05; and
/// B0, the base-line angle in the direction of the right walk. The caller tests B0 before the walk.
void SetRightFlankBase(int lead, int cycle);

/// After the right side: a complex with no Q, R or S amplitude is rejected (RecogFail 1); in a lead
/// whose noise Trem exceeds 4 the initial-slur code 2 is cleared.
void CheckRecognizedComplex(int lead, int cycle);

}  // namespace veltrum
