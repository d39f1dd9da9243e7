#pragma once
// A titled group of radio buttons with one chosen item, as the option panels use it: ItemIndex and
// SetItemIndex; Clicked is emitted whenever the chosen item changes, by the user or by SetItemIndex
// (a caller that sets it "without its handler" holds a QSignalBlocker on the group).
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>

#include <vector>

namespace veltrum::ui {

class TRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  /// The items one under the other, or side by side (short items, where height is scarce).
  TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr,
              Qt::Orientation orientation = Qt::Vertical);

  /// The chosen item, -1 for none.
  int ItemIndex() const { return index_; }
  /// Chooses an item (-1 none); emits Clicked when it changes and signals are not blocked.
  void SetItemIndex(int index);
  int Count() const { return static_cast<int>(buttons_.size()); }
  QRadioButton* Button(int i) const { return buttons_.at(static_cast<std::size_t>(i)); }

 signals:
  void Clicked();

 private:
  QButtonGroup* group_;
  std::vector<QRadioButton*> buttons_;
  int index_ = -1;
};

}  // namespace veltrum::ui
