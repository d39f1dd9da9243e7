#pragma once
// What `report` and `window print-preview` share: the report's option flags and their check, and the
// analysis of one examination as analyze runs it (the rule base, the caption and the diagnosis copies
// the work window takes for its reports, stages 1 to 4, the conclusion lists read back).
#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "archive/veltrum_ecg_db.h"
#include "ui/report/report_composer.h"

namespace veltrum::tool {

struct ReportOptionArgs {
  std::string Speed = "25", Gain = "0", Labels = "none";
  bool Landscape = false, Album = false, NextPage = false;
  int Leads = kAllLeadsMask;
};

/// Adds --landscape --speed --gain --labels --album --next-page --leads.
void AddReportOptionFlags(CLI::App& cmd, ReportOptionArgs& args);
/// The options of the flags; the refusal text when one does not fit.
std::optional<std::string> CheckReportOptions(const ReportOptionArgs& args, ui::ReportOptions& o);

/// Loads the rule base (from `rules`, else US beside the tool), prepares the globals the reports read and
/// analyses examination `num` (loaded, stored) of db. An empty text on success, else why not (Russian).
std::string AnalyseForReport(TVeltrumECG_DB& db, int num, const std::string& rules);

}  // namespace veltrum::tool
