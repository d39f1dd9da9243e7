#pragma once
// The Orlix-06's list of stored ECGs, in which the staff tick the ECGs to read: one item per directory
// entry (its identifier, ". " and its recording date and time), all ticked after each status query.
#include <QListWidget>
#include <QPushButton>

#include <vector>

#include "acquisition/cardiograph/orlix_import.h"
#include "ui/windows/form.h"

namespace veltrum::ui {

class TFOrlixECGList : public Form {
  Q_OBJECT

 public:
  explicit TFOrlixECGList(QWidget* parent = nullptr);

  /// Replaces the items by the directory's.
  void SetItems(const std::vector<cardiograph::TOrlixListItem>& items);
  /// The items with their ticks as the staff left them.
  std::vector<cardiograph::TOrlixListItem> Items() const;
  int CheckedCount() const;

  QListWidget* clOrlix06ECG;
  QPushButton* BtnLoad;
  QPushButton* BtnCancel;
  QPushButton* BtnSelectAll;
  QPushButton* BtnUnselectAll;

 private:
  void SetAllChecked(bool on);
  std::vector<cardiograph::TOrlixListItem> items_;
};

}  // namespace veltrum::ui
