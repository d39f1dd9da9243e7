/*
 * Fills a measurement record from dictionary names and turns a wrong name, lead list or code into
 * a test failure that leaves the record as it was. Without leads, a name is tried as a feature
 * first and goes to Tp0; if it is none, the call passes to the other overload with row 0. That one
 * tries the columns of TC before the shape codes of TP. Both return the builder, so a chain
 * continues after a failed call.
 */
#include "tests/interpretation/support/meas_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "interpretation/analysis/meas_columns.h"
#include "tools/rules/lead_scope.h"

namespace veltrum::testing {
namespace {

// The rows a lead list names: "ecg" row 0, "all" 1..12, else the listed leads.
std::optional<std::vector<int>> RowsOf(std::string_view leads) {
  if (leads == "ecg") return std::vector<int>{0};
  std::string error;
  auto list = rules::ParseLeadList(leads == "all" ? std::string_view("I-V6") : leads, error);
  if (!list || list->empty()) {
    ADD_FAILURE() << "lead list \"" << leads << "\": " << error;
    return std::nullopt;
  }
  return list;
}

std::optional<std::int16_t> CodeOf(std::string_view name, double v) {
  // Checked before the cast, which would cut 1.5 to 1 and would not keep a value such as 40000.
  // NaN differs from itself, so it is refused too.
  if (v != std::trunc(v) || v < -32768 || v > 32767) {
    ADD_FAILURE() << name << ": a code must be a whole SmallInt, not " << v;
    return std::nullopt;
  }
  return static_cast<std::int16_t>(v);
}

}  // namespace

MeasBuilder& MeasBuilder::Set(std::string_view name, double v) {
  const int f = FindFeature(name);
  if (f >= 1 && Feature(f).perLead) {
    ADD_FAILURE() << name << " is a shape code of a lead: name the leads";
    return *this;
  }
  if (f >= 1) {
    if (const auto code = CodeOf(name, v)) rec_.Tp0[Feature(f).index] = *code;
    return *this;
  }
  return Set(name, "ecg", v);
}

MeasBuilder& MeasBuilder::Set(std::string_view name, std::string_view leads, double v) {
  const auto rows = RowsOf(leads);
  if (!rows) return *this;
  if (const int col = FindMeasColumn(name); col >= 1) {
    for (int row : *rows) rec_.TC[row][col] = v;
    return *this;
  }
  const int f = FindFeature(name);
  if (f < 1) {
    ADD_FAILURE() << "no column or feature named " << name;
  } else if (!Feature(f).perLead || (*rows)[0] == 0) {
    ADD_FAILURE() << name << " has no value per lead";
  } else if (const auto code = CodeOf(name, v)) {
    for (int row : *rows) rec_.TP[row][Feature(f).index] = *code;
  }
  return *this;
}

}  // namespace veltrum::testing
