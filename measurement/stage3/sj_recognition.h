#pragma once
// The end of the QRS complex on the right flank polyline (walked from R rightwards): the S nadir
// (point 12), the J point (13) and, for a notched or RSR' complex, the first S (10) and the R' apex (11);
// shape codes 2 (initial slur), 3 (R form), 4 (S form), 6 (notch) and 14 (slurred QRS end).
#include <cstdint>

namespace veltrum {

/// Recognises the end of the QRS of cycle `cycle` (0 = averaged complex) of `lead` on the polyline that
/// ApproxFlank(lead, cycle, +1) has just left, reading the context's Stage3Pass, RowQrsOnset and ExpJ.
/// Anchors the base line at point 6 (BaseX, BaseY), starts the shared vertex cursor at 2 and leaves it
/// at the vertex of the J point (or one before it) for RecognizeSTT; sets WorkInt1..3 := 22, 35, 27. A
/// small, short complex found well after the row's onset gets its onset moved back there (points 1 to 5
/// within 10 samples before it cleared). A complex whose end cannot be settled gets
/// RecogFail[lead][cycle] := 1 and keeps the points written so far.
void RecognizeSJ(std::int16_t& cursor, int lead, int cycle);

}  // namespace veltrum
