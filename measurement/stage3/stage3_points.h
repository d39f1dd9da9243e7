#pragma once
// Stage 3 of the analysis: every lead of every cardiocycle is described by its 20 reference points,
// 29 parameters and 15 shape codes; the points are agreed across the leads of a row and the cycles of
// the record, a reference lead is chosen per row, and the cycle selection ends with each lead's
// averaged complex. Everything runs twice: pass 2 uses the reference intervals Op1 .. Op20 of pass 1
// (the QRS onset minus the agreed point, in samples) as expected positions.
#include <cstdint>

#include "platform/checked_array.h"

namespace veltrum {

/// The module values of stage 3 that live from one pass to the next.
struct Stage3State {
  CheckedArray<std::uint8_t, 1, 12> AngleFactor{};  ///< 1, or 2 for leads with few recognised cycles
  std::int16_t PEnd = 0;                            ///< the agreed P end of the cycle being worked on
  /// RefWaveOffset of each row. The record keeps the last row's value in RefWaveOffset; the averaging
  /// aligns each row's cycles by its own reference lead's offset, since another row's offset belongs to
  /// another lead and wave.
  CheckedArray<std::int16_t, 1, 2> RowWaveOffset{};
};

/// The one instance.
Stage3State& S3();

/// Runs stage 3 on the ECG that stages 1 and 2 left. A refusal (too few normal complexes in a row, or
/// in lead II or V2 to V6) sets AnalysisFailed and writes its line to ZaklFile.
void Stage3Points();

/// Describes cycle `cycle` of `row` in every lead of the row (one try of the lead loop), storing each
/// description in RefPts, C3 and P3.
void DescribeCycleLeads(int row, int cycle, int tryNo);

/// Agrees the points of cycle `cycle` of `row` across its leads: the QRS onset (RowQrsOnset, RowPt6b),
/// the rejection of leads whose Q or R lies well before it, and the P onset, P end, J, T onset, T end and
/// U end of the next try.
void AgreeCycle(int row, int cycle);

/// The reference lead of `row` with its typical cycle and the derived row tables (RowQrsDur, RefMatch,
/// RefWaveOffset) and the notch marks of Sig. False (and the refusal written) when no lead has at least
/// 2 matching cycles.
bool ChooseReferenceLead(int row);

/// C3[lead][0]: the representative cycle of every lead.
void RepresentativeCycles();

/// Op1 .. Op20 from the cycles of each row, and the estimated T end before the first cycle.
void ReferenceIntervals();

}  // namespace veltrum
