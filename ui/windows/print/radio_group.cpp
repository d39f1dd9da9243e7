/*
 * Keeps one chosen index in step with a set of radio buttons. Each button's group id is its
 * position, so a user's click and a caller's choice both end in SetItemIndex, the one place that
 * changes index_ and emits Clicked.
 */
#include "ui/windows/print/radio_group.h"

#include <QSignalBlocker>
#include <QBoxLayout>

namespace veltrum::ui {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent, Qt::Orientation orientation)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)) {
  const bool row = orientation == Qt::Horizontal;
  auto* layout = new QBoxLayout(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
  layout->setContentsMargins(6, 2, 6, 2);
  layout->setSpacing(row ? 12 : 0);
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    group_->addButton(b, i);
    layout->addWidget(b);
    buttons_.push_back(b);
  }
  if (row) layout->addStretch(1);
  connect(group_, &QButtonGroup::idClicked, this, [this](int id) { SetItemIndex(id); });
}

void TRadioGroup::SetItemIndex(int index) {
  if (index < -1 || index >= Count()) index = -1;
  {
    // The buttons follow the index; their own signals play no part.
    const QSignalBlocker block(group_);
    if (index < 0) {
      // An exclusive group does not let its checked button be cleared, so exclusivity is lifted
      // for the loop.
      group_->setExclusive(false);
      for (QRadioButton* b : buttons_) b->setChecked(false);
      group_->setExclusive(true);
    } else {
      buttons_[static_cast<std::size_t>(index)]->setChecked(true);
    }
  }
  if (index == index_) return;
  // Stored before the signal, so a handler that asks for the item gets the new one.
  index_ = index;
  emit Clicked();
}

}  // namespace veltrum::ui
