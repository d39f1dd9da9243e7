#pragma once
// Reads of the two signals the stage-3 recognisers walk: the cut-out signal Sig (-900 = blanked) and the
// prepared signal AnalysisECG. The rules look a few samples either side of their points; a position
// outside the lead buffer (1..2700) reads a zero pad instead of memory beside the table.
#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"

namespace veltrum {

/// Sig[lead][i], 0 outside 1..2700.
inline int SigAt(int lead, int i) {
  const auto& row = Arrays().Sig[lead];
  return row.InRange(i) ? row[i] : 0;
}

/// AnalysisECG[lead][i], 0 outside 1..2700.
inline int EcgAt(int lead, int i) {
  const auto& row = Glob().AnalysisECG[lead];
  return row.InRange(i) ? row[i] : 0;
}

/// True when sample i of lead's Sig is blanked (-900); positions outside the buffer are not.
inline bool SigBlanked(int lead, int i) { return SigAt(lead, i) == kBlankSample; }

}  // namespace veltrum
