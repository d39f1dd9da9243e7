#pragma once
// The start of the QRS complex on the left flank polyline (walked from R leftwards): the R apex (point 9),
// the foot of the R upstroke (8), the Q nadir (7), the QRS onset (6) and, for a notched QRS, the dip and
// the second R apex (10, 11); shape codes 2 (initial slur), 3 (R form) and 6 (notch).
#include <cstdint>

namespace veltrum {

/// Smallest height of a wave that marks a slurred or notched start, in signal units.
constexpr int MinMarkHeight = 9;

/// Recognises the QRS start of cycle `cycle` (0 = averaged complex) of `lead` on the polyline that
/// ApproxFlank(lead, cycle, -1) has just left, reading the context's RowQrsOnset and OnsetStep. Starts
/// the shared vertex cursor at 1 and leaves it at the last vertex used, for RecognizePWave; sets
/// PWideSearch := 1 and WorkInt1..3 := 17, 30, 43. A complex whose R or onset cannot be settled gets
/// RecogFail[lead][cycle] := 1 and keeps the points written so far.
void RecognizeQOnset(std::int16_t& cursor, int lead, int cycle);

}  // namespace veltrum
