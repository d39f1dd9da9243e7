/*
 * Builds a modal group of radio items and places them by the current client size. A derived list
 * hands its entries to SetItems, then checks one with CheckItem, since new items start unchecked;
 * the buttons or keys close the form, and CheckedPosition still tells the choice afterwards.
 * Items, values and button ids share one index.
 */
#include "ui/windows/archive/pick_list.h"

#include <QHBoxLayout>
#include <QKeyEvent>

#include "platform/codepage.h"
#include "ui/document/text_conversion.h"

namespace veltrum::ui {

// Never fewer rows than the items need: 61 in 2 columns give 30 + 1 = 31, and 5 in 3 columns give
// 1 + 2 = 3. columns must not be 0.
int PickListRows(int items, int columns) { return items / columns + items % columns; }

int PickListHeight(int rows) { return rows * (kPickItemHeight + kPickItemSpacing) + 30; }

std::string PickItemText(int i, const std::string& name) {
  return std::string(codepage::Trim(std::to_string(i) + ". " + name));
}

// Counts the number too: "7." and "12." are disabled, "7. A" has four characters and is enabled.
// This holds for numbers up to 99, as "100." alone already has four.
bool PickItemEnabled(const std::string& text) { return text.size() > 3; }

TPickListForm::TPickListForm(QWidget* parent) : Form(parent) {
  GroupBox = new QGroupBox(this);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);
  PnlButtons = new QWidget(this);
  auto* row = new QHBoxLayout(PnlButtons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  BtnOk = new QPushButton(QStringLiteral("Выбрать"), PnlButtons);
  BtnCancel = new QPushButton(QStringLiteral("Отмена"), PnlButtons);
  BtnOk->setDefault(true);
  row->addWidget(BtnOk);
  row->addWidget(BtnCancel);
  PnlButtons->adjustSize();
  connect(BtnOk, &QPushButton::clicked, this, [this] { CloseWith(1); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { CloseWith(2); });
}

int TPickListForm::CheckedPosition() const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

void TPickListForm::SetItems(const std::vector<PickItem>& items, int columns) {
  // Deleting a button also takes it out of group_ and GroupBox, so the ids can start from 0 again.
  // Pointers taken from Items() earlier are dead after this.
  for (QRadioButton* b : items_) delete b;
  items_.clear();
  values_.clear();
  columns_ = columns;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(FromAnsi(items[i].text), GroupBox);
    b->setEnabled(PickItemEnabled(items[i].text));
    group_->addButton(b, static_cast<int>(i));
    items_.push_back(b);
    values_.push_back(items[i].value);
  }
  PlaceItems();
}

void TPickListForm::CheckItem(int i) {
  if (i < 0 || i >= static_cast<int>(items_.size())) i = 0;
  // The exclusive group unchecks the previous item. A disabled item would be checked as well, so
  // callers test that first.
  if (!items_.empty()) items_[static_cast<std::size_t>(i)]->setChecked(true);
}

// Column by column: item k is in column k div rows, row k mod rows.
void TPickListForm::PlaceItems() {
  GroupBox->setGeometry(0, 0, width(), height());
  const int n = static_cast<int>(items_.size());
  // Without items rows would be 0 and the division below would fail.
  if (n == 0) return;
  const int rows = PickListRows(n, columns_);
  const int columnWidth = (width() - 16) / columns_;
  for (int k = 0; k < n; ++k) {
    // With 61 items in 31 rows, item 30 ends column 0 and item 31 starts column 1 at row 0.
    const int column = k / rows, r = k % rows;
    items_[static_cast<std::size_t>(k)]->setGeometry(8 + column * columnWidth, 22 + r * kPickItemHeight,
                                                     columnWidth - 4, kPickItemHeight);
  }
}

void TPickListForm::PlaceButtons() {
  PnlButtons->move(width() - PnlButtons->width() - 4, 0);
  // The group box covers the whole client area, so the panel has to be lifted above it to be seen
  // and clicked.
  PnlButtons->raise();
}

void TPickListForm::resizeEvent(QResizeEvent* e) {
  Form::resizeEvent(e);
  PlaceItems();
  PlaceButtons();
}

void TPickListForm::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      CloseWith(1);
      return;
    case Qt::Key_Escape:
      CloseWith(2);
      return;
    default:
      Form::keyPressEvent(e);
  }
}

}  // namespace veltrum::ui
