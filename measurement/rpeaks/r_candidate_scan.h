#pragma once
// R-peak candidate scan: walks one lead (a copy in LeadBuf2) and turns every steep downstroke into an
// R-peak candidate with its apex, QRS onset, S trough, QRS end and swing, stored in the lead's candidate
// tables of Arrays(). Positions are 1-based samples (4 ms); amplitudes in signal units (100 = 1 mV).
#include <cstdint>

namespace veltrum {

/// Modes of the scan.
enum RScanMode : std::uint8_t {
  kScanFull = 0,    ///< the whole lead, at most 40 candidates
  kScanCoarse = 1,  ///< the size thresholds: at most 7 candidates, stops 100 samples before the limit
  kScanGap = 2,     ///< one missing beat of one lead in a short window
};

/// Search context the R-peak search owns and hands to each scan.
struct RScanContext {
  int lead = 1;             ///< lead being scanned (1..12)
  int i = 0;                ///< scan position; while a candidate is examined, its apex
  int n = 0;                ///< candidates accepted so far (gap search: the slot to fill minus 1)
  int slot = 0;             ///< gap search: the entry that a found candidate fills
  int b = 0;                ///< gap search: the beat being searched (its position is BeatPos[b])
  std::uint8_t detail = 0;  ///< 0 from the preparation, 1 from stage 1
  int resume = 0;           ///< where the scan last resumed after a candidate; 0 at every call
};

/// Scans LeadBuf2 up to RSearchEnd. Modes 0 and 1 start at sample 20 with no candidate; mode 2 starts at
/// ctx.i with ctx.n = slot - 1. Reads RTop3 as the size threshold; leaves the swing in RWork and the
/// onset-minus-end level in RTop2. Reads before sample 1 or past SamplesPerRow read the nearest sample
/// of the row.
void ScanRCandidates(std::uint8_t mode, RScanContext& ctx);

}  // namespace veltrum
