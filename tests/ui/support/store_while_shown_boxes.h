#pragma once
// The message boxes of a test during which another program stores into the data folder, as a second
// workstation does while a box waits for the user (tests/support/store_meanwhile.h): each box first lets
// the tool store, keeping its exit code, and is then recorded and answered as RecordingMessageBoxes does.
#include <filesystem>
#include <vector>

#include "recording_message_boxes.h"
#include "tests/support/store_meanwhile.h"

namespace veltrum::ui::testing {

class StoreWhileShownBoxes : public RecordingMessageBoxes {
 public:
  StoreWhileShownBoxes(std::filesystem::path tool, std::filesystem::path dir)
      : tool_(std::move(tool)), dir_(std::move(dir)) {}
  using MessageBoxes::Show;
  BoxResult Show(BoxKind kind, const QString& title, const QString& text, BoxButtons buttons) override {
    stores.push_back(test_support::StoreMeanwhile(tool_, dir_));
    return RecordingMessageBoxes::Show(kind, title, text, buttons);
  }
  /// The tool's exit code for each box, in order (0: it stored while the box was open).
  std::vector<int> stores;

 private:
  std::filesystem::path tool_, dir_;
};

}  // namespace veltrum::ui::testing
