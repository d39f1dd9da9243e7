/*
 * A tick list over a copy of the directory items. SetItems stores the copy and builds one row per
 * item in the same order, and that order is the link back: Items joins row i with entry i. While
 * the dialog is in use, the ticks live only in the rows, and items_ keeps the ones it was given.
 */
#include "ui/windows/acquisition/orlix_ecg_list.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/codepage.h"

namespace veltrum::ui {

TFOrlixECGList::TFOrlixECGList(QWidget* parent) : Form(parent) {
  setWindowTitle(QStringLiteral("Список ЭКГв кардиографе Орликс-06"));
  clOrlix06ECG = new QListWidget(this);
  // Two columns of items, as the list is laid out on the cardiograph's own screen.
  clOrlix06ECG->setFlow(QListView::TopToBottom);
  clOrlix06ECG->setWrapping(true);
  clOrlix06ECG->setResizeMode(QListView::Adjust);
  BtnLoad = new QPushButton(QStringLiteral("Загрузить выбранные ЭКГиз кардиографа"), this);
  BtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  BtnSelectAll = new QPushButton(QStringLiteral("Выбрать все"), this);
  BtnUnselectAll = new QPushButton(QStringLiteral("Снять выделение"), this);
  // Push buttons in a dialog are auto-default, so Enter could otherwise press one of them while
  // the staff are ticking rows.
  for (QPushButton* b : {BtnLoad, BtnCancel, BtnSelectAll, BtnUnselectAll}) b->setAutoDefault(false);
  auto* buttons = new QGridLayout;
  buttons->addWidget(BtnSelectAll, 0, 0);
  buttons->addWidget(BtnUnselectAll, 0, 1);
  buttons->addWidget(BtnLoad, 1, 0);
  buttons->addWidget(BtnCancel, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(clOrlix06ECG, 1);
  layout->addLayout(buttons);
  resize(480, 360);
  // Closing leaves the rows as they are, so Items can still be read after the dialog has ended.
  connect(BtnLoad, &QPushButton::clicked, this, [this] { CloseWith(QDialog::Accepted); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { CloseWith(QDialog::Rejected); });
  connect(BtnSelectAll, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
  connect(BtnUnselectAll, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
}

void TFOrlixECGList::SetItems(const std::vector<cardiograph::TOrlixListItem>& items) {
  items_ = items;
  clOrlix06ECG->clear();
  for (const cardiograph::TOrlixListItem& it : items_) {
    // The item text is in code page 1251 and fromStdString expects UTF-8, hence the conversion.
    // Constructing the row with the list as parent appends it and gives the list its ownership.
    auto* item = new QListWidgetItem(QString::fromStdString(codepage::Ansi1251ToUtf8(cardiograph::OrlixListItemText(it.Entry))),
                                     clOrlix06ECG);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(it.Checked ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, it.Entry.Id);
  }
}

std::vector<cardiograph::TOrlixListItem> TFOrlixECGList::Items() const {
  std::vector<cardiograph::TOrlixListItem> out = items_;
  // The double bound keeps the index valid in both lists; an entry without a row would keep the
  // tick it came with.
  for (int i = 0; i < clOrlix06ECG->count() && i < static_cast<int>(out.size()); ++i)
    out[static_cast<std::size_t>(i)].Checked = clOrlix06ECG->item(i)->checkState() == Qt::Checked;
  return out;
}

// Counts the rows as they stand now, not the ticks passed to SetItems.
int TFOrlixECGList::CheckedCount() const {
  int n = 0;
  for (int i = 0; i < clOrlix06ECG->count(); ++i) n += clOrlix06ECG->item(i)->checkState() == Qt::Checked ? 1 : 0;
  return n;
}

void TFOrlixECGList::SetAllChecked(bool on) {
  for (int i = 0; i < clOrlix06ECG->count(); ++i) clOrlix06ECG->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

}  // namespace veltrum::ui
