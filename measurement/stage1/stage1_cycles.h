#pragma once
// Stage 1 of the analysis: the R peaks of each row become cardiocycles; every QRS complex of every
// lead is delineated, the cycles are classed and the mean RR, heart rate and its range computed.
// The module state of the stage lives in measurement/cycle_stage_state.h.

namespace veltrum {

/// Runs stage 1 over every row; on refusal sets AnalysisFailed and writes the reason to ZaklFile.
void Stage1Cycles();

/// Delineates cycle k of row r in every lead of the row with an R (FindQrsPoints on LeadBuf2).
void DelineateCycleLeads(int row, int cycle);

/// Base-line drift uiz between consecutive cycles, for every row and lead.
void CycleSlopeValues();

/// Typical complex of each lead of the row (QrsOrder, PeakCnt, DW, QS, HR0, HS0) and the record's Qs00.
void SelectQrsDuration(int row);

}  // namespace veltrum
