/*
 * Copies stage 3 results into the cells of CurMeas that are still 0: rows 1 to 12 per lead, row 0
 * for the whole ECG.
 */
#include "tools/report_measurement.h"

#include "archive/analysis_globals.h"
#include "measurement/analysis_arrays.h"
#include "tools/analyze_stage3.h"

namespace veltrum::tool {
namespace {

void FillIfEmpty(double& cell, double value) {
  // Zero stands for "not measured", so a nonzero value is kept and a repeated call does not
  // overwrite it.
  if (cell == 0) cell = value;
}

}  // namespace

void FillMeasurementFromStage3() {
  const AnalysisArrays& a = Arrays();
  TMeasRec& m = Glob().CurMeas;
  for (int lead = 1; lead <= 12; ++lead)
    for (int j = 1; j <= 29; ++j) FillIfEmpty(m.TC[lead][j], a.C3[lead][0][j]);
  auto& ecg = m.TC[0];
  FillIfEmpty(ecg[pmHR], a.Css);
  const GlobalIntervals g = Stage3GlobalIntervals();
  FillIfEmpty(ecg[pmPDur], g.PMs / 1000);
  FillIfEmpty(ecg[pmPQ], g.PrMs / 1000);
  FillIfEmpty(ecg[pmQRS], g.QrsMs / 1000);
  FillIfEmpty(ecg[pmQT], g.QtMs / 1000);
}

}  // namespace veltrum::tool
