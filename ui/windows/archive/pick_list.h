#pragma once
// What the two pick lists share: a group of radio items laid out column by column, and the small
// button panel ("Выбрать", "Отмена") kept at the top right corner of the dialog.
//
// Layout (pixels): item height 18, no spacing; rows := (items div columns) + (items mod columns);
// client height := rows × 18 + 30.
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSize>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "ui/windows/form.h"

namespace veltrum::ui {

constexpr int kPickItemHeight = 18;
constexpr int kPickItemSpacing = 0;

/// Rows of a list of `items` entries in `columns` columns, as the dialogs size them.
int PickListRows(int items, int columns);
/// Client height of a list of that many rows.
int PickListHeight(int rows);

/// One entry: its text (code page 1251, "i. " + name, trimmed as a whole) and the value it stands for.
struct PickItem {
  std::string text;
  int value = 0;
};

/// "i. " + name, trimmed as a whole (code page 1251).
std::string PickItemText(int i, const std::string& name);
/// An entry of at most three characters (a number with its point and no name) cannot be chosen.
bool PickItemEnabled(const std::string& text);

/// A modal pick list: the radio group filling the client area and the button panel. "Выбрать" (default)
/// and Enter close with 1, "Отмена" and Esc with 2.
class TPickListForm : public Form {
  Q_OBJECT

 public:
  explicit TPickListForm(QWidget* parent = nullptr);

  QGroupBox* GroupBox = nullptr;
  QWidget* PnlButtons = nullptr;
  QPushButton* BtnOk = nullptr;
  QPushButton* BtnCancel = nullptr;

  /// The radio items now in the group, in their order.
  const std::vector<QRadioButton*>& Items() const { return items_; }
  /// The position of the checked item; -1 when none is.
  int CheckedPosition() const;
  /// The value attached to item i.
  int ItemValue(int i) const { return values_.at(static_cast<std::size_t>(i)); }

 protected:
  /// Deletes the old items and lays the new ones out in `columns` columns of the client width.
  void SetItems(const std::vector<PickItem>& items, int columns);
  /// Checks item i (0 when i is outside the items).
  void CheckItem(int i);
  int Columns() const { return columns_; }
  void PlaceItems();
  void PlaceButtons();

  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  std::vector<QRadioButton*> items_;
  std::vector<int> values_;
  QButtonGroup* group_ = nullptr;
  int columns_ = 1;
};

}  // namespace veltrum::ui
