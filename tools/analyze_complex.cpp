/*
 * Turns the text of a request for one complex into row, cycle and lead, checks it against the
 * recording and prints what the analysis arrays hold for it. Parsing needs only the lead names,
 * the lead check needs the recording's row layout, and the cycle check needs the cycle counts, so
 * they run in that order. Each check returns an empty string for success or a Russian message. The
 * final JSON reads the arrays without checks of its own.
 */
#include "tools/analyze_complex.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "archive/analysis_globals.h"
#include "archive/glob.h"
#include "measurement/common/analysis_arrays.h"
#include "measurement/stage3/complex_description.h"
#include "platform/codepage.h"

namespace veltrum::tool {
namespace {

using Json = nlohmann::ordered_json;

std::string LeadName(int lead) { return codepage::Ansi1251ToUtf8(LeadNames()[lead].Str()); }

bool SameText(std::string_view a, std::string_view b) {
  // The casts matter: std::tolower is undefined for a negative char, which bytes above 127 can be.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The whole text must be a number: "3x", "+3" and an empty part all fail. After "3x" v already
// holds 3, so it counts only when the result is true.
bool ParseInt(std::string_view s, int& v) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && end == s.data() + s.size();
}

int ParseLead(std::string_view s) {
  int n = 0;
  // A number is never tried as a name, so "13" gives 0, the sign of failure, at once.
  if (ParseInt(s, n)) return n >= 1 && n <= 12 ? n : 0;
  for (int l = 1; l <= 12; ++l)
    if (SameText(s, LeadNames()[l].Str())) return l;
  return 0;
}

// Walks the columns of the row, since which lead a column holds depends on the row and on the
// leads per row.
bool LeadInRow(int row, int lead) {
  const int perRow = Glob().LeadsPerRow;
  for (int c = 1; c <= perRow; ++c)
    if (LeadOfColumn(row, c, perRow) == lead) return true;
  return false;
}

}  // namespace

std::string ParseComplexRequest(std::string_view text, ComplexRequest& out) {
  std::vector<std::string_view> parts;
  // Empty parts are kept: "1,,3" gives three parts and fails at the cycle, while "1,2,3," gives
  // four and fails on the count.
  for (std::size_t i = 0;;) {
    const std::size_t j = text.find(',', i);
    parts.push_back(text.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
    if (j == std::string_view::npos) break;
    i = j + 1;
  }
  const std::string bad = "Неверное значение --complex: \"" + std::string(text) + "\"";
  if (parts.size() != 3) return bad + " (нужно СТРОКА,ЦИКЛ,ОТВЕДЕНИЕ)";
  // Fields are filled as they are parsed, so out may be partly changed after a refusal.
  if (!ParseInt(parts[0], out.row) || out.row < 1 || out.row > 2) return bad + " (строка 1 или 2)";
  if (!ParseInt(parts[1], out.cycle) || out.cycle < 1 || out.cycle > 30) return bad + " (цикл от 1 до 30)";
  out.lead = ParseLead(parts[2]);
  if (out.lead == 0) return bad + " (отведение от 1 до 12 или его имя)";
  return {};
}

std::string CheckComplexLead(const ComplexRequest& r) {
  const int rows = Glob().RowCount;
  if (r.row > rows) return "Строки " + std::to_string(r.row) + " нет в записи (строк: " + std::to_string(rows) + ")";
  if (!LeadInRow(r.row, r.lead)) return "Отведение " + LeadName(r.lead) + " не записано в строке " + std::to_string(r.row);
  return {};
}

std::string CheckComplexCycle(const ComplexRequest& r) {
  // Capped at the parser's limit: with 42 cycles in the row, 30 are reported and allowed.
  const int cycles = std::min<int>(Arrays().Cikl[r.row], 30);
  if (r.cycle > cycles)
    return "Цикла " + std::to_string(r.cycle) + " нет в строке " + std::to_string(r.row) + " (циклов: " +
           std::to_string(cycles) + ")";
  return {};
}

// Works by exclusion: an empty name and the three named steps give false, any other text gives
// true, even one that names no stage.
bool StageDescribesComplexes(std::string_view stage) {
  return !stage.empty() && stage != "preparation" && stage != "stage1" && stage != "stage2";
}

// Lead and cycle index the arrays directly, so r must have passed the checks; row is only echoed.
// Element 0 of "c3" and "p3" is slot 1 of its array.
Json ComplexDescriptionJson(const ComplexRequest& r) {
  const AnalysisArrays& a = Arrays();
  Json points = Json::object();
  for (int k = 1; k <= kRefPointCount; ++k) points[std::string(RefPointName(k))] = a.RefPts[r.lead][r.cycle][k];
  Json params = Json::array(), shapes = Json::array();
  for (int i = 1; i <= kParamCount; ++i) params.push_back(a.C3[r.lead][r.cycle][i]);
  for (int k = 1; k <= kShapeCount; ++k) shapes.push_back(a.P3[r.lead][r.cycle][k]);
  return {{"row", r.row},        {"cycle", r.cycle}, {"lead", LeadName(r.lead)},
          {"recog_fail", a.RecogFail[r.lead][r.cycle]}, {"ref_pts", points}, {"c3", params}, {"p3", shapes}};
}

}  // namespace veltrum::tool
