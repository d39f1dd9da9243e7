/*
 * Copies the current measurement record from the analysis globals into JSON and changes nothing in
 * it. The record's arrays count from 1 except for the rows, and ordered JSON keeps the keys in the
 * order they are added.
 */
#include "tools/analyze_avg_complex.h"

#include <string>

#include "archive/analysis_globals.h"
#include "interpretation/analysis/meas_columns.h"
#include "platform/codepage.h"

namespace veltrum::tool {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kColumns = 44, kShapes = 15, kFindings = 34;

std::string LeadName(int lead) { return codepage::Ansi1251ToUtf8(LeadNames()[lead].Str()); }

}  // namespace

Json CurMeasJson() {
  const TMeasRec& m = Glob().CurMeas;
  Json tc = Json::array();
  for (int r = 0; r <= 12; ++r) {
    Json row = {{"row", r}, {"lead", r == 0 ? std::string() : LeadName(r)}};
    for (int k = 1; k <= kColumns; ++k) row[std::string(MeasColumn(k).name)] = m.TC[r][k];
    tc.push_back(row);
  }
  Json tp = Json::object();
  for (int lead = 1; lead <= 12; ++lead) {
    Json codes = Json::array();
    for (int k = 1; k <= kShapes; ++k) codes.push_back(m.TP[lead][k]);
    tp[LeadName(lead)] = codes;
  }
  Json tp0 = Json::object();
  // Findings are numbered on after the 15 shapes, so i = 1 takes its name from Feature(16) and i =
  // 34 from Feature(49).
  for (int i = 1; i <= kFindings; ++i) tp0[std::string(Feature(kShapes + i).name)] = m.Tp0[i];
  return {{"tc", tc}, {"tp", tp}, {"tp0", tp0}};
}

}  // namespace veltrum::tool
