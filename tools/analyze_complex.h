#pragma once
// veltrum-tool analyze --complex ROW,CYCLE,LEAD: the description stage 3 stored for one complex
// (reference points by name, parameters C3 1..29 in stored units, shape codes P3 1..15, RecogFail).
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace veltrum::tool {

struct ComplexRequest {
  int row = 0, cycle = 0, lead = 0;
};

/// Reads "ROW,CYCLE,LEAD": row 1..2, cycle 1..30, lead 1..12 or its name (I, II, ..., aVR, V1, ... in
/// any case). Empty on success, else the reason in Russian.
std::string ParseComplexRequest(std::string_view text, ComplexRequest& out);

/// Whether the prepared record has the row and records the lead in it. Empty when it has, else the reason.
std::string CheckComplexLead(const ComplexRequest& r);
/// Whether the analysed row has the cycle (at most 30). Empty when it has, else the reason.
std::string CheckComplexCycle(const ComplexRequest& r);

/// True for the "stage" values of analyze after which the stored descriptions are stage 3's.
bool StageDescribesComplexes(std::string_view stage);

/// The stored description of the complex.
nlohmann::ordered_json ComplexDescriptionJson(const ComplexRequest& r);

}  // namespace veltrum::tool
