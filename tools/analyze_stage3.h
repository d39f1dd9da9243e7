#pragma once
// veltrum-tool analyze: the values of stage 3 (agreed row points, the description of every lead and
// cycle, the averaged complexes, the reference intervals and the ECG's global intervals).
#include <nlohmann/json.hpp>

namespace veltrum::tool {

/// The ECG's global intervals in ms as stage 3 leaves them (0 where there is no value): P duration,
/// the median RowPt5 - RowPt1; PR = Op1; QRS = -Op13, or the median RowQrsDur; QT = -Op18.
struct GlobalIntervals {
  double PMs = 0, PrMs = 0, QrsMs = 0, QtMs = 0;
};
GlobalIntervals Stage3GlobalIntervals();

/// Adds the stage-3 values to the analyze output and sets "stage" to "stage3".
void AddStage3Values(nlohmann::ordered_json& out);

}  // namespace veltrum::tool
