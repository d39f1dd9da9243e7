#pragma once
// Hand-shaped fixtures of the cardiocycle stage: cleared analysis state of one row, and one-lead
// signals drawn as straight segments between (position, value) corners.
#include <cstdint>
#include <utility>
#include <vector>

#include "archive/analysis_globals.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage1/cycle_stage_state.h"

namespace veltrum::test {

/// Empty analysis state: signals 0, stage-1 tables cleared, lpr channels per row, 2500 samples.
inline void ResetCycleState(int lpr) {
  AnalysisGlobals& g = Glob();
  AnalysisArrays& a = Arrays();
  FillAll(g.AnalysisECG, std::int16_t{0});
  FillAll(g.LeadBuf2, std::int16_t{0});
  FillAll(a.Sig, std::int16_t{0});
  ClearStage1Tables();
  for (LeadVal* t : {&a.DW, &a.QS, &a.HR0, &a.HS0, &a.PeakCnt}) t->Fill(0);
  for (LeadCyc40* t : {&a.QS1, &a.QrsAmp, &a.RAmp, &a.SAmp}) FillAll(*t, std::int16_t{0});
  FillAll(a.RLeadOrder, std::uint8_t{0});
  FillAll(a.Xt, std::int16_t{0});
  a.Qs00 = 0;
  CycleState() = CycleStageState{};
  g.LeadsPerRow = static_cast<std::uint8_t>(lpr);
  g.RowCount = static_cast<std::int16_t>(12 / lpr);
  g.SamplesPerRow = 2500;
  g.AnalysisFailed = false;
  g.TraceStage1 = g.TraceStage2 = 0;
  for (int c = 1; c <= lpr; ++c) {
    a.RLeadOrder[1][c] = static_cast<std::uint8_t>(LeadOfColumn(1, c, lpr));
    a.Porad[1][c] = a.RLeadOrder[1][c];
  }
}

using Corners = std::vector<std::pair<int, int>>;

/// Draws straight segments between the corners (positions ascending) into a lead buffer; samples
/// before the first and after the last corner keep the first and last value.
template <typename Lead>
void Draw(Lead& x, const Corners& c) {
  for (int i = 1; i <= 2700; ++i) {
    int v = c.front().second;
    if (i >= c.back().first) v = c.back().second;
    for (std::size_t s = 0; s + 1 < c.size(); ++s) {
      const auto [p0, v0] = c[s];
      const auto [p1, v1] = c[s + 1];
      if (i >= p0 && i <= p1) v = v0 + (v1 - v0) * (i - p0) / (p1 - p0);
    }
    x[i] = static_cast<std::int16_t>(v);
  }
}

}  // namespace veltrum::test
