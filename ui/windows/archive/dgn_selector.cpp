/*
 * Fills a pick list with the diagnoses of the database and hands out the code of the checked one.
 * SetItemNum and ItemNum translate between that code and the position in the list, and SetItemNum
 * reads the list again before it searches. Each event that shows, resizes or activates the window
 * ends in FocusList.
 */
#include "ui/windows/archive/dgn_selector.h"

#include <QEvent>

#include "platform/codepage.h"

namespace veltrum::ui {

namespace {
constexpr int kDgnColumns = 2;
constexpr int kDgnItems = 45;
}  // namespace

TFDgnSelector::TFDgnSelector(const TVeltrumECG_DB& db, QWidget* parent) : TPickListForm(parent), db_(db) {
  setWindowTitle(QStringLiteral("Выбор диагноза"));
  FillDgns();
  CheckItem(0);
}

void TFDgnSelector::FillDgns() {
  std::vector<DiaListEntry> list;
  db_.FillDiaList(list, true);
  list.resize(kDgnItems);  // a list refused part way keeps the slots written; the rest are empty
  std::vector<PickItem> items;
  items.push_back({codepage::Utf8ToAnsi1251("0. ОБСЛЕДОВАНИЕ"), 0});
  for (int i = 1; i < kDgnItems; ++i) {
    const DiaListEntry& e = list[static_cast<std::size_t>(i)];
    items.push_back({PickItemText(i, std::string(codepage::Trim(e.text))), e.number});
  }
  SetItems(items, kDgnColumns);
}

// With nothing checked the result is 0, the same code as item 0.
std::uint8_t TFDgnSelector::ItemNum() const {
  const int i = CheckedPosition();
  return static_cast<std::uint8_t>(i < 0 ? 0 : ItemValue(i));
}

void TFDgnSelector::SetItemNum(std::uint8_t v) {
  FillDgns();
  int found = 0;
  for (int i = 0; i < static_cast<int>(Items().size()); ++i)
    if (ItemValue(i) == v) {
      found = i;
      break;
    }
  CheckItem(found);
}

// 45 items in two columns need 23 rows, the longer column having one more than the other.
QSize TFDgnSelector::ShowSize() { return {650, PickListHeight(23)}; }

void TFDgnSelector::showEvent(QShowEvent* e) {
  resize(ShowSize());
  TPickListForm::showEvent(e);
  FocusList();
}

void TFDgnSelector::resizeEvent(QResizeEvent* e) {
  TPickListForm::resizeEvent(e);
  FocusList();
}

void TFDgnSelector::changeEvent(QEvent* e) {
  TPickListForm::changeEvent(e);
  // ActivationChange comes on losing activation as well, so isActiveWindow keeps the focus from
  // being set then.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FocusList();
}

// The list holds the focus: the checked item, else the group.
void TFDgnSelector::FocusList() {
  const int i = CheckedPosition();
  if (i >= 0 && Items()[static_cast<std::size_t>(i)]->isEnabled())
    Items()[static_cast<std::size_t>(i)]->setFocus();
  else
    GroupBox->setFocus();
}

}  // namespace veltrum::ui
