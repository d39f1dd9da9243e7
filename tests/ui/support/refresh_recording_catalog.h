#pragma once
// An archive window for tests of the windows that only ask it to refresh a row: it lists nothing, chooses
// nothing and keeps the numbers it was asked to reload, in order.
#include <cstdint>
#include <vector>

#include "ui/windows/work_windows.h"

namespace veltrum::ui::testing {

class RefreshRecordingCatalog : public TCatalogWindow {
 public:
  bool IsShown() const override { return false; }
  void CloseWindow() override {}
  void ShowAt(const TPlacement&) override {}
  int ShowModalAt(const TPlacement&) override { return 0; }
  int ActualListSize() const override { return 0; }
  void SetDinMode(bool) override {}
  void SetPacientNum(std::int32_t) override {}
  void LoadOnePacientRec(std::int32_t n) override { loaded.push_back(n); }
  std::int32_t PacientNum() const override { return 0; }
  int SelectedRow() const override { return -1; }
  int RowCount() const override { return 0; }
  std::int32_t RowNumber(int) const override { return 0; }
  void SelectRow(int) override {}

  /// The numbers LoadOnePacientRec was called with.
  std::vector<std::int32_t> loaded;
};

}  // namespace veltrum::ui::testing
