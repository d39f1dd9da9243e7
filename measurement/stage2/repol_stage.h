#pragma once
// Stage 2 of the analysis: the normal QT, the cut-out signal Sig rebuilt from AnalysisECG, the refined
// QRS onsets, the T end (Xt) and QT of every cycle with the typical-QT correction, the noise of every
// lead, the smoothing of Sig, the clean-up of the QRS points, then per row the atrial-wave search and
// the isolines on Sig. The stage never refuses an ECG: a cycle it cannot measure gets Eks 3 or a
// fallback T end. Positions are 1-based samples (4 ms), amplitudes sample units (100 = 1 mV).
// The module state lives in measurement/repol_stage_state.h.

namespace veltrum {

/// Runs stage 2 on the tables stage 1 left.
void Stage2Repolarization();

/// Xt[row, 0]: the T end before the first cycle, from the mean distance of T ends to the next R.
void EstimateFirstTEnd(int row);

/// TypicalQT and the correction of the T ends of outlying cycles.
void CorrectOutlyingTEnds();

/// Trem[lead] from the TP intervals between the lead's cycles; 0 with too few of them.
void MeasureLeadNoise(int lead);

/// Row (1 or 2) that records the lead, by the channel mapping of the working arrays.
int RowOfLead(int lead);

/// True when the lead is recorded in the row.
bool LeadInRow(int row, int lead);

}  // namespace veltrum
