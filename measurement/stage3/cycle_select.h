#pragma once
// Cycle selection at the end of stage 3: intermittent wide-QRS cycles are classed and kept out of the
// representative cycle, then each lead's outlier cycles are rejected and the rest averaged into the
// lead's 200-sample complex AvgCplx (signal units, the QRS onset at sample AvgOnsetPos).
// C3 amplitudes are in 0.1 mV, so a tolerance of 1.0 is 0.1 mV.
#include "measurement/common/analysis_arrays.h"

namespace veltrum {

/// Classes of intermittent wide-QRS cycles (WideQrsClass, CycWideClass).
enum WideQrsKind : std::uint8_t { wqNone = 0, wqRightBundle = 2, wqLeftBundle = 3, wqPreExcitation = 4 };

/// Looks for a minority of normal cycles with a clearly longer QRS and a changed shape; when there are
/// such cycles, sets WideQrsClass, marks them in CycWideClass, tidies Eks and RefMatch, and frees the
/// unusable cycles of a lead left without any usable one (setting Stage3Pass back to 1 in pass 2).
void ClassifyWideQrsCycles();

/// True when cycle k of `row` differs from the leads' typical QRS swing, R height and S depth in enough
/// leads, a chest lead among them.
bool CompareWithReference(int row, int k);

/// A cycle (0 = none) and its deviation in one parameter, a 32-bit real.
struct ParamDeviation {
  int Cycle = 0;
  float Deviation = 0;
};

/// The cycle of `row` not excluded in `excluded` whose parameter `param` of `lead` deviates most from
/// the lead's representative cycle (the first of equal deviations), and that deviation.
ParamDeviation MaxParamDeviation(int row, int lead, int param, const CheckedArray<std::uint8_t, 1, 30>& excluded);

/// For every lead: the candidate cycles (matching the reference lead, recognised, not wide), rejected
/// by amplitude against the representative cycle and by timing against the row, then averaged into
/// AvgCplx; a lead with nothing to average gets zeros and RecogFail[lead][0] := 1. Reads WorkReal2 as
/// the reference-lead choice left it.
void RejectOutlierCycles();

}  // namespace veltrum
