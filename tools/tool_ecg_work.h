#pragma once
// The ECG work window's analysis for the tools, which show no work window: Processing is the program's
// one analysis order (ProcessExamination) over the database's current examination, with the analysis
// files in the data folder. A run that failed on its files raises TAnalysisOutputError, as the window's
// Processing does in a batch, so that a batch never stores what such a run left.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/veltrum_ecg_db.h"
#include "ui/windows/work_windows.h"

namespace veltrum::tool {

class TToolECGWork : public ui::TECGWorkWindow {
 public:
  explicit TToolECGWork(TVeltrumECG_DB& db) : db_(db) {}

  void Processing() override;
  void AddStatInfo() override {}
  std::vector<std::string> ProtocolItemTexts(const std::vector<std::uint8_t>&) override { return {}; }
  bool IsShown() const override { return false; }
  void CloseWindow() override {}
  void ShowAt(const ui::TPlacement&) override {}
  int ShowModalAt(const ui::TPlacement&) override { return 0; }

 private:
  TVeltrumECG_DB& db_;
};

}  // namespace veltrum::tool
