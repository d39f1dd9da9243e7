#pragma once
// Test support: measurement records (TMeasRec) built by the names of the column and feature dictionary
// (interpretation/analysis/meas_columns.h):
//
//   Glob().CurMeas = MeasBuilder().Set("pmHR", 35).Set("pmST", "V2, V3", -1.5).Set("tpTShape", "V1", 3)
//                        .Set("ftRhythm", 9);
//
// pm... names a column of TC: without leads row 0 (the whole ECG); tp... a shape code of TP, which
// needs leads; ft... a finding of Tp0, which takes none. Leads are a list as the rule source writes
// them ("V1-V4, aVF", any case), "all" for the twelve leads or "ecg" for row 0. An unknown name, a
// wrong lead list or a fractional code fails the test.
#include <string_view>

#include "archive/analysis_globals.h"

namespace veltrum::testing {

class MeasBuilder {
 public:
  MeasBuilder() = default;
  /// Starts from a copy of an existing record.
  explicit MeasBuilder(const TMeasRec& from) : rec_(from) {}
  MeasBuilder& Set(std::string_view name, double v);
  MeasBuilder& Set(std::string_view name, std::string_view leads, double v);
  const TMeasRec& Rec() const { return rec_; }
  operator const TMeasRec&() const { return rec_; }

 private:
  TMeasRec rec_{};
};

}  // namespace veltrum::testing
