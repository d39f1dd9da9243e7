#pragma once
// Flank polyline: one flank of one complex of one lead of the cut-out signal Sig, walked away from the
// complex centre (its R) and turned into at most 30 vertices wherever the signal bends by more than a
// few degrees. The recognisers read the tables right after each call; every call overwrites them.
//
// Angles are in degrees, counted in the direction of travel: the chord from sample i to a later sample j
// of the walk has the angle arctan((Sig[j] - Sig[i]) / (2 * dir * (j - i))), so one sample step counts as
// two amplitude units and a signal rising away from the centre has a positive angle on both flanks.
// Positions are samples of the lead, heights signal units (100 = 1 mV).
#include <cstdint>

#include "platform/checked_array.h"

namespace veltrum {

/// Largest number of vertices of a flank polyline.
constexpr int kMaxVertices = 30;

/// One column of the vertex table, vertices 1..30. Written inside the table only; read through a const
/// reference, a vertex outside 1..30 reads the zero pad behind the table (the recognisers look up to
/// three vertices past the last one).
class VertexColumn {
 public:
  std::int16_t& operator[](int k) { return cells_[k]; }
  std::int16_t operator[](int k) const { return Table::InRange(k) ? cells_[k] : std::int16_t{0}; }
  void Fill(std::int16_t v) { cells_.Fill(v); }

 private:
  using Table = CheckedArray<std::int16_t, 1, kMaxVertices>;
  Table cells_{};
};

/// The module values of the flank approximation: the inputs the caller sets, the vertex tables, and the
/// working values the call leaves behind (other stage-3 code may read or reuse them).
struct FlankApproxState {
  // Inputs, set by the caller before each call.
  std::int16_t D1 = 0;       ///< left limit: first sample the walk may visit
  std::int16_t D2 = 0;       ///< right limit: last sample the walk may visit
  std::int16_t BaseX = 0;    ///< anchor sample of the base line
  std::int16_t BaseY = 0;    ///< signal of the base line at BaseX
  double BaseSlope = 0;      ///< base-line slope, signal units per sample, left to right
  double B0 = 0;             ///< base-line angle in the direction of travel
  std::int16_t ValD1 = 0;    ///< signal at D1 (for the callers; not read here)
  std::int16_t ValD2 = 0;    ///< signal at D2 (for the callers; not read here)

  // Vertex tables. Segment k starts at Bwer[k] when set, else at B[k], and ends at B[k + 1] (the flank
  // limit for the last vertex). Vertex 1 is the far point on the other side of the centre, vertex 2
  // normally the centre itself.
  std::int16_t jk = 0;       ///< number of vertices, 1..30
  VertexColumn B;            ///< vertex position
  VertexColumn Biz;          ///< isoline point found with the vertex (signal parallel to the base line); 0 = none
  VertexColumn Bwer;         ///< apex of the bend found with the vertex; 0 = none
  VertexColumn A;            ///< angle of the segment starting here, minus B0, whole degrees
  VertexColumn Anach;        ///< starting direction of that segment, minus B0; 0 for vertex 1
  VertexColumn D;            ///< length of that segment in samples
  VertexColumn H;            ///< height above the base line; not cleared between calls on purpose

  // Working values left behind by the call.
  double ChordAng = 0;       ///< angle of the chord just examined
  double SegAng = 0;         ///< running direction of the current segment
  double DevAng = 0;         ///< deviation of the chord from SegAng (or from the previous chord)
  double RefAng = 0;         ///< reference chord angle of the bend confirmation and reversal re-check
  std::int16_t SegStart = 0; ///< start sample of the current segment
  std::int16_t ExtVal = 0;   ///< running extremum of the apex search
};

/// The one instance of the flank approximation's values.
FlankApproxState& Flank();

/// 0 for x = 0, 1 for x > 0, -1 otherwise.
inline int ApproxSign(double x) { return x == 0 ? 0 : (x > 0 ? 1 : -1); }

/// Approximates one flank of cycle `cycle` (1..30; 0 = the averaged complex) of `lead` (1..12) by a
/// polyline: dir -1 walks from the centre towards D1, +1 towards D2. The centre and the far point are the
/// cycle's R and S0 (left flank) or Q0 (right flank), or those of CurQrsPoints() in the averaged-complex
/// pass. Fills the vertex tables; a zero-length segment sets RecogFail[lead][cycle] := 1 and ends the
/// call. Leaves WorkInt1/WorkInt2 (turn thresholds of the last segment), WorkInt3 = 30 and WorkSign (sign
/// of the last bend).
void ApproxFlank(int lead, int cycle, int dir);

}  // namespace veltrum
