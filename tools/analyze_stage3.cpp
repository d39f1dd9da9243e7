/*
 * Prints the results of stage 3 from the shared analysis arrays and derives the global intervals
 * from them. AddStage3Values walks the rows already in the output, adds the agreed points to their
 * cycles and attaches the descriptions of the row's leads. Sample counts become milliseconds in
 * Stage3GlobalIntervals alone; points and reference intervals are printed as stored.
 */
#include "tools/analyze_stage3.h"

#include <algorithm>
#include <string>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage3/complex_description.h"
#include "platform/codepage.h"

namespace veltrum::tool {
namespace {

using Json = nlohmann::ordered_json;
constexpr double kMsPerSample = 4;
constexpr int kCycles = 30;

std::string LeadName(int lead) { return codepage::Ansi1251ToUtf8(LeadNames()[lead].Str()); }

// Bounds the loops over cycles in this code, so no index above 30 reaches the per-cycle tables.
int CycleCount(int row) { return std::min<int>(Arrays().Cikl[row], kCycles); }

// Takes a copy because it sorts. An even count averages the middle pair without losing the half:
// 22 and 23 give 22.5, which is 90 ms; an empty list gives 0.
double Median(std::vector<int> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

Json RowPoints(int row, int k) {
  const AnalysisArrays& a = Arrays();
  return {{"pt1", a.RowPt1[row][k]},   {"pt5", a.RowPt5[row][k]},   {"pt6", a.RowPt6[row][k]},
          {"pt6b", a.RowPt6b[row][k]}, {"pt13", a.RowPt13[row][k]}, {"pt15", a.RowPt15[row][k]},
          {"pt18", a.RowPt18[row][k]}, {"pt20", a.RowPt20[row][k]}, {"qrs_dur", a.RowQrsDur[row][k]},
          {"ref_match", a.RefMatch[row][k]}, {"p_confirmed", a.RowPConfirmed[row][k]},
          {"p_steep", a.RowPSteep[row][k]}, {"p_apex_in_t", a.RowPApexInT[row][k]},
          {"p_in_t_mark", a.RowPInTMark[row][k]}, {"p_in_t_large", a.RowPInTLarge[row][k]},
          {"wide_class", a.CycWideClass[row][k]}};
}

// Also called with k = 0, the entry stored ahead of the cycles, which Leads prints as "c3_0".
Json Params(int lead, int k) {
  Json v = Json::array();
  for (int i = 1; i <= kParamCount; ++i) v.push_back(Arrays().C3[lead][k][i]);
  return v;
}

Json LeadCycle(int lead, int k) {
  const AnalysisArrays& a = Arrays();
  Json pts = Json::object();
  for (int p = 1; p <= kRefPointCount; ++p) pts[std::string(RefPointName(p))] = a.RefPts[lead][k][p];
  Json shapes = Json::array();
  for (int i = 1; i <= kShapeCount; ++i) shapes.push_back(a.P3[lead][k][i]);
  return {{"ref_pts", pts}, {"recog_fail", a.RecogFail[lead][k]}, {"c3", Params(lead, k)}, {"p3", shapes},
          {"rejected", a.CycRejected[lead][k]}};
}

Json Leads(int row) {
  const AnalysisArrays& a = Arrays();
  const int perRow = Glob().LeadsPerRow;
  Json leads = Json::array();
  for (int c = 1; c <= perRow; ++c) {
    // Tables here are indexed by lead number 1 to 12, not by column, so the column is translated
    // first.
    const int lead = LeadOfColumn(row, c, perRow);
    Json cycles = Json::array();
    for (int k = 1; k <= CycleCount(row); ++k) cycles.push_back(LeadCycle(lead, k));
    Json avg = Json::array();
    for (int i = 1; i <= 200; ++i) avg.push_back(a.AvgCplx[lead][i]);
    leads.push_back({{"lead", LeadName(lead)}, {"cycles", cycles}, {"c3_0", Params(lead, 0)},
                     {"recog_fail_0", a.RecogFail[lead][0]}, {"avg_cplx", avg}});
  }
  return leads;
}

}  // namespace

GlobalIntervals Stage3GlobalIntervals() {
  const AnalysisArrays& a = Arrays();
  std::vector<int> p, qrs;
  for (int r = 1; r <= std::min<int>(Glob().RowCount, 2); ++r)
    for (int k = 1; k <= CycleCount(r); ++k) {
      // A P counts when its start is set and its end lies after it; other cycles are left out
      // rather than pulling the median down as zeros.
      if (a.RowPt1[r][k] > 0 && a.RowPt5[r][k] > a.RowPt1[r][k]) p.push_back(a.RowPt5[r][k] - a.RowPt1[r][k]);
      if (a.RowQrsDur[r][k] > 0) qrs.push_back(a.RowQrsDur[r][k]);
    }
  GlobalIntervals g;
  g.PMs = Median(p) * kMsPerSample;
  g.PrMs = a.Op1 * kMsPerSample;
  // Op13 and Op18 are negated to give durations: Op13 = -24 gives 96 ms. A zero Op13 means no
  // value, and the median of the row durations stands in.
  g.QrsMs = (a.Op13 != 0 ? -a.Op13 : Median(qrs)) * kMsPerSample;
  g.QtMs = -a.Op18 * kMsPerSample;
  return g;
}

void AddStage3Values(Json& out) {
  const AnalysisArrays& a = Arrays();
  for (auto& row : out["rows"]) {
    const int r = row["row"].get<int>();
    int k = 0;
    for (auto& c : row["cycles"]) {
      // Stops at the cycles stage 3 has tables for; entries beyond them get no "agreed".
      if (++k > CycleCount(r)) break;
      c["agreed"] = RowPoints(r, k);
    }
    // Lead numbers start at 1, so 0 means no reference lead and prints as null instead of being
    // looked up.
    row["ref_lead"] = a.RefLead[r] > 0 ? Json(LeadName(a.RefLead[r])) : Json();
    row["ref_lead_point"] = a.RefLeadPoint[r];
    row["ref_cycle"] = a.RefCycle[r];
    row["descriptions"] = Leads(r);
  }
  out["ref_wave_offset"] = a.RefWaveOffset;
  out["avg_onset_pos"] = a.AvgOnsetPos;
  out["wide_qrs_class"] = a.WideQrsClass;
  out["intervals"] = {{"op1", a.Op1}, {"op13", a.Op13}, {"op15", a.Op15}, {"op18", a.Op18}, {"op20", a.Op20}};
  const GlobalIntervals g = Stage3GlobalIntervals();
  // Zero stands for a missing interval and is printed as null, so a reader cannot take it for a
  // measurement.
  const auto ms = [](double v) { return v > 0 ? Json(v) : Json(); };
  out["global"] = {{"p_ms", ms(g.PMs)}, {"pr_ms", ms(g.PrMs)}, {"qrs_ms", ms(g.QrsMs)}, {"qt_ms", ms(g.QtMs)}};
  out["stage"] = "stage3";
}

}  // namespace veltrum::tool
