#pragma once
// Until stage 4 measures the averaged complexes into CurMeas, the report shows what stage 3 measured:
// the lead columns 1..29 from each lead's representative cycle (C3[lead][0], as verification mode takes
// them), and the heart rate and global intervals of stages 1 and 3 for row 0. Only cells still 0 are
// filled, so a record that stage 4 filled is left as it is.
namespace veltrum::tool {

void FillMeasurementFromStage3();

}  // namespace veltrum::tool
